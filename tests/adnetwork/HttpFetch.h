#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

typedef struct _GCancellable GCancellable;
typedef struct _SoupSession SoupSession;

namespace testing_support {

// What a plain HTTP client got back.
struct HttpReply {
    bool done = false;
    unsigned status = 0;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    // The transport's message when no reply came (refused, closed, too many redirects, cancelled).
    std::optional<std::string> error;

    std::optional<std::string> header(const std::string& name) const;
};

// What to send.
struct HttpRequest {
    std::string method = "GET";
    std::map<std::string, std::string> headers;
    std::string body;
    bool followRedirects = true;
};

// A plain libsoup client on the main loop, to talk to the local ad network the way any HTTP client
// would. Each fetch spins the run loop until its reply is complete (a bounded real-time wait).
class HttpFetch {
public:
    HttpFetch();
    ~HttpFetch();
    HttpFetch(const HttpFetch&) = delete;
    HttpFetch& operator=(const HttpFetch&) = delete;

    // Sends and waits up to `realSeconds` for the whole reply.
    HttpReply fetch(const std::string& url, const HttpRequest& request, double realSeconds = 10);
    HttpReply get(const std::string& url) { return fetch(url, HttpRequest {}); }

    // Sends without waiting; the reply fills in as it comes (done turns true).
    std::shared_ptr<HttpReply> start(const std::string& url, const HttpRequest& request = {});
    // Cancels every request still under way.
    void cancelAll();

private:
    SoupSession* m_session = nullptr;
    GCancellable* m_cancellable = nullptr;
    // Exchanges whose end has not been delivered yet.
    std::shared_ptr<int> m_outstanding = std::make_shared<int>(0);
};

} // namespace testing_support
