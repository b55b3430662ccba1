#pragma once

#include <functional>

namespace ui {

// What a presenter of frames (the desktop shell, the headless runner) needs to know to draw only when
// something changed: layers report every visible change here, and animations report while they run.
// An idle application neither changes anything nor runs animations, so its presenter can sleep.
// Main thread only; lives for the whole process.
class Display {
public:
    static Display& shared();

    // Something visible changed. The observer hears the first change after each frameRendered().
    void setNeedsFrame();
    bool needsFrame() const { return m_needsFrame; }
    // The presenter has shown the current state.
    void frameRendered() { m_needsFrame = false; }
    void setNeedsFrameObserver(std::function<void()> observer) { m_observer = std::move(observer); }

    // True while at least one layer animation or transition runs: the presenter keeps drawing frames.
    bool hasRunningAnimations() const { return m_runningAnimations > 0; }

    // For animations.
    void animationStarted();
    void animationEnded();

private:
    Display() = default;
    bool m_needsFrame = true;
    int m_runningAnimations = 0;
    std::function<void()> m_observer;
};

} // namespace ui
