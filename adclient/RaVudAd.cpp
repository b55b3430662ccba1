/*
 * Runs one ad through its life as a state machine driven by download callbacks. request() fetches
 * any missing browser icons, then builds the query from the host delegate and sends the ad
 * request; loadAdWithData reads the reply and fetches the picture and action icon, and the ad
 * becomes Ready when the last of them ends. downloadDidSucceed and downloadDidFail dispatch on
 * m_state, so each state must be set before the download it expects starts. m_activeDownloads
 * tracks the request and click downloads and is reset on failure, while report pixels live in a
 * separate set that keeps the ad alive through m_keepAliveForDownloads.
 */
#include "adclient/RaVudAd.h"

#include "adclient/RaVudAdDelegate.h"
#include "adclient/RaVudDelegate.h"
#include "adclient/actions/RaVudClickToCallAlert.h"
#include "adclient/actions/RaVudClickToContactsAlert.h"
#include "adclient/net/RaVudDeployment.h"
#include "adclient/net/RaVudImageCache.h"
#include "adclient/net/RaVudLocalizer.h"
#include "adclient/net/RaVudLocationManager.h"
#include "adclient/net/RaVudURLDownload.h"
#include "adclient/ui/RaVudBrowserController.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PercentEscaping.h"
#include "platform/foundation/Text.h"
#include "platform/ui/Application.h"
#include "json/CJSONDeserializer.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace {

constexpr graphics::Color DefaultBackgroundColor {0.443, 0.514, 0.631, 1.0};

// "%f" with a full stop whatever the process's locale.
std::string formatFixed(double value)
{
    // Fixed notation writes every digit of the integer part. The largest double has 309 of them,
    // and with a sign, a point and six decimals that still fits in 400.
    char buffer[400]; // enough for any double in fixed notation
    // to_chars ignores the locale and writes no terminator, so the string is built from the range
    // ending at result.ptr.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return std::string(buffer, result.ptr);
}

std::string addressOf(const void* pointer)
{
    char text[32];
    // snprintf truncates rather than overflows if the platform's "%p" text runs past 31
    // characters.
    std::snprintf(text, sizeof text, "%p", pointer);
    return text;
}

// A reply value that is a string; any other kind counts as absent.
std::optional<std::string> stringForKey(const json::Dictionary* reply, std::string_view key)
{
    // A null reply (a body that was not a JSON object) reads like a dictionary without keys, so
    // every field comes out absent.
    const json::Value* value = reply ? reply->find(key) : nullptr;
    const std::u16string* string = value ? value->string() : nullptr;
    if (!string)
        return std::nullopt;
    return foundation::utf16ToUtf8(*string);
}

// A text of the reply, cut to `maximumLength` bytes.
std::optional<std::string> boundedStringForKey(
    const json::Dictionary* reply, std::string_view key, std::size_t maximumLength)
{
    const json::Value* value = reply ? reply->find(key) : nullptr;
    const std::u16string* string = value ? value->string() : nullptr;
    if (!string)
        return std::nullopt;
    // Never more than three bytes of UTF-8 for a code unit: only that much of a long text is converted.
    std::u16string_view units(*string);
    // Each code unit yields at least one byte, so maximumLength + 1 units always give enough to
    // fill the limit. For example, 5000 ASCII units with a limit of 2048 convert 2049 units into
    // 2049 bytes, which are then cut to 2048.
    std::string text = foundation::utf16ToUtf8(units.substr(0, std::min(units.size(), maximumLength + 1)));
    // Only the byte count of the prefix that utf8Prefix returns is kept, so the text is shortened
    // in place without another copy.
    text.resize(foundation::utf8Prefix(text, maximumLength).size());
    return text;
}

std::string describeImage(const graphics::ImagePtr& image)
{
    if (!image)
        return "(null)";
    return "<Image " + addressOf(image.get()) + ": " + std::to_string(image->pixelWidth()) + " x "
        + std::to_string(image->pixelHeight()) + ">";
}

} // namespace

std::shared_ptr<RaVudAd> RaVudAd::createWithAdFormat(std::int32_t format)
{
    // The constructor is private, which std::make_shared cannot reach, so the object is created
    // with new.
    return std::shared_ptr<RaVudAd>(new RaVudAd(format));
}

