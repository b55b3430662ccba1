/*
 * Holds the table that ties each FaultMode to the publisher id that selects it and a one-line
 * description, and answers lookups against it. Lookups by mode index the table directly, so they
 * rely on each entry sitting at the position of its enumerator, which a compile-time check
 * enforces. The lookup by publisher id scans the table instead. isClickFault splits the modes into
 * those that break the click request and all the others.
 */
#include "adnetwork/FaultMode.h"

#include <array>

namespace adnetwork {

namespace {
// One entry per mode, in enum order. Publisher ids are matched exactly, so they must stay
// distinct, or the scan in faultModeForPublisherId returns the earlier entry.
constexpr std::array faultModes {
    FaultModeInfo {FaultMode::EmptyBody, "fault-empty", "status 200 with an empty body"},
    FaultModeInfo {FaultMode::NotJSON, "fault-not-json", "status 200 with an HTML page instead of JSON"},
    FaultModeInfo {FaultMode::JSONArray, "fault-array", "a JSON array holding an ad instead of an object"},
    FaultModeInfo {FaultMode::MissingKeys, "fault-missing-keys",
        "a JSON object without \"6\", \"url\", \"204\" and \"banner\""},
    FaultModeInfo {FaultMode::NonStringValues, "fault-non-string",
        "every key of a text ad present, every value a number, array, object, boolean or null"},
    FaultModeInfo {FaultMode::NotFound, "fault-404", "status 404"},
    FaultModeInfo {FaultMode::ServerError, "fault-500", "status 500"},
    FaultModeInfo {FaultMode::NeverAnswers, "fault-never",
        "the reply never comes (the request is held until the client gives up)"},
    FaultModeInfo {FaultMode::OversizedBody, "fault-huge", "a valid ad padded to a body larger than 16 MiB"},
    FaultModeInfo {
        FaultMode::RedirectChain, "fault-redirect", "three redirects (302, 301, 307) before a valid ad"},
    FaultModeInfo {FaultMode::RedirectLoop, "fault-redirect-loop", "redirects that never end"},
    FaultModeInfo {FaultMode::NoClickURL, "fault-no-click-url", "a valid ad without \"jsonp_url\""},
    FaultModeInfo {
        FaultMode::UndecodablePicture, "fault-bad-picture", "a valid ad whose picture does not decode"},
    FaultModeInfo {FaultMode::UndecodableIcon, "fault-bad-icon",
        "a valid ad whose action icon (\"18\": \"undecodable\") does not decode"},
    FaultModeInfo {
        FaultMode::MissingPicture, "fault-missing-picture", "a valid ad whose picture answers 404"},
    FaultModeInfo {FaultMode::ClickEmptyBody, "fault-click-empty", "a valid ad whose click reply is empty"},
    FaultModeInfo {
        FaultMode::ClickNotJSON, "fault-click-not-json", "a valid ad whose click reply is not JSON"},
    FaultModeInfo {FaultMode::ClickNotFound, "fault-click-404", "a valid ad whose click request answers 404"},
    FaultModeInfo {
        FaultMode::ClickNeverAnswers, "fault-click-never", "a valid ad whose click reply never comes"},
    FaultModeInfo {FaultMode::ClickWithoutRedirect, "fault-click-no-redirect",
        "a valid ad whose click reply has no \"redirect_url\""},
    FaultModeInfo {FaultMode::ClickNonStringRedirect, "fault-click-non-string",
        "a valid ad whose click reply has a number as \"redirect_url\""},
};

// Evaluated at compile time. It is true only when each entry's mode, taken as a number, equals its
// index: FaultMode::NotFound, the sixth enumerator with value 5, must be the sixth entry, and a
// swapped pair fails the static_assert below.
constexpr bool tableFollowsTheEnum()
{
    for (std::size_t i = 0; i < faultModes.size(); ++i) {
        if (static_cast<std::size_t>(faultModes[i].mode) != i)
            return false;
    }
    return true;
}
static_assert(tableFollowsTheEnum(), "list the fault modes in the order of the enum");

const FaultModeInfo& infoFor(FaultMode mode)
{
    // Indexes the table directly by the enum's value, which is correct only because of the check
    // above.
    return faultModes[static_cast<std::size_t>(mode)];
}
} // namespace

std::span<const FaultModeInfo> allFaultModes()
{
    return faultModes;
}

std::string_view publisherIdFor(FaultMode mode)
{
    return infoFor(mode).publisherId;
}

std::string_view describe(FaultMode mode)
{
    return infoFor(mode).description;
}

std::optional<FaultMode> faultModeForPublisherId(std::string_view publisherId)
{
    // A linear scan with case-sensitive comparison: "FAULT-404" names no fault and gets
    // std::nullopt.
    for (const auto& info : faultModes) {
        if (info.publisherId == publisherId)
            return info.mode;
    }
    return std::nullopt;
}

bool isClickFault(FaultMode mode)
{
    // Every enumerator is listed and there is no default, so a compiler's switch warning can flag
    // a mode that is added to the enum but not sorted here.
    switch (mode) {
    case FaultMode::ClickEmptyBody:
    case FaultMode::ClickNotJSON:
    case FaultMode::ClickNotFound:
    case FaultMode::ClickNeverAnswers:
    case FaultMode::ClickWithoutRedirect:
    case FaultMode::ClickNonStringRedirect:
        return true;
    case FaultMode::EmptyBody:
    case FaultMode::NotJSON:
    case FaultMode::JSONArray:
    case FaultMode::MissingKeys:
    case FaultMode::NonStringValues:
    case FaultMode::NotFound:
    case FaultMode::ServerError:
    case FaultMode::NeverAnswers:
    case FaultMode::OversizedBody:
    case FaultMode::RedirectChain:
    case FaultMode::RedirectLoop:
    case FaultMode::NoClickURL:
    case FaultMode::UndecodablePicture:
    case FaultMode::UndecodableIcon:
    case FaultMode::MissingPicture:
        return false;
    }
    // Reached only for a value outside the enumerators, such as one cast from an out-of-range
    // integer.
    return false;
}

} // namespace adnetwork
