#pragma once

#include "platform/graphics/Image.h"

#include <filesystem>
#include <optional>
#include <string_view>

// The small pictures the ad client fetches from the static-content server (the embedded browser's
// toolbar icons, the ads' action icons), kept as PNG files in "ravud/image_cache" under the
// documents directory so that they are fetched once and reused across ads and runs. An entry is
// the file named exactly as the picture (no extension added); it counts as present while its
// modification time is no more than MaximumAge seconds old (a time in the future counts as
// present). Stale files are not deleted, only overwritten by the next store.
//
// A name is a file name or nothing: an empty name, ".", "..", or one holding "/" or a NUL byte is
// never present, never fetched and never stored. Entries are written to a temporary file that is
// then renamed, so a crash never leaves a truncated entry that counts as fresh. No operation
// reports an error.
//
// One shared instance per process, created on first use and never destroyed. Main thread only.
class RaVudImageCache {
public:
    // 36 days, 8 hours, 39 minutes and 52 seconds.
    static constexpr double MaximumAge = 3141592.0;

    static RaVudImageCache& sharedCache();

    RaVudImageCache(const RaVudImageCache&) = delete;
    RaVudImageCache& operator=(const RaVudImageCache&) = delete;

    // Writes the picture as PNG under `name`, replacing what was there; failures are ignored.
    void storeImage(const graphics::Image& image, std::string_view name);
    // Whether the entry exists and is fresh.
    bool imageIsInCache(std::string_view name) const;
    // The entry's picture whatever its age; none when it is missing or does not decode.
    graphics::ImagePtr fetchImageNamed(std::string_view name) const;

private:
    RaVudImageCache();
    std::optional<std::filesystem::path> pathForName(std::string_view name) const;

    std::filesystem::path m_directory;
};