// m_activeDownloads starts engaged and empty. It becomes nullopt only in requestDidFail, after
// which addDownload stops tracking downloads.
RaVudAd::RaVudAd(std::int32_t format)
    : m_activeDownloads(std::in_place)
    , m_format(format)
{
}

RaVudAd::~RaVudAd()
{
    // Only request and click downloads need cancelling here. While m_selfRetainingDownloads is
    // non-empty, m_keepAliveForDownloads holds the ad, so the destructor cannot run then.
    if (m_activeDownloads) {
        for (const auto& download : *m_activeDownloads)
            download->cancel();
    }
}

// The request.

void RaVudAd::request()
{
    // Any state but New returns, so a second call, or a call after a failure, does nothing.
    if (m_state != RaVudAdStateNew)
        return;
    // This call is not waited for; the icon step starts right after it.
    RaVudLocalizer::sharedLocalizer().downloadResourcesIfNecessary();
    loadBrowserIcons();
}

void RaVudAd::loadBrowserIcons()
{
    m_state = RaVudAdStateLoadingBrowserIcons;
    // A download that fails at once reaches requestDidFail and the ad delegate, which may drop the
    // ad; this reference keeps the ad alive until the state check below.
    auto keepAlive = shared_from_this();
    // A missing delegate, or one that does not implement useEmbeddedWebView, counts as using the
    // embedded browser.
    bool useEmbeddedWebView = !m_delegate || m_delegate->useEmbeddedWebView().resultOr(true);
    if (useEmbeddedWebView) {
        bool started = false;
        for (const std::string& name : RaVudBrowserController::browserIcons()) {
            // Cached icons are skipped. If every icon is cached, started stays false and the
            // request goes on at once.
            if (RaVudImageCache::sharedCache().imageIsInCache(name))
                continue;
            addDownload(
                RaVudDeployment::staticContentBaseURL() + "/static/iphone/browser/" + name + ".png", name);
            started = true;
            // An icon that failed at once has failed the ad.
            if (m_state != RaVudAdStateLoadingBrowserIcons)
                return;
        }
        // Once a download has started, browserIconDidLoad continues the request when
        // m_activeDownloads empties.
        if (started)
            return;
    }
    browserIconsDidFinishLoading();
}

void RaVudAd::browserIconsDidFinishLoading()
{
    m_state = RaVudAdStateBrowserIconsLoaded;
    // requestAdFromServer accepts only BrowserIconsLoaded, which is set on the line above.
    requestAdFromServer();
}

std::optional<RaVudAd::Parameters> RaVudAd::buildParams() const
{
    // Without a publisher id there is no request to describe.
    std::optional<std::string> publisherId = m_delegate ? m_delegate->publisherId() : std::nullopt;
    if (!publisherId)
        return std::nullopt;

    // Format 0 gives ad_type "bar" and any other value gives "full_screen", matching
    // createWithAdFormat.
    Parameters parameters {
        {"s", *publisherId},
        {"f", "jsonp"},
        {"v", "05377693-mNHA-3374jh993llxik41"},
        {"ex", "1"},
        {"client_sdk", "1"},
        {"ad_type", m_format == 0 ? "bar" : "full_screen"},
    };
    // The device identifier is sent only when the platform supplies one.
    if (const auto& identifier = foundation::Device::current().uniqueIdentifier)
        parameters.emplace_back("isu", *identifier);

    auto addIfPresent = [&](const char* key, const RaVudAnswer<std::optional<std::string>>& answer) {
        // A method that is not implemented, or that answers none, adds no pair, so the key is left
        // out rather than sent empty.
        if (answer.isImplemented() && answer.result())
            parameters.emplace_back(key, *answer.result());
    };
    // m_delegate is non-null from here on, because the publisher id could only come from it.
    if (m_delegate->useTestAd().resultOr(false)) {
        parameters.emplace_back("m", "test");
        addIfPresent("test_action", m_delegate->testAdAction());
    }
    addLocationParams(parameters);
    addIfPresent("d[pc]", m_delegate->postalCode());
    addIfPresent("d[ac]", m_delegate->areaCode());
    addIfPresent("d[gender]", m_delegate->gender());
    auto dateOfBirth = m_delegate->dateOfBirth();
    if (dateOfBirth.isImplemented() && dateOfBirth.result())
        parameters.emplace_back("d[dob]", dateOfBirth.result()->format("yyyyMMdd"));
    parameters.emplace_back("l", RaVudLocalizer::sharedLocalizer().preferredLanguage());
    addIfPresent("search", m_delegate->searchString());
    addIfPresent("k", m_delegate->keywords());
    return parameters;
}

