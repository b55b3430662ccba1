#pragma once

#include "platform/foundation/Files.h"
#include "platform/graphics/Image.h"
#include "tests/support/TestEnvironment.h"

#include <cairo.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace testing_support {

// Picture tests leave their renderings as PNG files for a person to look at: in the folder named by
// TAMBREL_TEST_PICTURES when it is set (made if missing), otherwise in the test's temporary folder,
// which goes at exit. Returns the file's path.
inline std::filesystem::path savePicture(const graphics::Image& image, const std::string& name)
{
    std::filesystem::path folder = temporaryRoot();
    if (const char* chosen = std::getenv("TAMBREL_TEST_PICTURES"); chosen && *chosen) {
        folder = chosen;
        foundation::files::createDirectory(folder);
    }
    std::filesystem::path path = folder / (name + ".png");
    foundation::files::writeAtomically(path, image.encodePNG());
    return path;
}

// The colour of one pixel as 0xAARRGGBB (premultiplied, as cairo keeps it).
inline std::uint32_t pixelAt(const graphics::Image& image, int x, int y)
{
    cairo_surface_t* surface = image.surface();
    auto* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    return reinterpret_cast<const std::uint32_t*>(row)[x];
}

} // namespace testing_support
