/*
 * Checks colours and optional locations, stores them in an immutable Gradient and turns it into a
 * cairo linear pattern when asked. create() builds one location per colour, and makeLinearPattern
 * depends on that when it indexes both vectors together.
 */
#include "platform/graphics/Gradient.h"

#include <cairo.h>

#include <algorithm>

namespace graphics {

std::shared_ptr<const Gradient> Gradient::create(
    std::span<const Color> colors, std::span<const double> locations)
{
    // An empty colour list, or locations whose count differs from the colours', gives a null
    // pointer.
    if (colors.empty() || (!locations.empty() && locations.size() != colors.size()))
        return nullptr;
    std::vector<double> stops;
    if (locations.empty()) {
        for (std::size_t i = 0; i < colors.size(); ++i)
            stops.push_back(colors.size() == 1 ? 0.0 : double(i) / double(colors.size() - 1));
    } else {
        for (double location : locations)
            stops.push_back(std::clamp(location, 0.0, 1.0));
    }
    return std::shared_ptr<const Gradient>(new Gradient({colors.begin(), colors.end()}, std::move(stops)));
}

Gradient::Gradient(std::vector<Color> colors, std::vector<double> locations)
    : m_colors(std::move(colors))
    , m_locations(std::move(locations))
{
}

cairo_pattern_t* Gradient::makeLinearPattern(double x0, double y0, double x1, double y1) const
{
    cairo_pattern_t* pattern = cairo_pattern_create_linear(x0, y0, x1, y1);
    for (std::size_t i = 0; i < m_colors.size(); ++i) {
        const Color& c = m_colors[i];
        cairo_pattern_add_color_stop_rgba(pattern, m_locations[i], c.red, c.green, c.blue, c.alpha);
    }
    // Padding carries the end colours past both points; whether they show there is decided by the
    // clip drawLinearGradient sets.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    return pattern;
}

} // namespace graphics