void RaVudAd::addLocationParams(Parameters& parameters) const
{
    // No location is sent unless the host allows it; a host that does not answer counts as a
    // refusal.
    if (!m_delegate->mayAskForLocation().resultOr(false))
        return;
    auto hostLocation = m_delegate->location();
    // A host that implements location() always wins. If it answers none, no coordinate is sent and
    // the location manager is never consulted.
    if (hostLocation.isImplemented()) {
        if (hostLocation.result())
            parameters.emplace_back(
                "d[coord]", RaVudLocationManager::stringForLocation(*hostLocation.result()));
        return;
    }
    auto& provider = RaVudLocationManager::sharedManager();
    if (!provider.locationServicesEnabled())
        return;
    provider.updateIfAppropriate();
    // Both values are read after the update call and sent only as a pair, so a coordinate never
    // goes without its timestamp.
    auto locationString = provider.locationString();
    auto lastUpdated = provider.lastUpdated();
    if (locationString && lastUpdated) {
        parameters.emplace_back("d[coord]", *locationString);
        // Seconds are written with six decimals through formatFixed, e.g. 1.5 becomes "1.500000",
        // so a locale cannot turn the point into a comma.
        parameters.emplace_back("d[coord_timestamp]", formatFixed(lastUpdated->secondsSince1970));
    }
}

std::string RaVudAd::queryStringFromDictionary(const Parameters& parameters)
{
    std::string query;
    // Pairs keep their vector order, e.g. {{"s","a b"},{"f","jsonp"}} gives "s=a%20b&f=jsonp".
    for (const auto& [key, value] : parameters) {
        if (!query.empty())
            query += '&';
        // The UTF-8 rule is the ASCII rule for ASCII text, and lets other text through escaped.
        query += foundation::addPercentEscapesUTF8(key);
        query += '=';
        query += foundation::addPercentEscapesUTF8(value);
    }
    return query;
}

void RaVudAd::requestAdFromServer()
{
    if (m_state != RaVudAdStateBrowserIconsLoaded)
        return;
    auto parameters = buildParams();
    // Without a publisher id the query is empty, and the request is still sent as the endpoint
    // followed by "?".
    std::string query = parameters ? queryStringFromDictionary(*parameters) : std::string();

    std::optional<std::string> endpoint = RaVudDeployment::adRequestEndpoint();
    // A host endpoint replaces the deployment's only when the host implements adserverEndpoint.
    if (m_delegate) {
        // A host that overrides the endpoint but names none gets a request that fails.
        if (auto hostEndpoint = m_delegate->adserverEndpoint(); hostEndpoint.isImplemented())
            endpoint = hostEndpoint.result();
    }
    // The state is set before the download starts, because a callback that arrives at once
    // dispatches on m_state.
    m_state = RaVudAdStateRequestSent;
    addDownload(endpoint ? std::optional(*endpoint + "?" + query) : std::nullopt, std::nullopt);
}

void RaVudAd::addDownload(const std::optional<std::string>& url, std::optional<std::string> identifier)
{
    auto download = RaVudURLDownload::create();
    // The download holds the ad only weakly, so pending downloads never keep it alive; the ad owns
    // them through m_activeDownloads.
    download->setDelegate(weak_from_this(), &RaVudAd::downloadDidSucceed, &RaVudAd::downloadDidFail);
    download->setIdentifier(std::move(identifier));
    // Owned before it starts, so that a download failing at once finds itself in the set and leaves it.
    if (m_activeDownloads)
        m_activeDownloads->insert(download);
    download->loadContentsOfURLAtString(url);
}

