/*
 * Loads resource pictures through the bundle and keeps each decoded image by name for the rest of
 * the process.
 */
#include "platform/ui/ImageNamed.h"

#include "platform/foundation/Bundle.h"

#include <map>
#include <string>

namespace ui {

graphics::ImagePtr imageNamed(std::string_view name)
{
    static auto* cache = new std::map<std::string, graphics::ImagePtr, std::less<>>; // whole process
    if (auto it = cache->find(name); it != cache->end())
        return it->second;
    auto path = foundation::Bundle::pathForResource(name, "");
    auto image = path ? graphics::Image::fromFile(*path) : nullptr;
    // Failures are not cached, so a missing picture is looked up again on every call.
    if (image)
        cache->emplace(std::string(name), image);
    return image;
}

} // namespace ui
