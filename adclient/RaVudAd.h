#pragma once

#include "platform/foundation/Data.h"
#include "platform/foundation/URL.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class RaVudAdDelegate;
class RaVudDelegate;
class RaVudURLDownload;

// Where an ad is in its life. 6 is final; 5 and 7 are displayable.
enum RaVudAdState : std::int32_t {
    RaVudAdStateNew = 0,
    RaVudAdStateLoadingBrowserIcons = 1,
    RaVudAdStateBrowserIconsLoaded = 2,
    RaVudAdStateRequestSent = 3,
    RaVudAdStateLoadingImages = 4,
    RaVudAdStateReady = 5,
    RaVudAdStateFailed = 6,
    RaVudAdStateClicked = 7,
};

// The kind of ad the server sent.
enum RaVudAdMedium : std::int32_t {
    RaVudAdMediumText = 0, // text with a small picture and an action icon
    RaVudAdMediumBanner = 1, // one picture over the whole banner
};

// One ad: it asks the ad server for an ad, reads the reply, fetches the ad's picture and action icon,
// counts its impression with the report pixels, and sends the click request when the user taps it.
//
// The controller creates an ad (createWithAdFormat), gives it the host's delegate and itself as the
// ad's delegate, and calls request(); from then on the ad works by itself through its downloads and
// reports exactly one of adDidLoad/adDidFailToLoad, and for each click exactly one of
// clickDidSucceed/clickDidFail. Every report keeps the ad alive for its duration, so the receiver may
// let the ad go inside it.
//
// Ownership: the ad is held by shared_ptr (the controller, the banner view showing it). It owns its
// pending downloads and cancels them when it goes. Neither delegate is owned: the host delegate is a
// plain pointer that the controller clears before it lets the ad go; the ad delegate is held weakly,
// so an ad that outlives its controller (a pending click, report pixels) never reaches a dead one.
// While report pixels load, the ad keeps itself alive, until the last of them has ended.
// Main thread only; every callback arrives from the run loop.
class RaVudAd : public std::enable_shared_from_this<RaVudAd> {
public:
    // The request parameters, in the order they are added; keys are unique.
    using Parameters = std::vector<std::pair<std::string, std::string>>;

    // Format 0 asks for a banner ad, any other value for a full-screen one.
    static std::shared_ptr<RaVudAd> createWithAdFormat(std::int32_t format);
    // The reply's texts are cut to these many bytes (at a character's edge) before anything lays them
    // out: far beyond the two lines of a banner or a canvas's title, and far below what would stall
    // the drawing.
    static constexpr std::size_t MaximumTextLength = 2048;
    static constexpr std::size_t MaximumUserStringLength = 1024;

    ~RaVudAd();
    RaVudAd(const RaVudAd&) = delete;
    RaVudAd& operator=(const RaVudAd&) = delete;

    // The host's delegate; the caller keeps it alive while it is set.
    RaVudDelegate* delegate() const { return m_delegate; }
    void setDelegate(RaVudDelegate* delegate) { m_delegate = delegate; }
    std::shared_ptr<RaVudAdDelegate> adDelegate() const { return m_adDelegate.lock(); }
    void setAdDelegate(std::weak_ptr<RaVudAdDelegate> adDelegate) { m_adDelegate = std::move(adDelegate); }

    // Starts the request: the strings file when it is missing, the browser's icons when they are not
    // cached (unless the host declines the embedded browser), then the ad request. Only the first call
    // does anything.
    void request();
    // Sends the click request ("jsonp_url"); the ad stays displayable meanwhile. Every call sends one.
    // The click reply's "redirect_url" is the destination. The first reply to end reports
    // clickDidSucceed (or clickDidFail: no click URL, a failed request, an empty reply, a destination
    // that is not a string) and then, after a success, performs the ad's action, compared exactly:
    // "url" opens the destination in the embedded browser (the ad delegate's
    // displayEmbeddedBrowserWithAd) or, when the host declines that browser, in the host's
    // presentWebView or with the platform; "canvas" asks the ad delegate for the canvas
    // (displayCanvasWithAd); "call" and "contact" show their confirmations with the reply's
    // "acquisition_url" (and "contact"); anything else has the platform open the destination.
    // Replies that end later, once the ad is back in Ready, are ignored.
    void click();
    // Requests the report pixels of a picture banner, the first time only; called on every drawing of
    // the banner.
    void loadAccountingPixel();

