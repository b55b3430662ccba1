#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace adnetwork {

// The ways the local ad network misbehaves on purpose, so that tests and developers can watch the
// client cope with a broken or hostile ad server. A client chooses one by the publisher id it sends
// ("s"): the id "fault-empty" asks for FaultMode::EmptyBody, and so on (publisherIdFor()). Any other
// publisher id gets well-formed replies.
//
// The ad-request faults change the reply to "/ad_source.php"; the picture faults give a valid reply
// whose picture or icon then fails; the click faults give a valid ad whose "jsonp_url" carries the
// publisher id, so that the click request fails in the chosen way.
enum class FaultMode {
    // The ad request.
    EmptyBody,
    NotJSON,
    JSONArray,
    MissingKeys,
    NonStringValues,
    NotFound,
    ServerError,
    NeverAnswers,
    OversizedBody,
    RedirectChain,
    RedirectLoop,
    NoClickURL,
    // The ad's pictures.
    UndecodablePicture,
    UndecodableIcon,
    MissingPicture,
    // The click request.
    ClickEmptyBody,
    ClickNotJSON,
    ClickNotFound,
    ClickNeverAnswers,
    ClickWithoutRedirect,
    ClickNonStringRedirect,
};

struct FaultModeInfo {
    FaultMode mode;
    std::string_view publisherId;
    std::string_view description;
};

// Every fault mode with its publisher id and a one-line description, in the order above.
std::span<const FaultModeInfo> allFaultModes();

std::string_view publisherIdFor(FaultMode mode);
std::string_view describe(FaultMode mode);
// No result for a publisher id that names no fault.
std::optional<FaultMode> faultModeForPublisherId(std::string_view publisherId);

// Whether the fault shows in the click request rather than in the ad request or the pictures.
bool isClickFault(FaultMode mode);

} // namespace adnetwork
