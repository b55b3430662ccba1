/*
 * Starts the local ad network server in the test process and points the client's two server
 * variables at it, putting them back when it goes. Lookups into the fixture catalog stop the test
 * run when nothing matches, so callers always get an ad. The request record is read from the
 * server, and the wait spins the main run loop until enough requests have been recorded.
 */
#include "tests/support/LocalAdNetwork.h"

#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace testing_support {

namespace {
// A path ending in "/" matches as a prefix: "/static/iphone/browser/" takes
// "/static/iphone/browser/close.png". Any other path must match exactly, so "/ad_source.php"
// matches only itself.
bool pathMatches(const std::string& requestPath, std::string_view path)
{
    return path.ends_with('/') ? requestPath.starts_with(path) : requestPath == path;
}
} // namespace

LocalAdNetwork::LocalAdNetwork()
{
    std::string error;
    m_server = adnetwork::AdNetworkServer::start({}, error);
    if (!m_server) {
        // Every member below uses m_server, so the reason is reported and the process stops rather
        // than running on without a server.
        ADD_FAILURE() << "the local ad network did not start: " << error;
        std::abort();
    }
    for (const char* name : {"RAVUD_AD_SERVER", "RAVUD_STATIC_SERVER"}) {
        const char* old = std::getenv(name);
        // An unset variable is saved as nullopt, so the destructor can tell it apart from one that
        // was set to an empty string.
        m_savedEnvironment.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        setenv(name, baseURL().c_str(), 1);
    }
}

LocalAdNetwork::~LocalAdNetwork()
{
    // Variables that were unset before the constructor are removed again, not left holding the
    // server's URL.
    for (const auto& saved : m_savedEnvironment) {
        if (saved.value)
            setenv(saved.name, saved.value->c_str(), 1);
        else
            unsetenv(saved.name);
    }
}

std::string LocalAdNetwork::url(std::string_view pathAndQuery) const
{
    return baseURL() + std::string(pathAndQuery);
}

const adnetwork::FixtureAd& LocalAdNetwork::ad(std::string_view id) const
{
    const adnetwork::FixtureAd* found = catalog().find(id);
    // A reference has to be returned, so a missing id cannot be answered with an empty value.
    if (!found) {
        ADD_FAILURE() << "the fixtures have no ad \"" << id << "\"";
        std::abort();
    }
    return *found;
}

const adnetwork::FixtureAd& LocalAdNetwork::firstAdWithAction(std::string_view action) const
{
    auto matching = catalog().withAction(action);
    if (matching.empty()) {
        ADD_FAILURE() << "the fixtures have no ad with the action \"" << action << "\"";
        std::abort();
    }
    return *matching.front();
}

std::string LocalAdNetwork::publisherIdFor(adnetwork::FaultMode mode)
{
    return std::string(adnetwork::publisherIdFor(mode));
}

std::vector<adnetwork::RecordedRequest> LocalAdNetwork::requests() const
{
    const auto& all = m_server->requests();
    // The caller gets a snapshot that does not grow as later requests arrive.
    return {all.begin(), all.end()};
}

std::vector<adnetwork::RecordedRequest> LocalAdNetwork::requestsTo(std::string_view path) const
{
    std::vector<adnetwork::RecordedRequest> matching;
    for (const auto& request : m_server->requests()) {
        if (pathMatches(request.path, path))
            matching.push_back(request);
    }
    return matching;
}

bool LocalAdNetwork::waitForRequests(std::string_view path, std::size_t count, double realSeconds)
{
    // The predicate filters the whole record again on each turn of the loop.
    return foundation::RunLoop::main().runUntil([&] { return countRequestsTo(path) >= count; }, realSeconds);
}

} // namespace testing_support
