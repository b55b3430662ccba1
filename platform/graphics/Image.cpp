#include "platform/graphics/Image.h"

#include "platform/foundation/Files.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>

namespace graphics {

namespace {
const char* formatOf(std::span<const std::uint8_t> bytes)
{
    auto startsWith = [&](std::string_view signature) {
        return bytes.size() >= signature.size()
            && std::memcmp(bytes.data(), signature.data(), signature.size()) == 0;
    };
    if (startsWith("\x89PNG\r\n\x1A\n"))
        return "png";
    if (startsWith("\xFF\xD8\xFF"))
        return "jpeg";
    if (startsWith("GIF87a") || startsWith("GIF89a"))
        return "gif";
    return nullptr;
}

// gdk-pixbuf hands out straight RGB(A) rows; cairo wants premultiplied native-endian ARGB32.
cairo_surface_t* surfaceFromPixbuf(GdkPixbuf* pixbuf)
{
    int width = gdk_pixbuf_get_width(pixbuf);
    int height = gdk_pixbuf_get_height(pixbuf);
    int channels = gdk_pixbuf_get_n_channels(pixbuf);
    bool hasAlpha = gdk_pixbuf_get_has_alpha(pixbuf);
    int sourceStride = gdk_pixbuf_get_rowstride(pixbuf);
    const guchar* source = gdk_pixbuf_read_pixels(pixbuf);

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_surface_flush(surface);
    unsigned char* target = cairo_image_surface_get_data(surface);
    int targetStride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        const guchar* in = source + static_cast<std::ptrdiff_t>(y) * sourceStride;
        auto* out = reinterpret_cast<std::uint32_t*>(target + static_cast<std::ptrdiff_t>(y) * targetStride);
        for (int x = 0; x < width; ++x, in += channels) {
            std::uint32_t alpha = hasAlpha ? in[3] : 255;
            auto premultiply = [alpha](std::uint32_t c) { return (c * alpha + 127) / 255; };
            out[x] = alpha << 24 | premultiply(in[0]) << 16 | premultiply(in[1]) << 8 | premultiply(in[2]);
        }
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

struct SizeCheck {
    bool tooLarge = false;
};
} // namespace

ImagePtr Image::decode(std::span<const std::uint8_t> bytes)
{
    const char* format = formatOf(bytes);
    if (!format)
        return nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(format, nullptr);
    if (!loader)
        return nullptr;
    SizeCheck check;
    g_signal_connect(loader, "size-prepared",
        G_CALLBACK(+[](GdkPixbufLoader* l, int width, int height, gpointer data) {
            if (width <= MaximumDimension && height <= MaximumDimension && width > 0 && height > 0)
                return;
            static_cast<SizeCheck*>(data)->tooLarge = true;
            gdk_pixbuf_loader_set_size(l, 1, 1); // allocate nothing big; the result is thrown away
        }),
        &check);

    bool written = gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), nullptr);
    bool closed = gdk_pixbuf_loader_close(loader, nullptr);
    cairo_surface_t* surface = nullptr;
    if (written && closed && !check.tooLarge) {
        if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader))
            surface = surfaceFromPixbuf(pixbuf);
    }
    g_object_unref(loader);
    if (!surface)
        return nullptr;
    return ImagePtr(new Image(surface));
}

ImagePtr Image::fromFile(const std::filesystem::path& path)
{
    auto data = foundation::files::read(path);
    return data ? decode(*data) : nullptr;
}

ImagePtr Image::fromSurface(cairo_surface_t* surface)
{
    return ImagePtr(new Image(cairo_surface_reference(surface)));
}

Image::Image(cairo_surface_t* surface)
    : m_surface(surface)
{
}

Image::~Image()
{
    cairo_surface_destroy(m_surface);
}

int Image::pixelWidth() const
{
    return cairo_image_surface_get_width(m_surface);
}

int Image::pixelHeight() const
{
    return cairo_image_surface_get_height(m_surface);
}

Size Image::size() const
{
    return {double(pixelWidth()), double(pixelHeight())};
}

foundation::Data Image::encodePNG() const
{
    foundation::Data out;
    cairo_surface_write_to_png_stream(
        m_surface,
        [](void* closure, const unsigned char* data, unsigned int length) {
            auto* buffer = static_cast<foundation::Data*>(closure);
            buffer->insert(buffer->end(), data, data + length);
            return CAIRO_STATUS_SUCCESS;
        },
        &out);
    return out;
}

} // namespace graphics
