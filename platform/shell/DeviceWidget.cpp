/*
 * A GTK 4 widget that shows the emulated device. It draws a cached frame texture, renders the key
 * window through `ui::Compositor` into a screen texture, and places GTK child widgets (overlays)
 * over the application views they stand for. What the application draws above each such view is
 * painted over the overlay. A GObject subtype holds a pointer to the C++ object;
 * `DeviceWidgetGlue` forwards GTK's virtual functions and signals to it, and finalize deletes it.
 * The Display's needs-frame observer queues a resize, a new allocation or a redraw. Snapshot
 * renders again only when something changed, and a tick callback keeps frames coming while
 * animations run. Input is caught in the capture phase: it is either routed to `InputRouter` or
 * let through to an overlay.
 */
#include "platform/shell/DeviceWidget.h"

#include "platform/foundation/RunLoop.h"
#include "platform/shell/DeviceFramePainter.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/Display.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

// The widget's GObject type: a plain GtkWidget whose virtual functions call the C++ object it owns.
struct TambrelDeviceWidget {
    // Must stay the first member: the casts between GtkWidget* and TambrelDeviceWidget* rely on
    // the parent instance sitting at offset 0.
    GtkWidget parent;
    // Owned by this instance and deleted in finalize. It stays null from `g_object_new` until
    // `create` sets it, which is why dispose checks it.
    shell::DeviceWidget* device;
};
struct TambrelDeviceWidgetClass {
    GtkWidgetClass parent;
};

namespace shell {

struct DeviceWidgetGlue {
    static DeviceWidget* of(GtkWidget* widget)
    {
        // Valid only for instances of this type; `fromWidget` checks the type before calling it.
        return reinterpret_cast<TambrelDeviceWidget*>(widget)->device;
    }
    static void measure(
        GtkWidget* widget, GtkOrientation orientation, int, int* minimum, int* natural, int*, int*)
    {
        of(widget)->measure(orientation, *minimum, *natural);
    }
    static void sizeAllocate(GtkWidget* widget, int width, int height, int)
    {
        of(widget)->allocate(width, height);
    }
    static void snapshot(GtkWidget* widget, GtkSnapshot* snapshot) { of(widget)->snapshot(snapshot); }
    static void realize(GtkWidget* widget);
    static void unrealize(GtkWidget* widget);
    static void dispose(GObject* object);
    static void finalize(GObject* object);
    // Setting `handled` makes the legacy controller return TRUE. That stops propagation, so the
    // event never reaches an overlay child.
    static gboolean event(GtkEventControllerLegacy*, GdkEvent* event, gpointer data)
    {
        bool handled = false;
        static_cast<DeviceWidget*>(data)->handleEvent(event, handled);
        return handled;
    }
    // Returns G_SOURCE_CONTINUE or G_SOURCE_REMOVE, which decides whether GTK keeps the tick
    // callback.
    static gboolean tick(GtkWidget*, GdkFrameClock*, gpointer data)
    {
        return static_cast<DeviceWidget*>(data)->tick();
    }
    static void afterPaint(GdkFrameClock*, gpointer data) { static_cast<DeviceWidget*>(data)->afterPaint(); }
};

} // namespace shell

