#pragma once

#include "platform/graphics/Color.h"

#include <memory>
#include <span>
#include <vector>

typedef struct _cairo_pattern cairo_pattern_t;

namespace graphics {

// A colour ramp: colours at locations from 0 (the start point of a drawing) to 1 (its end point).
// Immutable and shared (GradientPtr); drawn with GraphicsContext::drawLinearGradient.
class Gradient {
public:
    // Without locations the colours are spread evenly from 0 to 1. No result when there are no
    // colours or the number of locations does not match.
    static std::shared_ptr<const Gradient> create(
        std::span<const Color> colors, std::span<const double> locations = {});

    const std::vector<Color>& colors() const { return m_colors; }
    const std::vector<double>& locations() const { return m_locations; }

    // A cairo linear pattern from `x0, y0` to `x1, y1` with padded ends; the caller owns it.
    cairo_pattern_t* makeLinearPattern(double x0, double y0, double x1, double y1) const;

private:
    Gradient(std::vector<Color> colors, std::vector<double> locations);
    std::vector<Color> m_colors;
    std::vector<double> m_locations;
};

using GradientPtr = std::shared_ptr<const Gradient>;

} // namespace graphics