void RaVudAd::requestDidSucceed()
{
    // pictureDidLoad calls this once the last picture download has ended.
    m_state = RaVudAdStateReady;
    auto keepAlive = shared_from_this();
    if (auto adDelegate = m_adDelegate.lock())
        adDelegate->adDidLoad(*this);
}

void RaVudAd::requestDidFail()
{
    if (m_activeDownloads) {
        // The set is moved out and the optional reset before any cancel. Later adds and callbacks
        // then find nothing to track, and the destructor has nothing left to cancel.
        auto pending = std::move(*m_activeDownloads);
        m_activeDownloads.reset();
        for (const auto& download : pending)
            download->cancel();
    }
    m_state = RaVudAdStateFailed;
    auto keepAlive = shared_from_this();
    if (auto adDelegate = m_adDelegate.lock())
        adDelegate->adDidFailToLoad(*this);
}

// The reply.

void RaVudAd::downloadDidSucceed(const std::shared_ptr<RaVudURLDownload>& download)
{
    // Erasing from m_activeDownloads may drop the download's last owner; this copy keeps it alive
    // for the whole call.
    auto held = download;
    switch (m_state) {
    case RaVudAdStateLoadingBrowserIcons:
        browserIconDidLoad(held);
        break;
    case RaVudAdStateRequestSent:
        if (m_activeDownloads)
            m_activeDownloads->erase(held);
        // The body is read before cancel() ends the download.
        loadAdWithData(held->data());
        held->cancel();
        break;
    case RaVudAdStateLoadingImages:
        pictureDidLoad(held);
        break;
    case RaVudAdStateClicked:
        if (m_activeDownloads)
            m_activeDownloads->erase(held);
        performClickWithData(held->data());
        held->cancel();
        break;
    // Callbacks in these states are ignored, e.g. a second click reply after clickDidSucceed has
    // already set Ready.
    case RaVudAdStateNew:
    case RaVudAdStateBrowserIconsLoaded:
    case RaVudAdStateReady:
    case RaVudAdStateFailed:
        break;
    }
}

void RaVudAd::downloadDidFail(const std::shared_ptr<RaVudURLDownload>& download)
{
    auto held = download;
    // The download is erased before dispatch, so requestDidFail's cancel loop skips it; it is
    // cancelled once, at the end.
    if (m_activeDownloads)
        m_activeDownloads->erase(held);
    switch (m_state) {
    case RaVudAdStateLoadingBrowserIcons:
    case RaVudAdStateRequestSent:
    case RaVudAdStateLoadingImages:
        requestDidFail();
        break;
    // A failed click returns the ad to Ready rather than failing it.
    case RaVudAdStateClicked:
        clickDidFail();
        break;
    case RaVudAdStateNew:
    case RaVudAdStateBrowserIconsLoaded:
    case RaVudAdStateReady:
    case RaVudAdStateFailed:
        break;
    }
    held->cancel();
}

void RaVudAd::browserIconDidLoad(const std::shared_ptr<RaVudURLDownload>& download)
{
    // The download is erased first so the emptiness check below counts it as done.
    m_activeDownloads->erase(download);
    auto icon = graphics::Image::decode(download->data());
    download->cancel();
    if (!icon) {
        requestDidFail();
        return;
    }
    // The identifier is the icon name given in loadBrowserIcons, so the next ad's cache check
    // finds the icon.
    RaVudImageCache::sharedCache().storeImage(*icon, download->identifier().value_or(""));
    if (m_activeDownloads->empty())
        browserIconsDidFinishLoading();
}

void RaVudAd::pictureDidLoad(const std::shared_ptr<RaVudURLDownload>& download)
{
    m_activeDownloads->erase(download);
    const auto& identifier = download->identifier();
    // Only these two identifiers are decoded; any other download that completes here is just
    // removed and cancelled.
    if (identifier == "userImage" || identifier == "actionIcon") {
        auto picture = graphics::Image::decode(download->data());
        if (!picture) {
            download->cancel();
            requestDidFail();
            return;
        }
        if (identifier == "userImage") {
            m_userImage = std::move(picture);
        } else {
            // The icon is cached under m_actionImageName, so a later ad with the same icon name
            // takes it from the cache in loadAdWithData.
            RaVudImageCache::sharedCache().storeImage(*picture, m_actionImageName.value_or(""));
            m_actionImage = std::move(picture);
        }
    }
    download->cancel();
    // Success needs every picture download to end. When the action icon came from the cache, that
    // is the user image alone.
    if (m_activeDownloads->empty())
        requestDidSucceed();
}

