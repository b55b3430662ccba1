#include "adclient/net/RaVudDeployment.h"

#include <cstdlib>

namespace {
// The variable's value without one trailing slash, or the default when it is unset or empty.
std::string serverFromEnvironment(const char* variable)
{
    const char* value = std::getenv(variable);
    std::string server = value && *value ? value : RaVudDeployment::DefaultServer;
    if (server.ends_with('/'))
        server.pop_back();
    return server;
}
} // namespace

std::string RaVudDeployment::adRequestEndpoint()
{
    return serverFromEnvironment("RAVUD_AD_SERVER") + "/ad_source.php";
}

std::string RaVudDeployment::staticContentBaseURL()
{
    return serverFromEnvironment("RAVUD_STATIC_SERVER");
}
