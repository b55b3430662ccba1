/*
 * Implements ui::WebView on a WebKit web view. All views share one web context, one ephemeral
 * network session and one set of settings. The glue struct forwards engine signals to the view's
 * private handlers. A load moves from Idle to Running at LOAD_STARTED, then to Finishing at
 * LOAD_FINISHED while the page's title is fetched, and back to Idle. It moves to Ended when it
 * fails, is stopped or times out. m_loadSerial rises at each end so that late asynchronous answers
 * are dropped. Navigation decisions label their initiator from the application's pending request,
 * its own reloads and history moves, and which frame an injected script last saw user input in.
 * The engine's zoom is the device's pixels per point times the page scale that fitPage picks.
 */
#include "platform/shell/WebKitWebView.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/shell/DeviceWidget.h"
#include "platform/shell/WebKitErrors.h"

#include <webkit/webkit.h>

#include <algorithm>
#include <cstdlib>

namespace shell {

namespace {

// Every web view shares one engine: its page processes, and a session that keeps nothing on disk
// (cookies, caches and storage last as long as the process).
WebKitWebContext* sharedContext()
{
    // Created on first use and kept for the rest of the process. Views therefore share page
    // processes and in-memory state.
    static WebKitWebContext* context = [] {
        WebKitWebContext* created = webkit_web_context_new();
        webkit_web_context_set_cache_model(created, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
        return created;
    }();
    return context;
}

WebKitNetworkSession* sharedSession()
{
    static WebKitNetworkSession* session = [] {
        WebKitNetworkSession* created = webkit_network_session_new_ephemeral();
        // Certificate problems fail the load and emit load-failed-with-tls-errors, whose flags
        // certificateRefused records.
        webkit_network_session_set_tls_errors_policy(created, WEBKIT_TLS_ERRORS_POLICY_FAIL);
        return created;
    }();
    return session;
}

WebKitSettings* sharedSettings()
{
    static WebKitSettings* settings = [] {
        WebKitSettings* created = webkit_settings_new();
        webkit_settings_set_enable_developer_extras(created, FALSE);
        webkit_settings_set_enable_back_forward_navigation_gestures(created, FALSE);
        webkit_settings_set_media_playback_requires_user_gesture(created, TRUE);
        return created;
    }();
    return settings;
}

ui::WebViewNavigationType navigationTypeOf(WebKitNavigationAction* action)
{
    using enum ui::WebViewNavigationType;
    // A redirect counts as Other whatever type the engine gives it.
    if (webkit_navigation_action_is_redirect(action))
        return Other;
    switch (webkit_navigation_action_get_navigation_type(action)) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED:
        return LinkClicked;
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
        return FormSubmitted;
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD:
        return BackForward;
    case WEBKIT_NAVIGATION_TYPE_RELOAD:
        return Reload;
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
        return FormResubmitted;
    case WEBKIT_NAVIGATION_TYPE_OTHER:
        return Other;
    }
    // Reached for values outside the enumeration's named cases.
    return Other;
}

// Tells the view, from a script world of its own that pages cannot reach, in which frame the user last
// pressed, tapped or typed: the engine says whether a navigation came from the user, but not from
// which frame, and tells the script's message before the navigation that the input starts.
constexpr const char* ActivationWorld = "tambrel-activation";
// Must match the messageHandlers name that the script posts to.
constexpr const char* ActivationHandler = "activation";
// Only trusted events, those made by the user and not by scripts, are reported. Listening in the
// capture phase on the window hears events before handlers on their targets do. Each frame posts
// whether it is the main frame.
constexpr const char* ActivationScript = R"((() => {
    const mainFrame = window === window.top;
    const tell = (event) => {
        if (event.isTrusted)
            window.webkit.messageHandlers.activation.postMessage(mainFrame);
    };
    for (const type of ["pointerdown", "mousedown", "mouseup", "click", "auxclick", "keydown", "keyup",
             "touchstart", "touchend"])
        window.addEventListener(type, tell, {capture: true, passive: true});
})();)";

