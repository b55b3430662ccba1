/*
 * Turns PNG, JPEG or GIF bytes into an immutable cairo ARGB32 surface, and turns that surface back
 * into PNG bytes. decode() first checks the format and declared size with ImageHeader. It then
 * feeds the whole buffer to a gdk-pixbuf loader, whose size-prepared handler can still refuse the
 * decoder's own size. Finally it converts the loader's pixbuf row by row into a premultiplied
 * surface. An Image owns one surface reference, taken at construction and dropped in the
 * destructor, and the size accessors read it straight from that surface.
 */
#include "platform/graphics/Image.h"

#include "platform/foundation/Files.h"
#include "platform/graphics/ImageHeader.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

namespace graphics {

namespace {

// Maps the header's format to a gdk-pixbuf loader type name; decode() calls it only after
// ImageHeader has recognised the format.
const char* loaderName(ImageHeader::Format format)
{
    switch (format) {
    case ImageHeader::Format::PNG:
        return "png";
    case ImageHeader::Format::JPEG:
        return "jpeg";
    case ImageHeader::Format::GIF:
        return "gif";
    }
    return nullptr;
}

// gdk-pixbuf hands out straight RGB(A) rows; cairo wants premultiplied native-endian ARGB32.
cairo_surface_t* surfaceFromPixbuf(GdkPixbuf* pixbuf)
{
    int width = gdk_pixbuf_get_width(pixbuf);
    int height = gdk_pixbuf_get_height(pixbuf);
    int channels = gdk_pixbuf_get_n_channels(pixbuf);
    bool hasAlpha = gdk_pixbuf_get_has_alpha(pixbuf);
    // Rows may be padded, so each row is found through its stride, not through width times
    // channels.
    int sourceStride = gdk_pixbuf_get_rowstride(pixbuf);
    const guchar* source = gdk_pixbuf_read_pixels(pixbuf);

    // When creation fails, for example for lack of memory, the error surface is destroyed and no
    // image results.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    // cairo needs a flush before its pixel data is written directly and mark_dirty afterwards, so
    // that its own cached state stays consistent.
    cairo_surface_flush(surface);
    unsigned char* target = cairo_image_surface_get_data(surface);
    int targetStride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        const guchar* in = source + static_cast<std::ptrdiff_t>(y) * sourceStride;
        auto* out = reinterpret_cast<std::uint32_t*>(target + static_cast<std::ptrdiff_t>(y) * targetStride);
        for (int x = 0; x < width; ++x, in += channels) {
            // A pixbuf without an alpha channel is treated as fully opaque.
            std::uint32_t alpha = hasAlpha ? in[3] : 255;
            // Rounds to the nearest value: colour 200 at alpha 128 gives (25600 + 127) / 255 =
            // 100, and at alpha 255 every colour comes back unchanged.
            auto premultiply = [alpha](std::uint32_t c) { return (c * alpha + 127) / 255; };
            // Written as one 32-bit word, so the byte order in memory follows the machine, as
            // ARGB32 requires; the pixbuf's bytes are red, green, blue.
            out[x] = alpha << 24 | premultiply(in[0]) << 16 | premultiply(in[1]) << 8 | premultiply(in[2]);
        }
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

} // namespace

bool Image::isAcceptableSize(std::uint32_t width, std::uint32_t height)
{
    return width > 0 && height > 0 && width <= MaximumDimension && height <= MaximumDimension;
}

ImagePtr Image::decode(std::span<const std::uint8_t> bytes)
{
    auto header = ImageHeader::read(bytes);
    // Incomplete data or an out-of-range declared size is refused before any loader or pixel
    // memory exists.
    if (!header || !header->complete || !isAcceptableSize(header->width, header->height))
        return nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(loaderName(header->format), nullptr);
    if (!loader)
        return nullptr;
    // The decoder's own idea of the size, should it ever differ from the header's: a size of zero
    // makes the loaders give up before they allocate the picture.
    bool refused = false;
    g_signal_connect(loader, "size-prepared",
        G_CALLBACK(+[](GdkPixbufLoader* l, int width, int height, gpointer data) {
            if (width > 0 && height > 0 && isAcceptableSize(std::uint32_t(width), std::uint32_t(height)))
                return;
            *static_cast<bool*>(data) = true;
            gdk_pixbuf_loader_set_size(l, 0, 0);
        }),
        &refused);

    // The loader is closed even when writing fails; a failure of either call, or a refusal from
    // the size handler, discards the result.
    bool written = gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), nullptr);
    bool closed = gdk_pixbuf_loader_close(loader, nullptr);
    cairo_surface_t* surface = nullptr;
    if (written && closed && !refused) {
        // The pixbuf belongs to the loader, so the surface is built from it before the loader is
        // released.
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
    // Adds a reference, so the caller keeps its own; the destructor drops only the one taken here.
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
    // The closure is the output buffer, and each piece cairo writes is appended in order.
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