namespace {
using shell::DeviceWidgetGlue;

GType deviceWidgetType();
// Defines `tambrel_device_widget_get_type` and the `tambrel_device_widget_parent_class` pointer
// the glue chains up to. It also requires the class_init and init functions below.
G_DEFINE_TYPE(TambrelDeviceWidget, tambrel_device_widget, GTK_TYPE_WIDGET)

GType deviceWidgetType()
{
    return tambrel_device_widget_get_type();
}

// Only these virtual functions are replaced; everything else is GtkWidget's own.
void tambrel_device_widget_class_init(TambrelDeviceWidgetClass* klass)
{
    GObjectClass* objectClass = G_OBJECT_CLASS(klass);
    objectClass->dispose = DeviceWidgetGlue::dispose;
    objectClass->finalize = DeviceWidgetGlue::finalize;
    GtkWidgetClass* widgetClass = GTK_WIDGET_CLASS(klass);
    widgetClass->measure = DeviceWidgetGlue::measure;
    widgetClass->size_allocate = DeviceWidgetGlue::sizeAllocate;
    widgetClass->snapshot = DeviceWidgetGlue::snapshot;
    widgetClass->realize = DeviceWidgetGlue::realize;
    widgetClass->unrealize = DeviceWidgetGlue::unrealize;
}

// Runs inside `g_object_new`, before `create` attaches the C++ object.
void tambrel_device_widget_init(TambrelDeviceWidget* self)
{
    self->device = nullptr;
}

constexpr GdkRGBA Background {0.18f, 0.19f, 0.21f, 1};

graphene_rect_t grapheneRect(const graphics::Rect& r)
{
    return GRAPHENE_RECT_INIT(
        float(r.origin.x), float(r.origin.y), float(r.size.width), float(r.size.height));
}

// A texture that shares the pixels of `surface` (ARGB32, premultiplied: GDK's default memory format)
// and keeps the surface until the texture goes.
GdkTexture* textureOf(cairo_surface_t* surface)
{
    // Flushes any pending drawing into memory before GDK reads the pixels.
    cairo_surface_flush(surface);
    int height = cairo_image_surface_get_height(surface);
    int stride = cairo_image_surface_get_stride(surface);
    // The bytes wrap the surface's memory without copying. Their free function destroys the
    // surface, so the caller's surface reference passes to the bytes, and the caller must not
    // destroy the surface afterwards.
    GBytes* bytes = g_bytes_new_with_free_func(cairo_image_surface_get_data(surface),
        gsize(stride) * gsize(height), reinterpret_cast<GDestroyNotify>(cairo_surface_destroy), surface);
    GdkTexture* texture = gdk_memory_texture_new(
        cairo_image_surface_get_width(surface), height, GDK_MEMORY_DEFAULT, bytes, stride);
    // The texture holds its own reference to the bytes. Dropping this one leaves the texture as
    // the only owner of the pixels and the surface.
    g_bytes_unref(bytes);
    return texture;
}

double secondsNow()
{
    // Uses the monotonic clock, in seconds, so frame timings are not thrown off by changes to the
    // wall clock.
    return double(g_get_monotonic_time()) / G_USEC_PER_SEC;
}

// With no key window, it reports the main screen's bounds in portrait.
ui::InterfaceOrientation keyWindowOrientation(graphics::Size& screenSize)
{
    ui::Window* window = ui::Application::shared().keyWindow();
    screenSize = window ? window->bounds().size : ui::Screen::main().bounds().size;
    return window ? window->interfaceOrientation() : ui::InterfaceOrientation::Portrait;
}

} // namespace

