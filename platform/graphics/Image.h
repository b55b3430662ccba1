#pragma once

#include "platform/foundation/Data.h"
#include "platform/graphics/Geometry.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

typedef struct _cairo_surface cairo_surface_t;

namespace graphics {

class Image;
using ImagePtr = std::shared_ptr<const Image>;

// An immutable decoded picture: a cairo image surface in premultiplied ARGB32, one pixel per point.
// Shared freely (ImagePtr); safe to keep on any number of views and layers.
class Image {
public:
    // Largest width or height accepted from outside input. With it, decoding any picture takes at
    // most about 4 bytes a pixel twice over (the decoder's rows and the surface): 128 MiB at the
    // largest size, whatever the picture's bytes declare.
    static constexpr int MaximumDimension = 4096;
    static bool isAcceptableSize(std::uint32_t width, std::uint32_t height);

    // PNG, JPEG and GIF (its first frame) only, recognised by their signatures and decoded by
    // gdk-pixbuf; no result for any other format, for damaged data or data cut short before the
    // picture's end marker (which the decoders would show as far as it goes), or for a picture that declares
    // a width or height of 0 or over MaximumDimension anywhere (a GIF's screen or any of its
    // frames), which is refused from its header before any pixel memory is taken (ImageHeader).
    static ImagePtr decode(std::span<const std::uint8_t> bytes);
    static ImagePtr fromFile(const std::filesystem::path& path);
    // Takes a reference to an ARGB32 image surface (which must not be drawn into afterwards).
    static ImagePtr fromSurface(cairo_surface_t* surface);

    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    Size size() const;
    int pixelWidth() const;
    int pixelHeight() const;
    cairo_surface_t* surface() const { return m_surface; }

    // The picture as a PNG file's bytes.
    foundation::Data encodePNG() const;

private:
    explicit Image(cairo_surface_t* surface);
    cairo_surface_t* m_surface;
};

} // namespace graphics
