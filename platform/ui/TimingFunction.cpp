/*
 * Maps the share of elapsed time to progress by solving the curve's x polynomial for its parameter
 * t, then evaluating the y polynomial at that t. Newton's method starts from t = x; if it does not
 * settle within eight steps, or the slope flattens, bisection over 0 to 1 takes over.
 */
#include "platform/ui/TimingFunction.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {
double bezier(double t, double p1, double p2)
{
    double u = 1 - t;
    return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
}

double bezierSlope(double t, double p1, double p2)
{
    double u = 1 - t;
    return 3 * u * u * p1 + 6 * u * t * (p2 - p1) + 3 * t * t * (1 - p2);
}
} // namespace

double TimingFunction::evaluate(double time) const
{
    double x = std::clamp(time, 0.0, 1.0);
    // The curve's ends are fixed at (0, 0) and (1, 1), so the clamped ends need no solving.
    if (x == 0 || x == 1)
        return x;
    // Find t with bezierX(t) = x: Newton's method, then bisection if it does not settle.
    double t = x;
    for (int i = 0; i < 8; ++i) {
        double error = bezier(t, m_x1, m_x2) - x;
        if (std::abs(error) < 1e-9)
            return bezier(t, m_y1, m_y2);
        double slope = bezierSlope(t, m_x1, m_x2);
        if (std::abs(slope) < 1e-9)
            break;
        t -= error / slope;
    }
    double low = 0, high = 1;
    t = x;
    // Bisection keeps low below the target and high above it, halving the interval up to 60 times.
    for (int i = 0; i < 60; ++i) {
        double value = bezier(t, m_x1, m_x2);
        if (std::abs(value - x) < 1e-9)
            break;
        (value < x ? low : high) = t;
        t = (low + high) / 2;
    }
    return bezier(t, m_y1, m_y2);
}

} // namespace ui
