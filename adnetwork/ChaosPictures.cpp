/*
 * Builds the bytes of the chaos pictures. A constant table indexed by Kind gives each picture's
 * file name, MIME type and description, and make() produces one kind's bytes, either by assembling
 * PNG and GIF streams by hand or by drawing through cairo. kindForPath maps a request path back to
 * a kind through its "chaos-<name>.png" file name. bytes() makes each picture on its first request
 * and keeps it in m_made. Noise always starts from the same state, so every run yields the same
 * bytes.
 */
#include "adnetwork/ChaosPictures.h"

#include <cairo.h>

#include <array>
#include <cstdint>

namespace adnetwork {

namespace {
using Kind = ChaosPictures::Kind;

// Each entry's position must equal its Kind's value, because infoFor indexes this table directly;
// the static_assert below checks that at compile time.
constexpr std::array pictures {
    ChaosPictures::Info {Kind::DeclaredHugePNG, "png-30000", "image/png",
        "a PNG of a few dozen bytes whose header declares 30000 × 30000 pixels"},
    ChaosPictures::Info {Kind::DeclaredGiantPNG, "png-60000", "image/png",
        "a PNG of a few dozen bytes whose header declares 60000 × 60000 pixels"},
    ChaosPictures::Info {Kind::DeclaredHugeGIF, "gif-30000", "image/gif",
        "a GIF whose logical screen is 30000 × 30000 pixels, with a 1 × 1 frame"},
    ChaosPictures::Info {Kind::DeclaredGiantGIF, "gif-60000", "image/gif",
        "a GIF whose logical screen is 60000 × 60000 pixels, with a 1 × 1 frame"},
    ChaosPictures::Info {Kind::GIFWithHugeFrame, "gif-frame-60000", "image/gif",
        "a GIF with a 16 × 16 logical screen and one frame of 60000 × 60000 pixels"},
    ChaosPictures::Info {Kind::TruncatedPNG, "truncated", "image/png", "the first half of a 38 × 38 PNG"},
    ChaosPictures::Info {Kind::Garbage, "garbage", "image/png", "4 KiB of noise, no picture format"},
    ChaosPictures::Info {Kind::LargeNoise, "noise-11mb", "image/png",
        "a PNG of 2000 × 2010 pixels of noise (about 11.5 MiB) that decodes"},
    ChaosPictures::Info {Kind::EscapedIcon, "escaped-icon", "image/png",
        "a plain 24 × 24 icon, for an icon name that climbs out of the client's picture cache"},
};

// EscapedIcon and LargeNoise are left out of the hostile list. The undisplayable list below is a
// subset of it that also drops the GIF with the huge frame and the truncated PNG.
constexpr std::array hostile {Kind::DeclaredHugePNG, Kind::DeclaredGiantPNG, Kind::DeclaredHugeGIF,
    Kind::DeclaredGiantGIF, Kind::GIFWithHugeFrame, Kind::TruncatedPNG, Kind::Garbage};
constexpr std::array undisplayable {Kind::DeclaredHugePNG, Kind::DeclaredGiantPNG, Kind::DeclaredHugeGIF,
    Kind::DeclaredGiantGIF, Kind::Garbage};

// Evaluated during compilation; it returns false at the first entry whose position differs from
// its kind's value.
constexpr bool tableFollowsTheEnum()
{
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        if (static_cast<std::size_t>(pictures[i].kind) != i)
            return false;
    }
    return true;
}
static_assert(tableFollowsTheEnum(), "list the pictures in the order of the enum");

constexpr std::string_view FilePrefix = "chaos-";
constexpr std::string_view FileSuffix = ".png";

// A fixed noise source: the pictures are the same in every run.
class Noise {
public:
    // A xorshift step on the 64-bit state that returns bits 16 to 47 of the new state; each Noise
    // object replays the same sequence.
    std::uint32_t next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return static_cast<std::uint32_t>(m_state >> 16);
    }

private:
    std::uint64_t m_state = 0x9E3779B97F4A7C15ull;
};