void RaVudAd::loadAdWithData(const foundation::Data& data)
{
    // An empty body fails before any parsing.
    if (data.empty()) {
        requestDidFail();
        return;
    }
    auto reply = json::CJSONDeserializer::deserializer()->deserializeAsDictionary(data, nullptr);
    // When the reply is not an object, values is null, every lookup finds nothing and the validity
    // check below fails.
    const json::Dictionary* values = reply ? &*reply : nullptr;

    m_text = boundedStringForKey(values, "text", MaximumTextLength);
    m_action = stringForKey(values, "6");
    m_actionImageName = stringForKey(values, "18");
    // Without key "18", the action names the icon, e.g. action "call" fetches
    // /static/iphone/img/call.png.
    if (!m_actionImageName)
        m_actionImageName = m_action;
    m_userString = boundedStringForKey(values, "8", MaximumUserStringLength);
    m_clickUrl = stringForKey(values, "url");
    m_jsonpUrl = stringForKey(values, "jsonp_url");

    std::optional<std::string> pictureUrl;
    // A "banner" URL takes precedence; otherwise a "204" path is appended to the static content
    // base URL.
    if (auto banner = stringForKey(values, "banner")) {
        m_medium = RaVudAdMediumBanner;
        pictureUrl = std::move(banner);
    } else if (auto picturePath = stringForKey(values, "204")) {
        m_medium = RaVudAdMediumText;
        pictureUrl = RaVudDeployment::staticContentBaseURL() + *picturePath;
    }

    // A banner may lack "text" and a text ad may not, e.g. a reply with action, url and "204" but
    // no "text" fails.
    bool valid = m_action && m_actionImageName && m_clickUrl && pictureUrl
        && (m_text || m_medium == RaVudAdMediumBanner);
    if (!valid) {
        requestDidFail();
        return;
    }

    // pictureDidLoad runs only in LoadingImages, so the state must be set before the first picture
    // download starts.
    m_state = RaVudAdStateLoadingImages;
    auto keepAlive = shared_from_this();
    addDownload(pictureUrl, "userImage");
    // A picture that failed at once has failed the ad: nothing more is fetched for it.
    if (m_state != RaVudAdStateLoadingImages)
        return;

    auto& cache = RaVudImageCache::sharedCache();
    if (cache.imageIsInCache(*m_actionImageName))
        m_actionImage = cache.fetchImageNamed(*m_actionImageName);
    // A cached icon that no longer decodes is fetched again.
    if (!m_actionImage) {
        addDownload(
            RaVudDeployment::staticContentBaseURL() + "/static/iphone/img/" + *m_actionImageName + ".png",
            "actionIcon");
        // As above, a download that failed at once has already reported the failure, and nothing
        // more is done.
        if (m_state != RaVudAdStateLoadingImages)
            return;
    }

    // Pixel URLs are kept only for banners, and empty strings count as absent.
    if (m_medium == RaVudAdMediumBanner) {
        auto nonEmpty = [&](std::string_view key) {
            auto value = stringForKey(values, key);
            return value && !value->empty() ? value : std::nullopt;
        };
        m_accountingPixelUrl = nonEmpty("cpm_url");
        m_trackingPixelUrl = nonEmpty("tracking_pixel");
    }
}

bool RaVudAd::readyForDisplay() const
{
    return m_state == RaVudAdStateReady || m_state == RaVudAdStateClicked;
}

// Report pixels and developer messages.

void RaVudAd::loadAccountingPixel()
{
    if (m_accountingPixelLoaded)
        return;
    // The flag is set even when there are no pixel URLs, so later calls return at once.
    m_accountingPixelLoaded = true;
    if (m_accountingPixelUrl) {
        startSelfRetainingDownload(*m_accountingPixelUrl, "accountingPixel",
            &RaVudAd::accountingPixelDownloadDidSucceed, &RaVudAd::accountingPixelDownloadDidFail);
    }
    if (m_trackingPixelUrl) {
        startSelfRetainingDownload(*m_trackingPixelUrl, "trackingPixel",
            &RaVudAd::accountingPixelDownloadDidSucceed, &RaVudAd::accountingPixelDownloadDidFail);
    }
}

