#pragma once

#include "platform/ui/View.h"

namespace foundation {
class Timer;
}

namespace ui {

// The spinner styles: 0 large and white (37 × 37), 1 white, 2 grey (both 20 × 20).
enum class ActivityIndicatorViewStyle : int { WhiteLarge = 0, White = 1, Gray = 2 };

// The turning wheel of twelve spokes that says "wait". While it animates and is in a window, a
// repeating timer on the run loop moves the brightest spoke on by one every twelfth of a second
// (one turn a second); the spokes are drawn once and only their layer turns. Out of a window or
// stopped, no timer runs. Hidden while stopped unless hidesWhenStopped() is off.
//
// Made with std::make_shared; the timer holds the view weakly. Main thread only.
class ActivityIndicatorView : public View {
public:
    static constexpr int Spokes = 12;
    static constexpr double StepInterval = 1.0 / Spokes;

    explicit ActivityIndicatorView(ActivityIndicatorViewStyle style = ActivityIndicatorViewStyle::White);
    ~ActivityIndicatorView() override;

    ActivityIndicatorViewStyle style() const { return m_style; }
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return m_animating; }
    bool hidesWhenStopped() const { return m_hidesWhenStopped; }
    void setHidesWhenStopped(bool hides);

    // Which spoke (0 to 11, clockwise from the top) is brightest now.
    int step() const { return m_step; }

    void layoutSubviews() override;
    void didMoveToWindow() override;

private:
    class SpokesPainter : public ::ui::LayerDrawingDelegate {
    public:
        explicit SpokesPainter(ActivityIndicatorViewStyle style)
            : m_style(style)
        {
        }
        void drawLayer(graphics::GraphicsContext& context, const graphics::Rect& bounds) override;

    private:
        ActivityIndicatorViewStyle m_style;
    };

    void updateTimer();
    void advance();
    void showStep();

    ActivityIndicatorViewStyle m_style;
    bool m_animating = false;
    bool m_hidesWhenStopped = true;
    int m_step = 0;
    SpokesPainter m_painter;
    LayerPtr m_spokes; // a sublayer of the view's layer, turned a spoke at a time
    std::shared_ptr<foundation::Timer> m_timer;
};

} // namespace ui
