#pragma once

#include "adnetwork/AdCatalog.h"
#include "adnetwork/ChaosPictures.h"
#include "adnetwork/FaultMode.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

namespace adnetwork {

// The hostile replies of the chaos mode, beyond the fault modes (FaultMode.h). The ad-reply cases
// shape the reply to "/ad_source.php"; the click cases shape the reply to an ad's click URL, and
// each applies to ads of certain actions (a contact card means something only to a contact ad).
enum class ChaosCase {
    // The ad reply.
    HostilePicture,
    HostileBanner,
    HostileIcon,
    IconNameEscapes,
    LongText,
    LongTitle,
    ControlCharacters,
    UnknownAction,
    DeepNesting,
    // The click reply: URLs for the platform or the embedded browser.
    FileURL,
    UpperCaseFileURL,
    JavaScriptURL,
    DataURL,
    LongTelURL,
    MailtoURL,
    // The click reply: pages that navigate by themselves.
    PageRedirectsToFile,
    PageScriptsTel,
    PageScriptsFile,
    CanvasLaunchesFile,
    CanvasLaunchesTel,
    // The click reply: contact cards.
    LongOrganization,
    OrganizationWithCR,
    OrganizationWithCRLF,
    OrganizationWithControls,
    ThousandsOfPhoneNumbers,
    HostileContactPicture,
    LargeContactPicture,
    // The click reply itself.
    ClickDeepNesting,
    ClickHuge,
    ClickRedirect,
};

struct ChaosCaseInfo {
    ChaosCase chaosCase;
    // The publisher id that asks for the case without a seed: "chaos-<name>".
    std::string_view publisherId;
    // The action of the ads the case is served with (click cases apply only to their clicks); empty
    // for any action, "!contact" for any but "contact".
    std::string_view action;
    std::string_view description;
};

// Every case with its publisher id and a one-line description, in the order of the enum.
std::span<const ChaosCaseInfo> allChaosCases();
const ChaosCaseInfo& infoFor(ChaosCase chaosCase);
std::optional<ChaosCase> chaosCaseForPublisherId(std::string_view publisherId);
bool isClickCase(ChaosCase chaosCase);
// Whether the click case shapes the clicks of an ad of `action`.
bool appliesToAction(ChaosCase chaosCase, std::string_view action);

// What the server sends for one request in chaos: a fault mode to answer with as usual, or a reply of
// its own (a body, or a redirect when `location` is set).
struct ChaosReply {
    // The case's name, the fault's publisher id, or "well-formed"; sent in the header X-Tambrel-Chaos.
    std::string label;
    std::optional<FaultMode> fault;
    unsigned status = 200;
    std::string contentType = "application/json; charset=utf-8";
    std::string body;
    std::optional<std::string> location;
};

// The chaos mode of the local ad network. With a seed (adnetwork --chaos SEED), every ad reply, every
// click reply and the browser icons are drawn at random from the fault modes, the chaos cases and
// well-formed replies; the n-th request of a kind (ad request, click, one icon's path) gets a draw that
// depends only on the seed and n, so the same seed and the same order of requests give the same
// replies. Without a seed nothing is drawn, and a client asks for one case by its publisher id.
//
// The first ad request is always answered well, and the browser icons asked for before it are the
// usual files: an application gives up its banner for good when its first ad fails. Picture banners
// are never served whole, for a client keeps one and stops refreshing.
//
// The long texts and the large picture are made on first use and kept. A plain value owned by the
// server; main thread only.
class ChaosMode {
public:
    ChaosMode(std::optional<std::uint64_t> seed, std::string baseURL);

    // Draws only these (publisher ids of chaos cases and fault modes) besides well-formed replies, to
    // repeat what one case does; empty draws from all. Names that are neither are ignored.
    void drawOnly(std::set<std::string, std::less<>> labels) { m_only = std::move(labels); }

    std::optional<std::uint64_t> seed() const { return m_seed; }

    // One decision: a fault mode, a chaos case, or neither (a well-formed reply). `bits` make the
    // case's further choices (which picture, which unknown action).
    struct Draw {
        std::optional<FaultMode> fault;
        std::optional<ChaosCase> chaosCase;
        std::uint64_t bits = 0;
        std::string label() const;
    };

    // The draws of the n-th ad request and of the n-th click of an ad of `action`, counted from 0: pure
    // functions of the seed (the seed 0 without one).
    Draw adDraw(std::uint64_t n) const;
    Draw clickDraw(std::uint64_t n, std::string_view action) const;
    // The next request's draw; nothing drawn without a seed.
    Draw drawAdReply();
    Draw drawClickReply(std::string_view action);
    // Further choices for a case asked for by publisher id.
    std::uint64_t bitsForSelected(ChaosCase chaosCase);

    // A fixture text ad for a drawn reply, of `action` when it is not empty (any action when no ad
    // has it); picture banners are left out. None when the fixtures hold no text ad.
    const FixtureAd* drawTextAd(std::span<const FixtureAd> ads, std::string_view action);

    // The ad reply of an ad-reply case, made from the well-formed reply of an ad (a JSON object).
    std::string adReply(ChaosCase chaosCase, std::uint64_t bits, const std::string& wellFormedReply);
    // The reply of a click case, made from the ad's well-formed click reply; `clickURL` is the click
    // request's own URL, to which ClickRedirect leads back (with "chaos_redirected=1", which the
    // server then answers well).
    ChaosReply clickReply(ChaosCase chaosCase, std::uint64_t bits, const std::string& wellFormedReply,
        const std::string& clickURL);
    // The chaos pictures ("chaos-<name>.png" anywhere), the chaos pages ("/chaos/..."), and, when
    // drawing, the browser icons; none for a path the server answers as usual.
    std::optional<ChaosReply> staticReply(std::string_view path);

private:
    std::uint64_t bits(std::string_view key, std::uint64_t n) const;
    const std::string& longText(std::size_t bytes);
    std::string pictureURL(std::string_view folder, ChaosPictures::Kind kind) const;

    std::optional<std::uint64_t> m_seed;
    std::set<std::string, std::less<>> m_only;
    std::string m_baseURL;
    std::map<std::string, std::uint64_t, std::less<>> m_counts;
    std::map<std::size_t, std::string> m_longTexts;
    ChaosPictures m_pictures;
};

} // namespace adnetwork