WebKitUserContentManager* newUserContentManager()
{
    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    // Registered in the activation world, so only scripts in that world can post to this handler.
    webkit_user_content_manager_register_script_message_handler(manager, ActivationHandler, ActivationWorld);
    WebKitUserScript* script
        = webkit_user_script_new_for_world(ActivationScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, ActivationWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    // The manager keeps its own reference to the script.
    webkit_user_script_unref(script);
    return manager;
}

// A script's completion, waiting for the engine's answer.
struct PendingScript {
    // Heap-allocated per evaluation, passed as the call's user data and freed in scriptEvaluated.
    ui::WebView::ScriptCompletion completion;
};

} // namespace

// The engine's signals, handed to the view. Connected with the view as their data and disconnected
// when it goes.
struct WebKitWebViewGlue {
    static gboolean decidePolicy(
        ::WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data)
    {
        // Every decision counts as handled. The view answers it with use or ignore, possibly after
        // asking its delegate.
        auto* view = static_cast<WebKitWebView*>(data);
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
            view->decideResponse(decision);
        else
            view->decideNavigation(decision, type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION);
        return TRUE;
    }
    static void loadChanged(::WebKitWebView*, WebKitLoadEvent event, gpointer data)
    {
        static_cast<WebKitWebView*>(data)->loadChanged(event);
    }
    static gboolean loadFailed(
        ::WebKitWebView*, WebKitLoadEvent, gchar* failingURI, GError* error, gpointer data)
    {
        static_cast<WebKitWebView*>(data)->loadFailed(failingURI, error);
        return TRUE; // no error page of the engine's own
    }
    static gboolean certificateRefused(
        ::WebKitWebView*, gchar*, GTlsCertificate*, GTlsCertificateFlags errors, gpointer data)
    {
        static_cast<WebKitWebView*>(data)->certificateRefused(errors);
        return FALSE; // the load then fails as usual
    }
    static void webProcessTerminated(::WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data)
    {
        static_cast<WebKitWebView*>(data)->webProcessTerminated();
    }
    static void activated(WebKitUserContentManager*, JSCValue* inMainFrame, gpointer data)
    {
        // Only recorded here. initiatorOf reads it at the next navigation decision.
        static_cast<WebKitWebView*>(data)->m_activationInMainFrame = jsc_value_to_boolean(inMainFrame);
    }
    static void titleChanged(GObject*, GParamSpec*, gpointer data)
    {
        static_cast<WebKitWebView*>(data)->titleChanged();
    }
    static gboolean noContextMenu(::WebKitWebView*, WebKitContextMenu*, WebKitHitTestResult*, gpointer)
    {
        // TRUE suppresses the engine's context menu.
        return TRUE;
    }
    static gboolean refusePermission(::WebKitWebView*, WebKitPermissionRequest* request, gpointer)
    {
        webkit_permission_request_deny(request);
        return TRUE;
    }
    static void scriptEvaluated(GObject* source, GAsyncResult* result, gpointer data)
    {
        // Owning the pending script frees it on every path. This callback also runs after the
        // view's destructor cancels m_scripts: the finish then fails and the completion gets no
        // value. The view's own completions therefore check a weak pointer first.
        std::unique_ptr<PendingScript> pending(static_cast<PendingScript*>(data));
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
        std::optional<std::string> text;
        if (value) {
            if (char* string = jsc_value_to_string(value)) {
                text = string;
                g_free(string);
            }
            g_object_unref(value);
        } else {
            g_clear_error(&error);
        }
        pending->completion(std::move(text));
    }
};

std::shared_ptr<WebKitWebView> WebKitWebView::create(const graphics::Rect& frame, DeviceWidget* device)
{
    // Built through a shared_ptr because the view relies on shared_from_this and weak_from_this.
    std::shared_ptr<WebKitWebView> view(new WebKitWebView(frame));
    if (device) {
        // Pages lay out at the window's scale from their first frame (the device tells of later
        // changes once the view is placed).
        ScreenGeometry layout = device->geometry();
        // For example, a render scale of 4 over a device scale of 2 lays pages out at 2 pixels per
        // point.
        view->setPixelsPerPoint(layout.renderScale() / layout.deviceScale());
        // Holds the device's widget weakly, so the destructor removes the overlay only while that
        // widget still exists.
        g_weak_ref_set(&view->m_device, device->widget());
        std::weak_ptr<WebKitWebView> weak = view;
        // The callback holds the view weakly, so the device never keeps a view alive.
        device->addOverlay(view->widget(), view, [weak](double pixelsPerPoint) {
            if (auto self = weak.lock())
                self->setPixelsPerPoint(pixelsPerPoint);
        });
    }
    return view;
}

