#include "tests/support/TestHttpServer.h"

#include "platform/foundation/RunLoop.h"

#include <libsoup/soup.h>

#include <cstdlib>
#include <memory>
#include <strings.h>

namespace testing_support {

// Sizes are compared first, so strncasecmp over name.size() covers whole keys: "content-type"
// matches "Content-Type" but not "Content-Type-X". When a header repeats, the first value is
// returned.
std::optional<std::string> TestHttpServer::Request::header(std::string_view name) const
{
    for (const auto& [key, value] : headers) {
        if (key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0)
            return value;
    }
    return std::nullopt;
}

// When withoutLength is set, handle sends the body as HTTP/1.0, ending when the connection closes.
TestHttpServer::Reply TestHttpServer::Reply::ok(std::string body, bool withoutLength)
{
    Reply reply;
    reply.body = std::move(body);
    reply.withoutLength = withoutLength;
    return reply;
}

TestHttpServer::Reply TestHttpServer::Reply::withStatus(int status, std::string body)
{
    Reply reply;
    reply.status = status;
    reply.body = std::move(body);
    return reply;
}

TestHttpServer::Reply TestHttpServer::Reply::redirect(int status, std::string location, std::string body)
{
    Reply reply = withStatus(status, std::move(body));
    // The Location header is passed through handle untouched, like any header other than
    // Content-Type.
    reply.headers.emplace_back("Location", std::move(location));
    return reply;
}

TestHttpServer::Reply TestHttpServer::Reply::never()
{
    Reply reply;
    reply.neverAnswer = true;
    return reply;
}

TestHttpServer::TestHttpServer(const std::string& certificateFile)
{
    GError* error = nullptr;
    GTlsCertificate* certificate = nullptr;
    // An empty file name keeps the default scheme and starts the server without TLS.
    if (!certificateFile.empty()) {
        certificate = g_tls_certificate_new_from_file(certificateFile.c_str(), &error);
        if (!certificate) {
            g_printerr("test server: %s\n", error->message);
            std::abort();
        }
        m_scheme = "https";
    }
    m_server = soup_server_new("tls-certificate", certificate, nullptr);
    g_clear_object(&certificate);
    auto options = SoupServerListenOptions(
        SOUP_SERVER_LISTEN_IPV4_ONLY | (m_scheme == "https" ? SOUP_SERVER_LISTEN_HTTPS : 0));
    if (!soup_server_listen_local(m_server, 0, options, &error)) {
        g_printerr("test server: %s\n", error->message);
        std::abort();
    }
    GSList* uris = soup_server_get_uris(m_server);
    // The chosen port is read back from the first URI the server reports.
    m_port = g_uri_get_port(static_cast<GUri*>(uris->data));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    // A null path registers the handler for every path, and this object is the handler's data.
    soup_server_add_handler(m_server, nullptr, &TestHttpServer::handle, this, nullptr);
}

TestHttpServer::~TestHttpServer()
{
    // The server is disconnected before the last reference is dropped, so it stops listening
    // before the object is released.
    soup_server_disconnect(m_server);
    g_object_unref(m_server);
}

std::string TestHttpServer::url(std::string_view pathAndQuery) const
{
    return m_scheme + "://127.0.0.1:" + std::to_string(m_port) + std::string(pathAndQuery);
}

void TestHttpServer::route(const std::string& path, Reply reply)
{
    // Each matching request gets its own copy of the same stored reply.
    route(path, [reply = std::move(reply)](const Request&) { return reply; });
}

void TestHttpServer::route(const std::string& path, Handler handler)
{
    // Routing the same path again replaces the earlier handler.
    m_routes[path] = std::move(handler);
}

bool TestHttpServer::waitForRequests(std::size_t count) const
{
    return foundation::RunLoop::main().runUntil([&] { return m_requests.size() >= count; }, 10);
}

void TestHttpServer::handle(SoupServer*, SoupServerMessage* message, const char*, GHashTable*, void* data)
{
    auto& self = *static_cast<TestHttpServer*>(data);
    Request request;
    request.method = soup_server_message_get_method(message);
    GUri* uri = soup_server_message_get_uri(message);
    // The path excludes the query, so a route for "/a" also answers "/a?x=1".
    request.path = g_uri_get_path(uri);
    if (const char* query = g_uri_get_query(uri))
        request.query = query;
    soup_message_headers_foreach(
        soup_server_message_get_request_headers(message),
        [](const char* name, const char* value, gpointer headers) {
            static_cast<decltype(request.headers)*>(headers)->emplace_back(name, value);
        },
        &request.headers);
    // Recorded before routing, so requests that get a 404 or no answer at all are counted too.
    self.m_requests.push_back(request);

    auto route = self.m_routes.find(request.path);
    Reply reply = route == self.m_routes.end() ? Reply::withStatus(404) : route->second(request);
    if (reply.neverAnswer) {
        // The paused message gets no response, so the client's connection stays open until the
        // server is disconnected.
        soup_server_message_pause(message);
        return;
    }
    soup_server_message_set_status(message, static_cast<guint>(reply.status), nullptr);
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
    // Content-Type is taken out of the headers and handed to set_response. A reply without one is
    // sent as octet-stream.
    std::string contentType = "application/octet-stream";
    for (const auto& [name, value] : reply.headers) {
        if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0)
            contentType = value;
        else
            soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    if (reply.withoutLength) {
        // An HTTP/1.0 answer whose body ends when the server closes the connection.
        soup_server_message_set_http_version(message, SOUP_HTTP_1_0);
        soup_message_headers_set_encoding(headers, SOUP_ENCODING_EOF);
    }
    soup_server_message_set_response(
        message, contentType.c_str(), SOUP_MEMORY_COPY, reply.body.data(), reply.body.size());
    // With EOF encoding the body has to be marked complete after it is set, or the response would
    // never finish.
    if (reply.withoutLength)
        soup_message_body_complete(soup_server_message_get_response_body(message));
}

std::string TestHttpServer::refusingURL()
{
    // Bind a port, note it and close it again: nothing listens there afterwards.
    GSocket* socket
        = g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, nullptr);
    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    GSocketAddress* address = g_inet_socket_address_new(loopback, 0);
    g_socket_bind(socket, address, FALSE, nullptr);
    GSocketAddress* bound = g_socket_get_local_address(socket, nullptr);
    int port = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
    g_socket_close(socket, nullptr);
    g_object_unref(bound);
    g_object_unref(address);
    g_object_unref(loopback);
    g_object_unref(socket);
    // The URL ends in "/" so it can be fetched as it is.
    return "http://127.0.0.1:" + std::to_string(port) + "/";
}

} // namespace testing_support
