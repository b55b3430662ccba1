/*
 * Checks the rules in a fixed order. Blocked schemes come first, so they are refused for every
 * initiator. Page-started requests come next, then the length of the full URL text; the first
 * match gives the reason.
 */
#include "platform/ui/URLHandoffPolicy.h"

#include <algorithm>
#include <array>

namespace ui {

namespace {

constexpr std::array<std::string_view, 3> LocalDocumentSchemes {"file", "help", "ghelp"};
constexpr std::array<std::string_view, 2> ScriptSchemes {"javascript", "vbscript"};
constexpr std::array<std::string_view, 4> InlineDocumentSchemes {"data", "blob", "filesystem", "view-source"};

// A linear search of a few entries; matching is exact, byte for byte.
template<std::size_t N> bool isOneOf(std::string_view scheme, const std::array<std::string_view, N>& schemes)
{
    return std::find(schemes.begin(), schemes.end(), scheme) != schemes.end();
}

} // namespace

std::optional<std::string_view> URLHandoffPolicy::refusal(const foundation::URL& url, Initiator initiator)
{
    // The URL's scheme is in lower case whatever the text said.
    const std::string& scheme = url.scheme();
    if (isOneOf(scheme, LocalDocumentSchemes))
        return "local files are never opened";
    if (isOneOf(scheme, ScriptSchemes))
        return "script URLs are never opened";
    if (isOneOf(scheme, InlineDocumentSchemes))
        return "inline documents are never opened";
    if (initiator == Initiator::Page)
        return "a web page opens other programs only on the user's tap";
    // Example: a URL of exactly 32 × 1024 = 32768 characters passes; one of 32769 is refused.
    if (url.absoluteString().size() > MaximumLength)
        return "longer than any address";
    return std::nullopt;
}

} // namespace ui
