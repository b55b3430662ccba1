#pragma once

#include <string>

// Where the ad client finds the ad network. Both addresses default to the local ad network on its
// default port and are replaced at run time by two environment variables, read on every call:
//   RAVUD_AD_SERVER      scheme, host and port of the ad server ("http://127.0.0.1:8077")
//   RAVUD_STATIC_SERVER  the static-content base URL, without a trailing slash
class RaVudDeployment {
public:
    static constexpr const char* DefaultServer = "http://127.0.0.1:8077";

    // The ad server's request endpoint: the ad server followed by "/ad_source.php".
    static std::string adRequestEndpoint();
    // The static-content base URL, without a trailing slash; the content lives under
    // "/static/iphone/" below it.
    static std::string staticContentBaseURL();
};
