#pragma once

#include "platform/foundation/URL.h"
#include "platform/net/HttpError.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

typedef struct _GCancellable GCancellable;
typedef struct _GInputStream GInputStream;
typedef struct _GObject GObject;
typedef struct _GAsyncResult GAsyncResult;
typedef struct _SoupMessage SoupMessage;

namespace foundation {
class Timer;
}

namespace net {

// How a request treats caches. The values are the phone platform's.
enum class CachePolicy {
    UseProtocolCachePolicy = 0,
    // Asks every cache on the way for a fresh answer ("Cache-Control: no-cache", "Pragma: no-cache").
    ReloadIgnoringLocalAndRemoteCacheData = 4,
};

struct HttpRequest {
    explicit HttpRequest(foundation::URL url)
        : url(std::move(url))
    {
    }

    foundation::URL url;
    // Sent as given, in this order, after the headers libsoup adds itself (Host, Accept-Encoding,
    // Connection). libsoup writes the names of well-known headers in their usual spelling
    // ("User-Agent"); HTTP header names are case-insensitive.
    std::vector<std::pair<std::string, std::string>> headerFields;
    CachePolicy cachePolicy = CachePolicy::UseProtocolCachePolicy;
    // Seconds without progress (no response head, no body bytes) after which the transfer fails
    // with TimedOut. Measured on the run loop's clock.
    double timeoutInterval = 60;
};

struct HttpResponse {
    int statusCode = 0;
    // The URL that answered, after any redirects.
    std::string url;
    // The Content-Length the server announced, if any.
    std::optional<std::int64_t> expectedContentLength;
};

// One HTTP GET over libsoup 3 on the main loop. Redirects are followed inside the connection; the
// client sees only the final response head. Callbacks arrive on the main thread from the run loop,
// in this order: didReceiveResponse once, didReceiveData zero or more times, then exactly one of
// didFinishLoading and didFail; nothing at all after cancel(). A callback may cancel the connection
// or drop the last reference to whatever owns it.
//
// While a transfer runs the connection keeps itself and its callbacks (and whatever they capture)
// alive; it lets go of them when the transfer ends, fails or is cancelled. All connections share
// one session that allows 8 parallel connections per host. Main thread only.
class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
public:
    struct Callbacks {
        std::function<void(const HttpResponse&)> didReceiveResponse;
        std::function<void(std::span<const std::uint8_t>)> didReceiveData;
        std::function<void()> didFinishLoading;
        std::function<void(const HttpError&)> didFail;
    };

    // Starts the transfer at once. No result (and no callback ever) when the request cannot be
    // sent at all: a scheme other than http or https, or a URL libsoup refuses.
    static std::shared_ptr<HttpConnection> start(const HttpRequest& request, Callbacks callbacks);

    ~HttpConnection();
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

    // Stops the transfer; no callback follows. Harmless when it has already ended or was cancelled.
    void cancel();

    bool isRunning() const { return m_callbacks != nullptr; }

    // How many transfers of the process are running now: started and neither ended, failed nor
    // cancelled. The headless mode waits for them before it moves its clock on.
    static std::size_t runningCount() { return s_runningCount; }

private:
    HttpConnection() = default;

    void begin(SoupMessage* message, double timeoutInterval);
    void readNextChunk();
    void noteProgress();
    void scheduleTimeout(double delay);
    void finish();
    void fail(HttpError error);
    void stop();

    static void didSend(GObject* source, GAsyncResult* result, void* data);
    static void didRead(GObject* source, GAsyncResult* result, void* data);
    void* keepAliveToken();

    std::shared_ptr<const Callbacks> m_callbacks;
    SoupMessage* m_message = nullptr;
    GInputStream* m_stream = nullptr;
    GCancellable* m_cancellable = nullptr;
    std::shared_ptr<foundation::Timer> m_timeoutTimer;
    double m_timeoutInterval = 60;
    double m_lastProgress = 0;

    static inline std::size_t s_runningCount = 0;
};

} // namespace net
