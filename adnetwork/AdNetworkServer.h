#pragma once

#include "adnetwork/AdCatalog.h"
#include "adnetwork/ChaosMode.h"
#include "adnetwork/RecordedRequest.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

typedef struct _GBytes GBytes;
typedef struct _GHashTable GHashTable;
typedef struct _GSocket GSocket;
typedef struct _GSource GSource;
typedef struct _SoupServer SoupServer;
typedef struct _SoupServerMessage SoupServerMessage;

namespace adnetwork {

// The local ad network: one HTTP server on 127.0.0.1 that plays both the ad server (the ad request
// "/ad_source.php", the click URLs it hands out, acquisition and pixel endpoints) and the
// static-content server ("/static/iphone/...", landing pages, canvas pages), with fault modes chosen
// by publisher id (FaultMode.h), hostile replies chosen by publisher id or drawn from a seed (the chaos
// mode, ChaosMode.h), and a record of every request. The README lists its endpoints.
//
// Which ad an ad request gets: with the publisher id "ad-<id>", the fixture ad of that id; with
// "m=test" and a "test_action", the next ad of that action in turn; otherwise the next ad in turn.
//
// Runs on the GLib main context of the thread that starts it (the application's main loop); every
// request is answered from there, and the request observer is called there. Requests held on
// purpose (the "never answers" faults) do not block others. Destroying the server closes every
// connection and lets go of held requests; nothing is called back afterwards.
class AdNetworkServer {
public:
    struct Options {
        // Holds fixtures.jsonc and the folders "static", "landing" and "canvas".
        std::filesystem::path contentDirectory = sourceContentDirectory();
        // Empty: <content directory>/fixtures.jsonc.
        std::filesystem::path fixturesFile;
        // 0 picks a free port.
        int port = 0;
        // The oldest records are dropped beyond this many.
        std::size_t maximumRecordedRequests = 10000;
        // The chaos mode's seed: ad replies, click replies and browser icons drawn at random from the
        // fault modes and the chaos cases. None: only the publisher id chooses them.
        std::optional<std::uint64_t> chaosSeed;
        // With a seed, only these chaos cases and fault modes (their publisher ids) are drawn, besides
        // well-formed replies; empty: all of them.
        std::set<std::string, std::less<>> chaosOnly;
    };

    // The publisher id that always gets the fixture ad of that id: "ad-<id>".
    static std::string publisherIdForAd(std::string_view adId);

    // The content folder of the source tree this program was built from.
    static std::filesystem::path sourceContentDirectory();

    // Loads the fixtures and starts listening on 127.0.0.1. No result, and a message in `error`,
    // when the fixtures do not load or the port cannot be bound.
    static std::unique_ptr<AdNetworkServer> start(const Options& options, std::string& error);

    ~AdNetworkServer();
    AdNetworkServer(const AdNetworkServer&) = delete;
    AdNetworkServer& operator=(const AdNetworkServer&) = delete;

    int port() const { return m_port; }
    // "http://127.0.0.1:<port>", without a trailing slash: the ad server and the static-content base.
    const std::string& baseURL() const { return m_baseURL; }
    const std::filesystem::path& contentDirectory() const { return m_contentDirectory; }
    // The ads served; their turn advances with each ad request.
    AdCatalog& catalog() { return *m_catalog; }
    const AdCatalog& catalog() const { return *m_catalog; }
    // The chaos cases and, with a seed, their draws.
    ChaosMode& chaos() { return *m_chaos; }

    // Every request received, oldest first, except those to "/_requests" itself.
    const std::deque<RecordedRequest>& requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }
    // Called with each request as it is recorded, before it is answered.
    void setRequestObserver(std::function<void(const RecordedRequest&)> observer);

    // Requests held without an answer (the "never answers" faults, "/landing/pending").
    std::size_t heldRequestCount() const { return m_held.size(); }

private:
    explicit AdNetworkServer(Options options);

    bool listen(int port, std::string& error);
    static void handleRequest(SoupServer*, SoupServerMessage*, const char* path, GHashTable*, void* self);
    static void handleEarly(SoupServer*, SoupServerMessage*, const char* path, GHashTable*, void* self);
    static void requestEnded(SoupServer*, SoupServerMessage*, void* self);
    static int heldClientStirred(GSocket* socket, unsigned condition, void* self);

    void record(SoupServerMessage* message, const std::string& path);
    void dispatch(SoupServerMessage* message, const std::string& path);
    void serveRequestRecord(SoupServerMessage* message);
    void serveAdRequest(SoupServerMessage* message, const std::string& query);
    void serveChaos(SoupServerMessage* message, const std::string& path, const ChaosReply& reply);
    void serveRedirect(SoupServerMessage* message, const std::string& step, const std::string& query);
    void serveAd(SoupServerMessage* message, const std::map<std::string, std::string>& parameters,
        std::optional<ChaosCase> chaosCase = std::nullopt, std::uint64_t chaosBits = 0);
    void serveClick(SoupServerMessage* message, const std::string& adId, const std::string& query);
    void serveFile(SoupServerMessage* message, const std::string& path);
    void serveIndex(SoupServerMessage* message);
    void serveStandInPage(SoupServerMessage* message, std::string_view host);
    void serveOversized(SoupServerMessage* message, std::string reply);
    void hold(SoupServerMessage* message);
    void reloadFixturesIfChanged();

    Options m_options;
    std::filesystem::path m_contentDirectory;
    std::optional<AdCatalog> m_catalog; // loaded once the port is known
    std::unique_ptr<ChaosMode> m_chaos; // made once the port is known
    SoupServer* m_server = nullptr;
    int m_port = 0;
    std::string m_baseURL;
    std::deque<RecordedRequest> m_requests;
    std::uint64_t m_nextSequence = 1;
    std::function<void(const RecordedRequest&)> m_requestObserver;
    // A request held without an answer: paused, referenced, and its client watched, so that it is
    // let go when the client hangs up, when the HTTP library ends it, or when the server goes.
    struct HeldRequest {
        SoupServerMessage* message;
        GSource* clientWatch;
    };
    void release(std::vector<HeldRequest>::iterator held);
    std::vector<HeldRequest> m_held;
    // 1 MiB of padding, shared by every oversized reply.
    GBytes* m_padding = nullptr;
};

} // namespace adnetwork
