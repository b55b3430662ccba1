/*
 * A delegate whose optional answers are all scripted through the public answers field, for tests
 * of how the ad client talks to its host. Each override returns its field unchanged. The
 * notifications go through record(), which logs the name only for implemented answers. The
 * location and testAdAction questions are logged every time they are asked, whatever the answer.
 * presentWebView also keeps the URL it was given, so the order of events and the URLs can both be
 * checked after the client has run.
 */
#pragma once

#include "adclient/RaVudDelegate.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// A host whose every optional method answers what the test put in the field of the same name in
// `answers`; fields left alone keep RaVudNotImplemented. The methods without a result are recorded
// in `calls` by name ("didReceiveAd", "willPresentWebView", ...) when they are implemented, and so
// are the questions the ad client must ask only under conditions ("location", "testAdAction").
//
//     ScriptedHost host;
//     host.answers.keywords = std::optional<std::string>("music");
//     host.answers.location = std::optional<location::Location>(); // implemented, answers nothing
class ScriptedHost : public RaVudDelegate {
public:
    using Text = RaVudAnswer<std::optional<std::string>>;
    using OptionalColor = RaVudAnswer<std::optional<graphics::Color>>;

    // One field per optional delegate method, named like the method. Each starts as
    // RaVudNotImplemented, so a test sets only the answers it needs.
    struct Answers {
        RaVudAnswer<> didDismissWebView = RaVudNotImplemented;
        RaVudAnswer<> didDismissModalCanvas = RaVudNotImplemented;
        RaVudAnswer<> willPresentWebView = RaVudNotImplemented;
        RaVudAnswer<> willPresentModalCanvas = RaVudNotImplemented;
        OptionalColor embeddedWebViewTintColor = RaVudNotImplemented;
        RaVudAnswer<int> embeddedWebViewBarStyle = RaVudNotImplemented;
        RaVudAnswer<> presentWebView = RaVudNotImplemented;
        RaVudAnswer<bool> useEmbeddedWebView = RaVudNotImplemented;
        Text searchString = RaVudNotImplemented;
        Text keywords = RaVudNotImplemented;
        Text gender = RaVudNotImplemented;
        RaVudAnswer<std::optional<foundation::Date>> dateOfBirth = RaVudNotImplemented;
        Text areaCode = RaVudNotImplemented;
        Text postalCode = RaVudNotImplemented;
        Text testAdAction = RaVudNotImplemented;
        RaVudAnswer<bool> useTestAd = RaVudNotImplemented;
        RaVudAnswer<std::optional<::location::Location>> location = RaVudNotImplemented;
        RaVudAnswer<bool> mayAskForLocation = RaVudNotImplemented;
        RaVudAnswer<bool> useGraySpinner = RaVudNotImplemented;
        OptionalColor adTextColor = RaVudNotImplemented;
        OptionalColor adBackgroundColor = RaVudNotImplemented;
        RaVudAnswer<> didFailToReceiveAd = RaVudNotImplemented;
        RaVudAnswer<> didReceiveAd = RaVudNotImplemented;
        Text adserverEndpoint = RaVudNotImplemented;
    };

    // publisherId is the one required method, so it has no RaVudAnswer wrapper. Setting this to
    // nullopt makes the host give no id.
    std::optional<std::string> publisher = "c3d9e07b51a4f62";
    Answers answers;

    // What reached the host, in order, and the URLs given to presentWebView.
    std::vector<std::string> calls;
    // A URL is added only when presentWebView is implemented, which is also when record() logs the
    // call. So the k-th URL belongs to the k-th "presentWebView" in calls.
    std::vector<std::optional<foundation::URL>> presentedURLs;

    std::optional<std::string> publisherId() override { return publisher; }

    RaVudAnswer<> didDismissWebView() override
    {
        return record("didDismissWebView", answers.didDismissWebView);
    }
    RaVudAnswer<> didDismissModalCanvas() override
    {
        return record("didDismissModalCanvas", answers.didDismissModalCanvas);
    }
    RaVudAnswer<> willPresentWebView() override
    {
        return record("willPresentWebView", answers.willPresentWebView);
    }
    RaVudAnswer<> willPresentModalCanvas() override
    {
        return record("willPresentModalCanvas", answers.willPresentModalCanvas);
    }
    OptionalColor embeddedWebViewTintColor() override { return answers.embeddedWebViewTintColor; }
    RaVudAnswer<int> embeddedWebViewBarStyle() override { return answers.embeddedWebViewBarStyle; }
    RaVudAnswer<> presentWebView(const std::optional<foundation::URL>& url) override
    {
        if (answers.presentWebView.isImplemented())
            presentedURLs.push_back(url);
        return record("presentWebView", answers.presentWebView);
    }
    RaVudAnswer<bool> useEmbeddedWebView() override { return answers.useEmbeddedWebView; }
    Text searchString() override { return answers.searchString; }
    Text keywords() override { return answers.keywords; }
    Text gender() override { return answers.gender; }
    RaVudAnswer<std::optional<foundation::Date>> dateOfBirth() override { return answers.dateOfBirth; }
    Text areaCode() override { return answers.areaCode; }
    Text postalCode() override { return answers.postalCode; }
    Text testAdAction() override
    {
        // Logged even when the answer is RaVudNotImplemented, so a test can check that the client
        // asked only under the right conditions.
        calls.push_back("testAdAction");
        return answers.testAdAction;
    }
    RaVudAnswer<bool> useTestAd() override { return answers.useTestAd; }
    RaVudAnswer<std::optional<::location::Location>> location() override
    {
        // Logged before answering, whether or not location is implemented, for the same check as
        // testAdAction.
        calls.push_back("location");
        return answers.location;
    }
    RaVudAnswer<bool> mayAskForLocation() override { return answers.mayAskForLocation; }
    RaVudAnswer<bool> useGraySpinner() override { return answers.useGraySpinner; }
    OptionalColor adTextColor() override { return answers.adTextColor; }
    OptionalColor adBackgroundColor() override { return answers.adBackgroundColor; }
    RaVudAnswer<> didFailToReceiveAd(const std::shared_ptr<RaVudView>&) override
    {
        return record("didFailToReceiveAd", answers.didFailToReceiveAd);
    }
    RaVudAnswer<> didReceiveAd(const std::shared_ptr<RaVudView>&) override
    {
        return record("didReceiveAd", answers.didReceiveAd);
    }
    Text adserverEndpoint() override { return answers.adserverEndpoint; }

private:
    // The answer comes back unchanged, so the log never alters what the client sees.
    RaVudAnswer<> record(const char* name, const RaVudAnswer<>& answer)
    {
        if (answer.isImplemented())
            calls.push_back(name);
        return answer;
    }
};

} // namespace testing_support