ui::WebView::Factory WebKitWebView::factoryFor(DeviceWidget& device)
{
    // The device's widget may go before the factory does (the shell removes it then, but be safe).
    GWeakRef* deviceWidget = new GWeakRef;
    g_weak_ref_init(deviceWidget, device.widget());
    std::shared_ptr<GWeakRef> shared(deviceWidget, [](GWeakRef* ref) {
        g_weak_ref_clear(ref);
        delete ref;
    });
    return [shared](const graphics::Rect& frame) -> std::shared_ptr<ui::WebView> {
        // Yields a strong reference or null. The view is built either way, placed only when a
        // device is found, and the reference is dropped after.
        auto* widget = static_cast<GtkWidget*>(g_weak_ref_get(shared.get()));
        DeviceWidget* device = DeviceWidget::fromWidget(widget);
        auto view = create(frame, device);
        if (widget)
            g_object_unref(widget);
        return view;
    };
}

void WebKitWebView::setProxy(const std::string& proxyURI)
{
    // The null terminator ends the list of hosts that bypass the proxy.
    const char* const direct[] = {"127.0.0.1", "localhost", nullptr};
    WebKitNetworkProxySettings* settings = webkit_network_proxy_settings_new(proxyURI.c_str(), direct);
    // Applies to the shared session, so it affects every view, including ones already created.
    webkit_network_session_set_proxy_settings(sharedSession(), WEBKIT_NETWORK_PROXY_MODE_CUSTOM, settings);
    webkit_network_proxy_settings_free(settings);
}

WebKitWebView::WebKitWebView(const graphics::Rect& frame)
    : WebView(frame)
{
    // Initialised empty so the destructor can query it even for a view that was never placed.
    g_weak_ref_init(&m_device, nullptr);
    // One cancellable for all of this view's script evaluations lets the destructor cancel them
    // together.
    m_scripts = g_cancellable_new();
    m_userContent = newUserContentManager();
    g_signal_connect(m_userContent, (std::string("script-message-received::") + ActivationHandler).c_str(),
        G_CALLBACK(WebKitWebViewGlue::activated), this);
    // Sinking the floating reference gives the view its own reference. The engine therefore
    // outlives removal from the device until the destructor releases it.
    m_engine = WEBKIT_WEB_VIEW(g_object_ref_sink(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", sharedContext(), "network-session", sharedSession(),
            "settings", sharedSettings(), "user-content-manager", m_userContent, nullptr)));
    g_signal_connect(m_engine, "decide-policy", G_CALLBACK(WebKitWebViewGlue::decidePolicy), this);
    g_signal_connect(m_engine, "load-changed", G_CALLBACK(WebKitWebViewGlue::loadChanged), this);
    g_signal_connect(m_engine, "load-failed", G_CALLBACK(WebKitWebViewGlue::loadFailed), this);
    g_signal_connect(
        m_engine, "load-failed-with-tls-errors", G_CALLBACK(WebKitWebViewGlue::certificateRefused), this);
    g_signal_connect(
        m_engine, "web-process-terminated", G_CALLBACK(WebKitWebViewGlue::webProcessTerminated), this);
    g_signal_connect(m_engine, "notify::title", G_CALLBACK(WebKitWebViewGlue::titleChanged), this);
    g_signal_connect(m_engine, "context-menu", G_CALLBACK(WebKitWebViewGlue::noContextMenu), this);
    g_signal_connect(m_engine, "permission-request", G_CALLBACK(WebKitWebViewGlue::refusePermission), this);
}

WebKitWebView::~WebKitWebView()
{
    // Disconnected first, so no handler runs on the view while it is being torn down.
    g_signal_handlers_disconnect_by_data(m_engine, this);
    g_signal_handlers_disconnect_by_data(m_userContent, this);
    // Pending evaluations are cancelled, but their callbacks still run later to free their data.
    g_cancellable_cancel(m_scripts);
    g_object_unref(m_scripts);
    if (m_timeout)
        m_timeout->invalidate();
    if (auto* deviceWidget = static_cast<GtkWidget*>(g_weak_ref_get(&m_device))) {
        if (DeviceWidget* device = DeviceWidget::fromWidget(deviceWidget))
            device->removeOverlay(widget());
        g_object_unref(deviceWidget);
    }
    g_weak_ref_clear(&m_device);
    webkit_web_view_stop_loading(m_engine);
    g_object_unref(m_engine);
    g_object_unref(m_userContent);
}

