#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace adnetwork {

// The hostile pictures of the chaos mode (ChaosMode.h): files whose header promises a picture far
// larger than the file (a decoder that believes the header asks for gigabytes), pictures cut short or
// made of noise, and one large picture that does decode. Served under any picture folder as
// "chaos-<name>.png" (the content type says what the bytes are, whatever the name ends with).
//
// Each picture is made on first use and kept: the large one takes a moment to draw and compress.
// A plain value; main thread only.
class ChaosPictures {
public:
    enum class Kind {
        // A PNG file of a few dozen bytes whose header declares 30000 × 30000 (60000 × 60000) pixels;
        // its image data ends at once.
        DeclaredHugePNG,
        DeclaredGiantPNG,
        // The same as a GIF: a logical screen of 30000 × 30000 (60000 × 60000) and a 1 × 1 frame.
        DeclaredHugeGIF,
        DeclaredGiantGIF,
        // A GIF whose logical screen is 16 × 16 but whose one frame declares 60000 × 60000.
        GIFWithHugeFrame,
        // The first half of a 38 × 38 PNG.
        TruncatedPNG,
        // Four KiB of noise that is no picture format at all.
        Garbage,
        // A PNG of 2000 × 2010 pixels of noise, about 11.5 MiB, that decodes: for the contact card.
        LargeNoise,
        // A plain 24 × 24 icon that decodes: the icon of an ad whose icon name climbs out of the
        // client's picture cache ("../../../chaos-escaped-icon"), wherever the path puts it.
        EscapedIcon,
    };

    struct Info {
        Kind kind;
        // "chaos-<name>.png" asks for it.
        std::string_view name;
        std::string_view contentType;
        std::string_view description;
    };

    // Every kind, in the order above.
    static std::span<const Info> all();
    static const Info& infoFor(Kind kind);
    // The kinds that do not decode into a usable picture: all but LargeNoise and EscapedIcon.
    static std::span<const Kind> hostileKinds();
    // Those of them that no decoder can show without believing a huge header: a truncated PNG may
    // show its first rows, a huge frame may be clipped to its small screen. Banners get only these,
    // for a client keeps a picture banner that shows and stops refreshing.
    static std::span<const Kind> undisplayableKinds();
    // The kind named by a request path's last segment (after the last "/", escaped or not),
    // "chaos-<name>.png"; none for any other path.
    static std::optional<Kind> kindForPath(std::string_view path);
    // The path segment that asks for the kind: "chaos-<name>.png".
    static std::string fileNameFor(Kind kind);

    // The picture's bytes; made on first use.
    const std::string& bytes(Kind kind);

private:
    std::map<Kind, std::string> m_made;
};

} // namespace adnetwork
