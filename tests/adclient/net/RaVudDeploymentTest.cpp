/*
 * Checks where the ad client sends ad requests and fetches static content: both default to the
 * local ad network, and each follows its environment variable when that variable is set.
 */
#include "adclient/net/RaVudDeployment.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(RaVudDeployment, DefaultsToTheLocalAdNetworkAndFollowsTheEnvironment)
{
    unsetenv("RAVUD_AD_SERVER");
    unsetenv("RAVUD_STATIC_SERVER");
    EXPECT_EQ(RaVudDeployment::adRequestEndpoint(), "http://127.0.0.1:8077/ad_source.php");
    EXPECT_EQ(RaVudDeployment::staticContentBaseURL(), "http://127.0.0.1:8077");

    setenv("RAVUD_AD_SERVER", "http://127.0.0.1:39001", 1);
    setenv("RAVUD_STATIC_SERVER", "https://static.example.test/", 1);
    EXPECT_EQ(RaVudDeployment::adRequestEndpoint(), "http://127.0.0.1:39001/ad_source.php");
    // A trailing slash on the static server is dropped, so joining a path never doubles it.
    EXPECT_EQ(RaVudDeployment::staticContentBaseURL(), "https://static.example.test");
}

} // namespace
