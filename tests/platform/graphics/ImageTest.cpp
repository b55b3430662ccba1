/*
 * Tests image decoding and header reading on real and deliberately falsified PNG, JPEG and GIF
 * bytes. Helpers make small valid pictures with cairo and gdk-pixbuf, then rewrite the size fields
 * in their headers. ImageHeader::read should report the declared format and size, and whether the
 * data reaches its end marker. Image::decode should refuse damaged, unsupported, oversized and
 * falsely sized pictures. Under AddressSanitizer a malloc hook records the largest single
 * allocation, so a test can check that a false size is refused before pixel memory is taken.
 */
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageHeader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

using graphics::Image;
using graphics::ImageHeader;

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Set when AddressSanitizer is on, whether announced through __has_feature or
// __SANITIZE_ADDRESS__. Only then are allocation sizes tracked.
#define TAMBREL_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TAMBREL_ADDRESS_SANITIZER 1
#endif

#ifdef TAMBREL_ADDRESS_SANITIZER
extern "C" int __sanitizer_install_malloc_and_free_hooks(
    void (*malloc_hook)(const volatile void*, std::size_t), void (*free_hook)(const volatile void*));
#endif

namespace {

// Encodes a width by height picture filled with red at half alpha as PNG, using Image's own
// encoder.
foundation::Data pngOfSize(int width, int height)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgba(cr, 1, 0, 0, 0.5);
    cairo_paint(cr);
    cairo_destroy(cr);
    auto data = Image::fromSurface(surface)->encodePNG();
    cairo_surface_destroy(surface);
    return data;
}

// Saves a 3 by 2 opaque picture with gdk-pixbuf in the given format, such as "jpeg" or "bmp". A
// failed save records a failure in the calling test.
foundation::Data savedAs(const char* type)
{
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 3, 2);
    gdk_pixbuf_fill(pixbuf, 0x3366ccff);
    gchar* buffer = nullptr;
    gsize size = 0;
    EXPECT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, type, nullptr, nullptr));
    foundation::Data data(buffer, buffer + size);
    g_free(buffer);
    g_object_unref(pixbuf);
    return data;
}

// The smallest GIF: one transparent pixel. Its screen size is at bytes 6 and 8, its frame's at 31 and 33.
const std::uint8_t OnePixelGif[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 0xFF, 0xFF,
    0xFF, 0x21, 0xF9, 4, 1, 0, 0, 0, 0, 0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 1, 0, 0x3B};

// Writes the low size bytes of value at offset, most significant first.
void putBigEndian(foundation::Data& data, std::size_t offset, std::uint32_t value, int size)
{
    for (int i = size - 1; i >= 0; --i, value >>= 8)
        data[offset + i] = std::uint8_t(value);
}

// Writes the low two bytes of value least significant first, the order GIF stores sizes in.
void putLittleEndian16(foundation::Data& data, std::size_t offset, std::uint32_t value)
{
    data[offset] = std::uint8_t(value);
    data[offset + 1] = std::uint8_t(value >> 8);
}

// Computes CRC-32 bit by bit, as PNG chunks carry it. Each byte is folded into the register, then
// each of eight shifts XORs in the polynomial when the low bit was set; 0 - (crc & 1) is all ones
// or zero. The register starts and ends inverted.
std::uint32_t crc32(const std::uint8_t* bytes, std::size_t size)
{
    std::uint32_t crc = 0xFFFFFFFF;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = crc >> 1 ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

// Real, small pictures whose headers then claim another size: what a hostile server sends to make a
// decoder allocate gigabytes for a few bytes.
foundation::Data pngDeclaring(std::uint32_t width, std::uint32_t height)
{
    auto png = pngOfSize(2, 2);
    // After the 8-byte signature and 4-byte chunk length, IHDR's type sits at 12, width at 16 and
    // height at 20. Its checksum at 29 covers the type and 13 data bytes, 17 in all, and must be
    // redone or the chunk would be rejected as damaged.
    putBigEndian(png, 16, width, 4);
    putBigEndian(png, 20, height, 4);
    putBigEndian(png, 29, crc32(png.data() + 12, 17), 4); // the IHDR chunk's checksum stays right
    return png;
}

foundation::Data jpegDeclaring(std::uint32_t width, std::uint32_t height)
{
    auto jpeg = savedAs("jpeg");
    // Finds the first FF C0 start-of-frame marker. Two length bytes and one precision byte follow
    // it, then height at +5 and width at +7. The bound i + 9 < size keeps every write inside the
    // data.
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            putBigEndian(jpeg, i + 5, height, 2);
            putBigEndian(jpeg, i + 7, width, 2);
            return jpeg;
        }
    }
    ADD_FAILURE() << "no start of frame";
    return jpeg;
}

