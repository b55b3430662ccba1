#pragma once

#include "platform/ui/Touch.h"

namespace ui {

// Something that touches can reach. A touch's calls go to the view it began in; each responder that
// does not handle a call (the default here) passes it to its next responder: a view to its view
// controller if it has one, otherwise to its superview; a view controller to its view's superview; the
// window ends the chain. Main thread only.
class Responder {
public:
    virtual ~Responder() = default;

    virtual Responder* nextResponder() const { return nullptr; }

    virtual void touchesBegan(const TouchSet& touches, const Event& event);
    virtual void touchesMoved(const TouchSet& touches, const Event& event);
    virtual void touchesEnded(const TouchSet& touches, const Event& event);
    virtual void touchesCancelled(const TouchSet& touches, const Event& event);
};

} // namespace ui