GtkWidget* WebKitWebView::widget() const
{
    return GTK_WIDGET(m_engine);
}

void WebKitWebView::loadRequest(const net::HttpRequest& request)
{
    std::string uri = request.url.absoluteString();
    WebKitURIRequest* engineRequest = webkit_uri_request_new(uri.c_str());
    // Given fields replace existing headers of the same name. Only the reload-ignoring cache
    // policy adds no-cache headers.
    if (SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(engineRequest)) {
        for (const auto& [name, value] : request.headerFields)
            soup_message_headers_replace(headers, name.c_str(), value.c_str());
        if (request.cachePolicy == net::CachePolicy::ReloadIgnoringLocalAndRemoteCacheData) {
            soup_message_headers_replace(headers, "Cache-Control", "no-cache");
            soup_message_headers_replace(headers, "Pragma", "no-cache");
        }
    }
    // The latest request is kept so that reload() can retry it when no page ever loaded. The URI
    // is paired with its timeout until the navigation decision for that URI takes or drops the
    // pair.
    m_latestRequest = request;
    m_requested = {uri, request.timeoutInterval};
    webkit_web_view_load_request(m_engine, engineRequest);
    g_object_unref(engineRequest);
}

void WebKitWebView::setScalesPageToFit(bool scales)
{
    WebView::setScalesPageToFit(scales);
    if (scales)
        fitPage();
    else if (m_pageScale != 1) {
        m_pageScale = 1;
        applyZoom();
    }
}

bool WebKitWebView::canGoBack() const
{
    return webkit_web_view_can_go_back(m_engine);
}

bool WebKitWebView::canGoForward() const
{
    return webkit_web_view_can_go_forward(m_engine);
}

void WebKitWebView::goBack()
{
    // Marks the next back-forward decision as the application's. initiatorOf consumes the mark
    // when the types match.
    m_ownHistoryNavigation = ui::WebViewNavigationType::BackForward;
    webkit_web_view_go_back(m_engine);
}

void WebKitWebView::goForward()
{
    m_ownHistoryNavigation = ui::WebViewNavigationType::BackForward;
    webkit_web_view_go_forward(m_engine);
}

void WebKitWebView::reload()
{
    if (m_hasPage) {
        m_ownHistoryNavigation = ui::WebViewNavigationType::Reload;
        webkit_web_view_reload(m_engine);
        return;
    }
    // No page yet (the first one failed): its request again, as a reload.
    if (!m_latestRequest)
        return;
    net::HttpRequest again = *m_latestRequest;
    // Labelled as the application's reload, but not yet answered, so the delegate is still asked.
    m_ownNavigation = OwnNavigation {
        again.url.absoluteString(), {ui::WebViewNavigationType::Reload, ui::Initiator::Application}, false};
    loadRequest(again);
}

void WebKitWebView::stopLoading()
{
    // The engine has already finished, so stopping while the title is being fetched reports a
    // finish and not a cancel.
    if (m_load == Load::Finishing) {
        finishLoad();
        return;
    }
    if (m_load != Load::Running)
        return;
    auto keepAlive = shared_from_this();
    // The cancel is reported before the engine stops. The failure the engine then signals finds
    // the load Ended, and loadFailed ignores it. Keeping the view alive guards against the
    // delegate dropping the last reference during the callback.
    endLoad(net::HttpErrorCode::Cancelled, {});
    webkit_web_view_stop_loading(m_engine);
}

std::optional<foundation::URL> WebKitWebView::url() const
{
    // An idle view whose first load failed reports no URL, even if the engine holds one.
    if (!isLoading() && !m_hasPage)
        return std::nullopt;
    const char* uri = webkit_web_view_get_uri(m_engine);
    if (!uri)
        return std::nullopt;
    return foundation::URL::fromString(uri);
}

std::string WebKitWebView::title() const
{
    return m_title;
}

