/*
 * Sends HTTP requests through a libsoup session on the main run loop and gathers each answer into
 * a shared HttpReply. start builds a SoupMessage and puts the reply, the message and the shared
 * outstanding counter in a heap Exchange, which goes to the async send. finished fills in the
 * status, body and headers, or the error, then marks the reply done, decrements the counter and
 * frees the Exchange. fetch spins the run loop until done or a timeout, and the destructor cancels
 * the requests, then waits for the counter to reach zero before releasing the session.
 */
#include "tests/adnetwork/HttpFetch.h"

#include "platform/foundation/RunLoop.h"

#include <libsoup/soup.h>

#include <strings.h>

namespace testing_support {

namespace {
// Carries everything finished needs. reply and outstanding are shared, so the callback can still
// write to them after the caller or the HttpFetch has dropped its own pointers.
struct Exchange {
    std::shared_ptr<HttpReply> reply;
    SoupMessage* message;
    std::shared_ptr<int> outstanding;
};

void finished(GObject* session, GAsyncResult* result, void* data)
{
    auto* exchange = static_cast<Exchange*>(data);
    GError* error = nullptr;
    // A null result means failure, cancellation included, with error normally set.
    GBytes* body = soup_session_send_and_read_finish(SOUP_SESSION(session), result, &error);
    HttpReply& reply = *exchange->reply;
    if (body) {
        gsize size = 0;
        auto* bytes = static_cast<const char*>(g_bytes_get_data(body, &size));
        // GLib may give a null pointer for an empty body, so "" with size 0 stands in.
        reply.body.assign(bytes ? bytes : "", size);
        g_bytes_unref(body);
        reply.status = soup_message_get_status(exchange->message);
        SoupMessageHeadersIter iterator;
        soup_message_headers_iter_init(&iterator, soup_message_get_response_headers(exchange->message));
        const char* name = nullptr;
        const char* value = nullptr;
        // A header that repeats is appended once per occurrence, in the order it arrived.
        while (soup_message_headers_iter_next(&iterator, &name, &value))
            reply.headers.emplace_back(name, value);
    } else {
        reply.error = error ? error->message : "unknown failure";
        g_clear_error(&error);
    }
    // done is set only after every field is filled, because pollers of done read the other fields
    // right after.
    reply.done = true;
    --*exchange->outstanding;
    // Balances soup_message_new in start.
    g_object_unref(exchange->message);
    delete exchange;
}
} // namespace

std::optional<std::string> HttpReply::header(const std::string& name) const
{
    // Returns the first header whose name matches, ignoring case.
    for (const auto& [headerName, value] : headers) {
        if (strcasecmp(headerName.c_str(), name.c_str()) == 0)
            return value;
    }
    return std::nullopt;
}

HttpFetch::HttpFetch()
    : m_session(soup_session_new_with_options("max-conns-per-host", 16, nullptr))
    , m_cancellable(g_cancellable_new())
{
}

HttpFetch::~HttpFetch()
{
    // The wait below is bounded at 10 real seconds.
    cancelAll();
    // Let the cancelled exchanges deliver their ends, so none outlives the session.
    foundation::RunLoop::main().runUntil([&] { return *m_outstanding == 0; }, 10);
    g_object_unref(m_cancellable);
    g_object_unref(m_session);
}

std::shared_ptr<HttpReply> HttpFetch::start(const std::string& url, const HttpRequest& request)
{
    auto reply = std::make_shared<HttpReply>();
    SoupMessage* message = soup_message_new(request.method.c_str(), url.c_str());
    // soup_message_new gives null for a string it cannot parse. The reply comes back already done,
    // and the session and counter are never touched.
    if (!message) {
        reply->error = "not a URL: " + url;
        reply->done = true;
        return reply;
    }
    for (const auto& [name, value] : request.headers)
        soup_message_headers_replace(soup_message_get_request_headers(message), name.c_str(), value.c_str());
    if (!request.body.empty()) {
        GBytes* body = g_bytes_new(request.body.data(), request.body.size());
        soup_message_set_request_body_from_bytes(message, "application/octet-stream", body);
        g_bytes_unref(body);
    }
    if (!request.followRedirects)
        soup_message_add_flags(message, SOUP_MESSAGE_NO_REDIRECT);
    auto* exchange = new Exchange {reply, message, m_outstanding};
    // Counted before sending, so the destructor waits for this exchange's callback.
    ++*m_outstanding;
    soup_session_send_and_read_async(
        m_session, message, G_PRIORITY_DEFAULT, m_cancellable, finished, exchange);
    return reply;
}

HttpReply HttpFetch::fetch(const std::string& url, const HttpRequest& request, double realSeconds)
{
    auto reply = start(url, request);
    // On a timeout the copy still has done false and no error.
    foundation::RunLoop::main().runUntil([&] { return reply->done; }, realSeconds);
    return *reply;
}

void HttpFetch::cancelAll()
{
    // Cancels every exchange sharing the old cancellable. The fresh one below keeps later start
    // calls from being born cancelled.
    g_cancellable_cancel(m_cancellable);
    g_object_unref(m_cancellable);
    m_cancellable = g_cancellable_new();
}

} // namespace testing_support
