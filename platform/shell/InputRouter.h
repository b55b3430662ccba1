#pragma once

#include "platform/graphics/Geometry.h"
#include "platform/ui/Application.h"

#include <cstdint>
#include <map>
#include <vector>

namespace shell {

// Turns the desktop's input into the application's fingers, in the coordinates of the screen as the
// user sees it:
//  - the mouse is one finger: the primary button presses it, dragging moves it, releasing lifts it;
//    leaving the window while pressed cancels it;
//  - each touch of a touch screen is a finger of its own;
//  - a key bound to a point (the digits to the pads) presses a finger there while it is held; the
//    keyboard's repeats of a held key are ignored;
//  - Escape asks the topmost modal view to close.
// When the window stops being the active one, every finger this router holds is cancelled.
// Main thread only; the router holds no reference to the application beyond its calls.
class InputRouter {
public:
    struct KeyTouch {
        char32_t key = 0;
        graphics::Point seenPoint;
    };
    // A touch screen's sequence, as the toolkit identifies it (only compared).
    using TouchSequence = std::uintptr_t;

    explicit InputRouter(std::vector<KeyTouch> keyTouches = {});

    void pointerPressed(graphics::Point seen);
    void pointerMoved(graphics::Point seen);
    void pointerReleased(graphics::Point seen);
    void pointerLeft();
    bool isPointerDown() const { return m_pointerDown; }

    void touchBegan(TouchSequence sequence, graphics::Point seen);
    void touchMoved(TouchSequence sequence, graphics::Point seen);
    void touchEnded(TouchSequence sequence, graphics::Point seen);
    void touchCancelled(TouchSequence sequence);

    // True when the key means something here (a bound key, also when repeated).
    bool keyPressed(char32_t key);
    bool keyReleased(char32_t key);
    // True when a modal view was asked to close.
    bool escapePressed();

    void cancelAll();

private:
    using FingerId = ui::Application::FingerId;
    static constexpr FingerId PointerFinger = 1;
    static constexpr FingerId FirstKeyFinger = 100;
    static constexpr FingerId FirstTouchFinger = 1000;

    std::vector<KeyTouch> m_keyTouches;
    bool m_pointerDown = false;
    std::map<char32_t, FingerId> m_heldKeys;
    std::map<TouchSequence, FingerId> m_touches;
    FingerId m_nextTouchFinger = FirstTouchFinger;
};

} // namespace shell