namespace shell {

// Chains up first, because the widget has a frame clock only once it is realized.
void DeviceWidgetGlue::realize(GtkWidget* widget)
{
    GTK_WIDGET_CLASS(tambrel_device_widget_parent_class)->realize(widget);
    of(widget)->realized();
}

// Disconnects from the frame clock and drops it before chaining up. `realized` connects to the
// clock again on the next realization.
void DeviceWidgetGlue::unrealize(GtkWidget* widget)
{
    DeviceWidget* device = of(widget);
    if (device->m_frameClock) {
        g_signal_handler_disconnect(device->m_frameClock, device->m_afterPaintHandler);
        g_object_unref(device->m_frameClock);
        device->m_frameClock = nullptr;
    }
    GTK_WIDGET_CLASS(tambrel_device_widget_parent_class)->unrealize(widget);
}

// GObject may run dispose more than once. Clearing the lists makes a repeat harmless, and the
// children are unparented before the parent class disposes the widget.
void DeviceWidgetGlue::dispose(GObject* object)
{
    DeviceWidget* device = of(GTK_WIDGET(object));
    if (device) {
        device->clearLayered();
        for (auto& overlay : device->m_overlays)
            gtk_widget_unparent(overlay.child);
        device->m_overlays.clear();
    }
    G_OBJECT_CLASS(tambrel_device_widget_parent_class)->dispose(object);
}

// Deleting the C++ object runs its destructor, which clears the Display observer and frees the
// textures.
void DeviceWidgetGlue::finalize(GObject* object)
{
    auto* self = reinterpret_cast<TambrelDeviceWidget*>(object);
    delete self->device;
    self->device = nullptr;
    G_OBJECT_CLASS(tambrel_device_widget_parent_class)->finalize(object);
}

// The C++ object lives exactly as long as the GObject. The returned reference is good until the
// widget is finalized.
DeviceWidget& DeviceWidget::create(double scale, std::vector<InputRouter::KeyTouch> keyTouches)
{
    GtkWidget* widget = GTK_WIDGET(g_object_new(deviceWidgetType(), nullptr));
    auto* device = new DeviceWidget(widget, scale, std::move(keyTouches));
    reinterpret_cast<TambrelDeviceWidget*>(widget)->device = device;
    return *device;
}

// Returns null for a null widget or for a widget of any other type.
DeviceWidget* DeviceWidget::fromWidget(GtkWidget* widget)
{
    if (!widget || !G_TYPE_CHECK_INSTANCE_TYPE(widget, deviceWidgetType()))
        return nullptr;
    return DeviceWidgetGlue::of(widget);
}

// A requested scale below MinimumScale is raised to it.
DeviceWidget::DeviceWidget(GtkWidget* widget, double scale, std::vector<InputRouter::KeyTouch> keyTouches)
    : m_widget(widget)
    , m_scale(std::max(scale, MinimumScale))
    , m_input(std::move(keyTouches))
{
    // Focusable, so the `gtk_widget_grab_focus` on a primary press can take key focus.
    gtk_widget_set_focusable(m_widget, TRUE);
    gtk_widget_set_hexpand(m_widget, TRUE);
    gtk_widget_set_vexpand(m_widget, TRUE);
    // Every event on the way to the device or to an overlay: those that the overlay's view would not
    // take are the device's and end here.
    GtkEventController* events = gtk_event_controller_legacy_new();
    // In the capture phase the controller sees each event before any overlay child does.
    gtk_event_controller_set_propagation_phase(events, GTK_PHASE_CAPTURE);
    g_signal_connect(events, "event", G_CALLBACK(DeviceWidgetGlue::event), this);
    gtk_widget_add_controller(m_widget, events);
    // The destructor resets this observer, so no call reaches a deleted object.
    ui::Display::shared().setNeedsFrameObserver([this] { needsFrame(); });
}

DeviceWidget::~DeviceWidget()
{
    ui::Display::shared().setNeedsFrameObserver(nullptr);
    clearLayered();
    g_clear_object(&m_screenTexture);
    g_clear_object(&m_frameTexture);
}

// Computed fresh on every call from the key window, the widget's current size and its scale
// factor.
ScreenGeometry DeviceWidget::geometry() const
{
    graphics::Size screenSize;
    ui::InterfaceOrientation orientation = keyWindowOrientation(screenSize);
    return ScreenGeometry(orientation, screenSize,
        {double(gtk_widget_get_width(m_widget)), double(gtk_widget_get_height(m_widget))},
        gtk_widget_get_scale_factor(m_widget));
}

// Minimum is the size at MinimumScale and natural is the size at the chosen scale, along the asked
// orientation. The orientation is remembered so that `needsFrame` can tell when a rotation calls
// for a new measure.
void DeviceWidget::measure(int orientation, int& minimum, int& natural) const
{
    graphics::Size screenSize;
    ui::InterfaceOrientation turn = keyWindowOrientation(screenSize);
    m_measuredOrientation = turn;
    graphics::Size least = ScreenGeometry::naturalSize(turn, screenSize, MinimumScale);
    graphics::Size wanted = ScreenGeometry::naturalSize(turn, screenSize, m_scale);
    bool horizontal = orientation == GTK_ORIENTATION_HORIZONTAL;
    minimum = int(horizontal ? least.width : least.height);
    natural = int(horizontal ? wanted.width : wanted.height);
}

// The sizes GTK passes are not used; `geometry()` reads the widget's current size itself.
void DeviceWidget::allocate(int, int)
{
    ScreenGeometry layout = geometry();
    for (Overlay& overlay : m_overlays)
        allocateOverlay(overlay, layout);
}

// An overlay has a placement only while its view is alive, sits in the key window and is reported
// shown by the Compositor. Visibility changes only when that state flips, and a flip marks the
// overlays as changed, so the next snapshot renders the layered textures again.
void DeviceWidget::allocateOverlay(Overlay& overlay, const ScreenGeometry& layout)
{
    ui::Window* window = ui::Application::shared().keyWindow();
    auto view = overlay.view.lock();
    std::optional<ui::ShownPlacement> placement;
    if (view && window && view->window() == window)
        placement = ui::Compositor::shownPlacement(*view);
    if (placement.has_value() != overlay.placement.has_value()) {
        gtk_widget_set_child_visible(overlay.child, placement.has_value());
        m_overlaysChanged = true;
        gtk_widget_queue_draw(m_widget);
    }
    overlay.placement = placement;
    if (!placement)
        return;

    // The child is laid out in logical pixels of the screen's present scale, at its view's place in the
    // window, and turned with the window: child → window points → seen points → widget.
    ui::InterfaceOrientation turn = window->interfaceOrientation();
    graphics::Size screen = window->bounds().size;
    graphics::Size seen = ui::seenSize(turn, screen);
    // Widget units per point. For example, a render scale of 3 over a device scale of 1.5 gives 2.
    double unitsPerPoint = layout.renderScale() / layout.deviceScale();
    const graphics::Rect& rect = placement->windowRect;

    // GSK applies these steps to child coordinates from the last one back. It scales child pixels
    // to points, moves the view's origin relative to the screen centre, rotates about that centre,
    // moves to the centre of the seen size, scales points to widget units, then moves to the
    // screen rect. In portrait with a 320×480 screen, a view at (0,0) gets (-160,-240)+(160,240),
    // which is back at (0,0).
    graphene_point_t step;
    GskTransform* transform = nullptr;
    step = GRAPHENE_POINT_INIT(float(layout.screenRect().origin.x), float(layout.screenRect().origin.y));
    transform = gsk_transform_translate(transform, &step);
    transform = gsk_transform_scale(transform, float(unitsPerPoint), float(unitsPerPoint));
    step = GRAPHENE_POINT_INIT(float(seen.width / 2), float(seen.height / 2));
    transform = gsk_transform_translate(transform, &step);
    // `rotationAngle` is in radians, while GSK takes degrees.
    transform = gsk_transform_rotate(transform, float(-ui::rotationAngle(turn) * 180 / std::numbers::pi));
    step = GRAPHENE_POINT_INIT(
        float(rect.origin.x - screen.width / 2), float(rect.origin.y - screen.height / 2));
    transform = gsk_transform_translate(transform, &step);
    transform = gsk_transform_scale(transform, float(1 / unitsPerPoint), float(1 / unitsPerPoint));

    // `gtk_widget_set_opacity` takes values from 0 to 1.
    gtk_widget_set_opacity(overlay.child, std::clamp(placement->opacity, 0.0, 1.0));
    int minimum = 0, natural = 0;
    // GTK expects a widget to be measured before it is allocated; the results themselves are not
    // used.
    gtk_widget_measure(overlay.child, GTK_ORIENTATION_HORIZONTAL, -1, &minimum, &natural, nullptr, nullptr);
    // The size is in widget units, rounded. For example, a width of 100.4 points at 2 units per
    // point gives 201.
    gtk_widget_allocate(overlay.child, int(std::lround(rect.size.width * unitsPerPoint)),
        int(std::lround(rect.size.height * unitsPerPoint)), -1, transform);

    // `lastPixelsPerPoint` starts at 0, so an overlay with a callback hears its ratio on its first
    // placement and afterwards only on a change. The posted lambda holds its own copy of the
    // callback.
    if (unitsPerPoint != overlay.lastPixelsPerPoint && overlay.pixelsPerPoint) {
        overlay.lastPixelsPerPoint = unitsPerPoint;
        // Told from the run loop: the child may not change its own layout while it is being allocated.
        foundation::RunLoop::main().post(
            [tell = overlay.pixelsPerPoint, unitsPerPoint] { tell(unitsPerPoint); });
    }
}

// New overlays start hidden with no placement; the queued allocation places them. This widget
// becomes the child's parent until `removeOverlay` or dispose unparents it.
void DeviceWidget::addOverlay(
    GtkWidget* child, std::weak_ptr<ui::View> view, std::function<void(double)> pixelsPerPoint)
{
    m_overlays.push_back({child, std::move(view), std::move(pixelsPerPoint), std::nullopt, 0});
    gtk_widget_set_child_visible(child, FALSE);
    gtk_widget_set_parent(child, m_widget);
    gtk_widget_queue_allocate(m_widget);
}

// A child that is not registered is left alone. A removed child also loses its layered entry and
// texture.
void DeviceWidget::removeOverlay(GtkWidget* child)
{
    auto removed = std::erase_if(m_overlays, [&](const Overlay& overlay) { return overlay.child == child; });
    if (removed) {
        std::erase_if(m_layered, [&](Layered& layered) {
            if (layered.child != child)
                return false;
            g_clear_object(&layered.above);
            return true;
        });
        gtk_widget_unparent(child);
        m_overlaysChanged = true;
        gtk_widget_queue_draw(m_widget);
    }
}

// Returns nullopt both for an unknown child and for an overlay not shown now.
std::optional<ui::ShownPlacement> DeviceWidget::overlayPlacement(GtkWidget* child) const
{
    for (const Overlay& overlay : m_overlays) {
        if (overlay.child == child)
            return overlay.placement;
    }
    return std::nullopt;
}

// Lists shown overlays in depth-first pre-order of the window's layer tree: a layer before its
// sublayers, and siblings in `sublayers()` order. An overlay whose view's layer is not in that
// tree is left out.
std::vector<const DeviceWidget::Overlay*> DeviceWidget::shownOverlaysInPaintOrder(ui::Window& window) const
{
    std::map<const ui::Layer*, const Overlay*> byLayer;
    for (const Overlay& overlay : m_overlays) {
        if (auto view = overlay.view.lock(); view && overlay.placement)
            byLayer[&view->layer()] = &overlay;
    }
    std::vector<const Overlay*> ordered;
    if (byLayer.empty())
        return ordered;
    // The lambda recurses by taking itself as its first argument.
    auto visit = [&](auto& self, const ui::Layer& layer) -> void {
        if (auto found = byLayer.find(&layer); found != byLayer.end())
            ordered.push_back(found->second);
        for (const auto& sublayer : layer.sublayers())
            self(self, *sublayer);
    };
    visit(visit, window.layer());
    return ordered;
}

void DeviceWidget::clearLayered()
{
    for (Layered& layered : m_layered)
        g_clear_object(&layered.above);
    m_layered.clear();
}

// True only when the hit view is an overlay's own view and that overlay has a placement. The point
// is in seen coordinates.
bool DeviceWidget::overlayTakesTouchAt(graphics::Point seen) const
{
    ui::Window* window = ui::Application::shared().keyWindow();
    if (!window || m_overlays.empty())
        return false;
    ui::View* hit = window->hitTest(window->windowPointFromSeen(seen), nullptr);
    if (!hit)
        return false;
    return std::ranges::any_of(m_overlays,
        [&](const Overlay& overlay) { return overlay.placement && overlay.view.lock().get() == hit; });
}

// A changed orientation needs a new measure, so it queues a resize. Otherwise only the overlays
// are placed again, and a redraw always follows.
void DeviceWidget::needsFrame()
{
    graphics::Size screenSize;
    if (keyWindowOrientation(screenSize) != m_measuredOrientation)
        gtk_widget_queue_resize(m_widget);
    else if (!m_overlays.empty())
        gtk_widget_queue_allocate(m_widget); // the overlays follow their views
    gtk_widget_queue_draw(m_widget);
}

// When animations stop, the id is reset so that snapshot can add the callback again later.
bool DeviceWidget::tick()
{
    if (ui::Display::shared().hasRunningAnimations()) {
        // Ticks run before GTK's layout, so the overlays are placed for the frame about to be drawn.
        if (!m_overlays.empty())
            gtk_widget_queue_allocate(m_widget);
        gtk_widget_queue_draw(m_widget);
        return G_SOURCE_CONTINUE;
    }
    m_tickCallback = 0;
    return G_SOURCE_REMOVE;
}

// Without a frame clock, no after-paint handler is connected, and no frame timings are recorded.
void DeviceWidget::realized()
{
    GdkFrameClock* clock = gtk_widget_get_frame_clock(m_widget);
    if (!clock)
        return;
    m_frameClock = g_object_ref(clock);
    m_afterPaintHandler
        = g_signal_connect(clock, "after-paint", G_CALLBACK(DeviceWidgetGlue::afterPaint), this);
}

// Counts a frame only if the screen was rendered since the last paint. Its time runs from the
// first render after the previous paint to now.
void DeviceWidget::afterPaint()
{
    if (!m_renderedSincePaint)
        return;
    m_renderedSincePaint = false;
    double frame = secondsNow() - m_frameStart;
    m_timings.longestFrame = std::max(m_timings.longestFrame, frame);
    m_timings.totalFrame += frame;
    ++m_framesShown;
    if (m_frameShownObserver)
        m_frameShownObserver();
}

void DeviceWidget::renderScreen(const ScreenGeometry& layout)
{
    double start = secondsNow();
    // Several renders before one paint count as one frame, timed from the earliest.
    if (!m_renderedSincePaint)
        m_frameStart = start;
    cairo_surface_t* surface
        = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, layout.textureWidth(), layout.textureHeight());
    ui::Window* window = ui::Application::shared().keyWindow();
    if (window)
        ui::Compositor::renderScreen(*window, surface, layout.renderScale());
    g_clear_object(&m_screenTexture);
    m_screenTexture = textureOf(surface);

