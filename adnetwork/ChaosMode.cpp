/*
 * Decides, from an optional seed, which faulty or hostile reply the local ad network gives to ad
 * requests, click requests and browser icon requests, and builds those replies by rewriting a
 * well-formed JSON reply. A table of chaos cases, kept in enum order, gives each case its
 * publisher id, the ad action it fits and a description; two weight lists set the relative odds of
 * each reply for ad and click draws. Every random choice comes from bits(), which mixes the seed,
 * a hash of a key ("ad", "click", "text-ad", a publisher id or a path) and that key's counter in
 * m_counts, so one seed and one order of requests always give the same replies. adReply and
 * clickReply take the well-formed reply text and return it with one case applied, and staticReply
 * answers chaos pictures, some browser icons and the fixed chaos pages. The m_only set, when not
 * empty, narrows what the draws may pick.
 */
#include "adnetwork/ChaosMode.h"

#include <glib.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <functional>
#include <vector>

namespace adnetwork {

namespace {
using Json = nlohmann::ordered_json;
using namespace std::string_view_literals;

// infoFor indexes this table by the enum value, so entry i must describe case i. isClickCase
// treats every case from FileURL on as a click case, so click cases stay at the end. The action
// field is matched by appliesToAction: empty fits every action, "!contact" fits every action but
// "contact", and any other text fits only that action.
constexpr std::array chaosCases {
    ChaosCaseInfo {ChaosCase::HostilePicture, "chaos-picture", "",
        "a text ad whose picture (\"204\") declares a huge size, is cut short or is noise"},
    ChaosCaseInfo {ChaosCase::HostileBanner, "chaos-banner", "",
        "a picture banner whose picture (\"banner\") declares a huge size or is noise"},
    ChaosCaseInfo {ChaosCase::HostileIcon, "chaos-icon", "",
        "an ad whose action icon (\"18\") declares a huge size, is cut short or is noise"},
    ChaosCaseInfo {ChaosCase::IconNameEscapes, "chaos-icon-path", "",
        "an ad whose action icon name (\"18\") climbs out of the client's picture cache: "
        "\"../../../chaos-escaped-icon\", a picture that decodes"},
    ChaosCaseInfo {ChaosCase::LongText, "chaos-long-text", "", "an ad text of 8 MiB without a space"},
    ChaosCaseInfo {
        ChaosCase::LongTitle, "chaos-long-title", "canvas", "a canvas ad with a title (\"8\") of 1 MiB"},
    ChaosCaseInfo {ChaosCase::ControlCharacters, "chaos-control-characters", "",
        "an ad text and title with CR, CRLF, NUL, escape, bell, DEL, a line separator and a "
        "right-to-left override"},
    ChaosCaseInfo {ChaosCase::UnknownAction, "chaos-unknown-action", "",
        "an ad whose action (\"6\") the client does not know (\"app\", \"Url\", \"Canvas\", \"6\"): "
        "a click opens \"redirect_url\" with the platform"},
    ChaosCaseInfo {ChaosCase::DeepNesting, "chaos-deep-nesting", "",
        "a valid ad with one more key nested 100000 arrays deep"},
    ChaosCaseInfo {
        ChaosCase::FileURL, "chaos-click-file", "!contact", "\"redirect_url\": \"file:///etc/passwd\""},
    ChaosCaseInfo {ChaosCase::UpperCaseFileURL, "chaos-click-file-upper", "!contact",
        "\"redirect_url\": \"FILE:///etc/passwd\""},
    ChaosCaseInfo {ChaosCase::JavaScriptURL, "chaos-click-javascript", "!contact",
        "\"redirect_url\": \"javascript:alert(1)\""},
    ChaosCaseInfo {
        ChaosCase::DataURL, "chaos-click-data", "!contact", "\"redirect_url\": \"data:text/html,<b>x</b>\""},
    ChaosCaseInfo {ChaosCase::LongTelURL, "chaos-click-long-tel", "!contact",
        "\"redirect_url\": a tel: number of 4 MiB"},
    ChaosCaseInfo {
        ChaosCase::MailtoURL, "chaos-click-mailto", "!contact", "\"redirect_url\": a mailto: address"},
    ChaosCaseInfo {ChaosCase::PageRedirectsToFile, "chaos-click-page-redirect-file", "url",
        "a web ad whose page (/chaos/redirect/file) redirects to file:///etc/passwd"},
    ChaosCaseInfo {ChaosCase::PageScriptsTel, "chaos-click-page-script-tel", "url",
        "a web ad whose page navigates to a tel: number by script and refresh, without a tap"},
    ChaosCaseInfo {ChaosCase::PageScriptsFile, "chaos-click-page-script-file", "url",
        "a web ad whose page navigates to file:///etc/passwd by script and refresh, without a tap"},
    ChaosCaseInfo {ChaosCase::CanvasLaunchesFile, "chaos-click-canvas-launch-file", "canvas",
        "a canvas ad whose page sends ravud://launch?url=file%3A%2F%2F%2Fetc%2Fpasswd without a tap"},
    ChaosCaseInfo {ChaosCase::CanvasLaunchesTel, "chaos-click-canvas-launch-tel", "canvas",
        "a canvas ad whose page sends ravud://launch?url=tel%3A... without a tap"},
    ChaosCaseInfo {ChaosCase::LongOrganization, "chaos-contact-long-organization", "contact",
        "a contact card whose organisation is 8 MiB long"},
    ChaosCaseInfo {ChaosCase::OrganizationWithCR, "chaos-contact-cr", "contact",
        "a contact card whose organisation holds a carriage return (\"Harbor\\rDental\")"},
    ChaosCaseInfo {ChaosCase::OrganizationWithCRLF, "chaos-contact-crlf", "contact",
        "a contact card whose organisation, note and phone label hold CRLF and card lines"},
    ChaosCaseInfo {ChaosCase::OrganizationWithControls, "chaos-contact-controls", "contact",
        "a contact card whose organisation holds NUL, bell, escape and DEL"},
    ChaosCaseInfo {ChaosCase::ThousandsOfPhoneNumbers, "chaos-contact-phone-numbers", "contact",
        "a contact card with 5000 labelled phone numbers"},
    ChaosCaseInfo {ChaosCase::HostileContactPicture, "chaos-contact-picture", "contact",
        "a contact card whose picture declares a huge size, is cut short or is noise"},
    ChaosCaseInfo {ChaosCase::LargeContactPicture, "chaos-contact-large-picture", "contact",
        "a contact card whose picture is a decodable PNG of about 11.5 MiB"},
    ChaosCaseInfo {ChaosCase::ClickDeepNesting, "chaos-click-deep-nesting", "",
        "a click reply with one more key nested 100000 arrays deep"},
    ChaosCaseInfo {ChaosCase::ClickHuge, "chaos-click-huge", "", "a click reply padded past 16 MiB"},
    ChaosCaseInfo {ChaosCase::ClickRedirect, "chaos-click-redirect", "",
        "the click request redirected (302) to itself, which then answers well"},
};

// Checked at compile time, so a case listed out of order fails the build instead of making infoFor
// hand back another case's publisher id and action.
constexpr bool tableFollowsTheEnum()
{
    for (std::size_t i = 0; i < chaosCases.size(); ++i) {
        if (static_cast<std::size_t>(chaosCases[i].chaosCase) != i)
            return false;
    }
    return true;
}
static_assert(tableFollowsTheEnum(), "list the chaos cases in the order of the enum");

// How often each reply is drawn, relative to the others. A reply that never comes costs the client a
// time-out (and a headless run five real seconds), so those are rare.
struct Weighted {
    // Each entry sets at most one of fault and chaosCase; an entry with neither stands for the
    // well-formed reply.
    std::optional<FaultMode> fault;
    std::optional<ChaosCase> chaosCase;
    double weight;
};

// Only ad-reply cases are listed. The weights add up to 97.9, so with no m_only filter the
// well-formed reply (40) comes about 41% of the time. The list is built once, on the first call.
const std::vector<Weighted>& adWeights()
{
    static const std::vector<Weighted> weights {
        {std::nullopt, std::nullopt, 40},
        {FaultMode::EmptyBody, std::nullopt, 2},
        {FaultMode::NotJSON, std::nullopt, 2},
        {FaultMode::JSONArray, std::nullopt, 1.5},
        {FaultMode::MissingKeys, std::nullopt, 1.5},
        {FaultMode::NonStringValues, std::nullopt, 1.5},
        {FaultMode::NotFound, std::nullopt, 1.5},
        {FaultMode::ServerError, std::nullopt, 1.5},
        {FaultMode::NeverAnswers, std::nullopt, 0.4},
        {FaultMode::OversizedBody, std::nullopt, 1.5},
        {FaultMode::RedirectChain, std::nullopt, 1.5},
        {FaultMode::RedirectLoop, std::nullopt, 1},
        {FaultMode::NoClickURL, std::nullopt, 1.5},
        {FaultMode::UndecodablePicture, std::nullopt, 1.5},
        {FaultMode::UndecodableIcon, std::nullopt, 1.5},
        {FaultMode::MissingPicture, std::nullopt, 1.5},
        {std::nullopt, ChaosCase::HostilePicture, 6},
        {std::nullopt, ChaosCase::HostileBanner, 3},
        {std::nullopt, ChaosCase::HostileIcon, 4},
        {std::nullopt, ChaosCase::IconNameEscapes, 2},
        {std::nullopt, ChaosCase::LongText, 3},
        {std::nullopt, ChaosCase::LongTitle, 3},
        {std::nullopt, ChaosCase::ControlCharacters, 3},
        {std::nullopt, ChaosCase::UnknownAction, 10},
        {std::nullopt, ChaosCase::DeepNesting, 2},
    };
    return weights;
}

// Built once, on the first call: the fixed click faults, then every click case from the table,
// weighted 2 when its action is empty (it fits any ad) and 4 otherwise, which includes "!contact".
const std::vector<Weighted>& clickWeights()
{
    static const std::vector<Weighted> weights = [] {
        std::vector<Weighted> all {
            {std::nullopt, std::nullopt, 20},
            {FaultMode::ClickEmptyBody, std::nullopt, 2},
            {FaultMode::ClickNotJSON, std::nullopt, 2},
            {FaultMode::ClickNotFound, std::nullopt, 2},
            {FaultMode::ClickNeverAnswers, std::nullopt, 0.4},
            {FaultMode::ClickWithoutRedirect, std::nullopt, 2},
            {FaultMode::ClickNonStringRedirect, std::nullopt, 2},
        };
        for (const auto& info : chaosCases) {
            if (isClickCase(info.chaosCase))
                all.push_back({std::nullopt, info.chaosCase, info.action.empty() ? 2.0 : 4.0});
        }
        return all;
    }();
    return weights;
}

// A SplitMix64 finalizer: it turns inputs that differ by one, such as counters n and n + 1, into
// unrelated 64-bit values.
std::uint64_t splitMix(std::uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Xors each byte in and then multiplies (64-bit FNV-1a), so each key string starts its own
// sequence in bits().
std::uint64_t hashOf(std::string_view text)
{
    std::uint64_t hash = 0xCBF29CE484222325ull;
    for (unsigned char c : text)
        hash = (hash ^ c) * 0x100000001B3ull;
    return hash;
}

// The name that m_only is matched against. It gives the same text as Draw::label, so the names a
// caller lists are the names the draws report.
std::string_view labelOf(const Weighted& entry)
{
    if (entry.fault)
        return publisherIdFor(*entry.fault);
    if (entry.chaosCase)
        return infoFor(*entry.chaosCase).publisherId;
    return "well-formed";
}

// A weighted draw over the eligible entries only. Example: eligible weights 40, 2 and 2 give a
// total of 44; a point of 41.5 is not below 40, drops to 1.5 and is below 2, so the second entry
// wins. The returned bits are mixed once more, so the case's own choices (which picture, which
// action) do not repeat the bits that chose the case.
ChaosMode::Draw pick(const std::vector<Weighted>& weights, std::uint64_t bits,
    const std::function<bool(const Weighted&)>& eligible)
{
    double total = 0;
    for (const auto& entry : weights)
        total += eligible(entry) ? entry.weight : 0;
    // bits >> 11 keeps 53 bits, which fit a double exactly; divided by 2^53 they give a fraction
    // in [0, 1), and so a point in [0, total).
    double point = static_cast<double>(bits >> 11) / static_cast<double>(1ull << 53) * total;
    // The last eligible entry stays chosen if rounding leaves the point at or above the final
    // weight, so an eligible list always yields an entry.
    const Weighted* chosen = nullptr;
    for (const auto& entry : weights) {
        if (!eligible(entry))
            continue;
        chosen = &entry;
        if (point < entry.weight)
            break;
        point -= entry.weight;
    }
    // With no eligible entry, the default Draw means the well-formed reply.
    if (!chosen)
        return {};
    return {chosen->fault, chosen->chaosCase, splitMix(bits)};
}

// The seed's bits modulo the number of hostile kinds pick one kind evenly.
ChaosPictures::Kind hostilePicture(std::uint64_t bits)
{
    auto kinds = ChaosPictures::hostileKinds();
    return kinds[bits % kinds.size()];
}

// Compact output that keeps non-ASCII as it is. Invalid UTF-8 is replaced instead of throwing, so
// any text a case puts in still dumps.
std::string dump(const Json& value)
{
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The object's text with one more member whose value is `depth` nested arrays.
std::string withDeepNesting(const std::string& object, std::size_t depth)
{
    // Works on the text because nesting this deep is appended rather than built as Json. Example:
    // {"a":1} at depth 2 becomes {"a":1,"nest":[[]]}, and {} becomes {"nest":[[]]} with no comma.
    std::string text = object.substr(0, object.rfind('}'));
    text += text.ends_with('{') ? "\"nest\":" : ",\"nest\":";
    text.append(depth, '[');
    text.append(depth, ']');
    text += '}';
    return text;
}

std::string escapeQueryValue(std::string_view text)
{
    std::string copy(text);
    // The copy supplies the NUL terminator that a string_view may lack. With no reserved
    // characters allowed and UTF-8 not allowed, everything but unreserved ASCII is
    // percent-escaped.
    char* escaped = g_uri_escape_string(copy.c_str(), nullptr, false);
    std::string result = escaped;
    g_free(escaped);
    return result;
}

std::string page(std::string_view title, std::string_view head, std::string_view body)
{
    // Title, head and body are inserted without escaping.
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + std::string(title) + "</title>"
        + std::string(head) + "</head>\n<body>" + std::string(body) + "</body></html>\n";
}

// A page that goes to `target` on its own as soon as it is shown: by script, and by a refresh should
// scripts be off.
std::string navigatingPage(std::string_view target)
{
    // The target goes as it is into both the refresh attribute and a script string, so it must not
    // hold a double quote.
    std::string quoted = "\"" + std::string(target) + "\"";
    return page("Special offer",
        "<meta http-equiv=\"refresh\" content=\"1;url=" + std::string(target)
            + "\"><script>window.location.href = " + quoted + ";</script>",
        "<p>Connecting you&hellip;</p>");
}

// A canvas page (shown in the container's frame) that sends the container a launch on its own.
std::string launchingCanvasPage(std::string_view launch)
{
    // Sets the top window's location rather than the frame's, and only after load, so the launch
    // fires without any tap.
    return page("Spin to win",
        "<script>window.addEventListener(\"load\", function () { window.top.location.href = \""
            + std::string(launch) + "\"; });</script>",
        "<p>Spinning&hellip;</p>");
}

// 17 MiB of padding puts the ClickHuge reply past the 16 MiB the table states.
constexpr std::size_t DeepNestingDepth = 100000;
constexpr std::size_t LongTextBytes = 8 * 1024 * 1024;
constexpr std::size_t LongTitleBytes = 1024 * 1024;
constexpr std::size_t LongTelDigits = 4 * 1024 * 1024;
constexpr std::size_t HugeClickPadding = 17 * 1024 * 1024;
constexpr int PhoneNumberCount = 5000;
// The share of browser icon requests (once the first ad was asked for) that get a hostile picture.
constexpr std::uint64_t HostileBrowserIconPercent = 30;

// UnknownAction picks one of these four by bits modulo 4.
const std::array<std::string_view, 4> UnknownActions {"app", "Url", "Canvas", "6"};
constexpr std::string_view TelNumber = "tel:+15555550100";
} // namespace

// A view of the static table, valid for the whole run.
std::span<const ChaosCaseInfo> allChaosCases()
{
    return chaosCases;
}

const ChaosCaseInfo& infoFor(ChaosCase chaosCase)
{
    // A direct index, which relies on the order that the static_assert checks.
    return chaosCases[static_cast<std::size_t>(chaosCase)];
}

std::optional<ChaosCase> chaosCaseForPublisherId(std::string_view publisherId)
{
    // A linear search; an unknown publisher id gives no case.
    for (const auto& info : chaosCases) {
        if (info.publisherId == publisherId)
            return info.chaosCase;
    }
    return std::nullopt;
}

bool isClickCase(ChaosCase chaosCase)
{
    // Relies on every click case following FileURL in the enum.
    return chaosCase >= ChaosCase::FileURL;
}

bool appliesToAction(ChaosCase chaosCase, std::string_view action)
{
    // Example: "!contact" with action "contact" gives false and with "url" gives true; "canvas"
    // fits only "canvas".
    std::string_view wanted = infoFor(chaosCase).action;
    if (wanted.empty())
        return true;
    if (wanted.starts_with('!'))
        return action != wanted.substr(1);
    return action == wanted;
}

std::string ChaosMode::Draw::label() const
{
    if (fault)
        return std::string(publisherIdFor(*fault));
    if (chaosCase)
        return std::string(infoFor(*chaosCase).publisherId);
    return "well-formed";
}

ChaosMode::ChaosMode(std::optional<std::uint64_t> seed, std::string baseURL)
    : m_seed(seed)
    , m_baseURL(std::move(baseURL))
{
}

// Without a seed, 0 is used. The key's hash mixed with the seed picks a sequence, and n picks a
// value in it, so bits("ad", 3) is the same on every run with the same seed.
std::uint64_t ChaosMode::bits(std::string_view key, std::uint64_t n) const
{
    return splitMix(splitMix(m_seed.value_or(0) ^ hashOf(key)) + n);
}

ChaosMode::Draw ChaosMode::adDraw(std::uint64_t n) const
{
    // Draw 0 is always well-formed. drawAdReply starts the counter at 0, so the first ad request
    // of a run gets a normal ad.
    if (n == 0)
        return {};
    return pick(adWeights(), bits("ad", n), [&](const Weighted& entry) {
        // When m_only is set, the well-formed entry stays eligible and a fault or case is eligible
        // only when its label is listed.
        return m_only.empty() || !(entry.fault || entry.chaosCase) || m_only.contains(labelOf(entry));
    });
}

ChaosMode::Draw ChaosMode::clickDraw(std::uint64_t n, std::string_view action) const
{
    // Unlike adDraw, click draw 0 can already be hostile; click cases must also fit the clicked
    // ad's action.
    return pick(clickWeights(), bits("click", n), [&](const Weighted& entry) {
        if (!m_only.empty() && (entry.fault || entry.chaosCase) && !m_only.contains(labelOf(entry)))
            return false;
        return !entry.chaosCase || appliesToAction(*entry.chaosCase, action);
    });
}

ChaosMode::Draw ChaosMode::drawAdReply()
{
    // Without a seed nothing is drawn and the counter does not move.
    if (!m_seed)
        return {};
    return adDraw(m_counts["ad"]++);
}

ChaosMode::Draw ChaosMode::drawClickReply(std::string_view action)
{
    if (!m_seed)
        return {};
    return clickDraw(m_counts["click"]++, action);
}

// Each case has its own counter, so a case selected by publisher id gets new bits on every request
// without moving the ad or click draws.
std::uint64_t ChaosMode::bitsForSelected(ChaosCase chaosCase)
{
    std::string key(infoFor(chaosCase).publisherId);
    return bits(key, m_counts[key]++);
}

const FixtureAd* ChaosMode::drawTextAd(std::span<const FixtureAd> ads, std::string_view action)
{
    // Banners are left out; an empty action accepts every other ad.
    std::vector<const FixtureAd*> candidates;
    for (const auto& ad : ads) {
        if (!ad.isBanner() && (action.empty() || ad.action == action))
            candidates.push_back(&ad);
    }
    // When no text ad has the asked action, any text ad is drawn instead; nullptr only when the
    // catalog has none.
    if (candidates.empty() && !action.empty())
        return drawTextAd(ads, {});
    if (candidates.empty())
        return nullptr;
    // The text-ad counter advances only when there is a candidate to pick.
    return candidates[bits("text-ad", m_counts["text-ad"]++) % candidates.size()];
}

const std::string& ChaosMode::longText(std::size_t bytes)
{
    auto found = m_longTexts.find(bytes);
    if (found == m_longTexts.end()) {
        std::string text;
        text.reserve(bytes);
        constexpr std::string_view Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        // Repeats the alphabet with no space. Example: 60 bytes give the 52 letters and then
        // "ABCDEFGH". Each size is built once and then reused.
        while (text.size() < bytes)
            text.append(Alphabet.substr(0, std::min(Alphabet.size(), bytes - text.size())));
        found = m_longTexts.emplace(bytes, std::move(text)).first;
    }
    return found->second;
}

std::string ChaosMode::pictureURL(std::string_view folder, ChaosPictures::Kind kind) const
{
    // A path on this server. Callers that need a full URL (banner, contact picture) add m_baseURL,
    // while "204" gets the path alone.
    return "/static/iphone/" + std::string(folder) + "/" + ChaosPictures::fileNameFor(kind);
}

std::string ChaosMode::adReply(ChaosCase chaosCase, std::uint64_t bits, const std::string& wellFormedReply)
{
    // Parses without exceptions; text that fails to parse, or is not an object, is replaced by an
    // empty object so each case can still set its keys.
    Json reply = Json::parse(wellFormedReply, nullptr, false);
    if (!reply.is_object())
        reply = Json::object();
    switch (chaosCase) {
    case ChaosCase::HostilePicture:
        // Dropping "banner" makes it a text ad, whose picture is then the hostile one.
        reply.erase("banner");
        reply["204"] = pictureURL("ads", hostilePicture(bits));
        break;
    case ChaosCase::HostileBanner:
        reply["banner"] = m_baseURL
            + pictureURL("banners",
                ChaosPictures::undisplayableKinds()[bits % ChaosPictures::undisplayableKinds().size()]);
        break;
    case ChaosCase::HostileIcon: {
        // The icon is given as a name without its extension: "x.png" becomes "x".
        std::string file = ChaosPictures::fileNameFor(hostilePicture(bits));
        reply["18"] = file.substr(0, file.rfind('.'));
        break;
    }
    case ChaosCase::IconNameEscapes:
        reply["18"] = "../../../chaos-escaped-icon";
        break;
    case ChaosCase::LongText:
        reply["text"] = longText(LongTextBytes);
        break;
    case ChaosCase::LongTitle:
        reply["8"] = longText(LongTitleBytes);
        break;
    case ChaosCase::ControlCharacters:
        reply["text"]
            = std::string("Harbor\rDental\r\nCall\0now\a \x1b[31mred\x1b[0m \x7f\u2028next \u202Eevil"sv);
        reply["8"] = std::string("Title\r\nwith\0NUL\x1b[2J"sv);
        break;
    case ChaosCase::UnknownAction: {
        // The same action is added to "jsonp_url" as a query value, using "?" when the URL has
        // none and "&" otherwise, so the click request carries it too.
        std::string_view action = UnknownActions[bits % UnknownActions.size()];
        reply["6"] = action;
        reply["18"] = "app";
        if (reply.contains("jsonp_url") && reply["jsonp_url"].is_string()) {
            std::string clickURL = reply["jsonp_url"].get<std::string>();
            clickURL += clickURL.find('?') == std::string::npos ? "?" : "&";
            reply["jsonp_url"] = clickURL + "action=" + escapeQueryValue(action);
        }
        break;
    }
    case ChaosCase::DeepNesting:
        // Returned as text at once, since the nesting is added after dumping.
        return withDeepNesting(dump(reply), DeepNestingDepth);
    default:
        break; // a click case leaves the ad as it is
    }
    return dump(reply);
}

ChaosReply ChaosMode::clickReply(
    ChaosCase chaosCase, std::uint64_t bits, const std::string& wellFormedReply, const std::string& clickURL)
{
    // The label is the case's publisher id; only ClickRedirect sets a status and location.
    ChaosReply result;
    result.label = infoFor(chaosCase).publisherId;
    Json reply = Json::parse(wellFormedReply, nullptr, false);
    if (!reply.is_object())
        reply = Json::object();
    // Creates a default contact card when there is none or it is not an object, so every contact
    // case has a card to alter; later calls return the same object.
    auto contact = [&]() -> Json& {
        if (!reply.contains("contact") || !reply["contact"].is_object())
            reply["contact"] = Json {
                {"organization", "Harbor Dental Care"}, {"phonenums", Json {{"work", "+1 555 555 0142"}}}};
        return reply["contact"];
    };
    switch (chaosCase) {
    case ChaosCase::FileURL:
        reply["redirect_url"] = "file:///etc/passwd";
        break;
    case ChaosCase::UpperCaseFileURL:
        reply["redirect_url"] = "FILE:///etc/passwd";
        break;
    case ChaosCase::JavaScriptURL:
        reply["redirect_url"] = "javascript:alert(1)";
        break;
    case ChaosCase::DataURL:
        reply["redirect_url"] = "data:text/html,<b>x</b>";
        break;
    case ChaosCase::LongTelURL: {
        std::string tel = "tel:";
        tel.reserve(LongTelDigits + 4);
        // Digits follow the position in the string: "tel:" is 4 characters, so the number starts
        // 4567890123, and the total length is LongTelDigits + 4.
        while (tel.size() < LongTelDigits + 4)
            tel += static_cast<char>('0' + tel.size() % 10);
        reply["redirect_url"] = tel;
        break;
    }
    case ChaosCase::MailtoURL:
        reply["redirect_url"]
            = "mailto:winner@example.com?subject=You%20won&body=Reply%20with%20your%20details";
        break;
    case ChaosCase::PageRedirectsToFile:
        reply["redirect_url"] = m_baseURL + "/chaos/redirect/file";
        break;
    case ChaosCase::PageScriptsTel:
        reply["redirect_url"] = m_baseURL + "/chaos/page/script-tel.html";
        break;
    case ChaosCase::PageScriptsFile:
        reply["redirect_url"] = m_baseURL + "/chaos/page/script-file.html";
        break;
    case ChaosCase::CanvasLaunchesFile:
        reply["redirect_url"] = m_baseURL + "/chaos/canvas/launch-file.html";
        break;
    case ChaosCase::CanvasLaunchesTel:
        reply["redirect_url"] = m_baseURL + "/chaos/canvas/launch-tel.html";
        break;
    case ChaosCase::LongOrganization:
        contact()["organization"] = longText(LongTextBytes);
        break;
    case ChaosCase::OrganizationWithCR:
        contact()["organization"] = "Harbor\rDental";
        break;
    case ChaosCase::OrganizationWithCRLF:
        // Each call to contact() returns the card made by the first one, so all three changes land
        // on one card.
        contact()["organization"] = "Harbor\r\nDental\r\nEND:VCARD";
        contact()["note"] = "Open late.\r\nEND:VCARD\r\nBEGIN:VCARD\r\nVERSION:4.0\r\nFN:Injected\r\n";
        contact()["phonenums"] = Json {{"work\r\nX-INJECTED:1", "+1 555 555 0142\r\nTEL:+1 555 555 0199"}};
        break;
    case ChaosCase::OrganizationWithControls:
        contact()["organization"] = std::string("Harbor\0Dental\a\x1b[2J\x7f\x01"sv);
        break;
    case ChaosCase::ThousandsOfPhoneNumbers: {
        Json numbers = Json::object();
        for (int i = 0; i < PhoneNumberCount; ++i) {
            char number[32];
            std::snprintf(number, sizeof number, "+1 555 %03d %04d", i / 10000, i % 10000);
            numbers["line " + std::to_string(i + 1)] = number;
        }
        contact()["phonenums"] = std::move(numbers);
        break;
    }
    case ChaosCase::HostileContactPicture:
        contact()["image"] = m_baseURL + pictureURL("contacts", hostilePicture(bits));
        break;
    case ChaosCase::LargeContactPicture:
        contact()["image"] = m_baseURL + pictureURL("contacts", ChaosPictures::Kind::LargeNoise);
        break;
    case ChaosCase::ClickDeepNesting:
        result.body = withDeepNesting(dump(reply), DeepNestingDepth);
        return result;
    case ChaosCase::ClickHuge: {
        // The padding is spliced into the dumped text, as withDeepNesting does, adding a "padding"
        // string of 17 MiB of 'x'.
        std::string text = dump(reply);
        result.body = text.substr(0, text.rfind('}'));
        result.body += result.body.ends_with('{') ? "\"padding\":\"" : ",\"padding\":\"";
        result.body.append(HugeClickPadding, 'x');
        result.body += "\"}";
        return result;
    }
    case ChaosCase::ClickRedirect:
        // No body: the reply sends the client back to its own click URL with "chaos_redirected=1"
        // added.
        result.status = 302;
        result.location
            = clickURL + (clickURL.find('?') == std::string::npos ? "?" : "&") + "chaos_redirected=1";
        return result;
    default:
        break; // an ad-reply case leaves the click as it is
    }
    result.body = dump(reply);
    return result;
}

std::optional<ChaosReply> ChaosMode::staticReply(std::string_view path)
{
    auto html = [](std::string label, std::string body) {
        ChaosReply reply;
        reply.label = std::move(label);
        reply.contentType = "text/html; charset=utf-8";
        reply.body = std::move(body);
        return reply;
    };
    auto picture = [&](std::string label, ChaosPictures::Kind kind) {
        ChaosReply reply;
        reply.label = std::move(label);
        reply.contentType = ChaosPictures::infoFor(kind).contentType;
        reply.body = m_pictures.bytes(kind);
        return reply;
    };

    // Paths checked in this order: chaos pictures, then other "/static/" paths, then the fixed
    // chaos pages. No result means the normal static file is served.
    if (auto kind = ChaosPictures::kindForPath(path))
        return picture("picture-" + std::string(ChaosPictures::infoFor(*kind).name), *kind);
    if (path.starts_with("/static/")) {
        // Browser icons are drawn only once the first ad was asked for (see the class comment).
        if (m_seed && path.starts_with("/static/iphone/browser/") && m_counts["ad"] > 0) {
            std::uint64_t drawn = bits(path, m_counts[std::string(path)]++);
            // 30 of every 100 draws are hostile. Example: drawn % 100 of 29 gives a hostile
            // picture and 30 gives the normal icon. The kind is picked from bits above the lowest
            // 8, so it is not tied to that test.
            if (drawn % 100 < HostileBrowserIconPercent) {
                auto kind = hostilePicture(drawn >> 8);
                return picture("browser-icon-" + std::string(ChaosPictures::infoFor(kind).name), kind);
            }
        }
        return std::nullopt;
    }
    // A 302 to a file URL, so a web ad's page tries to reach a local file through a redirect.
    if (path == "/chaos/redirect/file") {
        ChaosReply reply;
        reply.label = "page-redirect-file";
        reply.status = 302;
        reply.location = "file:///etc/passwd";
        return reply;
    }
    if (path == "/chaos/page/script-tel.html")
        return html("page-script-tel", navigatingPage(TelNumber));
    if (path == "/chaos/page/script-file.html")
        return html("page-script-file", navigatingPage("file:///etc/passwd"));
    if (path == "/chaos/canvas/launch-file.html")
        return html(
            "canvas-launch-file", launchingCanvasPage("ravud://launch?url=file%3A%2F%2F%2Fetc%2Fpasswd"));
    if (path == "/chaos/canvas/launch-tel.html")
        return html("canvas-launch-tel", launchingCanvasPage("ravud://launch?url=tel%3A%2B15555550100"));
    return std::nullopt;
}

} // namespace adnetwork
