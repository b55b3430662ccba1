/*
 * Tests the policy that decides, for each initiator, whether a URL may be handed to another
 * program; refusal gives the reason as a string, or an empty optional when the URL may go.
 * Ordinary schemes go when the app asks or the user taps in a page, but not when a page asks by
 * itself. Local file, help, script and inline-document schemes are refused for every initiator,
 * whatever their letter case. A second test checks the length limit at exactly MaximumLength.
 */
#include "platform/ui/URLHandoffPolicy.h"

#include <gtest/gtest.h>

using ui::Initiator;
using ui::URLHandoffPolicy;

namespace {

TEST(URLHandoffPolicy, LocalFilesScriptsAndInlineDocumentsNeverGoAndPagesOnlyOnATap)
{
    struct Case {
        const char* url;
        // value_or("") in the loop below makes "" mean that the URL goes.
        const char* byApplication; // the refusal, or "" when the URL goes
        const char* byUserInPage;
        const char* byPage;
    };
    const char* Local = "local files are never opened";
    const char* Script = "script URLs are never opened";
    const char* Inline = "inline documents are never opened";
    const char* NoTap = "a web page opens other programs only on the user's tap";
    const Case cases[] = {
        {"http://www.video.example.com/watch?v=1", "", "", NoTap},
        {"tel:+1-555-555-0100", "", "", NoTap},
        {"mailto:?subject=Hi", "", "", NoTap},
        {"itms://store.example.com/app/1", "", "", NoTap},
        {"file:///etc/passwd", Local, Local, Local},
        {"FILE:///etc/passwd", Local, Local, Local},
        {"File://localhost/home/user/.ssh/id_rsa", Local, Local, Local},
        {"help:gnome-help/../../../../etc/passwd", Local, Local, Local},
        {"ghelp:///etc/passwd", Local, Local, Local},
        {"javascript:alert(1)", Script, Script, Script},
        {"JAVASCRIPT:alert(1)", Script, Script, Script},
        {"vbscript:msgbox(1)", Script, Script, Script},
        {"data:text/html,%3Cb%3Ex%3C/b%3E", Inline, Inline, Inline},
        {"DaTa:text/html;base64,PGI+eDwvYj4=", Inline, Inline, Inline},
        {"blob:http://x.example/1", Inline, Inline, Inline},
        {"view-source:http://x.example/", Inline, Inline, Inline},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.url);
        auto url = foundation::URL::fromString(test.url);
        ASSERT_TRUE(url);
        // Each URL is checked against all three initiators, so one row covers the app, a tap in a
        // page and a page acting alone.
        EXPECT_EQ(URLHandoffPolicy::refusal(*url, Initiator::Application).value_or(""), test.byApplication);
        EXPECT_EQ(URLHandoffPolicy::refusal(*url, Initiator::UserInPage).value_or(""), test.byUserInPage);
        EXPECT_EQ(URLHandoffPolicy::refusal(*url, Initiator::Page).value_or(""), test.byPage);
    }
}

TEST(URLHandoffPolicy, NoAddressLongerThanAnyRealOneGoes)
{
    std::string tel = "tel:";
    // Four characters of "tel:" plus MaximumLength minus four digits gives a URL of exactly
    // MaximumLength characters, which still goes.
    auto longest
        = foundation::URL::fromString(tel + std::string(URLHandoffPolicy::MaximumLength - tel.size(), '5'));
    auto tooLong = foundation::URL::fromString(tel + std::string(4 * 1024 * 1024, '5'));
    ASSERT_TRUE(longest && tooLong);
    EXPECT_FALSE(URLHandoffPolicy::refusal(*longest, Initiator::Application));
    // A 4 MiB address goes well over the limit and is refused with the length reason.
    EXPECT_EQ(URLHandoffPolicy::refusal(*tooLong, Initiator::Application), "longer than any address");
}

} // namespace
