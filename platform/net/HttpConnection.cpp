/*
 * Runs one HTTP GET through a process-wide libsoup session and streams the body to caller
 * callbacks. start() builds the message and begin() sends it asynchronously. didSend() reports the
 * response and starts reading, and didRead() delivers the body in chunks of up to 64 KiB until an
 * empty read ends it. Each pending operation holds a heap token that keeps the connection alive
 * until its handler runs. stop() clears the callbacks, cancels the pending operation and drops the
 * stream, so later completions see a stopped connection and return without calling anything.
 */
#include "platform/net/HttpConnection.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"

#include <libsoup/soup.h>

#include <algorithm>
#include <string_view>

namespace net {

namespace {
constexpr int MaximumConnectionsPerHost = 8;
constexpr int MaximumConnections = 64;
// The most bytes asked for in one read; didRead may receive fewer.
constexpr gsize ChunkSize = 64 * 1024;

// One session for the whole process, never freed. Its own I/O time-out is off: the connection
// measures time-outs on the run loop's clock instead.
SoupSession* sharedSession()
{
    static SoupSession* session = soup_session_new_with_options("max-conns", MaximumConnections,
        "max-conns-per-host", MaximumConnectionsPerHost, "timeout", 0u, nullptr);
    return session;
}

// Compared case-insensitively, so "HTTPS" is accepted; any other scheme makes start() return
// nullptr.
bool isHttpScheme(const std::string& scheme)
{
    return g_ascii_strcasecmp(scheme.c_str(), "http") == 0
        || g_ascii_strcasecmp(scheme.c_str(), "https") == 0;
}

// libsoup refuses (with a critical warning) names that are not tokens and values with line breaks.
bool isSendableHeader(std::string_view name, std::string_view value)
{
    // Headers that fail this check are skipped one by one without failing the request.
    if (name.empty())
        return false;
    for (char c : name) {
        auto u = static_cast<unsigned char>(c);
        // Control characters, space, DEL, bytes above it and HTTP separators cannot appear in a
        // token.
        if (u <= 0x20 || u >= 0x7F
            || std::string_view("()<>@,;:\\\"/[]?={}").find(c) != std::string_view::npos)
            return false;
    }
    return std::none_of(
        value.begin(), value.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

HttpError errorFrom(const GError* error)
{
    // A null error gives an empty message.
    return {httpErrorCodeFromGError(error), error ? error->message : ""};
}

// The connection stays alive while libsoup holds one of these for a pending operation.
using Token = std::shared_ptr<HttpConnection>;
} // namespace

// Returns nullptr, with no callback, for a non-HTTP scheme, a URL that does not parse or a message
// that cannot be created.
std::shared_ptr<HttpConnection> HttpConnection::start(const HttpRequest& request, Callbacks callbacks)
{
    if (!isHttpScheme(request.url.scheme()))
        return nullptr;
    GUri* uri = g_uri_parse(
        request.url.absoluteString().c_str(), static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS), nullptr);
    if (!uri)
        return nullptr;
    SoupMessage* message = soup_message_new_from_uri(SOUP_METHOD_GET, uri);
    g_uri_unref(uri);
    if (!message)
        return nullptr;

    SoupMessageHeaders* headers = soup_message_get_request_headers(message);
    for (const auto& [name, value] : request.headerFields) {
        if (isSendableHeader(name, value))
            soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    if (request.cachePolicy == CachePolicy::ReloadIgnoringLocalAndRemoteCacheData) {
        soup_message_headers_replace(headers, "Cache-Control", "no-cache");
        soup_message_headers_replace(headers, "Pragma", "no-cache");
    }

    // Must be owned by a shared_ptr before begin(), because keepAliveToken() calls
    // shared_from_this().
    std::shared_ptr<HttpConnection> connection(new HttpConnection);
    // Held through a shared pointer so that handlers can copy it and keep the callbacks alive
    // while stop() resets m_callbacks during a callback.
    connection->m_callbacks = std::make_shared<const Callbacks>(std::move(callbacks));
    connection->begin(message, request.timeoutInterval);
    return connection;
}

HttpConnection::~HttpConnection()
{
    if (m_timeoutTimer)
        m_timeoutTimer->invalidate();
    if (m_stream)
        g_object_unref(m_stream);
    if (m_message)
        g_object_unref(m_message);
    if (m_cancellable)
        g_object_unref(m_cancellable);
}

void* HttpConnection::keepAliveToken()
{
    // Heap-allocates a strong reference passed as libsoup user data; each completion handler takes
    // it back into a unique_ptr, releasing it exactly once.
    return new Token(shared_from_this());
}

void HttpConnection::begin(SoupMessage* message, double timeoutInterval)
{
    m_message = message;
    m_cancellable = g_cancellable_new();
    // Negative intervals are clamped to zero.
    m_timeoutInterval = std::max(timeoutInterval, 0.0);
    ++s_runningCount;
    // Gives the idle timer its baseline before the first byte arrives.
    noteProgress();
    scheduleTimeout(m_timeoutInterval);
    soup_session_send_async(sharedSession(), m_message, G_PRIORITY_DEFAULT, m_cancellable,
        &HttpConnection::didSend, keepAliveToken());
}

void HttpConnection::didSend(GObject* source, GAsyncResult* result, void* data)
{
    std::unique_ptr<Token> token(static_cast<Token*>(data));
    HttpConnection& self = **token;
    g_autoptr(GError) error = nullptr;
    GInputStream* stream = soup_session_send_finish(SOUP_SESSION(source), result, &error);
    // If the connection was cancelled or timed out while sending, a stream from a late success is
    // released and nothing is reported.
    if (!self.isRunning()) {
        g_clear_object(&stream);
        return;
    }
    if (!stream) {
        self.fail(errorFrom(error));
        return;
    }
    self.m_stream = stream;
    self.noteProgress();

    HttpResponse response;
    response.statusCode = static_cast<int>(soup_message_get_status(self.m_message));
    char* url = g_uri_to_string(soup_message_get_uri(self.m_message));
    response.url = url;
    g_free(url);
    SoupMessageHeaders* headers = soup_message_get_response_headers(self.m_message);
    // expectedContentLength is set only for Content-Length framing and keeps its default for
    // chunked or close-delimited bodies.
    if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH)
        response.expectedContentLength = soup_message_headers_get_content_length(headers);

    auto callbacks = self.m_callbacks; // a callback may cancel, which drops m_callbacks
    if (callbacks->didReceiveResponse)
        callbacks->didReceiveResponse(response);
    // Reading continues only if the response callback did not cancel.
    if (self.isRunning())
        self.readNextChunk();
}

void HttpConnection::readNextChunk()
{
    g_input_stream_read_bytes_async(
        m_stream, ChunkSize, G_PRIORITY_DEFAULT, m_cancellable, &HttpConnection::didRead, keepAliveToken());
}

void HttpConnection::didRead(GObject* source, GAsyncResult* result, void* data)
{
    std::unique_ptr<Token> token(static_cast<Token*>(data));
    HttpConnection& self = **token;
    g_autoptr(GError) error = nullptr;
    g_autoptr(GBytes) bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
    if (!self.isRunning())
        return;
    if (!bytes) {
        self.fail(errorFrom(error));
        return;
    }
    gsize size = 0;
    auto* chunk = static_cast<const std::uint8_t*>(g_bytes_get_data(bytes, &size));
    // An empty read marks the end of the body.
    if (size == 0) {
        self.finish();
        return;
    }
    self.noteProgress();
    auto callbacks = self.m_callbacks;
    if (callbacks->didReceiveData)
        callbacks->didReceiveData({chunk, size});
    if (self.isRunning())
        self.readNextChunk();
}

void HttpConnection::noteProgress()
{
    m_lastProgress = foundation::RunLoop::main().now();
}

void HttpConnection::scheduleTimeout(double delay)
{
    // Rescheduling first invalidates the previous timer, so at most one timer is armed.
    if (m_timeoutTimer)
        m_timeoutTimer->invalidate();
    m_timeoutTimer = foundation::Timer::scheduled(
        delay, foundation::Repeats::No, [weak = weak_from_this()](foundation::Timer&) {
            auto self = weak.lock();
            if (!self || !self->isRunning())
                return;
            // The timer is armed once and moved on when it falls due, not on every chunk.
            double idle = foundation::RunLoop::main().now() - self->m_lastProgress;
            // Absorbs floating-point rounding, so a timer that fires exactly on time is not
            // re-armed for a near-zero delay.
            constexpr double Tolerance = 1e-9;
            if (idle + Tolerance >= self->m_timeoutInterval)
                self->fail({HttpErrorCode::TimedOut, {}});
            else
                self->scheduleTimeout(self->m_timeoutInterval - idle);
        });
}

void HttpConnection::finish()
{
    // Copied before stop() resets m_callbacks; the callback then runs on a connection that is
    // already stopped.
    auto callbacks = m_callbacks;
    stop();
    if (callbacks->didFinishLoading)
        callbacks->didFinishLoading();
}

void HttpConnection::fail(HttpError error)
{
    auto callbacks = m_callbacks;
    stop();
    if (callbacks->didFail)
        callbacks->didFail(error);
}

void HttpConnection::cancel()
{
    // Stops without calling any callback, and does nothing when the connection is already stopped.
    if (isRunning())
        stop();
}

void HttpConnection::stop()
{
    // Cleared m_callbacks marks the connection as stopped, so the running count drops once however
    // often stop() runs.
    if (m_callbacks)
        --s_runningCount;
    m_callbacks.reset();
    if (m_timeoutTimer) {
        m_timeoutTimer->invalidate();
        m_timeoutTimer.reset();
    }
    // Wakes any pending send or read; its handler then finds the connection stopped.
    g_cancellable_cancel(m_cancellable);
    if (m_stream) {
        g_object_unref(m_stream);
        m_stream = nullptr;
    }
}

} // namespace net
