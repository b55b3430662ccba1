#include "platform/graphics/Image.h"

#include <gtest/gtest.h>

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

using graphics::Image;

namespace {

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

    // The smallest GIF: one transparent pixel.
    const std::uint8_t gif[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 0xFF, 0xFF,
        0xFF, 0x21, 0xF9, 4, 1, 0, 0, 0, 0, 0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 1, 0, 0x3B};
    auto decoded = Image::decode(gif);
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
    EXPECT_TRUE(Image::decode(pngOfSize(4096, 1)));
    EXPECT_FALSE(Image::decode(pngOfSize(4097, 1)));
    EXPECT_FALSE(Image::decode(pngOfSize(1, 4097)));
}

} // namespace
