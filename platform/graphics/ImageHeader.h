#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace graphics {

// What a picture's own bytes say about it before a decoder sees them: its format and the size it
// declares. Read without allocating and without decoding a pixel, so that a picture of a few bytes
// that declares a giant size is refused before any memory is taken for it.
//
// PNG: the IHDR chunk, which must come first. JPEG: the first start-of-frame segment, found by
// walking the segments from the start (a picture without one has no size); only baseline, extended
// and progressive Huffman-coded frames count, as in web browsers (arithmetic-coded, lossless and
// hierarchical JPEGs have no result). GIF: the logical screen
// and every frame's descriptor; a frame that reaches beyond a width or height counts as that large,
// wherever it is placed. Whether the picture's bytes reach its end marker is told as well (the
// decoders show a picture cut short as far as it goes). A value type; any thread.
struct ImageHeader {
    enum class Format { PNG, JPEG, GIF };

    Format format = Format::PNG;
    // The largest width and height declared anywhere in the picture (for a GIF: its screen or any
    // frame, offset included).
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Whether the bytes reach the picture's end: PNG's IEND chunk, a JPEG's end of image after its
    // scan, a GIF's trailer.
    bool complete = false;

    // No result for bytes of any other format, or when the declared size cannot be found in them.
    static std::optional<ImageHeader> read(std::span<const std::uint8_t> bytes);
};

} // namespace graphics