// The same picture marked as arithmetic-coded (its frame SOF9), which the decoder may spin on.
foundation::Data arithmeticCoded(foundation::Data jpeg)
{
    for (std::size_t i = 2; i + 1 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            jpeg[i + 1] = 0xC9;
            break;
        }
    }
    return jpeg;
}

foundation::Data gifDeclaring(std::uint32_t screenWidth, std::uint32_t screenHeight, std::uint32_t frameWidth,
    std::uint32_t frameHeight, std::uint32_t frameLeft = 0)
{
    // Copies the one-pixel GIF, then overwrites its screen size and its frame's left offset, width
    // and height.
    foundation::Data gif(std::begin(OnePixelGif), std::end(OnePixelGif));
    putLittleEndian16(gif, 6, screenWidth);
    putLittleEndian16(gif, 8, screenHeight);
    putLittleEndian16(gif, 28, frameLeft);
    putLittleEndian16(gif, 32, frameWidth);
    putLittleEndian16(gif, 34, frameHeight);
    return gif;
}

// Reads one pixel of a decoded image straight from its cairo surface's pixel data.
std::uint32_t pixel(const Image& image, int x, int y)
{
    cairo_surface_t* surface = image.surface();
    auto* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    return reinterpret_cast<const std::uint32_t*>(row)[x];
}

TEST(Image, PngRoundTripKeepsSizeAndPremultipliedPixels)
{
    auto image = Image::decode(pngOfSize(38, 38));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), (graphics::Size {38, 38}));
    EXPECT_EQ(pixel(*image, 5, 5), 0x80800000u); // red at half alpha, premultiplied
}

TEST(Image, DecodesJpegAndGif)
{
    auto jpeg = Image::decode(savedAs("jpeg"));
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(jpeg->size(), (graphics::Size {3, 2}));
    EXPECT_EQ(pixel(*jpeg, 0, 0) >> 24, 0xFFu);

    auto decoded = Image::decode(OnePixelGif);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->size(), (graphics::Size {1, 1}));
}

TEST(Image, RefusesOtherFormatsDamagedDataAndHugePictures)
{
    EXPECT_FALSE(Image::decode(savedAs("bmp")));
    EXPECT_FALSE(Image::decode(foundation::Data {}));
    EXPECT_FALSE(Image::decode(foundation::dataFromString("<svg xmlns='http://www.w3.org/2000/svg'/>")));
    auto png = pngOfSize(10, 10);
    png.resize(png.size() / 2);
    EXPECT_FALSE(Image::decode(png));
    // Cut short where the decoder would still show what it has.
    auto withoutEnd = pngOfSize(38, 38);
    withoutEnd.resize(withoutEnd.size() - 12);
    EXPECT_FALSE(Image::decode(withoutEnd));
    // 4096 in either direction is accepted; one more is refused.
    EXPECT_TRUE(Image::decode(pngOfSize(4096, 1)));
    EXPECT_FALSE(Image::decode(pngOfSize(4097, 1)));
    EXPECT_FALSE(Image::decode(pngOfSize(1, 4097)));
}

