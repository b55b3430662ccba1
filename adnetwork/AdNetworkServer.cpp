#include "adnetwork/AdNetworkServer.h"

#include "adnetwork/FaultMode.h"

#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"

#include <libsoup/soup.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cerrno>

#include <sys/socket.h>

namespace adnetwork {

namespace {
using Json = nlohmann::ordered_json;

// Held requests beyond this many are answered with 503, oldest first, so a client that retries
// forever cannot make the server hold connections without end.
constexpr std::size_t MaximumHeldRequests = 256;
// The only request with a body is the clearing of the record; larger bodies are refused unread.
constexpr goffset MaximumRequestBody = 64 * 1024;
// A static file above this size fails to read and is answered with 404.
constexpr std::size_t MaximumFileSize = 16 * 1024 * 1024;
// One shared megabyte of 'x' that serveOversized appends repeatedly, instead of building a 17 MiB
// string for every reply.
constexpr std::size_t PaddingChunkSize = 1024 * 1024;
// 17 MiB of padding takes a reply past a client's 16 MiB limit.
constexpr int OversizedReplyChunks = 17;

// 1 × 1 transparent GIF, the usual answer of a report pixel.
constexpr std::array<unsigned char, 43> TransparentPixel {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00,
    0x01, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x21, 0xF9, 0x04, 0x01, 0x00, 0x00,
    0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00,
    0x3B};

// A PNG signature followed by anything but a picture.
constexpr std::string_view UndecodablePicture = "\x89PNG\r\n\x1a\nThis is not the rest of a picture.";

// Sent as text/html for the NotJSON and ClickNotJSON faults, in place of the JSON the client
// expects.
constexpr std::string_view MaintenancePage
    = "<!DOCTYPE html>\n<html><head><title>Down for maintenance</title></head>\n"
      "<body><h1>We'll be right back</h1><p>The ad server is down for maintenance.</p></body></html>\n";

// The publisher id "ad-<id>" always gets the ad of that id.
constexpr std::string_view SingleAdPrefix = "ad-";

constexpr const char* JSONType = "application/json; charset=utf-8";
constexpr const char* HTMLType = "text/html; charset=utf-8";

// The first path segment must be one of these names. Anything else under the content folder is
// never served.
const std::array<std::string_view, 3> ServedFolders {"static", "landing", "canvas"};

// The extension is matched case-sensitively: "a.png" gets image/png, while "a.PNG" and
// extensionless files get application/octet-stream.
std::string contentTypeFor(const std::filesystem::path& file)
{
    static const std::map<std::string, std::string> types {
        {".png", "image/png"},
        {".gif", "image/gif"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".html", HTMLType},
        {".css", "text/css; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".json", JSONType},
        {".strings", "text/plain; charset=utf-8"},
        {".txt", "text/plain; charset=utf-8"},
    };
    auto found = types.find(file.extension().string());
    return found == types.end() ? "application/octet-stream" : found->second;
}

void respond(SoupServerMessage* message, unsigned status, const char* contentType, std::string_view body)
{
    // no-cache makes a client ask again each time, so a changed fixtures file or a new chaos draw
    // is seen at once.
    soup_server_message_set_status(message, status, nullptr);
    soup_message_headers_replace(
        soup_server_message_get_response_headers(message), "Cache-Control", "no-cache");
    // An empty body sets no Content-Type. The body is copied, so callers may pass temporaries.
    soup_server_message_set_response(
        message, body.empty() ? nullptr : contentType, SOUP_MEMORY_COPY, body.data(), body.size());
}

void respondJSON(SoupServerMessage* message, const Json& value)
{
    // Bytes that are not valid UTF-8 are written as U+FFFD instead of making dump throw.
    respond(message, SOUP_STATUS_OK, JSONType, value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

void respondStatus(SoupServerMessage* message, unsigned status)
{
    // Builds a minimal page around the library's reason phrase, for example "404 Not Found".
    std::string phrase = soup_status_get_phrase(status);
    std::string page = "<!DOCTYPE html>\n<html><head><title>" + phrase + "</title></head><body><h1>"
        + std::to_string(status) + " " + phrase + "</h1></body></html>\n";
    respond(message, status, HTMLType, page);
}

void respondMethodNotAllowed(SoupServerMessage* message, const char* allowed)
{
    respondStatus(message, SOUP_STATUS_METHOD_NOT_ALLOWED);
    // Replaces the header after the page is set; the header and the body are independent.
    soup_message_headers_replace(soup_server_message_get_response_headers(message), "Allow", allowed);
}

void redirect(SoupServerMessage* message, unsigned status, const std::string& location)
{
    soup_server_message_set_redirect(message, status, location.c_str());
}

// Takes the connection away from the HTTP library, says `lastWords` (may be empty) and closes it.
void closeConnection(SoupServerMessage* message, std::string_view lastWords)
{
    // After this call the library no longer manages the connection. A message with no connection
    // left to steal is simply skipped.
    GIOStream* stream = soup_server_message_steal_connection(message);
    if (!stream)
        return;
    if (!lastWords.empty()) {
        g_output_stream_write_all(g_io_stream_get_output_stream(stream), lastWords.data(), lastWords.size(),
            nullptr, nullptr, nullptr);
    }
    g_io_stream_close(stream, nullptr, nullptr);
    g_object_unref(stream);
}

// Copies the text because string_view need not end in NUL. With no reserved characters allowed,
// everything except unreserved characters is percent-escaped, so "x y&z" becomes "x%20y%26z".
std::string escapeQueryValue(std::string_view text)
{
    std::string copy(text);
    char* escaped = g_uri_escape_string(copy.c_str(), nullptr, false);
    std::string result = escaped;
    g_free(escaped);
    return result;
}

bool isLoopbackHost(std::string_view host)
{
    // Includes the bracketed IPv6 form, in case the host arrives written as in a URL.
    return host == "127.0.0.1" || host == "localhost" || host == "::1" || host == "[::1]";
}

std::string escapeHTML(std::string_view text)
{
    std::string escaped;
    for (char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&#39;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

std::optional<std::string> valueOf(const std::map<std::string, std::string>& parameters, const char* key)
{
    auto found = parameters.find(key);
    if (found == parameters.end())
        return std::nullopt;
    return found->second;
}

// The publisher id travels in "s". A request without it has no fault mode.
std::optional<FaultMode> faultModeOf(const std::map<std::string, std::string>& parameters)
{
    auto publisherId = valueOf(parameters, "s");
    return publisherId ? faultModeForPublisherId(*publisherId) : std::nullopt;
}

std::optional<ChaosCase> chaosCaseOf(const std::map<std::string, std::string>& parameters)
{
    auto publisherId = valueOf(parameters, "s");
    return publisherId ? chaosCaseForPublisherId(*publisherId) : std::nullopt;
}

// Says which chaos reply a request got: in the reply's header X-Tambrel-Chaos, and in the log.
void markChaos(SoupServerMessage* message, const std::string& path, const std::string& label)
{
    soup_message_headers_replace(
        soup_server_message_get_response_headers(message), "X-Tambrel-Chaos", label.c_str());
    foundation::log("adnetwork: chaos: " + path + ": " + label);
}

// The ad reply for one ad: its values under the wire keys, the click URL of this server, then the
// ad's raw extra keys.
Json adReply(const FixtureAd& ad, const std::string& baseURL, const std::optional<std::string>& publisherId)
{
    // A request with publisher id "x y" for ad "promo" gets jsonp_url
    // "<base>/click/promo?s=x%20y", so the click carries the fault or chaos case on to serveClick.
    Json reply = Json::object();
    if (ad.text)
        reply["text"] = *ad.text;
    reply["6"] = ad.action;
    if (ad.icon)
        reply["18"] = *ad.icon;
    if (ad.title)
        reply["8"] = *ad.title;
    if (ad.banner)
        reply["banner"] = *ad.banner;
    else
        reply["204"] = *ad.picture;
    reply["url"] = ad.target;
    std::string clickURL = baseURL + "/click/" + ad.id;
    if (publisherId)
        clickURL += "?s=" + escapeQueryValue(*publisherId);
    reply["jsonp_url"] = clickURL;
    if (ad.cpmURL)
        reply["cpm_url"] = *ad.cpmURL;
    if (ad.trackingPixel)
        reply["tracking_pixel"] = *ad.trackingPixel;
    // The extra keys are applied last, so they can overwrite any computed key, jsonp_url included,
    // and a null value deletes that key.
    Json extra = Json::parse(ad.extra);
    for (const auto& [key, value] : extra.items()) {
        if (value.is_null())
            reply.erase(key);
        else
            reply[key] = value;
    }
    return reply;
}

void replacePicture(Json& reply, const std::string& baseURL, std::string_view name)
{
    // A banner gets an absolute URL on this server, while a text ad's picture stays a server path,
    // like the fixtures' "picture".
    if (reply.contains("banner"))
        reply["banner"] = baseURL + "/static/iphone/banners/" + std::string(name) + ".png";
    else
        reply["204"] = "/static/iphone/ads/" + std::string(name) + ".png";
}

// The file under the content folder that a request path names, if it may be served: percent escapes
// decoded, no ".", ".." or hidden segment, no escaped "/", inside one of the served folders.
std::optional<std::filesystem::path> servedFile(const std::filesystem::path& content, const std::string& path)
{
    // Passing "/" as an illegal character makes an escaped "%2F" fail the decoding, so an escaped
    // slash cannot join two segments.
    char* decoded = g_uri_unescape_string(path.c_str(), "/");
    if (!decoded)
        return std::nullopt;
    std::string text = decoded;
    g_free(decoded);
    // Rejects a NUL produced by "%00", which would cut the path short when it reaches the
    // filesystem.
    if (text.find('\0') != std::string::npos || !text.starts_with('/'))
        return std::nullopt;

    std::filesystem::path file = content;
    std::size_t segments = 0;
    // "/static/iphone/a.png" gives the segments static, iphone and a.png. For "/landing/", the
    // empty segment after the last slash ends the loop with one segment. A bare "/" is rejected by
    // its empty first segment.
    for (std::size_t start = 1; start <= text.size();) {
        std::size_t end = std::min(text.find('/', start), text.size());
        std::string segment = text.substr(start, end - start);
        start = end + 1;
        if (segment.empty() && end == text.size() && segments > 0)
            break; // a trailing slash names the folder
        // Rejects empty segments from "//", and every segment that starts with '.', which covers
        // ".", ".." and hidden files.
        if (segment.empty() || segment.starts_with('.'))
            return std::nullopt;
        if (segments == 0
            && std::find(ServedFolders.begin(), ServedFolders.end(), segment) == ServedFolders.end())
            return std::nullopt;
        file /= segment;
        ++segments;
    }
    if (segments == 0)
        return std::nullopt;
    std::error_code error;
    // A folder is served through its index.html, if that file exists.
    if (std::filesystem::is_directory(file, error))
        file /= "index.html";
    if (!std::filesystem::is_regular_file(file, error))
        return std::nullopt;
    // Resolves symlinks on both sides. The file is served only when every component of the root is
    // a leading component of the real path, so a link that points outside the content folder
    // yields nothing.
    auto real = std::filesystem::canonical(file, error);
    auto root = std::filesystem::canonical(content, error);
    if (error || std::mismatch(root.begin(), root.end(), real.begin(), real.end()).first != root.end())
        return std::nullopt;
    return real;
}
} // namespace

std::string AdNetworkServer::publisherIdForAd(std::string_view adId)
{
    // serveAd recognises this prefix and serves the catalog ad with the rest of the id.
    return std::string(SingleAdPrefix) + std::string(adId);
}

std::filesystem::path AdNetworkServer::sourceContentDirectory()
{
    return TAMBREL_ADNETWORK_SOURCE_CONTENT;
}

AdNetworkServer::AdNetworkServer(Options options)
    : m_options(std::move(options))
    , m_contentDirectory(m_options.contentDirectory)
{
}

std::unique_ptr<AdNetworkServer> AdNetworkServer::start(const Options& options, std::string& error)
{
    // listen must succeed first because it sets m_baseURL, which ChaosMode and the "{server}"
    // expansion of the fixtures both use. On any failure the partly built server is destroyed and
    // error holds the reason.
    std::unique_ptr<AdNetworkServer> server(new AdNetworkServer(options));
    if (!server->listen(options.port, error))
        return nullptr;
    server->m_chaos = std::make_unique<ChaosMode>(options.chaosSeed, server->m_baseURL);
    server->m_chaos->drawOnly(options.chaosOnly);
    auto fixtures
        = options.fixturesFile.empty() ? options.contentDirectory / "fixtures.jsonc" : options.fixturesFile;
    server->m_catalog = AdCatalog::load(fixtures, server->m_baseURL, error);
    if (!server->m_catalog)
        return nullptr;
    return server;
}

AdNetworkServer::~AdNetworkServer()
{
    if (m_server) {
        // Disconnects this object's signal handlers first, so request-finished and request-aborted
        // can no longer call requestEnded while the server is being torn down.
        g_signal_handlers_disconnect_by_data(m_server, this);
        soup_server_remove_handler(m_server, nullptr);
        soup_server_disconnect(m_server);
        // release erases the entry it is given, so the loop drains m_held from the front.
        while (!m_held.empty())
            release(m_held.begin());
        g_object_unref(m_server);
    }
    if (m_padding)
        g_bytes_unref(m_padding);
}

bool AdNetworkServer::listen(int port, std::string& error)
{
    // Port 0 is accepted: the system picks a free port, and it is read back below.
    if (port < 0 || port > 65535) {
        error = "the port must be between 0 and 65535";
        return false;
    }
    m_server = soup_server_new("server-header", "tambrel-adnetwork ", nullptr);
    // The early handler sees the headers before the body is read. That is the only point where an
    // oversized upload can be refused unread.
    soup_server_add_early_handler(m_server, nullptr, handleEarly, this, nullptr);
    soup_server_add_handler(m_server, nullptr, handleRequest, this, nullptr);
    g_signal_connect(m_server, "request-finished", G_CALLBACK(requestEnded), this);
    g_signal_connect(m_server, "request-aborted", G_CALLBACK(requestEnded), this);

    GError* failure = nullptr;
    // Listens only on the IPv4 loopback address, so the network is not reachable from other
    // machines.
    if (!soup_server_listen_local(
            m_server, static_cast<guint>(port), SOUP_SERVER_LISTEN_IPV4_ONLY, &failure)) {
        error = "cannot listen on 127.0.0.1 port " + std::to_string(port) + ": " + failure->message;
        g_error_free(failure);
        return false;
    }
    GSList* uris = soup_server_get_uris(m_server);
    // Reads back the actual port, which is what port 0 needs. m_baseURL is built from it and used
    // in every URL the server hands out.
    m_port = uris ? g_uri_get_port(static_cast<GUri*>(uris->data)) : 0;
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    m_baseURL = "http://127.0.0.1:" + std::to_string(m_port);
    return true;
}

void AdNetworkServer::setRequestObserver(std::function<void(const RecordedRequest&)> observer)
{
    m_requestObserver = std::move(observer);
}

void AdNetworkServer::handleEarly(
    SoupServer*, SoupServerMessage* message, const char*, GHashTable*, void* data)
{
    SoupMessageHeaders* headers = soup_server_message_get_request_headers(message);
    SoupEncoding encoding = soup_message_headers_get_encoding(headers);
    // Chunked and read-to-EOF bodies have no declared length, so they are treated as too large
    // along with any length above 64 KiB.
    bool tooLarge = encoding == SOUP_ENCODING_CHUNKED || encoding == SOUP_ENCODING_EOF
        || (encoding == SOUP_ENCODING_CONTENT_LENGTH
            && soup_message_headers_get_content_length(headers) > MaximumRequestBody);
    // The HTTP library would read the whole body before answering, so the answer is given here and
    // the connection closed unread.
    if (tooLarge) {
        const char* path = g_uri_get_path(soup_server_message_get_uri(message));
        // The request is recorded before the connection is closed, so it still appears in
        // /_requests.
        static_cast<AdNetworkServer*>(data)->record(message, path && *path ? path : "/");
        closeConnection(message,
            "HTTP/1.1 413 Request Entity Too Large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    }
}

void AdNetworkServer::handleRequest(
    SoupServer*, SoupServerMessage* message, const char*, GHashTable*, void* data)
{
    auto* self = static_cast<AdNetworkServer*>(data);
    // Every reply ends its connection. The HTTP library (libsoup 3.2) never notices a client hanging
    // up on a connection kept open for its next request, and would keep each such socket for good.
    soup_message_headers_replace(soup_server_message_get_response_headers(message), "Connection", "close");
    // A request for "*" with OPTIONS gets an empty 200 and is neither recorded nor routed.
    if (soup_server_message_is_options_ping(message)) {
        respond(message, SOUP_STATUS_OK, nullptr, {});
        return;
    }
    const char* path = g_uri_get_path(soup_server_message_get_uri(message));
    std::string requestPath = path && *path ? path : "/";
    // Requests to /_requests and /_requests/clear are not recorded, so reading or clearing the
    // record does not change it.
    if (!requestPath.starts_with("/_requests"))
        self->record(message, requestPath);
    self->dispatch(message, requestPath);
}

// Connected to both request-finished and request-aborted. Either way a held request has no further
// use for its bookkeeping, and release drops its watch and reference.
void AdNetworkServer::requestEnded(SoupServer*, SoupServerMessage* message, void* data)
{
    auto* self = static_cast<AdNetworkServer*>(data);
    auto held = std::find_if(self->m_held.begin(), self->m_held.end(),
        [&](const HeldRequest& request) { return request.message == message; });
    if (held != self->m_held.end())
        self->release(held);
}

// The HTTP library does not read a connection whose request is paused, so the server watches a held
// request's socket itself: the end of the stream means that the client gave up.
int AdNetworkServer::heldClientStirred(GSocket* socket, unsigned, void* data)
{
    char next = 0;
    // Peeks one byte without consuming or blocking. 0 means end of stream, and a real error counts
    // as the client being gone too. A would-block or interrupted read means nothing happened, so
    // the watch stays.
    ssize_t peeked = recv(g_socket_get_fd(socket), &next, 1, MSG_PEEK | MSG_DONTWAIT);
    if (peeked < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return G_SOURCE_CONTINUE;
    auto* self = static_cast<AdNetworkServer*>(data);
    auto held = std::find_if(self->m_held.begin(), self->m_held.end(), [&](const HeldRequest& request) {
        return soup_server_message_get_socket(request.message) == socket;
    });
    if (held == self->m_held.end())
        return G_SOURCE_REMOVE;
    // Stops watching, because unread data would keep the source firing. The request stays held and
    // is released later through requestEnded or the destructor.
    if (peeked > 0) {
        // A pipelined request waits behind the held one; it stays unread until the server goes.
        g_source_unref(held->clientWatch);
        held->clientWatch = nullptr;
        return G_SOURCE_REMOVE;
    }
    // The answer goes nowhere; writing it lets the HTTP library close the connection and free it.
    SoupServerMessage* message = held->message;
    g_source_unref(held->clientWatch);
    held->clientWatch = nullptr;
    self->m_held.erase(held);
    respondStatus(message, SOUP_STATUS_SERVICE_UNAVAILABLE);
    soup_server_message_unpause(message);
    g_object_unref(message);
    return G_SOURCE_REMOVE;
}

void AdNetworkServer::release(std::vector<HeldRequest>::iterator held)
{
    // The entry is copied before erase because erase invalidates the iterator. The watch is
    // destroyed before the last reference to the message is dropped, so no callback fires for a
    // freed request.
    HeldRequest request = *held;
    m_held.erase(held);
    if (request.clientWatch) {
        g_source_destroy(request.clientWatch);
        g_source_unref(request.clientWatch);
    }
    g_object_unref(request.message);
}

void AdNetworkServer::record(SoupServerMessage* message, const std::string& path)
{
    RecordedRequest request;
    request.sequence = m_nextSequence++;
    request.method = soup_server_message_get_method(message);
    request.path = path;
    if (const char* query = g_uri_get_query(soup_server_message_get_uri(message)))
        request.query = query;
    SoupMessageHeadersIter iterator;
    soup_message_headers_iter_init(&iterator, soup_server_message_get_request_headers(message));
    const char* name = nullptr;
    const char* value = nullptr;
    while (soup_message_headers_iter_next(&iterator, &name, &value))
        request.headers.emplace_back(name, value);
    // Wall-clock time in seconds, with microseconds as the fraction.
    request.time = static_cast<double>(g_get_real_time()) / 1e6;

    m_requests.push_back(std::move(request));
    // Keeps at least one entry even when the option is 0, so the observer below always has a
    // back() to read. With a limit of 3, a fourth request pushes out the first.
    while (m_requests.size() > std::max<std::size_t>(m_options.maximumRecordedRequests, 1))
        m_requests.pop_front();
    if (m_requestObserver)
        m_requestObserver(m_requests.back());
}

void AdNetworkServer::dispatch(SoupServerMessage* message, const std::string& path)
{
    std::string method = soup_server_message_get_method(message);
    const char* rawQuery = g_uri_get_query(soup_server_message_get_uri(message));
    std::string query = rawQuery ? rawQuery : "";

    // This path is checked before the method filter, because it is the only route that accepts
    // POST.
    if (path == "/_requests/clear") {
        if (method != "POST")
            return respondMethodNotAllowed(message, "POST");
        clearRequests();
        return respond(message, SOUP_STATUS_NO_CONTENT, nullptr, {});
    }
    if (method != "GET" && method != "HEAD")
        return respondMethodNotAllowed(message, "GET, HEAD");

    // Asked, as a proxy, for a page of another host: a stand-in, so that nothing leaves the machine.
    const char* host = g_uri_get_host(soup_server_message_get_uri(message));
    if (host && !isLoopbackHost(host))
        return serveStandInPage(message, host);

    // A chaos static reply takes precedence over every route below, files included.
    if (auto chaos = m_chaos->staticReply(path))
        return serveChaos(message, path, *chaos);

    if (path == "/")
        serveIndex(message);
    else if (path == "/_requests")
        serveRequestRecord(message);
    else if (path == "/ad_source.php")
        serveAdRequest(message, query);
    else if (path.starts_with("/redirect/"))
        serveRedirect(message, path.substr(10), query);
    else if (path.starts_with("/click/"))
        serveClick(message, path.substr(7), query);
    else if (path.starts_with("/acquisition/") || path.starts_with("/pixel/"))
        respond(message, SOUP_STATUS_OK, "image/gif",
            {reinterpret_cast<const char*>(TransparentPixel.data()), TransparentPixel.size()});
    else if (path == "/landing/fails")
        closeConnection(message, {}); // as a server that falls over does
    else if (path == "/landing/pending")
        hold(message);
    else if (path.starts_with("/static/") && path.ends_with("/undecodable.png"))
        respond(message, SOUP_STATUS_OK, "image/png", UndecodablePicture);
    else
        serveFile(message, path);
}

void AdNetworkServer::serveRequestRecord(SoupServerMessage* message)
{
    const char* rawQuery = g_uri_get_query(soup_server_message_get_uri(message));
    // "/_requests?path=/ad_source.php" lists only requests whose path is exactly that, one JSON
    // object per line.
    auto only = valueOf(RecordedRequest::parseQuery(rawQuery ? rawQuery : ""), "path");
    std::string lines;
    for (const auto& request : m_requests) {
        if (!only || request.path == *only)
            lines += request.toJSONLine() + "\n";
    }
    respond(message, SOUP_STATUS_OK, "application/x-ndjson; charset=utf-8", lines);
}

void AdNetworkServer::serveAdRequest(SoupServerMessage* message, const std::string& query)
{
    auto parameters = RecordedRequest::parseQuery(query);
    auto fault = faultModeOf(parameters);
    auto chaosCase = chaosCaseOf(parameters);
    // The bits apply only to a case chosen by publisher id. A seeded draw below replaces them.
    std::uint64_t chaosBits = chaosCase ? m_chaos->bitsForSelected(*chaosCase) : 0;
    std::string faultQuery = query;
    // With a seed, the draw replaces the fault and case taken from the request, and it is marked
    // even when it is a well-formed reply.
    if (m_chaos->seed()) {
        // Drawn: a fault mode is then answered as if the client had asked for it by publisher id.
        auto draw = m_chaos->drawAdReply();
        markChaos(message, "/ad_source.php", draw.label());
        fault = draw.fault;
        chaosCase = draw.chaosCase;
        chaosBits = draw.bits;
        if (fault) {
            // Rewrites "s" so that serveAd's own faultModeOf, and the redirect chain through
            // /redirect/0, find the drawn fault. For the redirect faults the query then carries
            // only that publisher id.
            parameters["s"] = publisherIdFor(*fault);
            faultQuery = "s=" + parameters["s"];
        }
    } else if (chaosCase && !isClickCase(*chaosCase)) {
        markChaos(message, "/ad_source.php", std::string(infoFor(*chaosCase).publisherId));
    }
    // These faults answer without choosing an ad at all. The remaining faults reach serveAd, which
    // reads them again from the parameters.
    if (fault) {
        switch (*fault) {
        case FaultMode::EmptyBody:
            return respond(message, SOUP_STATUS_OK, JSONType, {});
        case FaultMode::NotJSON:
            return respond(message, SOUP_STATUS_OK, HTMLType, MaintenancePage);
        case FaultMode::NotFound:
            return respondStatus(message, SOUP_STATUS_NOT_FOUND);
        case FaultMode::ServerError:
            return respondStatus(message, SOUP_STATUS_INTERNAL_SERVER_ERROR);
        case FaultMode::NeverAnswers:
            return hold(message);
        case FaultMode::RedirectChain:
            return redirect(message, SOUP_STATUS_FOUND, m_baseURL + "/redirect/2?" + faultQuery);
        case FaultMode::RedirectLoop:
            return redirect(message, SOUP_STATUS_FOUND, m_baseURL + "/redirect/loop?" + faultQuery);
        default:
            break; // the other faults shape a served ad or its click
        }
    }
    serveAd(message, parameters, chaosCase, chaosBits);
}

// The chain of FaultMode::RedirectChain: /redirect/2 → /redirect/1 → /redirect/0, which answers.
void AdNetworkServer::serveRedirect(
    SoupServerMessage* message, const std::string& step, const std::string& query)
{
    // The loop redirects to itself, so a client that follows redirects never reaches an ad.
    if (step == "loop")
        redirect(message, SOUP_STATUS_FOUND, m_baseURL + "/redirect/loop?" + query);
    else if (step == "2")
        redirect(message, SOUP_STATUS_MOVED_PERMANENTLY, m_baseURL + "/redirect/1?" + query);
    else if (step == "1")
        redirect(message, SOUP_STATUS_TEMPORARY_REDIRECT, m_baseURL + "/redirect/0?" + query);
    else if (step == "0")
        serveAd(message, RecordedRequest::parseQuery(query));
    else
        respondStatus(message, SOUP_STATUS_NOT_FOUND);
}

void AdNetworkServer::serveAd(SoupServerMessage* message,
    const std::map<std::string, std::string>& parameters, std::optional<ChaosCase> chaosCase,
    std::uint64_t chaosBits)
{
    // Each ad request first checks the fixtures file, so edits take effect without a restart.
    reloadFixturesIfChanged();
    auto publisherId = valueOf(parameters, "s");
    const FixtureAd* ad = nullptr;
    // The ad is chosen in this order: the ad named by an "ad-<id>" publisher id, then the chaos
    // draw or the next ad with the case's action, then the test action, then the general rotation.
    // An unknown id falls through to the next step.
    if (publisherId && publisherId->starts_with(SingleAdPrefix))
        ad = m_catalog->find(publisherId->substr(SingleAdPrefix.size()));
    // A chaos case that needs an ad of one action ("contact", "canvas", "url") gets one.
    std::string_view chaosAction = chaosCase ? infoFor(*chaosCase).action : "";
    // An action that starts with '!' sets no requirement on the ad's action.
    if (chaosAction.starts_with('!'))
        chaosAction = {};
    if (!ad && m_chaos->seed())
        ad = m_chaos->drawTextAd(m_catalog->ads(), chaosAction);
    else if (!ad && !chaosAction.empty())
        ad = m_catalog->nextWithAction(chaosAction);
    auto testAction = valueOf(parameters, "test_action");
    // Both "m=test" and a "test_action" value are needed. An action that no ad has is logged and
    // falls back to the general rotation.
    if (!ad && valueOf(parameters, "m") == "test" && testAction) {
        ad = m_catalog->nextWithAction(*testAction);
        if (!ad)
            foundation::log(
                "adnetwork: no ad has the test action \"" + *testAction + "\"; serving the next in turn");
    }
    if (!ad)
        ad = &m_catalog->next();

    Json reply = adReply(*ad, m_baseURL, publisherId);
    // A non-click chaos case replaces the whole reply body, built from the dumped ad reply, and
    // skips the fault modes below.
    if (chaosCase && !isClickCase(*chaosCase)) {
        return respond(message, SOUP_STATUS_OK, JSONType,
            m_chaos->adReply(
                *chaosCase, chaosBits, reply.dump(-1, ' ', false, Json::error_handler_t::replace)));
    }
    // In seeded mode this finds the fault written into "s" by serveAdRequest.
    auto fault = faultModeOf(parameters);
    if (!fault)
        return respondJSON(message, reply);
    switch (*fault) {
    case FaultMode::JSONArray:
        reply = Json::array({reply});
        break;
    case FaultMode::MissingKeys:
        // Removes the action, the target and both picture keys, whichever of them the ad has.
        for (const char* key : {"6", "url", "204", "banner"})
            reply.erase(key);
        break;
    case FaultMode::NonStringValues:
        // Keeps the usual key names but gives every one of them a non-string value.
        reply = Json {{"text", 42}, {"6", Json::array({ad->action})}, {"18", true}, {"8", nullptr},
            {"204", 38}, {"url", Json {{"href", ad->target}}}, {"jsonp_url", 7}};
        break;
    case FaultMode::OversizedBody:
        return serveOversized(message, reply.dump());
    case FaultMode::NoClickURL:
        reply.erase("jsonp_url");
        break;
    case FaultMode::UndecodablePicture:
        replacePicture(reply, m_baseURL, "undecodable");
        break;
    case FaultMode::UndecodableIcon:
        reply["18"] = "undecodable";
        break;
    case FaultMode::MissingPicture:
        replacePicture(reply, m_baseURL, "missing");
        break;
    default:
        break;
    }
    respondJSON(message, reply);
}

// Streams the reply as one JSON object whose last key is a string of 17 MiB of 'x', with one
// buffer shared by every such reply.
void AdNetworkServer::serveOversized(SoupServerMessage* message, std::string reply)
{
    if (!m_padding) {
        std::string padding(PaddingChunkSize, 'x');
        m_padding = g_bytes_new(padding.data(), padding.size());
    }
    // Assumes the dumped reply ends in '}', so the padding becomes its last member and the whole
    // stays valid JSON: {...,"padding":"xxxx..."}.
    reply.pop_back(); // the closing brace
    reply += ",\"padding\":\"";
    soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
    soup_message_headers_replace(soup_server_message_get_response_headers(message), "Content-Type", JSONType);
    SoupMessageBody* body = soup_server_message_get_response_body(message);
    soup_message_body_append(body, SOUP_MEMORY_COPY, reply.data(), reply.size());
    for (int i = 0; i < OversizedReplyChunks; ++i)
        soup_message_body_append_bytes(body, m_padding);
    soup_message_body_append(body, SOUP_MEMORY_STATIC, "\"}", 2);
    // Marks the body complete, so the library sends it with its full length.
    soup_message_body_complete(body);
}

void AdNetworkServer::serveClick(
    SoupServerMessage* message, const std::string& adId, const std::string& query)
{
    reloadFixturesIfChanged();
    // Only an ad in the current catalog has a click reply. An unknown id gets 404.
    const FixtureAd* ad = m_catalog->find(adId);
    if (!ad)
        return respondStatus(message, SOUP_STATUS_NOT_FOUND);
    auto parameters = RecordedRequest::parseQuery(query);
    auto fault = faultModeOf(parameters);
    auto chaosCase = chaosCaseOf(parameters);
    // Only click cases apply on this path, and the bits are taken only for such a case.
    if (chaosCase && !isClickCase(*chaosCase))
        chaosCase.reset();
    std::uint64_t chaosBits = chaosCase ? m_chaos->bitsForSelected(*chaosCase) : 0;
    // A request that carries chaos_redirected ends the ClickRedirect case, so the case and any
    // fault are dropped and the plain reply is sent.
    if (parameters.contains("chaos_redirected")) {
        // The end of ClickRedirect: a well-formed reply.
        fault.reset();
        chaosCase.reset();
    } else if (m_chaos->seed()) {
        // The chaos mode's unknown-action ads name their action in the click URL.
        auto draw = m_chaos->drawClickReply(valueOf(parameters, "action").value_or(ad->action));
        if (!draw.chaosCase)
            markChaos(message, "/click/" + adId, draw.label()); // serveChaos() says it for a case
        fault = draw.fault;
        chaosCase = draw.chaosCase;
        chaosBits = draw.bits;
    }
    if (chaosCase) {
        return serveChaos(message, "/click/" + adId,
            m_chaos->clickReply(
                *chaosCase, chaosBits, ad->clickReply, m_baseURL + "/click/" + adId + "?" + query));
    }
    Json reply = Json::parse(ad->clickReply);
    // Faults that are not click faults leave the click reply as the fixtures give it.
    if (!fault || !isClickFault(*fault))
        return respondJSON(message, reply);
    switch (*fault) {
    case FaultMode::ClickEmptyBody:
        return respond(message, SOUP_STATUS_OK, JSONType, {});
    case FaultMode::ClickNotJSON:
        return respond(message, SOUP_STATUS_OK, HTMLType, MaintenancePage);
    case FaultMode::ClickNotFound:
        return respondStatus(message, SOUP_STATUS_NOT_FOUND);
    case FaultMode::ClickNeverAnswers:
        return hold(message);
    case FaultMode::ClickWithoutRedirect:
        reply.erase("redirect_url");
        break;
    case FaultMode::ClickNonStringRedirect:
        reply["redirect_url"] = 42;
        break;
    default:
        break;
    }
    respondJSON(message, reply);
}

void AdNetworkServer::serveChaos(SoupServerMessage* message, const std::string& path, const ChaosReply& reply)
{
    markChaos(message, path, reply.label);
    // A reply with a location becomes a redirect with the reply's status, and its body is not
    // sent.
    if (reply.location)
        return redirect(message, reply.status, *reply.location);
    respond(message, reply.status, reply.contentType.c_str(), reply.body);
}

void AdNetworkServer::serveFile(SoupServerMessage* message, const std::string& path)
{
    auto file = servedFile(m_contentDirectory, path);
    // A path that servedFile refuses and a file that cannot be read, including one over 16 MiB,
    // both get 404.
    auto contents = file ? foundation::files::read(*file, MaximumFileSize) : std::nullopt;
    if (!contents)
        return respondStatus(message, SOUP_STATUS_NOT_FOUND);
    respond(message, SOUP_STATUS_OK, contentTypeFor(*file).c_str(), foundation::stringView(*contents));
}

void AdNetworkServer::hold(SoupServerMessage* message)
{
    // At the cap, the oldest held request gets a 503 to make room. An extra reference keeps it
    // alive across release, which drops the held reference.
    if (m_held.size() >= MaximumHeldRequests) {
        SoupServerMessage* oldest = static_cast<SoupServerMessage*>(g_object_ref(m_held.front().message));
        release(m_held.begin());
        respondStatus(oldest, SOUP_STATUS_SERVICE_UNAVAILABLE);
        soup_server_message_unpause(oldest);
        g_object_unref(oldest);
    }
    // Pausing keeps the request open without a reply. From then on the library no longer reads
    // this connection, which is why the socket is watched below.
    soup_server_message_pause(message);
    GSource* watch = nullptr;
    if (GSocket* socket = soup_server_message_get_socket(message)) {
        watch = g_socket_create_source(
            socket, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), nullptr);
        g_source_set_callback(watch, G_SOURCE_FUNC(heldClientStirred), this, nullptr);
        g_source_attach(watch, g_main_context_get_thread_default());
    }
    // The held entry owns one reference to the message. release and heldClientStirred drop it.
    m_held.push_back({static_cast<SoupServerMessage*>(g_object_ref(message)), watch});
}

void AdNetworkServer::reloadFixturesIfChanged()
{
    std::string error;
    // A file that fails to load is logged and the previous ads stay in use. An unchanged file logs
    // nothing.
    if (m_catalog->reloadIfChanged(error))
        foundation::log("adnetwork: reloaded " + m_catalog->file().string());
    else if (!error.empty())
        foundation::log("adnetwork: kept the ads as they were: " + error);
}

void AdNetworkServer::serveStandInPage(SoupServerMessage* message, std::string_view host)
{
    // The host comes from the request, so it is escaped before it goes into the title and the
    // heading.
    std::string name = escapeHTML(host);
    respond(message, SOUP_STATUS_OK, "text/html; charset=utf-8",
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + name
            + " (stand-in)</title></head><body><h1>" + name
            + "</h1><p>A page of another host, asked for through the local ad network as a proxy: this "
              "stand-in takes its place.</p></body></html>\n");
}

void AdNetworkServer::serveIndex(SoupServerMessage* message)
{
    std::string page = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Local ad network</title>"
                       "<style>body{font-family:Helvetica,sans-serif;margin:2em;max-width:60em}"
                       "td{padding:2px 12px 2px 0;vertical-align:top}code{color:#345}</style></head><body>"
                       "<h1>Local ad network</h1><p>Ad server and static content at <code>"
        + m_baseURL + "</code>.</p><h2>Ads, in turn</h2><table>";
    for (const auto& ad : m_catalog->ads()) {
        std::string ask
            = "/ad_source.php?s=local&amp;m=test&amp;test_action=" + escapeHTML(escapeQueryValue(ad.action));
        page += "<tr><td><code>" + escapeHTML(ad.id) + "</code></td><td>" + escapeHTML(ad.action)
            + (ad.isBanner() ? " banner" : "") + "</td><td>"
            + escapeHTML(ad.text.value_or(ad.banner.value_or(""))) + "</td><td><a href=\"" + ask
            + "\">reply</a> <a href=\"/click/" + escapeHTML(ad.id) + "\">click</a></td></tr>";
    }
    page += "</table><h2>Fault modes (publisher id)</h2><table>";
    for (const auto& info : allFaultModes()) {
        page += "<tr><td><a href=\"/ad_source.php?s=" + std::string(info.publisherId) + "\"><code>"
            + std::string(info.publisherId) + "</code></a></td><td>" + escapeHTML(info.description)
            + "</td></tr>";
    }
    page += "</table><h2>Chaos cases (publisher id)</h2><p>Started with <code>--chaos SEED</code>, the "
            "network draws every ad reply, click reply and browser icon at random from the fault modes, "
            "these cases and well-formed replies (the same seed and the same order of requests give the "
            "same replies; the header <code>X-Tambrel-Chaos</code> names each draw). ";
    page += m_chaos->seed()
        ? "This network draws with the seed <code>" + std::to_string(*m_chaos->seed()) + "</code>."
        : std::string("This network draws nothing.");
    page += "</p><table>";
    for (const auto& info : allChaosCases()) {
        page += "<tr><td><a href=\"/ad_source.php?s=" + std::string(info.publisherId) + "\"><code>"
            + std::string(info.publisherId) + "</code></a></td><td>" + escapeHTML(info.description)
            + "</td></tr>";
    }
    page += "</table><h2>Chaos pictures</h2><table>";
    for (const auto& info : ChaosPictures::all()) {
        std::string file = "/static/iphone/ads/" + ChaosPictures::fileNameFor(info.kind);
        page += "<tr><td><a href=\"" + file + "\"><code>" + ChaosPictures::fileNameFor(info.kind)
            + "</code></a></td><td>" + escapeHTML(info.description) + "</td></tr>";
    }
    page
        += "</table><h2>More</h2><ul><li><a href=\"/_requests\">/_requests</a> (POST /_requests/clear)</li>"
           "<li><a href=\"/landing/\">landing pages</a></li>"
           "<li><a href=\"/static/iphone/canvas.html\">canvas container</a></li>"
           "<li><a href=\"/static/iphone/i18n/20090402/fr.strings\">fr.strings</a></li></ul></body></html>\n";
    respond(message, SOUP_STATUS_OK, HTMLType, page);
}

} // namespace adnetwork
