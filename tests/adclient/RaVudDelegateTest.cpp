/*
 * Checks how a host's delegate answers are wrapped, through a RaVudDelegate reference as the
 * client code would see them. A host that overrides only the publisher id reports every other
 * query as not implemented, and resultOr then yields whatever fallback the caller passes. A
 * subclass that overrides methods to return an empty optional, or nothing at all, is still counted
 * as implemented. So "no answer" and "an empty answer" stay apart.
 */
#include "adclient/RaVudDelegate.h"
#include "tests/support/PublisherOnlyHost.h"

#include <gtest/gtest.h>

namespace {

TEST(RaVudDelegate, AHostWithOnlyThePublisherIdImplementsNothingElse)
{
    testing_support::PublisherOnlyHost host;
    // Held by base reference so each query goes through virtual dispatch, the way the banner code
    // reaches a host.
    RaVudDelegate& delegate = host;
    EXPECT_EQ(delegate.publisherId(), "c3d9e07b51a4f62");
    // The arguments (a null ad, a placeholder URL) only let each query be called; just
    // isImplemented is read, never the answer.
    const bool implemented[] = {
        delegate.didDismissWebView().isImplemented(),
        delegate.didDismissModalCanvas().isImplemented(),
        delegate.willPresentWebView().isImplemented(),
        delegate.willPresentModalCanvas().isImplemented(),
        delegate.embeddedWebViewTintColor().isImplemented(),
        delegate.embeddedWebViewBarStyle().isImplemented(),
        delegate.presentWebView(foundation::URL::fromString("http://example.test/")).isImplemented(),
        delegate.useEmbeddedWebView().isImplemented(),
        delegate.searchString().isImplemented(),
        delegate.keywords().isImplemented(),
        delegate.gender().isImplemented(),
        delegate.dateOfBirth().isImplemented(),
        delegate.areaCode().isImplemented(),
        delegate.postalCode().isImplemented(),
        delegate.testAdAction().isImplemented(),
        delegate.useTestAd().isImplemented(),
        delegate.location().isImplemented(),
        delegate.mayAskForLocation().isImplemented(),
        delegate.useGraySpinner().isImplemented(),
        delegate.adTextColor().isImplemented(),
        delegate.adBackgroundColor().isImplemented(),
        delegate.didFailToReceiveAd(nullptr).isImplemented(),
        delegate.didReceiveAd(nullptr).isImplemented(),
        delegate.adserverEndpoint().isImplemented(),
    };
    for (bool answer : implemented)
        EXPECT_FALSE(answer);
    // Unimplemented queries fall back to the caller's value: true here, false below, so defaults
    // live with the caller and not the host.
    EXPECT_TRUE(delegate.useEmbeddedWebView().resultOr(true));
    EXPECT_FALSE(delegate.useTestAd().resultOr(false));
}

// A host that implements methods and answers "nothing" from them.
class HostReturningNothing : public testing_support::PublisherOnlyHost {
public:
    int presented = 0;
    // An override that returns nullopt is a real answer: isImplemented is true and result() gives
    // back the empty optional.
    RaVudAnswer<std::optional<location::Location>> location() override { return std::nullopt; }
    RaVudAnswer<std::optional<graphics::Color>> adTextColor() override { return std::nullopt; }
    RaVudAnswer<std::optional<graphics::Color>> adBackgroundColor() override
    {
        return graphics::Color::black();
    }
    RaVudAnswer<std::optional<std::string>> testAdAction() override { return "canvas"; }
    // The answer with no value: returning {} from an override still marks it implemented, and the
    // counter proves the body ran.
    RaVudAnswer<> presentWebView(const std::optional<foundation::URL>&) override
    {
        ++presented;
        return {};
    }
};

TEST(RaVudDelegate, ReturningNothingIsNotTheSameAsNotImplementing)
{
    HostReturningNothing host;
    RaVudDelegate& delegate = host;
    ASSERT_TRUE(delegate.location().isImplemented());
    EXPECT_EQ(delegate.location().result(), std::nullopt);
    ASSERT_TRUE(delegate.adTextColor().isImplemented());
    EXPECT_EQ(delegate.adTextColor().result(), std::nullopt);
    EXPECT_EQ(delegate.adBackgroundColor().result(), graphics::Color::black());
    EXPECT_EQ(delegate.testAdAction().result(), "canvas");
    EXPECT_TRUE(delegate.presentWebView(std::nullopt).isImplemented());
    EXPECT_EQ(host.presented, 1);
}

} // namespace