TEST(ImageHeader, ReadsTheDeclaredSizeOfEachFormat)
{
    struct Case {
        const char* name;
        foundation::Data bytes;
        std::optional<ImageHeader> expected;
    };
    auto header
        = [](ImageHeader::Format format, std::uint32_t width, std::uint32_t height, bool complete = true) {
              return std::optional(ImageHeader {format, width, height, complete});
          };
    auto cut = [](foundation::Data data, std::size_t size) {
        data.resize(size);
        return data;
    };
    using enum ImageHeader::Format;
    auto png = pngOfSize(38, 7);
    auto jpeg = savedAs("jpeg");
    auto gif = gifDeclaring(1, 1, 1, 1);
    // Headers are read even when the declared size is huge. Cutting inside the header gives
    // nothing, while cutting later only clears complete. A GIF's width reaches its frame's right
    // edge, so a 1-wide frame at 65000 gives 65001. Arithmetic-coded JPEG and BMP are not read.
    const Case cases[] = {
        {"png", png, header(PNG, 38, 7)},
        {"png claiming 30000 x 30000", pngDeclaring(30000, 30000), header(PNG, 30000, 30000)},
        {"png cut inside its header", cut(png, 20), std::nullopt},
        {"png without its end", cut(png, png.size() - 12), header(PNG, 38, 7, false)},
        {"png cut inside its data", cut(png, png.size() - 20), header(PNG, 38, 7, false)},
        {"jpeg", jpeg, header(JPEG, 3, 2)},
        {"jpeg claiming 60000 x 60000", jpegDeclaring(60000, 60000), header(JPEG, 60000, 60000)},
        {"jpeg without its end", cut(jpeg, jpeg.size() - 2), header(JPEG, 3, 2, false)},
        {"jpeg without a frame", foundation::Data {0xFF, 0xD8, 0xFF, 0xD9}, std::nullopt},
        {"arithmetic-coded jpeg", arithmeticCoded(jpeg), std::nullopt},
        {"gif", gif, header(GIF, 1, 1)},
        {"gif without its trailer", cut(gif, gif.size() - 1), header(GIF, 1, 1, false)},
        {"gif with a huge screen", gifDeclaring(30000, 30000, 1, 1), header(GIF, 30000, 30000)},
        {"gif with a huge frame", gifDeclaring(1, 1, 30000, 2), header(GIF, 30000, 2)},
        {"gif with a frame placed far out", gifDeclaring(1, 1, 1, 1, 65000), header(GIF, 65001, 1)},
        {"bmp", savedAs("bmp"), std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto read = ImageHeader::read(testCase.bytes);
        ASSERT_EQ(read.has_value(), testCase.expected.has_value());
        if (read) {
            EXPECT_EQ(read->format, testCase.expected->format);
            EXPECT_EQ(read->width, testCase.expected->width);
            EXPECT_EQ(read->height, testCase.expected->height);
            EXPECT_EQ(read->complete, testCase.expected->complete);
        }
    }
}

#ifdef TAMBREL_ADDRESS_SANITIZER
std::atomic<std::size_t> largestAllocation = 0;
#endif

TEST(Image, APictureThatDeclaresAGiantSizeIsRefusedBeforeItsPixelsAreAllocated)
{
#ifdef TAMBREL_ADDRESS_SANITIZER
    // A static local is initialised only once, so the hook is installed once per process. It
    // raises largestAllocation to each larger size with a compare-exchange loop, which reloads
    // seen whenever another thread stored first.
    static bool hooked = __sanitizer_install_malloc_and_free_hooks(
        [](const volatile void*, std::size_t size) {
            std::size_t seen = largestAllocation;
            while (size > seen && !largestAllocation.compare_exchange_weak(seen, size)) { }
        },
        [](const volatile void*) {});
    ASSERT_TRUE(hooked);
#endif
    struct Case {
        const char* name;
        foundation::Data bytes;
    };
    // Each picture is a few bytes with a falsified header; a zero height counts as refused too.
    const Case cases[] = {
        {"png 5000 x 5000", pngDeclaring(5000, 5000)},
        {"png 30000 x 30000", pngDeclaring(30000, 30000)},
        {"png 1 x 0", pngDeclaring(1, 0)},
        {"jpeg 5000 x 5000", jpegDeclaring(5000, 5000)},
        {"gif screen 5000 x 5000", gifDeclaring(5000, 5000, 1, 1)},
        {"gif frame 5000 x 5000 on a 1 x 1 screen", gifDeclaring(1, 1, 5000, 5000)},
        {"gif frame at 5000 on a 1 x 1 screen", gifDeclaring(1, 1, 1, 1, 5000)},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
#ifdef TAMBREL_ADDRESS_SANITIZER
        // Reset for each case so that each case measures only its own decode.
        largestAllocation = 0;
#endif
        EXPECT_FALSE(Image::decode(testCase.bytes));
#ifdef TAMBREL_ADDRESS_SANITIZER
        // A few bytes in, nothing near a picture's pixels taken.
        EXPECT_LT(largestAllocation.load(), std::size_t(1) << 20);
#endif
    }
}

} // namespace