void RaVudAd::startSelfRetainingDownload(const std::string& url, std::string identifier,
    void (RaVudAd::*success)(const std::shared_ptr<RaVudURLDownload>&),
    void (RaVudAd::*failure)(const std::shared_ptr<RaVudURLDownload>&))
{
    // A download that fails at once may drop the ad's last reference inside the load.
    auto keepAlive = shared_from_this();
    auto download = RaVudURLDownload::create();
    download->setDelegate(weak_from_this(), success, failure);
    download->setIdentifier(std::move(identifier));
    // The download enters the set before the ad holds itself, and every download reassigns the
    // same self-reference.
    m_selfRetainingDownloads.insert(download);
    m_keepAliveForDownloads = keepAlive;
    download->loadContentsOfURLAtString(url);
}

void RaVudAd::selfRetainingDownloadDidEnd(const std::shared_ptr<RaVudURLDownload>& download)
{
    // The ad lets go of itself only when the set is empty, so with two pixels the reference
    // survives until both have ended.
    download->cancel();
    m_selfRetainingDownloads.erase(download);
    // Moving the reference into a local releases it when the block closes, after the last member
    // access.
    if (m_selfRetainingDownloads.empty()) {
        // Let go last: this may end the ad's life, after which nothing of it is touched.
        auto last = std::move(m_keepAliveForDownloads);
    }
}

void RaVudAd::accountingPixelDownloadDidSucceed(const std::shared_ptr<RaVudURLDownload>& download)
{
    selfRetainingDownloadDidEnd(download);
}

void RaVudAd::accountingPixelDownloadDidFail(const std::shared_ptr<RaVudURLDownload>& download)
{
    selfRetainingDownloadDidEnd(download);
}

void RaVudAd::developerMessageDownloadDidSucceed(const std::shared_ptr<RaVudURLDownload>& download)
{
    auto body = foundation::stringView(download->data());
    // A body that is not valid UTF-8 is dropped without a log.
    if (foundation::isValidUtf8(body)) {
        std::string message = foundation::trimmingWhitespaceAndNewlines(body);
        if (!message.empty())
            foundation::log(message);
    }
    selfRetainingDownloadDidEnd(download);
}

void RaVudAd::developerMessageDownloadDidFail(const std::shared_ptr<RaVudURLDownload>& download)
{
    selfRetainingDownloadDidEnd(download);
}

// The click.

void RaVudAd::click()
{
    // No state check is made here. The state change routes the next reply to performClickWithData,
    // and a missing click URL makes the download fail and reach clickDidFail.
    m_state = RaVudAdStateClicked;
    auto keepAlive = shared_from_this();
    addDownload(m_jsonpUrl, std::nullopt);
}

void RaVudAd::performClickWithData(const foundation::Data& data)
{
    // clickDidSucceed reports to the ad delegate, which may drop the ad while the action below
    // still uses it.
    auto keepAlive = shared_from_this();
    if (data.empty()) {
        clickDidFail();
        return;
    }
    // A reply that is not a JSON object is read as one without keys.
    auto reply = json::CJSONDeserializer::deserializer()->deserializeAsDictionary(data, nullptr);
    const json::Dictionary* values = reply ? &*reply : nullptr;

    // A destination that is not a string fails the click; a string that is no URL leaves the click
    // without a destination.
    std::optional<foundation::URL> url;
    // An absent "redirect_url" leaves url empty without failing the click.
    if (const json::Value* redirect = values ? values->find("redirect_url") : nullptr) {
        const std::u16string* text = redirect->string();
        if (!text) {
            clickDidFail();
            return;
        }
        url = foundation::URL::fromString(foundation::utf16ToUtf8(*text));
    }
    auto acquisitionURL = stringForKey(values, "acquisition_url");
    const json::Value* contact = values ? values->find("contact") : nullptr;

    // Reported before the action, whatever the action and whether it can be carried out.
    clickDidSucceed();

    // Actions are compared exactly, so e.g. "URL" falls through to the last branch.
    const std::string action = m_action.value_or("");
    if (action == "url") {
        launchWebClick(url);
    } else if (action == "canvas") {
        launchCanvasClick(url);
    } else if (action == "call") {
        // The confirmation is shown only when the alert could be created from the destination.
        if (auto alert = RaVudClickToCallAlert::initWithPhoneNumber(url, std::move(acquisitionURL)))
            alert->show();
    } else if (action == "contact") {
        auto alert = RaVudClickToContactsAlert::initWithContact(
            contact ? contact->dictionary() : nullptr, std::move(acquisitionURL));
        if (alert)
            alert->show();
    } else if (url) {
        // Without a destination there is nothing to open.
        ui::Application::shared().openURL(*url);
    }
}

