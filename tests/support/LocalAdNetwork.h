#pragma once

#include "adnetwork/AdNetworkServer.h"
#include "adnetwork/FaultMode.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// The local ad network started in this test process on a free port of 127.0.0.1, serving the source
// tree's content, with the client's two deployment values pointed at it:
//   RAVUD_AD_SERVER      = baseURL()  (the client appends "/ad_source.php")
//   RAVUD_STATIC_SERVER  = baseURL()  (the static-content base, no trailing slash)
// Both are set by the constructor and put back as they were by the destructor.
//
// It answers from the GLib main context, so a test lets it work by spinning the run loop
// (RunLoop::main().runUntil(...), or the wait functions here). Create it on the test's thread; a
// failure to start fails the test at once. One per test is the usual shape:
//
//     testing_support::LocalAdNetwork network;
//     ... make the client ask for an ad ...
//     ASSERT_TRUE(network.waitForRequest("/ad_source.php"));
//     EXPECT_EQ(network.requestsTo("/ad_source.php")[0].parameter("s"), "c3d9e07b51a4f62");
class LocalAdNetwork {
public:
    LocalAdNetwork();
    ~LocalAdNetwork();
    LocalAdNetwork(const LocalAdNetwork&) = delete;
    LocalAdNetwork& operator=(const LocalAdNetwork&) = delete;

    // "http://127.0.0.1:<port>".
    const std::string& baseURL() const { return m_server->baseURL(); }
    int port() const { return m_server->port(); }
    // baseURL() followed by `pathAndQuery` ("/static/iphone/canvas.html").
    std::string url(std::string_view pathAndQuery) const;
    // The endpoint the client asks for ads: baseURL() + "/ad_source.php".
    std::string adRequestEndpoint() const { return url("/ad_source.php"); }

    adnetwork::AdNetworkServer& server() { return *m_server; }
    const adnetwork::AdCatalog& catalog() const { return m_server->catalog(); }
    // The fixture ad of that id; fails the test when there is none.
    const adnetwork::FixtureAd& ad(std::string_view id) const;
    // The first fixture ad of that action ("url", "canvas", "call", "contact", "app"): the one the
    // first test-mode request with that "test_action" gets.
    const adnetwork::FixtureAd& firstAdWithAction(std::string_view action) const;

    // The publisher id that makes the network misbehave in that way ("fault-empty", ...).
    static std::string publisherIdFor(adnetwork::FaultMode mode);
    // The publisher id that always gets the fixture ad of that id ("ad-pizza").
    static std::string publisherIdForAd(std::string_view adId)
    {
        return adnetwork::AdNetworkServer::publisherIdForAd(adId);
    }

    // The request record, oldest first.
    std::vector<adnetwork::RecordedRequest> requests() const;
    // Those whose path is exactly `path` ("/ad_source.php"); with a path ending in "/", those whose
    // path starts with it ("/static/iphone/browser/").
    std::vector<adnetwork::RecordedRequest> requestsTo(std::string_view path) const;
    std::size_t countRequestsTo(std::string_view path) const { return requestsTo(path).size(); }
    void clearRequests() { m_server->clearRequests(); }

    // Spins the run loop until `count` requests to `path` (as in requestsTo()) are recorded, or
    // `realSeconds` have passed; the clock does not move. Returns whether they came.
    bool waitForRequests(std::string_view path, std::size_t count, double realSeconds = 10);
    bool waitForRequest(std::string_view path, double realSeconds = 10)
    {
        return waitForRequests(path, 1, realSeconds);
    }
    // Requests held without an answer, as the "never answers" faults do.
    std::size_t heldRequestCount() const { return m_server->heldRequestCount(); }

private:
    struct SavedVariable {
        const char* name;
        std::optional<std::string> value;
    };
    std::unique_ptr<adnetwork::AdNetworkServer> m_server;
    std::vector<SavedVariable> m_savedEnvironment;
};

} // namespace testing_support