// Table-driven CRC, which covers each PNG chunk. The table is filled once, on the first call, as a
// function-local static.
std::uint32_t crc32(std::string_view bytes)
{
    static const auto table = [] {
        std::array<std::uint32_t, 256> entries {};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entries[n] = c;
        }
        return entries;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (unsigned char byte : bytes)
        c = table[(c ^ byte) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Most significant byte first, as PNG stores lengths and sizes; for example, 30000 (0x7530)
// appends 00 00 75 30.
void appendBigEndian(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

// GIF stores 16-bit fields low byte first: 60000 (0xEA60) appends 60 then EA.
void appendLittleEndian16(std::string& out, std::uint16_t value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

// The checksum covers the type and the data but not the length, so the two are joined before
// hashing. Empty data gives a 12-byte chunk, as for IEND.
void appendChunk(std::string& png, std::string_view type, std::string_view data)
{
    appendBigEndian(png, static_cast<std::uint32_t>(data.size()));
    std::string typed = std::string(type) + std::string(data);
    png += typed;
    appendBigEndian(png, crc32(typed));
}

// A well-formed PNG header for `width` × `height` truecolour pixels, image data that inflates to
// nothing, and the end chunk: every chunk's checksum is right, only the pixels are missing.
std::string declaredPNG(std::uint32_t width, std::uint32_t height)
{
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    appendBigEndian(header, width);
    appendBigEndian(header, height);
    header += std::string("\x08\x02\x00\x00\x00", 5); // 8 bits, RGB, deflate, no filter, no interlace
    appendChunk(png, "IHDR", header);
    // A zlib stream holding one empty stored block; the Adler-32 of nothing is 1.
    appendChunk(png, "IDAT", std::string("\x78\x01\x01\x00\x00\xff\xff\x00\x00\x00\x01", 11));
    appendChunk(png, "IEND", {});
    return png;
}

// A GIF of two colours with one frame whose pixel data is a single black pixel (LZW: clear, 0, end).
std::string declaredGIF(std::uint16_t screenWidth, std::uint16_t screenHeight, std::uint16_t frameWidth,
    std::uint16_t frameHeight)
{
    std::string gif = "GIF89a";
    appendLittleEndian16(gif, screenWidth);
    appendLittleEndian16(gif, screenHeight);
    gif += std::string("\x80\x00\x00", 3); // a global colour table of two entries
    gif += std::string("\x00\x00\x00\xff\xff\xff", 6);
    gif += '\x2c';
    appendLittleEndian16(gif, 0);
    appendLittleEndian16(gif, 0);
    appendLittleEndian16(gif, frameWidth);
    appendLittleEndian16(gif, frameHeight);
    gif += '\x00';
    gif += std::string("\x02\x02\x44\x01\x00", 5);
    gif += '\x3b';
    return gif;
}

// Cairo's write callback: the closure is the std::string handed to
// cairo_surface_write_to_png_stream, and each call appends to it. It always reports success.
cairo_status_t appendToString(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

std::string noisePNG(int width, int height)
{
    // The flush before writing the pixels directly and the mark_dirty after are the order cairo
    // requires for direct access. RGB24 ignores each pixel's top byte, so the noise is masked to
    // 24 bits.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    Noise noise;
    for (int y = 0; y < height; ++y) {
        // Rows lie stride bytes apart, which may be more than width × 4. The ptrdiff_t cast keeps
        // y × stride out of int arithmetic.
        auto* row = reinterpret_cast<std::uint32_t*>(data + std::ptrdiff_t(y) * stride);
        for (int x = 0; x < width; ++x)
            row[x] = noise.next() & 0xFFFFFF;
    }
    cairo_surface_mark_dirty(surface);
    std::string png;
    cairo_surface_write_to_png_stream(surface, appendToString, &png);
    cairo_surface_destroy(surface);
    return png;
}

std::string make(Kind kind)
{
    switch (kind) {
    case Kind::DeclaredHugePNG:
        return declaredPNG(30000, 30000);
    case Kind::DeclaredGiantPNG:
        return declaredPNG(60000, 60000);
    case Kind::DeclaredHugeGIF:
        return declaredGIF(30000, 30000, 1, 1);
    case Kind::DeclaredGiantGIF:
        return declaredGIF(60000, 60000, 1, 1);
    case Kind::GIFWithHugeFrame:
        return declaredGIF(16, 16, 60000, 60000);
    case Kind::TruncatedPNG: {
        // Halving the stream keeps the signature and the header but cuts into the image data, so
        // the IEND chunk at the end is lost.
        std::string png = noisePNG(38, 38);
        return png.substr(0, png.size() / 2);
    }
    case Kind::Garbage: {
        // A fresh Noise starts from the same state as the one in noisePNG, so these bytes repeat
        // in every run.
        Noise noise;
        std::string bytes;
        for (int i = 0; i < 4096; ++i)
            bytes += static_cast<char>(noise.next() & 0xFF);
        bytes[0] = 'x'; // never a picture format's signature by chance
        return bytes;
    }
    case Kind::LargeNoise:
        return noisePNG(2000, 2010);
    case Kind::EscapedIcon: {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 24, 24);
        cairo_t* cairo = cairo_create(surface);
        cairo_set_source_rgb(cairo, 0.8, 0.1, 0.1);
        // A filled circle of radius 10 centred in the 24 × 24 surface; 6.2832 is just over 2π, so
        // the arc closes.
        cairo_arc(cairo, 12, 12, 10, 0, 6.2832);
        cairo_fill(cairo);
        cairo_destroy(cairo);
        std::string png;
        cairo_surface_write_to_png_stream(surface, appendToString, &png);
        cairo_surface_destroy(surface);
        return png;
    }
    }
    // Reached only for a value outside the enumerators, which yields empty bytes.
    return {};
}
} // namespace

std::span<const ChaosPictures::Info> ChaosPictures::all()
{
    return pictures;
}

const ChaosPictures::Info& ChaosPictures::infoFor(Kind kind)
{
    return pictures[static_cast<std::size_t>(kind)];
}

std::span<const ChaosPictures::Kind> ChaosPictures::hostileKinds()
{
    return hostile;
}

std::span<const ChaosPictures::Kind> ChaosPictures::undisplayableKinds()
{
    return undisplayable;
}

std::optional<ChaosPictures::Kind> ChaosPictures::kindForPath(std::string_view path)
{
    // When the path has no slash, rfind returns npos and adding 1 wraps to 0, so the whole path is
    // taken. The loop then cuts after the last encoded slash, in either case. For example,
    // "/icons/..%2F..%2Fchaos-escaped-icon.png" becomes "chaos-escaped-icon.png", and so the name
    // "escaped-icon" still matches.
    std::string_view file = path.substr(path.rfind('/') + 1);
    for (std::string_view slash : {"%2F", "%2f"}) {
        if (auto at = file.rfind(slash); at != std::string_view::npos)
            file = file.substr(at + slash.size());
    }
    // "chaos-.png" passes this test but gives an empty name, which matches no entry.
    if (!file.starts_with(FilePrefix) || !file.ends_with(FileSuffix))
        return std::nullopt;
    std::string_view name
        = file.substr(FilePrefix.size(), file.size() - FilePrefix.size() - FileSuffix.size());
    for (const auto& info : pictures) {
        if (info.name == name)
            return info.kind;
    }
    return std::nullopt;
}

std::string ChaosPictures::fileNameFor(Kind kind)
{
    return std::string(FilePrefix) + std::string(infoFor(kind).name) + std::string(FileSuffix);
}

// make() runs at most once per kind. The returned reference stays valid when later kinds are
// added, because std::map nodes do not move.
const std::string& ChaosPictures::bytes(Kind kind)
{
    auto found = m_made.find(kind);
    if (found == m_made.end())
        found = m_made.emplace(kind, make(kind)).first;
    return found->second;
}

} // namespace adnetwork