    // Over each shown overlay, what the application draws above its view.
    clearLayered();
    m_overlaysChanged = false;
    if (window) {
        for (const Overlay* overlay : shownOverlaysInPaintOrder(*window)) {
            Layered layered {overlay->child, nullptr};
            cairo_surface_t* above = cairo_image_surface_create(
                CAIRO_FORMAT_ARGB32, layout.textureWidth(), layout.textureHeight());
            auto view = overlay->view.lock();
            // When nothing is drawn above the view, no texture takes the surface, so it is
            // destroyed here. The entry is still kept with a null texture, so snapshot still draws
            // the child.
            if (ui::Compositor::renderScreenAbove(*window, view->layer(), above, layout.renderScale()))
                layered.above = textureOf(above);
            else
                cairo_surface_destroy(above);
            m_layered.push_back(layered);
        }
    }
    double seconds = secondsNow() - start;
    m_timings.longestRender = std::max(m_timings.longestRender, seconds);
    m_timings.totalRender += seconds;
    ++m_framesRendered;
    m_renderedSincePaint = true;
}

void DeviceWidget::paintFrame(const ScreenGeometry& layout)
{
    // The body's bounds, out to whole device pixels.
    double f = layout.deviceScale();
    graphics::Rect body = layout.bodyRect();
    // Whole device pixels around the body. For example, with f=2, a minX of -10.3 floors -20.6 to
    // -21, so the frame rect starts at -10.5.
    double left = std::floor(body.minX() * f), top = std::floor(body.minY() * f);
    int width = int(std::ceil(body.maxX() * f) - left), height = int(std::ceil(body.maxY() * f) - top);
    m_frameRect = {left / f, top / f, width / f, height / f};

    cairo_surface_t* surface
        = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(width, 1), std::max(height, 1));
    cairo_t* cairo = cairo_create(surface);
    // Cairo applies the last transform set first. Device-portrait points go through
    // `widgetFromDevice`, are scaled to device pixels, then shifted so the rect's corner lands at
    // pixel (0,0).
    cairo_translate(cairo, -left, -top);
    cairo_scale(cairo, f, f);
    const graphics::AffineTransform& t = layout.widgetFromDevice();
    cairo_matrix_t matrix {t.a, t.b, t.c, t.d, t.tx, t.ty};
    cairo_transform(cairo, &matrix);
    graphics::Rect device = layout.deviceBody();
    // The screen size is recovered from the device body minus both bezels.
    DeviceFramePainter::paint(cairo,
        {device.size.width - 2 * ScreenGeometry::SideBezel,
            device.size.height - 2 * ScreenGeometry::EndBezel});
    cairo_destroy(cairo);
    g_clear_object(&m_frameTexture);
    m_frameTexture = textureOf(surface);
    // Remembered so snapshot paints the frame again only when the layout changes.
    m_frameGeometry = layout;
}