    // Ready (5) or clicked (7).
    bool readyForDisplay() const;
    RaVudAdState state() const { return m_state; }
    std::int32_t format() const { return m_format; }
    RaVudAdMedium medium() const { return m_medium; }
    const std::optional<std::string>& text() const { return m_text; }
    const std::optional<std::string>& action() const { return m_action; }
    const std::optional<std::string>& actionImageName() const { return m_actionImageName; }
    const std::optional<std::string>& clickUrl() const { return m_clickUrl; }
    const std::optional<std::string>& jsonpUrl() const { return m_jsonpUrl; }
    const std::optional<std::string>& userString() const { return m_userString; }
    const std::optional<std::string>& accountingPixelUrl() const { return m_accountingPixelUrl; }
    const std::optional<std::string>& trackingPixelUrl() const { return m_trackingPixelUrl; }
    bool accountingPixelLoaded() const { return m_accountingPixelLoaded; }
    const graphics::ImagePtr& userImage() const { return m_userImage; }
    const graphics::ImagePtr& actionImage() const { return m_actionImage; }

    // The host's colours and spinner style, or the defaults.
    graphics::Color backgroundColor() const;
    graphics::Color textColor() const;
    // 1 white, 2 grey (the activity indicator's styles).
    int spinnerStyle() const;

    // "<RaVudAd 0x...: 'text', 'action', 'clickUrl', userImage, actionImage, activeDownloads>", with
    // (null) for what is absent.
    std::string description() const;

    // "k1=v1&k2=v2": keys and values percent-escaped by the URI rule (an & or = inside a value stays
    // as it is); text outside ASCII is escaped as UTF-8 bytes. Empty for no pairs.
    static std::string queryStringFromDictionary(const Parameters& parameters);

    // Download callbacks: those started by the ad's own request and click, the report pixels', and
    // those of a message to the application's developer (logged when not empty).
    void downloadDidSucceed(const std::shared_ptr<RaVudURLDownload>& download);
    void downloadDidFail(const std::shared_ptr<RaVudURLDownload>& download);
    void accountingPixelDownloadDidSucceed(const std::shared_ptr<RaVudURLDownload>& download);
    void accountingPixelDownloadDidFail(const std::shared_ptr<RaVudURLDownload>& download);
    void developerMessageDownloadDidSucceed(const std::shared_ptr<RaVudURLDownload>& download);
    void developerMessageDownloadDidFail(const std::shared_ptr<RaVudURLDownload>& download);

    // The readers of the ad reply and of the click reply, which the downloads' callbacks hand their
    // bodies to (and the fuzzers any bytes at all). Reading an ad reply starts its pictures' downloads.
    void loadAdWithData(const foundation::Data& data);
    void performClickWithData(const foundation::Data& data);

private:
    explicit RaVudAd(std::int32_t format);

    // The request.
    void loadBrowserIcons();
    void browserIconsDidFinishLoading();
    std::optional<Parameters> buildParams() const;
    void addLocationParams(Parameters& parameters) const;
    void requestAdFromServer();
    void addDownload(const std::optional<std::string>& url, std::optional<std::string> identifier);
    void requestDidSucceed();
    void requestDidFail();

    // The reply.
    void browserIconDidLoad(const std::shared_ptr<RaVudURLDownload>& download);
    void pictureDidLoad(const std::shared_ptr<RaVudURLDownload>& download);

    // The click.
    void launchWebClick(const std::optional<foundation::URL>& url);
    void launchCanvasClick(const std::optional<foundation::URL>& url);
    void clickDidSucceed();
    void clickDidFail();

    // Downloads that keep the ad alive until they end (report pixels, developer messages).
    void startSelfRetainingDownload(const std::string& url, std::string identifier,
        void (RaVudAd::*success)(const std::shared_ptr<RaVudURLDownload>&),
        void (RaVudAd::*failure)(const std::shared_ptr<RaVudURLDownload>&));
    void selfRetainingDownloadDidEnd(const std::shared_ptr<RaVudURLDownload>& download);

    RaVudDelegate* m_delegate = nullptr; // not owned; cleared by the controller before it lets go
    std::weak_ptr<RaVudAdDelegate> m_adDelegate;
    RaVudAdState m_state = RaVudAdStateNew;
    // The pending downloads of the request and the click; none once the request has failed.
    std::optional<std::set<std::shared_ptr<RaVudURLDownload>>> m_activeDownloads;
    std::int32_t m_format = 0;
    RaVudAdMedium m_medium = RaVudAdMediumText;
    std::optional<std::string> m_text;
    std::optional<std::string> m_action;
    std::optional<std::string> m_actionImageName;
    std::optional<std::string> m_clickUrl;
    std::optional<std::string> m_jsonpUrl;
    bool m_accountingPixelLoaded = false;
    std::optional<std::string> m_accountingPixelUrl;
    std::optional<std::string> m_trackingPixelUrl;
    std::optional<std::string> m_userString;
    graphics::ImagePtr m_userImage;
    graphics::ImagePtr m_actionImage;

    // Report pixel and developer-message downloads, and the ad's reference to itself while any runs.
    std::set<std::shared_ptr<RaVudURLDownload>> m_selfRetainingDownloads;
    std::shared_ptr<RaVudAd> m_keepAliveForDownloads;
};
