#pragma once

namespace graphics {

// Red, green, blue and alpha in 0 to 1, not premultiplied.
struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    static constexpr Color white(double level = 1, double alpha = 1) { return {level, level, level, alpha}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }

    constexpr Color withAlpha(double newAlpha) const { return {red, green, blue, newAlpha}; }

    bool operator==(const Color&) const = default;
};

} // namespace graphics
