#pragma once

#include "adclient/RaVudAnswer.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/URL.h"
#include "platform/graphics/Color.h"
#include "platform/location/Location.h"

#include <memory>
#include <optional>
#include <string>

class RaVudView;

// The interface the host application implements to configure the ad client and hear from it.
//
// publisherId is required. Every other method is optional: its default implementation answers
// RaVudNotImplemented (see RaVudAnswer), and the ad client asks a method's answer before using it,
// so a host that leaves a method out gets exactly the documented default. Where a method may answer
// nothing (std::optional results), "implemented but nothing" is a different answer from "not
// implemented" and the ad client treats them as documented per method.
//
// The ad client never owns its host delegate: the host keeps it alive for as long as it keeps its
// banner. Every call is made on the main thread, from the run loop.
class RaVudDelegate {
public:
    virtual ~RaVudDelegate() = default;

    // Required. The publisher identifier, sent with every ad request as "s". A host that returns
    // nothing gets ad requests without parameters.
    virtual std::optional<std::string> publisherId() = 0;

    // The embedded browser has closed and its backdrop has shrunk away.
    virtual RaVudAnswer<> didDismissWebView() { return RaVudNotImplemented; }
    // The canvas has closed and its backdrop has shrunk away.
    virtual RaVudAnswer<> didDismissModalCanvas() { return RaVudNotImplemented; }
    // The embedded browser is about to open; nothing is shown yet.
    virtual RaVudAnswer<> willPresentWebView() { return RaVudNotImplemented; }
    // The canvas is about to open; nothing is shown yet.
    virtual RaVudAnswer<> willPresentModalCanvas() { return RaVudNotImplemented; }

    // Tint of the embedded browser's bars. Not implemented or nothing: the platform's default tint.
    virtual RaVudAnswer<std::optional<graphics::Color>> embeddedWebViewTintColor()
    {
        return RaVudNotImplemented;
    }
    // Style of the embedded browser's bars. Not implemented: the platform's default style.
    virtual RaVudAnswer<int> embeddedWebViewBarStyle() { return RaVudNotImplemented; }
    // Shows the page of a web click in the host's own way; asked only when useEmbeddedWebView
    // answers false. The URL may be absent when the click reply had none. Not implemented: the
    // platform opens the URL.
    virtual RaVudAnswer<> presentWebView(const std::optional<foundation::URL>& /*url*/)
    {
        return RaVudNotImplemented;
    }
    // true: web clicks open in the embedded browser, whose icons are fetched with each ad request.
    // false: web clicks go to presentWebView (or the platform); no icons are fetched. Default true.
    virtual RaVudAnswer<bool> useEmbeddedWebView() { return RaVudNotImplemented; }

    // Targeting values; each is sent only when implemented and a value is returned.
    virtual RaVudAnswer<std::optional<std::string>> searchString() { return RaVudNotImplemented; } // "search"
    virtual RaVudAnswer<std::optional<std::string>> keywords() { return RaVudNotImplemented; } // "k"
    virtual RaVudAnswer<std::optional<std::string>> gender() { return RaVudNotImplemented; } // "d[gender]"
    virtual RaVudAnswer<std::optional<foundation::Date>> dateOfBirth()
    {
        return RaVudNotImplemented;
    } // "d[dob]"
    virtual RaVudAnswer<std::optional<std::string>> areaCode() { return RaVudNotImplemented; } // "d[ac]"
    virtual RaVudAnswer<std::optional<std::string>> postalCode() { return RaVudNotImplemented; } // "d[pc]"

    // The action the test ad is to perform ("test_action"); asked only while useTestAd answers true.
    virtual RaVudAnswer<std::optional<std::string>> testAdAction() { return RaVudNotImplemented; }
    // true: request a test ad ("m=test"). Default false.
    virtual RaVudAnswer<bool> useTestAd() { return RaVudNotImplemented; }

    // The user's location as the host knows it; asked only when mayAskForLocation answers true.
    // Not implemented: the ad client's own location provider is asked instead. Implemented but
    // nothing: no location is sent.
    virtual RaVudAnswer<std::optional<::location::Location>> location() { return RaVudNotImplemented; }
    // true: the ad client may send the user's location. Default false: no location is sent and the
    // location provider is never started.
    virtual RaVudAnswer<bool> mayAskForLocation() { return RaVudNotImplemented; }

    // true: the spinner shown on the banner after a click is grey. Default white.
    virtual RaVudAnswer<bool> useGraySpinner() { return RaVudNotImplemented; }
    // Colour of the banner's text. Not implemented or nothing: white.
    virtual RaVudAnswer<std::optional<graphics::Color>> adTextColor() { return RaVudNotImplemented; }
    // Base colour of the banner's shine background. Not implemented or nothing: red 0.443,
    // green 0.514, blue 0.631, alpha 1.
    virtual RaVudAnswer<std::optional<graphics::Color>> adBackgroundColor() { return RaVudNotImplemented; }

    // The banner's first ad failed to load.
    virtual RaVudAnswer<> didFailToReceiveAd(const std::shared_ptr<RaVudView>& /*banner*/)
    {
        return RaVudNotImplemented;
    }
    // The banner's first ad has loaded; the banner is ready to be put on screen.
    virtual RaVudAnswer<> didReceiveAd(const std::shared_ptr<RaVudView>& /*banner*/)
    {
        return RaVudNotImplemented;
    }

    // Replaces the ad server's request endpoint URL for every ad request when implemented (the
    // query is appended after a "?"). Not implemented: the built-in endpoint.
    virtual RaVudAnswer<std::optional<std::string>> adserverEndpoint() { return RaVudNotImplemented; }
};
