/*
 * Checks how URL::fromString splits absolute URL text into scheme, host, port, path, query and
 * fragment, and which inputs it refuses. It also checks that fileURL and filePath convert between
 * local paths and file URLs. Each test compares the accessors, or absoluteString, with the parts
 * expected from a literal string.
 */
#include "platform/foundation/URL.h"

#include <gtest/gtest.h>

using foundation::URL;

namespace {

TEST(URL, KeepsComponentsAsWrittenButTheSchemeInLowerCase)
{
    // Only the scheme is lowered. The host keeps its capitals, percent escapes stay undecoded in
    // the path and query, and absoluteString returns the text exactly as given, upper-case scheme
    // included.
    auto url = URL::fromString("HTTP://Example.COM:8077/a%20b/watch?v=1&x=%2F#top");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), "http");
    EXPECT_EQ(url->host(), "Example.COM");
    EXPECT_EQ(url->port(), 8077);
    EXPECT_EQ(url->path(), "/a%20b/watch");
    EXPECT_EQ(url->query(), "v=1&x=%2F");
    EXPECT_EQ(url->fragment(), "top");
    EXPECT_EQ(url->absoluteString(), "HTTP://Example.COM:8077/a%20b/watch?v=1&x=%2F#top");
}

TEST(URL, SchemesWithoutAuthority)
{
    struct Case {
        const char* text;
        const char* scheme;
        std::optional<std::string> host;
        const char* path;
        std::optional<std::string> query;
    };
    const Case cases[] = {
        { "tel:123", "tel", std::nullopt, "123", std::nullopt },
        { "tel://555-0100", "tel", "555-0100", "", std::nullopt },
        { "mailto:?subject=Hi&body=x", "mailto", std::nullopt, "", "subject=Hi&body=x" },
        { "ravud://closecanvas", "ravud", "closecanvas", "", std::nullopt },
        { "ravud://launch?url=http%3A%2F%2Fa.b%2F", "ravud", "launch", "", "url=http%3A%2F%2Fa.b%2F" },
        { "about:blank", "about", std::nullopt, "blank", std::nullopt },
        { "file:///etc/hosts", "file", "", "/etc/hosts", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto url = URL::fromString(c.text);
        ASSERT_TRUE(url);
        EXPECT_EQ(url->scheme(), c.scheme);
        EXPECT_EQ(url->host(), c.host);
        EXPECT_EQ(url->path(), c.path);
        EXPECT_EQ(url->query(), c.query);
    }
}

TEST(URL, ASecondFragmentMarkStaysInTheFragment)
{
    auto url = URL::fromString("http://ads.example/canvas/7#intro#sdk");
    ASSERT_TRUE(url);
    // Only the first # splits; any later one stays part of the fragment.
    EXPECT_EQ(url->fragment(), "intro#sdk");
    EXPECT_EQ(url->absoluteString(), "http://ads.example/canvas/7#intro#sdk");
}

TEST(URL, RefusesWhatIsNotAnAbsoluteURL)
{
    // Refused: empty text, no scheme, a space, a percent sign without two hex digits after it, raw
    // bytes above ASCII, angle brackets, a quote, and leading or trailing whitespace.
    for (const char* text : { "", "relative/path", "http://a b/", "http://x/%zz", "http://x/100%", "http://x/\xC3\xA9",
             "http://x/<b>", "http://x/a\"b", " http://x/", "http://x/\n", "not a url" }) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(URL::fromString(text));
    }
}

TEST(URL, FileURLOfAPathEscapesIt)
{
    // The space becomes %20, and the empty host gives the three slashes.
    EXPECT_EQ(URL::fileURL("/tmp/a b/Sound1.wav").absoluteString(), "file:///tmp/a%20b/Sound1.wav");
}

} // namespace

TEST(URLFilePath, RoundTripsThroughFileURLs)
{
    auto url = foundation::URL::fileURL("/tmp/a b/Sound1.wav");
    EXPECT_EQ(url.absoluteString(), "file:///tmp/a%20b/Sound1.wav");
    // filePath undoes the escaping; for an http URL it yields nothing.
    EXPECT_EQ(url.filePath(), std::filesystem::path("/tmp/a b/Sound1.wav"));
    EXPECT_FALSE(foundation::URL::fromString("http://example.com/a")->filePath());
}
