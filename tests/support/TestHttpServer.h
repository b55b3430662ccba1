#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

typedef struct _GHashTable GHashTable;
typedef struct _SoupServer SoupServer;
typedef struct _SoupServerMessage SoupServerMessage;

namespace testing_support {

// An HTTP server on 127.0.0.1 at a free port, inside the test process and served from the main
// loop (so the client's RunLoop::runUntil() drives both sides). Replies are given per path; every
// request is recorded with its headers so that a test can check what a client sent. A path without
// a route answers 404 with an empty body. With a certificate (a PEM file holding the certificate and
// its key, such as those in tests/support/certificates) it speaks HTTPS. Main thread only.
class TestHttpServer {
public:
    // The path and query as the server decoded them; routes match the path.
    struct Request {
        std::string method;
        std::string path;
        std::optional<std::string> query;
        std::vector<std::pair<std::string, std::string>> headers;

        // The value of a header, its name compared without regard to case.
        std::optional<std::string> header(std::string_view name) const;
    };

    struct Reply {
        int status = 200;
        std::string body;
        // A "Content-Type" among them replaces the default application/octet-stream.
        std::vector<std::pair<std::string, std::string>> headers;
        // Hold the request without ever answering (until the server goes).
        bool neverAnswer = false;
        // Announce no Content-Length: the body ends when the server closes the connection.
        bool withoutLength = false;

        static Reply ok(std::string body, bool withoutLength = false);
        static Reply withStatus(int status, std::string body = {});
        static Reply redirect(int status, std::string location, std::string body = {});
        static Reply never();
    };
    using Handler = std::function<Reply(const Request&)>;

    explicit TestHttpServer(const std::string& certificateFile = {});
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    // "http://127.0.0.1:<port>" (https with a certificate) followed by `pathAndQuery`.
    std::string url(std::string_view pathAndQuery) const;
    int port() const { return m_port; }

    void route(const std::string& path, Reply reply);
    void route(const std::string& path, Handler handler);

    const std::vector<Request>& requests() const { return m_requests; }
    // Spins the main loop until at least `count` requests have arrived (at most a few seconds).
    bool waitForRequests(std::size_t count) const;

    // An http URL on 127.0.0.1 at a port where nothing listens: connecting is refused.
    static std::string refusingURL();

private:
    static void handle(SoupServer*, SoupServerMessage*, const char* path, GHashTable* query, void* self);

    SoupServer* m_server = nullptr;
    std::string m_scheme = "http";
    int m_port = 0;
    std::map<std::string, Handler> m_routes;
    std::vector<Request> m_requests;
};

} // namespace testing_support