void RaVudAd::launchWebClick(const std::optional<foundation::URL>& url)
{
    // A host that declines the embedded browser gets presentWebView; if it does not implement
    // that, the platform opens the destination, when there is one.
    if (m_delegate && !m_delegate->useEmbeddedWebView().resultOr(true)) {
        if (!m_delegate->presentWebView(url).isImplemented() && url)
            ui::Application::shared().openURL(*url);
        return;
    }
    auto adDelegate = m_adDelegate.lock();
    // An ad delegate that is already gone is treated like one that does not implement the call.
    if (!adDelegate || !adDelegate->displayEmbeddedBrowserWithAd(*this, url).isImplemented())
        foundation::log(
            "RaVud internal error: adDelegate does not respond to displayEmbeddedBrowserWithAd:url:");
}

void RaVudAd::launchCanvasClick(const std::optional<foundation::URL>& url)
{
    auto adDelegate = m_adDelegate.lock();
    if (!adDelegate || !adDelegate->displayCanvasWithAd(*this, url).isImplemented())
        foundation::log("RaVud internal error: adDelegate does not respond to displayCanvasWithAd:url:");
}

void RaVudAd::clickDidSucceed()
{
    // Returning to Ready keeps the ad displayable and makes any later click replies be ignored.
    m_state = RaVudAdStateReady;
    auto keepAlive = shared_from_this();
    if (auto adDelegate = m_adDelegate.lock())
        adDelegate->clickDidSucceed(*this);
}

void RaVudAd::clickDidFail()
{
    // A failed click leaves the ad displayable, just as a successful one does.
    m_state = RaVudAdStateReady;
    auto keepAlive = shared_from_this();
    if (auto adDelegate = m_adDelegate.lock())
        adDelegate->clickDidFail(*this);
}

// Appearance.

graphics::Color RaVudAd::backgroundColor() const
{
    if (m_delegate)
        return m_delegate->adBackgroundColor().resultOr(std::nullopt).value_or(DefaultBackgroundColor);
    return DefaultBackgroundColor;
}

graphics::Color RaVudAd::textColor() const
{
    if (m_delegate)
        return m_delegate->adTextColor().resultOr(std::nullopt).value_or(graphics::Color::white());
    return graphics::Color::white();
}

int RaVudAd::spinnerStyle() const
{
    // Without a host delegate, or without an answer, the style is 1.
    return m_delegate && m_delegate->useGraySpinner().resultOr(false) ? 2 : 1;
}

std::string RaVudAd::description() const
{
    // "(null)" marks an ad whose request failed, since failure resets m_activeDownloads.
    std::string downloads = "(null)";
    if (m_activeDownloads) {
        downloads = "{(";
        bool first = true;
        for (const auto& download : *m_activeDownloads) {
            downloads += first ? "" : ", ";
            downloads += download->description();
            first = false;
        }
        downloads += ")}";
    }
    // Absent texts print as (null), matching the format described in the header.
    return "<RaVudAd " + addressOf(this) + ": '" + m_text.value_or("(null)") + "', '"
        + m_action.value_or("(null)") + "', '" + m_clickUrl.value_or("(null)") + "', "
        + describeImage(m_userImage) + ", " + describeImage(m_actionImage) + ", " + downloads + ">";
}
