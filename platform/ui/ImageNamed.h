#pragma once

#include "platform/graphics/Image.h"

#include <string_view>

namespace ui {

// A picture from the application's resources by file name ("Default.png"), decoded once and shared
// afterwards; null when there is no such picture. Main thread only.
graphics::ImagePtr imageNamed(std::string_view name);

} // namespace ui
