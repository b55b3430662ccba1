#include "platform/graphics/ImageHeader.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace graphics {

namespace {

// Bounds-checked reads over the picture's bytes; a read past the end gives no result.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes)
        : m_bytes(bytes)
    {
    }

    bool startsWith(std::string_view signature) const
    {
        return m_bytes.size() >= signature.size()
            && std::memcmp(m_bytes.data(), signature.data(), signature.size()) == 0;
    }
    std::size_t remaining() const { return m_bytes.size() - m_offset; }
    bool skip(std::size_t count)
    {
        if (count > remaining())
            return false;
        m_offset += count;
        return true;
    }
    std::optional<std::uint8_t> byte()
    {
        if (remaining() < 1)
            return std::nullopt;
        return m_bytes[m_offset++];
    }
    std::optional<std::uint32_t> bigEndian(int size)
    {
        if (remaining() < std::size_t(size))
            return std::nullopt;
        std::uint32_t value = 0;
        for (int i = 0; i < size; ++i)
            value = value << 8 | m_bytes[m_offset++];
        return value;
    }
    // Moves past the next occurrence of `pattern`; false when there is none.
    bool skipPast(std::string_view pattern)
    {
        std::string_view rest(reinterpret_cast<const char*>(m_bytes.data()) + m_offset, remaining());
        std::size_t found = rest.find(pattern);
        if (found == std::string_view::npos)
            return false;
        m_offset += found + pattern.size();
        return true;
    }
    std::optional<std::uint32_t> littleEndian16()
    {
        if (remaining() < 2)
            return std::nullopt;
        std::uint32_t value = m_bytes[m_offset] | std::uint32_t(m_bytes[m_offset + 1]) << 8;
        m_offset += 2;
        return value;
    }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_offset = 0;
};

std::optional<ImageHeader> readPNG(Reader reader)
{
    // Signature, then the first chunk, which must be IHDR: length 13, type, width, height.
    reader.skip(8);
    auto length = reader.bigEndian(4);
    auto type = reader.bigEndian(4);
    auto width = reader.bigEndian(4);
    auto height = reader.bigEndian(4);
    if (!height || *length != 13 || *type != 0x49484452) // "IHDR"
        return std::nullopt;
    ImageHeader header {ImageHeader::Format::PNG, *width, *height};
    // The rest of IHDR and its checksum, then chunk after chunk up to IEND.
    reader.skip(5 + 4);
    while (auto chunkLength = reader.bigEndian(4)) {
        auto chunkType = reader.bigEndian(4);
        if (!chunkType || !reader.skip(std::size_t(*chunkLength) + 4))
            break;
        if (*chunkType == 0x49454E44) { // "IEND"
            header.complete = true;
            break;
        }
    }
    return header;
}

std::optional<ImageHeader> readJPEG(Reader reader)
{
    reader.skip(2); // start of image
    while (true) {
        auto prefix = reader.byte();
        if (!prefix || *prefix != 0xFF)
            return std::nullopt;
        auto marker = reader.byte();
        while (marker && *marker == 0xFF) // fill bytes
            marker = reader.byte();
        if (!marker)
            return std::nullopt;
        // Markers without a segment: TEM, restart markers, a second start of image.
        if (*marker == 0x01 || (*marker >= 0xD0 && *marker <= 0xD8))
            continue;
        // The image data or its end before any frame: no size.
        if (*marker == 0xDA || *marker == 0xD9)
            return std::nullopt;
        auto length = reader.bigEndian(2);
        if (!length || *length < 2)
            return std::nullopt;
        // Start of frame: every SOFn but DHT (C4), JPG (C8) and DAC (CC). Only the Huffman-coded
        // baseline, extended and progressive frames (C0 to C2), which web browsers show, are read: the
        // decoder spins without end on some arithmetic-coded pictures of a few bytes.
        bool frame
            = *marker >= 0xC0 && *marker <= 0xCF && *marker != 0xC4 && *marker != 0xC8 && *marker != 0xCC;
        if (frame && *marker > 0xC2)
            return std::nullopt;
        if (frame) {
            reader.skip(1); // sample precision
            auto height = reader.bigEndian(2);
            auto width = reader.bigEndian(2);
            if (!width)
                return std::nullopt;
            ImageHeader header {ImageHeader::Format::JPEG, *width, *height};
            header.complete = reader.skipPast("\xFF\xDA") && reader.skipPast("\xFF\xD9");
            return header;
        }
        if (!reader.skip(*length - 2))
            return std::nullopt;
    }
}

// Skips a GIF's data sub-blocks up to and including their terminator; false at the end of the bytes.
bool skipSubBlocks(Reader& reader)
{
    while (auto size = reader.byte()) {
        if (*size == 0)
            return true;
        if (!reader.skip(*size))
            return false;
    }
    return false;
}

std::optional<ImageHeader> readGIF(Reader reader)
{
    reader.skip(6);
    auto screenWidth = reader.littleEndian16();
    auto screenHeight = reader.littleEndian16();
    auto flags = reader.byte();
    if (!flags || !reader.skip(2))
        return std::nullopt;
    ImageHeader header {ImageHeader::Format::GIF, *screenWidth, *screenHeight};
    auto colourTableSize = [](std::uint8_t flags) { return flags & 0x80 ? 3u << ((flags & 7) + 1) : 0u; };
    if (!reader.skip(colourTableSize(*flags)))
        return header;
    // Every frame counts, also one past where the decoder would stop: a truncated or damaged
    // stream ends the walk with what was seen so far.
    while (auto block = reader.byte()) {
        if (*block == 0x3B) { // trailer
            header.complete = true;
            break;
        }
        if (*block == 0x21) { // extension: its label, then sub-blocks
            if (!reader.skip(1) || !skipSubBlocks(reader))
                break;
        } else if (*block == 0x2C) { // image descriptor
            auto left = reader.littleEndian16();
            auto top = reader.littleEndian16();
            auto width = reader.littleEndian16();
            auto height = reader.littleEndian16();
            auto frameFlags = reader.byte();
            if (!frameFlags)
                break;
            header.width = std::max(header.width, *left + *width);
            header.height = std::max(header.height, *top + *height);
            if (!reader.skip(colourTableSize(*frameFlags)) || !reader.skip(1) || !skipSubBlocks(reader))
                break;
        } else {
            break;
        }
    }
    return header;
}

} // namespace

std::optional<ImageHeader> ImageHeader::read(std::span<const std::uint8_t> bytes)
{
    Reader reader(bytes);
    if (reader.startsWith("\x89PNG\r\n\x1A\n"))
        return readPNG(reader);
    if (reader.startsWith("\xFF\xD8\xFF"))
        return readJPEG(reader);
    if (reader.startsWith("GIF87a") || reader.startsWith("GIF89a"))
        return readGIF(reader);
    return std::nullopt;
}

} // namespace graphics
