#pragma once

#include "platform/graphics/Geometry.h"
#include "platform/shell/InputRouter.h"
#include "platform/shell/ScreenGeometry.h"
#include "platform/ui/Compositor.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

typedef struct _GdkTexture GdkTexture;
typedef struct _GdkSnapshot GdkSnapshot; // GTK calls it GtkSnapshot
typedef struct _GtkWidget GtkWidget;

namespace ui {
class View;
class Window;
} // namespace ui

namespace shell {

// The GTK widget that shows the device: its frame and, on its screen, the application's key window as
// the compositor renders it. Letterboxed in any size (ScreenGeometry); the screen's picture is
// rendered at the display's device pixels and shown as one texture, so frames never tear.
//
// Drawing happens only when needed: the Display's needs-frame observer queues a redraw on the first
// visible change after each frame, and while animations run a tick callback redraws every frame of the
// display; otherwise the widget sleeps. Pointer and touch-screen events on the widget are mapped to
// the screen's points and handed to its InputRouter.
//
// Overlays are child widgets that stand for views of the key window (a web engine's widget for a web
// view): each is allocated where its view is seen, turned with the window (gtk_widget_allocate with a
// transform), with its view's opacity and clipping, and follows it through animations; what the
// application draws above the view is drawn above the child too. Pointer and touch events go to a
// child only where its view would take the touch; everywhere else they are the device's.
//
// The object belongs to its GTK widget and is destroyed with it; the widget belongs to its parent (the
// shell's window). Main thread only.
class DeviceWidget {
public:
    static constexpr double MinimumScale = 0.5;

    // A new widget (a floating reference, for a parent to take) that asks for the size showing the
    // device at `scale` logical pixels per point.
    static DeviceWidget& create(double scale, std::vector<InputRouter::KeyTouch> keyTouches = {});
    DeviceWidget(const DeviceWidget&) = delete;
    DeviceWidget& operator=(const DeviceWidget&) = delete;

    GtkWidget* widget() const { return m_widget; }
    InputRouter& inputRouter() { return m_input; }
    // The layout for the widget's present size and display and the key window's orientation.
    ScreenGeometry geometry() const;

    // Screen pictures rendered so far, and frames that GTK has painted since one was rendered.
    std::uint64_t framesRendered() const { return m_framesRendered; }
    std::uint64_t framesShown() const { return m_framesShown; }
    // Called after GTK painted a frame holding a newly rendered screen picture.
    void setFrameShownObserver(std::function<void()> observer) { m_frameShownObserver = std::move(observer); }
    // Seconds spent rendering screen pictures (compositor and texture), and from the start of drawing a
    // frame with a new picture to the end of GTK's painting of it: the longest and the sum.
    struct Timings {
        double longestRender = 0;
        double totalRender = 0;
        double longestFrame = 0;
        double totalFrame = 0;
    };
    const Timings& timings() const { return m_timings; }

    // Lays `child` over the screen where `view` (held weakly) is seen, from now on at every frame; the
    // child is hidden while the view is not seen (Compositor::shownPlacement) or not in the key window.
    // `pixelsPerPoint` hears, from the run loop, the child's logical pixels per point of the window:
    // at first and whenever the device's size changes (a web engine zooms its pages by it).
    void addOverlay(GtkWidget* child, std::weak_ptr<ui::View> view,
        std::function<void(double pixelsPerPoint)> pixelsPerPoint = {});
    void removeOverlay(GtkWidget* child);
    // Where the overlay stands as last laid out; none while it is hidden.
    std::optional<ui::ShownPlacement> overlayPlacement(GtkWidget* child) const;

    // The device shown by `widget`, or null when it is not a device's widget.
    static DeviceWidget* fromWidget(GtkWidget* widget);

private:
    friend struct DeviceWidgetGlue;
    DeviceWidget(GtkWidget* widget, double scale, std::vector<InputRouter::KeyTouch> keyTouches);
    ~DeviceWidget();

    struct Overlay {
        GtkWidget* child = nullptr;
        std::weak_ptr<ui::View> view;
        std::function<void(double)> pixelsPerPoint;
        std::optional<ui::ShownPlacement> placement; // none: hidden
        double lastPixelsPerPoint = 0;
    };
    // A shown overlay with the picture of what the application draws above its view (null when
    // nothing is), in the order they are painted.
    struct Layered {
        GtkWidget* child = nullptr;
        GdkTexture* above = nullptr;
    };

    void measure(int orientation, int& minimum, int& natural) const;
    void allocate(int width, int height);
    void snapshot(GdkSnapshot* snapshot);
    void handleEvent(void* event, bool& handled);
    void realized();
    void afterPaint();
    void needsFrame();
    bool tick();
    void renderScreen(const ScreenGeometry& geometry);
    void paintFrame(const ScreenGeometry& geometry);
    void allocateOverlay(Overlay& overlay, const ScreenGeometry& geometry);
    std::vector<const Overlay*> shownOverlaysInPaintOrder(ui::Window& window) const;
    void clearLayered();
    // Whether a touch at `seen` lands on a view that a shown overlay stands for.
    bool overlayTakesTouchAt(graphics::Point seen) const;
    std::optional<graphics::Point> seenPointOfEvent(void* event, bool& outsideWindow) const;

    GtkWidget* m_widget;
    double m_scale;
    InputRouter m_input;
    std::vector<Overlay> m_overlays;
    std::vector<Layered> m_layered;
    bool m_overlaysChanged = false; // shown or hidden since the screen was last rendered
    bool m_pointerOnOverlay = false; // the primary button went down where an overlay takes touches
    std::set<void*> m_touchesOnOverlays;

    GdkTexture* m_screenTexture = nullptr;
    GdkTexture* m_frameTexture = nullptr;
    std::optional<ScreenGeometry> m_frameGeometry;
    graphics::Rect m_frameRect;
    unsigned m_tickCallback = 0;
    unsigned long m_afterPaintHandler = 0;
    void* m_frameClock = nullptr; // the clock m_afterPaintHandler is connected to, while realized
    mutable ui::InterfaceOrientation m_measuredOrientation = ui::InterfaceOrientation::Portrait;

    std::uint64_t m_framesRendered = 0;
    std::uint64_t m_framesShown = 0;
    bool m_renderedSincePaint = false;
    double m_frameStart = 0; // monotonic seconds when drawing the frame with the latest picture began
    std::function<void()> m_frameShownObserver;
    Timings m_timings;
};

} // namespace shell
