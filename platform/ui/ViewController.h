#pragma once

#include "platform/ui/InterfaceOrientation.h"
#include "platform/ui/Responder.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>

namespace ui {

class NavigationController;

// Manages one screen's view. The view is made on first use of view() by loadView(), which a subclass
// overrides to build its own; the controller owns its view and is the view's next responder. A
// navigation controller sets navigationController() for the controllers it holds (a back-reference).
// Memory warnings reach every live controller; the default releases a view that is not on screen and
// then calls viewDidUnload(). Made with std::make_shared; main thread only.
class ViewController : public Responder, public std::enable_shared_from_this<ViewController> {
public:
    ViewController();
    ~ViewController() override;
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    // The view, made by loadView() (then viewDidLoad()) when there is none yet.
    const ViewPtr& view();
    void setView(ViewPtr view);
    bool isViewLoaded() const { return m_view != nullptr; }

    // Makes the view: by default a plain view with the screen's application frame.
    virtual void loadView();
    virtual void viewDidLoad() { }
    virtual void viewDidUnload() { }
    virtual void didReceiveMemoryWarning();
    // Which orientations this screen can be shown in; by default portrait only.
    virtual bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation);

    NavigationController* navigationController() const { return m_navigationController; }
    const std::string& title() const { return m_title; }
    void setTitle(std::string title) { m_title = std::move(title); }

    Responder* nextResponder() const override;

    // Sends didReceiveMemoryWarning() to every live view controller, oldest first.
    static void sendMemoryWarningToAll();

private:
    friend class NavigationController;
    ViewPtr m_view;
    std::string m_title;
    NavigationController* m_navigationController = nullptr; // the navigation controller owns this one
};

using ViewControllerPtr = std::shared_ptr<ViewController>;

} // namespace ui
