/*
 * Turns the desktop's pointer, touch and key events into finger calls on the shared application,
 * keeping separate finger ids apart by range: the mouse is always finger 1, a bound key is 100
 * plus its binding's index, and touch screen sequences get ids counted up from 1000. The router
 * keeps the state needed so that each finger that went down is lifted or cancelled once: whether
 * the mouse is down, which keys are held and which sequences are live.
 */
#include "platform/shell/InputRouter.h"

#include <algorithm>
#include <utility>

namespace shell {

namespace {
ui::Application& application()
{
    return ui::Application::shared();
}
} // namespace

InputRouter::InputRouter(std::vector<KeyTouch> keyTouches)
    : m_keyTouches(std::move(keyTouches))
{
}

void InputRouter::pointerPressed(graphics::Point seen)
{
    m_pointerDown = true;
    application().fingerDown(PointerFinger, seen);
}

void InputRouter::pointerMoved(graphics::Point seen)
{
    if (m_pointerDown)
        application().fingerMoved(PointerFinger, seen);
}

void InputRouter::pointerReleased(graphics::Point seen)
{
    if (!m_pointerDown)
        return;
    m_pointerDown = false;
    application().fingerUp(PointerFinger, seen);
}

void InputRouter::pointerLeft()
{
    if (!m_pointerDown)
        return;
    m_pointerDown = false;
    application().fingerCancelled(PointerFinger);
}

void InputRouter::touchBegan(TouchSequence sequence, graphics::Point seen)
{
    // A sequence that begins again while still mapped has its old finger cancelled first, so the
    // application is never left holding a finger nobody will lift.
    if (auto it = m_touches.find(sequence); it != m_touches.end())
        application().fingerCancelled(it->second);
    // Touch ids are never reused: the first touch gets 1000, the next 1001, even after the first
    // has ended.
    FingerId finger = m_nextTouchFinger++;
    m_touches[sequence] = finger;
    application().fingerDown(finger, seen);
}

void InputRouter::touchMoved(TouchSequence sequence, graphics::Point seen)
{
    if (auto it = m_touches.find(sequence); it != m_touches.end())
        application().fingerMoved(it->second, seen);
}

void InputRouter::touchEnded(TouchSequence sequence, graphics::Point seen)
{
    auto it = m_touches.find(sequence);
    if (it == m_touches.end())
        return;
    FingerId finger = it->second;
    m_touches.erase(it);
    application().fingerUp(finger, seen);
}

void InputRouter::touchCancelled(TouchSequence sequence)
{
    auto it = m_touches.find(sequence);
    if (it == m_touches.end())
        return;
    FingerId finger = it->second;
    m_touches.erase(it);
    application().fingerCancelled(finger);
}

bool InputRouter::keyPressed(char32_t key)
{
    auto bound = std::find_if(m_keyTouches.begin(), m_keyTouches.end(),
        [&](const KeyTouch& binding) { return binding.key == key; });
    if (bound == m_keyTouches.end())
        return false;
    // A held key's repeats still count as handled but press no second finger.
    if (m_heldKeys.contains(key))
        return true;
    // The id comes from the binding's position, so the third binding presses finger 102 and one
    // key always maps to the same finger.
    FingerId finger = FirstKeyFinger + FingerId(bound - m_keyTouches.begin());
    m_heldKeys[key] = finger;
    application().fingerDown(finger, bound->seenPoint);
    return true;
}

bool InputRouter::keyReleased(char32_t key)
{
    auto it = m_heldKeys.find(key);
    if (it == m_heldKeys.end())
        return false;
    FingerId finger = it->second;
    m_heldKeys.erase(it);
    // Keys lift their finger with no point, unlike the pointer and touches.
    application().fingerUp(finger);
    return true;
}

bool InputRouter::escapePressed()
{
    return application().dismissTopmostModal();
}

void InputRouter::cancelAll()
{
    pointerLeft();
    // The maps are emptied before the application is called, so the router already holds nothing
    // while those cancellations run.
    auto keys = std::exchange(m_heldKeys, {});
    for (auto& [key, finger] : keys)
        application().fingerCancelled(finger);
    auto touches = std::exchange(m_touches, {});
    for (auto& [sequence, finger] : touches)
        application().fingerCancelled(finger);
}

} // namespace shell