void DeviceWidget::snapshot(GtkSnapshot* snapshot)
{
    // Paint order is background, frame, screen, then each overlay child with the application's
    // drawing above it, all clipped to the screen.
    ScreenGeometry layout = geometry();
    graphene_rect_t all = GRAPHENE_RECT_INIT(
        0, 0, float(gtk_widget_get_width(m_widget)), float(gtk_widget_get_height(m_widget)));
    gtk_snapshot_append_color(snapshot, &Background, &all);

    if (!m_frameTexture || m_frameGeometry != layout)
        paintFrame(layout);
    graphene_rect_t frame = grapheneRect(m_frameRect);
    gtk_snapshot_append_texture(snapshot, m_frameTexture, &frame);

    ui::Display& display = ui::Display::shared();
    // Without any of these changes, the previous screen texture is drawn again.
    bool sizeChanged = !m_screenTexture || gdk_texture_get_width(m_screenTexture) != layout.textureWidth()
        || gdk_texture_get_height(m_screenTexture) != layout.textureHeight();
    if (sizeChanged || display.needsFrame() || display.hasRunningAnimations() || m_overlaysChanged)
        renderScreen(layout);
    graphene_rect_t screen = grapheneRect(layout.screenRect());
    gtk_snapshot_append_texture(snapshot, m_screenTexture, &screen);

    if (!m_layered.empty()) {
        // Keeps overlays and the textures above them off the bezel.
        gtk_snapshot_push_clip(snapshot, &screen);
        ui::Window* window = ui::Application::shared().keyWindow();
        for (const Layered& layered : m_layered) {
            auto placement = overlayPlacement(layered.child);
            if (!placement || !window)
                continue;
            if (placement->windowClip) {
                // The clip is given in window coordinates. It is turned into seen coordinates, and
                // its two corners are then mapped into the widget.
                graphics::Rect seen = window->windowFromSeen().inverted().apply(*placement->windowClip);
                graphics::Point from = layout.widgetPointFromSeen(seen.origin);
                graphics::Point to = layout.widgetPointFromSeen({seen.maxX(), seen.maxY()});
                graphene_rect_t clip = GRAPHENE_RECT_INIT(
                    float(from.x), float(from.y), float(to.x - from.x), float(to.y - from.y));
                gtk_snapshot_push_clip(snapshot, &clip);
                gtk_widget_snapshot_child(m_widget, layered.child, snapshot);
                gtk_snapshot_pop(snapshot);
            } else {
                gtk_widget_snapshot_child(m_widget, layered.child, snapshot);
            }
            // This texture covers the whole screen. Drawn after the child, it puts what the
            // application draws above the view on top of the overlay.
            if (layered.above)
                gtk_snapshot_append_texture(snapshot, layered.above, &screen);
        }
        gtk_snapshot_pop(snapshot);
    }

    // The id keeps a second callback from being added; `tick` clears it when it removes itself.
    if (display.hasRunningAnimations() && !m_tickCallback)
        m_tickCallback = gtk_widget_add_tick_callback(m_widget, DeviceWidgetGlue::tick, this, nullptr);
}

