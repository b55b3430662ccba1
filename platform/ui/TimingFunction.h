#pragma once

namespace ui {

// A timing curve: a cubic Bézier from (0, 0) to (1, 1) with two control points, mapping the share of
// an animation's time that has passed to the share of its change.
class TimingFunction {
public:
    static TimingFunction linear() { return {0, 0, 1, 1}; }
    static TimingFunction easeIn() { return {0.42, 0, 1, 1}; }
    static TimingFunction easeOut() { return {0, 0, 0.58, 1}; }
    static TimingFunction easeInEaseOut() { return {0.42, 0, 0.58, 1}; }

    TimingFunction(double x1, double y1, double x2, double y2)
        : m_x1(x1)
        , m_y1(y1)
        , m_x2(x2)
        , m_y2(y2)
    {
    }

    // `time` in 0 to 1 (clamped) → progress.
    double evaluate(double time) const;

    bool operator==(const TimingFunction&) const = default;

private:
    double m_x1, m_y1, m_x2, m_y2;
};

} // namespace ui