void WebKitWebView::evaluateJavaScript(const std::string& script, ScriptCompletion completion)
{
    // Without a completion, no callback is registered and the call is not cancellable.
    if (!completion) {
        webkit_web_view_evaluate_javascript(
            m_engine, script.c_str(), gssize(script.size()), nullptr, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    auto* pending = new PendingScript {std::move(completion)};
    webkit_web_view_evaluate_javascript(m_engine, script.c_str(), gssize(script.size()), nullptr, nullptr,
        m_scripts, WebKitWebViewGlue::scriptEvaluated, pending);
}

void WebKitWebView::decideNavigation(void* decisionPointer, bool newWindow)
{
    auto* decision = static_cast<WebKitPolicyDecision*>(decisionPointer);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uriText = webkit_uri_request_get_uri(request);
    std::string uri = uriText ? uriText : "";
    bool redirect = webkit_navigation_action_is_redirect(action);
    ui::WebViewNavigation navigation {navigationTypeOf(action), initiatorOf(action, uri)};

    bool answered = false;
    // A labelled navigation applies only to its exact URI and not to a redirect, and it is used
    // once.
    if (m_ownNavigation && m_ownNavigation->uri == uri && !redirect) {
        navigation = m_ownNavigation->navigation;
        answered = m_ownNavigation->answered;
        m_ownNavigation.reset();
    }
    // An already answered navigation is allowed without asking the delegate again.
    bool allowed = answered;
    if (!answered) {
        auto url = foundation::URL::fromString(uri);
        auto keepAlive = shared_from_this();
        // The engine's decision stays valid while the delegate decides, whatever it does meanwhile.
        g_object_ref(decision);
        // A URI that does not parse is refused without asking the delegate.
        allowed = url.has_value();
        if (url) {
            if (auto delegate = this->delegate())
                allowed = delegate->shouldStartLoadWithRequest(*this, net::HttpRequest(*url), navigation);
        }
        // New-window decisions are ignored even when allowed, because the page is then loaded in
        // this view instead.
        if (!allowed || newWindow)
            webkit_policy_decision_ignore(decision);
        g_object_unref(decision);
        if (!allowed) {
            // Dropping a refused request keeps its timeout and Application label from applying to
            // a later load of another URI.
            if (m_requested && m_requested->first == uri)
                m_requested.reset();
            return;
        }
    } else if (newWindow) {
        webkit_policy_decision_ignore(decision);
    }

    if (newWindow) {
        // No second window: the page opens here, without asking again.
        m_ownNavigation = OwnNavigation {uri, navigation, true};
        webkit_web_view_load_request(m_engine, request);
        return;
    }
    // The request's timeout moves on to the load that starts next. For example, a request with a 5
    // s timeout arms a 5 s timer at LOAD_STARTED; other loads use DefaultTimeoutInterval.
    if (m_requested && m_requested->first == uri && !redirect) {
        m_timeoutForNextLoad = m_requested->second;
        m_requested.reset();
    }
    webkit_policy_decision_use(decision);
}

// Rules are checked in order: a redirect is Page, the application's pending request is
// Application, and a matching own history move is Application, which consumes the mark. A user
// gesture after input in the main frame is UserInPage, and anything else is Page.
ui::Initiator WebKitWebView::initiatorOf(void* actionPointer, const std::string& uri)
{
    auto* action = static_cast<WebKitNavigationAction*>(actionPointer);
    if (webkit_navigation_action_is_redirect(action))
        return ui::Initiator::Page;
    if (m_requested && m_requested->first == uri)
        return ui::Initiator::Application;
    ui::WebViewNavigationType type = navigationTypeOf(action);
    if (m_ownHistoryNavigation == type) {
        m_ownHistoryNavigation.reset();
        return ui::Initiator::Application;
    }
    if (webkit_navigation_action_is_user_gesture(action) && m_activationInMainFrame)
        return ui::Initiator::UserInPage;
    return ui::Initiator::Page;
}

void WebKitWebView::decideResponse(void* decisionPointer)
{
    auto* decision = WEBKIT_RESPONSE_POLICY_DECISION(decisionPointer);
    if (webkit_response_policy_decision_is_mime_type_supported(decision)) {
        webkit_policy_decision_use(WEBKIT_POLICY_DECISION(decision));
        return;
    }
    // Nothing is ever downloaded: what the engine cannot show fails as an unsupported page.
    if (webkit_response_policy_decision_is_main_frame_main_resource(decision))
        m_unshowableResponse = true;
    webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
}

void WebKitWebView::loadChanged(int event)
{
    // Delegate callbacks below may release the last outside reference.
    auto keepAlive = shared_from_this();
    switch (WebKitLoadEvent(event)) {
    case WEBKIT_LOAD_STARTED:
        // A load still in progress is ended as finished or cancelled, so the delegate hears the
        // end of one load before the start of the next.
        if (m_load == Load::Finishing)
            finishLoad();
        // A load the engine replaced without failing it first.
        if (m_load == Load::Running)
            endLoad(net::HttpErrorCode::Cancelled, {});
        m_load = Load::Running;
        // Raising the serial makes answers pending for an earlier load stale.
        ++m_loadSerial;
        m_certificateErrors.reset();
        m_unshowableResponse = false;
        m_loadTimeout = m_timeoutForNextLoad.value_or(DefaultTimeoutInterval);
        m_timeoutForNextLoad.reset();
        armTimeout(m_loadTimeout);
        if (auto delegate = this->delegate())
            delegate->webViewDidStartLoad(*this);
        break;
    case WEBKIT_LOAD_REDIRECTED:
        if (m_load == Load::Running)
            armTimeout(m_loadTimeout);
        break;
    case WEBKIT_LOAD_COMMITTED:
        m_hasPage = true;
        // Once a page commits, the load can no longer time out.
        if (m_timeout)
            m_timeout->invalidate();
        // A new page starts unscaled. Fitting happens when the load finishes.
        if (m_pageScale != 1) {
            m_pageScale = 1;
            applyZoom();
        }
        break;
    case WEBKIT_LOAD_FINISHED: {
        // A load that already ended, through failure, stop or timeout, returns to Idle without
        // telling the delegate again.
        if (m_load != Load::Running) {
            m_load = Load::Idle;
            break;
        }
        if (m_timeout)
            m_timeout->invalidate();
        // The engine may tell the page's title after its end: ask the page, so that the delegate hears
        // the title before the end, as it would of a title the page set while it loaded.
        m_load = Load::Finishing;
        // The captured serial drops an answer that arrives after a newer load started or the load
        // was finished another way. Both raise the serial, so 7 captured no longer matches 8.
        std::uint64_t serial = m_loadSerial;
        std::weak_ptr<View> weak = weak_from_this();
        evaluateJavaScript("document.title", [this, weak, serial](std::optional<std::string> title) {
            auto self = weak.lock();
            if (!self || serial != m_loadSerial || m_load != Load::Finishing)
                return;
            if (title)
                setTitle(*title);
            finishLoad();
        });
        break;
    }
    }
}

void WebKitWebView::finishLoad()
{
    // Raising the serial also discards a title answer still pending when stopLoading finished the
    // load early.
    m_load = Load::Idle;
    ++m_loadSerial;
    if (scalesPageToFit())
        fitPage();
    if (auto delegate = this->delegate())
        delegate->webViewDidFinishLoad(*this);
}

void WebKitWebView::loadFailed(const char* failingURI, const GError* error)
{
    if (m_load != Load::Running)
        return; // ended already, or a refused navigation that never started
    auto keepAlive = shared_from_this();
    net::HttpErrorCode code = httpErrorCodeFromWebKitError(error);
    // Certificate flags recorded during this load take precedence over the engine's TLS error. The
    // flags are reset at each LOAD_STARTED.
    if (m_certificateErrors && error->domain == G_TLS_ERROR) {
        code = httpErrorCodeFromCertificateErrors(*m_certificateErrors);
    } else if (m_unshowableResponse && error->domain == WEBKIT_POLICY_ERROR) {
        code = net::HttpErrorCode::UnsupportedURL;
    } else if (error->domain == G_IO_ERROR && error->code == G_IO_ERROR_CANCELLED) {
        // The engine's own cancellations are its network errors. A bare one means that the connection
        // was dropped underneath, without the reason: the engine does this now and then when it refuses
        // a server's certificate (the certificate's problem is then not told).
        bool secure = failingURI && g_str_has_prefix(failingURI, "https:");
        // For example, a cancelled https: load gives SecureConnectionFailed, and an http: one
        // gives NetworkConnectionLost.
        code
            = secure ? net::HttpErrorCode::SecureConnectionFailed : net::HttpErrorCode::NetworkConnectionLost;
    }
    endLoad(code, error->message ? error->message : "");
}

void WebKitWebView::certificateRefused(unsigned flags)
{
    if (m_load == Load::Running)
        m_certificateErrors = flags;
}

void WebKitWebView::webProcessTerminated()
{
    foundation::log("shell: the web page's process ended; the page is gone");
    // Without a page, reload() retries the latest request instead of asking the engine.
    m_hasPage = false;
    if (m_load != Load::Running)
        return;
    auto keepAlive = shared_from_this();
    endLoad(net::HttpErrorCode::Unknown, "the web page's process ended");
}

void WebKitWebView::titleChanged()
{
    const char* title = webkit_web_view_get_title(m_engine);
    setTitle(title ? title : "");
}

void WebKitWebView::setTitle(const std::string& title)
{
    // Equal titles are skipped, so a title reported by both the engine and document.title reaches
    // the delegate once.
    if (title == m_title)
        return;
    m_title = title;
    auto keepAlive = shared_from_this();
    if (auto delegate = this->delegate())
        delegate->webViewDidChangeTitle(*this);
}

void WebKitWebView::endLoad(net::HttpErrorCode code, std::string detail)
{
    // Ended marks the load as reported, so the engine's later failure or finish signals add
    // nothing.
    m_load = Load::Ended;
    ++m_loadSerial;
    if (m_timeout)
        m_timeout->invalidate();
    if (auto delegate = this->delegate())
        delegate->didFailLoadWithError(*this, net::HttpError {code, std::move(detail)});
}

void WebKitWebView::armTimeout(double seconds)
{
    if (m_timeout)
        m_timeout->invalidate();
    std::weak_ptr<View> weak = weak_from_this();
    // A one-shot timer. The weak pointer guards the captured this after the view goes.
    m_timeout
        = foundation::Timer::scheduled(seconds, foundation::Repeats::No, [this, weak](foundation::Timer&) {
              auto self = weak.lock();
              if (!self || m_load != Load::Running)
                  return;
              endLoad(net::HttpErrorCode::TimedOut, {});
              // Ending first makes the failure that stop_loading causes find the load Ended, so
              // loadFailed ignores it.
              webkit_web_view_stop_loading(m_engine);
          });
}

void WebKitWebView::setPixelsPerPoint(double pixelsPerPoint)
{
    if (pixelsPerPoint == m_pixelsPerPoint)
        return;
    m_pixelsPerPoint = pixelsPerPoint;
    applyZoom();
    if (scalesPageToFit())
        fitPage();
}

void WebKitWebView::applyZoom()
{
    // For example, 2 pixels per point with a page scale of 0.5 gives a zoom of 1.
    webkit_web_view_set_zoom_level(m_engine, m_pixelsPerPoint * m_pageScale);
}

void WebKitWebView::fitPage()
{
    // A page wider than the view is zoomed out until its width fits; never zoomed in. A page no wider
    // than the width it is laid out at fills any width and fits as it is: compared with that width, not
    // with the view's, since the engine may still lay it out at an earlier zoom when it answers.
    if (m_pageScale != 1) {
        m_pageScale = 1;
        applyZoom();
    }
    // Only the latest fit request may apply its answer.
    std::uint64_t request = ++m_fitRequest;
    std::weak_ptr<View> weak = weak_from_this();
    // The view's width in points at the time of the request.
    double width = bounds().size.width;
    // The answer is "pageWidth layoutWidth", two numbers separated by a space.
    evaluateJavaScript("Math.max(document.documentElement.scrollWidth, document.body ? "
                       "document.body.scrollWidth : 0) + ' ' + document.documentElement.clientWidth",
        [this, weak, request, width](std::optional<std::string> answer) {
            auto self = weak.lock();
            if (!self || request != m_fitRequest || !answer)
                return;
            char* rest = nullptr;
            // The first strtod leaves rest after the first number, where the second parse begins.
            double pageWidth = std::strtod(answer->c_str(), &rest);
            double layoutWidth = std::strtod(rest, nullptr);
            // For example, "1200 800" in a 400-point view is wider, so the scale is 400 / 1200 ≈
            // 0.33. "800 800" is not wider and keeps scale 1.
            bool wider = pageWidth > layoutWidth + 0.5 && pageWidth > width;
            // A view of zero width keeps scale 1.
            double scale = wider && width > 0 ? width / pageWidth : 1;
            if (scale != m_pageScale) {
                m_pageScale = scale;
                applyZoom();
            }
        });
}

} // namespace shell