// Returns nullopt when the event has no position, the widget has no native, or the point cannot be
// converted. `outsideWindow` is set only when a point is returned.
std::optional<graphics::Point> DeviceWidget::seenPointOfEvent(void* gdkEvent, bool& outsideWindow) const
{
    auto* event = static_cast<GdkEvent*>(gdkEvent);
    double x = 0, y = 0;
    if (!gdk_event_get_position(event, &x, &y))
        return std::nullopt;
    // Event positions are in the surface's coordinates; the window's widget tree starts at the
    // surface transform's offset (client-side decorations).
    GtkNative* native = gtk_widget_get_native(m_widget);
    if (!native)
        return std::nullopt;
    double offsetX = 0, offsetY = 0;
    gtk_native_get_surface_transform(native, &offsetX, &offsetY);
    graphene_point_t inNative = GRAPHENE_POINT_INIT(float(x - offsetX), float(y - offsetY));
    graphene_point_t inWidget;
    if (!gtk_widget_compute_point(GTK_WIDGET(native), m_widget, &inNative, &inWidget))
        return std::nullopt;
    GtkWidget* top = GTK_WIDGET(native);
    // Outside means beyond the native widget's bounds, measured after the decoration offset is
    // taken off.
    outsideWindow = inNative.x < 0 || inNative.y < 0 || inNative.x >= gtk_widget_get_width(top)
        || inNative.y >= gtk_widget_get_height(top);
    return geometry().seenPointFromWidget({inWidget.x, inWidget.y});
}

