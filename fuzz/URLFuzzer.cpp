// Feeds arbitrary text to the URL parser and the policy that decides what reaches the desktop. Besides
// crashes and sanitizer reports it checks: a parsed URL keeps its text, its scheme is in lower case,
// parsing its text again gives the same URL, and the policy never lets a local file or a script URL
// through, nor anything a page asks for without the user's tap.

#include "platform/foundation/URL.h"
#include "platform/ui/URLHandoffPolicy.h"

#include <cctype>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(bytes), size);
    auto url = foundation::URL::fromString(text);
    if (!url)
        return 0;
    if (url->absoluteString() != text)
        std::abort();
    for (char c : url->scheme()) {
        if (std::isupper(static_cast<unsigned char>(c)))
            std::abort();
    }
    auto again = foundation::URL::fromString(url->absoluteString());
    if (!again || !(*again == *url) || again->scheme() != url->scheme() || again->host() != url->host()
        || again->path() != url->path() || again->query() != url->query())
        std::abort();

    using ui::Initiator;
    using ui::URLHandoffPolicy;
    const std::string& scheme = url->scheme();
    bool neverOpened = scheme == "file" || scheme == "javascript" || scheme == "data";
    if (neverOpened && !URLHandoffPolicy::refusal(*url, Initiator::Application))
        std::abort();
    if (!URLHandoffPolicy::refusal(*url, Initiator::Page))
        std::abort();
    if (!neverOpened
        && bool(URLHandoffPolicy::refusal(*url, Initiator::Application))
            != bool(URLHandoffPolicy::refusal(*url, Initiator::UserInPage)))
        std::abort();
    return 0;
}
