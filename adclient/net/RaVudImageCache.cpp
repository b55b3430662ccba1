/*
 * Keeps small pictures as PNG files in one directory under documents, named exactly as given.
 * pathForName lets only plain file names through. An entry is fresh while its file's modification
 * time is at most MaximumAge seconds in the past. Fetching ignores age, so callers check
 * imageIsInCache first and store again when an entry is stale.
 */
#include "adclient/net/RaVudImageCache.h"

#include "platform/foundation/Date.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Paths.h"

#include <cmath>

RaVudImageCache& RaVudImageCache::sharedCache()
{
    // The function-local static is created once, on the first call.
    static auto* instance = new RaVudImageCache; // lives for the whole process
    return *instance;
}

RaVudImageCache::RaVudImageCache()
    : m_directory(foundation::paths::documentsDirectory() / "ravud/image_cache")
{
    // The directory is created once, when the cache is made.
    foundation::files::createDirectory(m_directory);
}

std::optional<std::filesystem::path> RaVudImageCache::pathForName(std::string_view name) const
{
    // Names come from the ad server: only a plain file name inside the cache directory is an entry.
    if (!foundation::files::isPlainFileName(name))
        return std::nullopt;
    // Names with a separator or dot entries are refused, so a name can never reach a file outside
    // the directory.
    return m_directory / name;
}

void RaVudImageCache::storeImage(const graphics::Image& image, std::string_view name)
{
    if (auto path = pathForName(name))
        foundation::files::writeAtomically(*path, image.encodePNG());
}

bool RaVudImageCache::imageIsInCache(std::string_view name) const
{
    auto path = pathForName(name);
    auto modified = path ? foundation::files::modificationTime(*path) : std::nullopt;
    if (!modified)
        return false;
    double interval = modified->timeIntervalSinceNow();
    // Past times give negative intervals. A file written 10 seconds ago gives -10, which is at
    // least -MaximumAge, so it is fresh. A future time is positive and counts as fresh. A NaN
    // interval counts as absent.
    return !std::isnan(interval) && interval >= -MaximumAge;
}

graphics::ImagePtr RaVudImageCache::fetchImageNamed(std::string_view name) const
{
    auto path = pathForName(name);
    // A missing or undecodable file gives a null picture.
    return path ? graphics::Image::fromFile(*path) : nullptr;
}
