#pragma once

#include "platform/graphics/Geometry.h"
#include "platform/shell/InputRouter.h"
#include "platform/shell/ScreenGeometry.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

typedef struct _GdkTexture GdkTexture;
typedef struct _GdkSnapshot GdkSnapshot; // GTK calls it GtkSnapshot
typedef struct _GtkWidget GtkWidget;

namespace shell {

// Where a widget laid over the screen's drawing (a web view) stands: the rectangle of the view it
// stands for in the window's own (portrait) coordinates, which the widget is turned, scaled and moved
// with as the window is, its opacity, and the part of the window it may show in.
struct OverlayPlacement {
    graphics::Rect windowRect;
    double opacity = 1;
    std::optional<graphics::Rect> windowClip;
};

// The GTK widget that shows the device: its frame and, on its screen, the application's key window as
// the compositor renders it. Letterboxed in any size (ScreenGeometry); the screen's picture is
// rendered at the display's device pixels and shown as one texture, so frames never tear.
//
// Drawing happens only when needed: the Display's needs-frame observer queues a redraw on the first
// visible change after each frame, and while animations run a tick callback redraws every frame of the
// display; otherwise the widget sleeps. Pointer and touch-screen events on the widget are mapped to
// the screen's points and handed to its InputRouter.
//
// Overlays are child widgets drawn over the screen's picture, clipped to the screen, each allocated at
// its placement with the window's turn (gtk_widget_allocate with a transform), so that events reach
// them where they are seen.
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

    void addOverlay(GtkWidget* child, const OverlayPlacement& placement);
    void placeOverlay(GtkWidget* child, const OverlayPlacement& placement);
    void removeOverlay(GtkWidget* child);

private:
    friend struct DeviceWidgetGlue;
    DeviceWidget(GtkWidget* widget, double scale, std::vector<InputRouter::KeyTouch> keyTouches);
    ~DeviceWidget();

    struct Overlay {
        GtkWidget* child = nullptr;
        OverlayPlacement placement;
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
    void allocateOverlay(const Overlay& overlay, const ScreenGeometry& geometry);
    std::optional<graphics::Point> seenPointOfEvent(void* event, bool& outsideWindow) const;

    GtkWidget* m_widget;
    double m_scale;
    InputRouter m_input;
    std::vector<Overlay> m_overlays;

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