void DeviceWidget::handleEvent(void* gdkEvent, bool& handled)
{
    auto* event = static_cast<GdkEvent*>(gdkEvent);
    GdkEventType type = gdk_event_get_event_type(event);
    bool outside = false;
    switch (type) {
    case GDK_BUTTON_PRESS:
    case GDK_BUTTON_RELEASE:
    case GDK_MOTION_NOTIFY: {
        // Touches arrive as touch events; the pointer events a touch screen emulates are not a second finger.
        if (gdk_event_get_pointer_emulated(event))
            return;
        auto point = seenPointOfEvent(event, outside);
        if (!point)
            return;
        // Only a press or release of button 1 counts as primary; motion never does.
        bool primary = type != GDK_MOTION_NOTIFY && gdk_button_event_get_button(event) == GDK_BUTTON_PRIMARY;
        // A press decides who gets the button until its release: an overlay, where its view takes the
        // touch (the event goes on to it), or the device.
        if (type == GDK_BUTTON_PRESS) {
            // A press on an overlay is left unhandled, so it goes on to the child. Only a primary
            // press changes who owns the pointer.
            bool onOverlay = overlayTakesTouchAt(*point);
            if (primary)
                m_pointerOnOverlay = onOverlay;
            if (onOverlay)
                return;
        } else if (m_pointerOnOverlay) {
            if (type == GDK_BUTTON_RELEASE && primary)
                m_pointerOnOverlay = false;
            return;
        }
        if (type == GDK_MOTION_NOTIFY) {
            if (!m_input.isPointerDown())
                return; // hovering: for whatever is under the pointer
            // A drag that leaves the window ends as if the pointer left, not as a move.
            if (outside)
                m_input.pointerLeft();
            else
                m_input.pointerMoved(*point);
        } else if (primary) {
            if (type == GDK_BUTTON_PRESS) {
                gtk_widget_grab_focus(m_widget);
                m_input.pointerPressed(*point);
            } else {
                m_input.pointerReleased(*point);
            }
        }
        // Button presses and releases on the device are swallowed even when they are not primary.
        handled = true;
        break;
    }
    case GDK_TOUCH_BEGIN:
    case GDK_TOUCH_UPDATE:
    case GDK_TOUCH_END:
    case GDK_TOUCH_CANCEL: {
        // Sequences are keyed by their GdkEventSequence pointer. One that began on an overlay
        // stays with it until it ends or is cancelled.
        GdkEventSequence* gdkSequence = gdk_event_get_event_sequence(event);
        auto sequence = InputRouter::TouchSequence(gdkSequence);
        auto point = seenPointOfEvent(event, outside);
        if (type == GDK_TOUCH_BEGIN && point && overlayTakesTouchAt(*point))
            m_touchesOnOverlays.insert(gdkSequence);
        if (m_touchesOnOverlays.contains(gdkSequence)) {
            if (type == GDK_TOUCH_END || type == GDK_TOUCH_CANCEL)
                m_touchesOnOverlays.erase(gdkSequence);
            return;
        }
        // A cancel reaches the router even when the event has no position.
        if (type == GDK_TOUCH_CANCEL) {
            m_input.touchCancelled(sequence);
        } else {
            if (!point)
                return;
            if (type == GDK_TOUCH_BEGIN)
                m_input.touchBegan(sequence, *point);
            else if (type == GDK_TOUCH_UPDATE)
                m_input.touchMoved(sequence, *point);
            else
                m_input.touchEnded(sequence, *point);
        }
        handled = true;
        break;
    }
    case GDK_GRAB_BROKEN:
        // The pointer grab is gone, so an ongoing drag ends as if the pointer left. The event is
        // not marked handled.
        m_input.pointerLeft();
        break;
    default:
        break;
    }
}

} // namespace shell
