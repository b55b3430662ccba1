/*
 * Checks the static content a local ad network serves: pictures decode at fixed sizes, strings
 * files parse with the client's own reader and translate every key, and canvas and landing pages
 * carry the links under test. Each test gets a fresh LocalAdNetwork and fetcher through the
 * ContentTest fixture, and network.url turns a path into a URL on that network.
 */
#include "tests/adnetwork/HttpFetch.h"
#include "tests/support/LocalAdNetwork.h"

#include "adclient/net/StringsFile.h"
#include "platform/graphics/Image.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

using testing_support::HttpFetch;
using testing_support::HttpReply;
using testing_support::LocalAdNetwork;

namespace {

class ContentTest : public testing::Test {
protected:
    LocalAdNetwork network;
    HttpFetch http;

    HttpReply get(const std::string& pathAndQuery) { return http.get(network.url(pathAndQuery)); }

    // Fetches a picture and checks that it decodes at the size given.
    void expectPicture(const std::string& url, int width, int height)
    {
        SCOPED_TRACE(url);
        HttpReply reply = http.get(url);
        ASSERT_EQ(reply.status, 200u);
        EXPECT_EQ(reply.header("Content-Type"), "image/png");
        // Decodes from the body's bytes without copying; pixel sizes are compared.
        auto image = graphics::Image::decode(
            {reinterpret_cast<const std::uint8_t*>(reply.body.data()), reply.body.size()});
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixelWidth(), width);
        EXPECT_EQ(image->pixelHeight(), height);
    }
};

TEST_F(ContentTest, EveryPictureTheClientAsksForDecodesAtItsSize)
{
    // The four browser icons must each be 24×24.
    for (const char* name : {"back", "back_disable", "forward", "forward_disable"})
        expectPicture(network.url("/static/iphone/browser/") + name + ".png", 24, 24);

    // The set starts with the four action names and gains each catalog ad's icon name, dropping
    // duplicates so each icon is fetched once.
    std::set<std::string> icons {"url", "canvas", "call", "contact"};
    for (const auto& ad : network.catalog().ads()) {
        icons.insert(ad.iconName());
        // A banner URL is already absolute and must be 320×48; other ads have a relative 38×38
        // picture.
        if (ad.isBanner())
            expectPicture(*ad.banner, 320, 48);
        else
            expectPicture(network.url(*ad.picture), 38, 38);
    }
    for (const auto& icon : icons)
        expectPicture(network.url("/static/iphone/img/" + icon + ".png"), 24, 24);
}

TEST_F(ContentTest, StringsFilesTranslateEveryKeyAndOtherLanguagesAreNotFound)
{
    // The 16 keys each language file must translate, and no more.
    const char* keys[] = {"Ads by RaVud", "Cancel", "Launch Safari", "Email link", "Whoops", "Ok",
        "Couldn't connect to that page.", "That page is too large to load.", "That page is not supported.",
        "That page is not secure.", "That file can't be displayed.", "That page could not be loaded.",
        "Call %@?", "Call", "Add %@ to your Address Book?", "Add"};
    for (const char* language : {"fr", "de", "es", "it", "nl", "pt", "ja"}) {
        SCOPED_TRACE(language);
        HttpReply reply = get(std::string("/static/iphone/i18n/20090402/") + language + ".strings");
        ASSERT_EQ(reply.status, 200u);
        // The client's own strings reader parses the body.
        auto read
            = parseStringsFile({reinterpret_cast<const std::uint8_t*>(reply.body.data()), reply.body.size()});
        ASSERT_TRUE(read) << "the client's reader takes it";
        auto table = *read;
        EXPECT_EQ(table.size(), std::size(keys));
        for (const char* key : keys) {
            ASSERT_TRUE(table.contains(key)) << key;
            EXPECT_FALSE(table[key].empty()) << key;
            // A translation holds %@ exactly when its key does, so a format key keeps its
            // placeholder and a plain key gains none.
            bool formats = std::string_view(key).find("%@") != std::string_view::npos;
            EXPECT_EQ(table[key].find("%@") != std::string::npos, formats) << key;
        }
        // At least this entry must really differ from its key.
        EXPECT_NE(table["Cancel"], "Cancel");
    }
    // English, an unknown code and a region-qualified code are not served.
    for (const char* language : {"en", "xx", "fr_FR"})
        EXPECT_EQ(get(std::string("/static/iphone/i18n/20090402/") + language + ".strings").status, 404u)
            << language;
}

TEST_F(ContentTest, CanvasContainerDefinesTheBridge)
{
    HttpReply page = get("/static/iphone/canvas.html");
    ASSERT_EQ(page.status, 200u);
    for (const char* part : {"var ravud = {", "function cb(url, title)", "\"ravud://launch?url=\"",
             "href=\"ravud://closecanvas\"", "textContent = ravud.title"})
        EXPECT_NE(page.body.find(part), std::string::npos) << part;
}

std::string titleOf(const std::string& page)
{
    // Captures the first title's text; a page without one yields "".
    static const std::regex title("<title>([^<]+)</title>");
    std::smatch match;
    return std::regex_search(page, match, title) ? match[1].str() : "";
}

TEST_F(ContentTest, ClickPagesHaveTitlesAndPicturesAndOnePageHasEveryKindOfLink)
{
    // Matches relative picture sources under img/ in click pages.
    static const std::regex picture(R"re(src="(img/[^"]+\.png)")re");
    for (const auto& ad : network.catalog().ads()) {
        // Redirects that don't start with http have no page to fetch and are skipped.
        if (!ad.redirectURL || !ad.redirectURL->starts_with("http"))
            continue;
        SCOPED_TRACE(*ad.redirectURL);
        HttpReply page = http.get(*ad.redirectURL);
        ASSERT_EQ(page.status, 200u);
        EXPECT_FALSE(titleOf(page.body).empty());
        // Picture paths resolve against the page's folder: everything up to and including its last
        // '/'.
        std::string folder = ad.redirectURL->substr(0, ad.redirectURL->rfind('/') + 1);
        for (std::sregex_iterator found(page.body.begin(), page.body.end(), picture), end; found != end;
             ++found)
            EXPECT_EQ(http.get(folder + (*found)[1].str()).status, 200u) << (*found)[1];
    }

    std::string links = get("/landing/coffee.html").body;
    // The coffee landing page must hold one link of each kind listed.
    for (const char* link : {"href=\"tel:", "href=\"itms://", "href=\"http://maps.example.com/",
             "href=\"http://www.video.example.com/watch?", "href=\"mailto:", "href=\"file:///",
             "href=\"about:blank\"", "href=\"fails\"", "href=\"pending\"", "href=\"shoes.html\""})
        EXPECT_NE(links.find(link), std::string::npos) << link;
    // Each canvas page needs both a launch link and a close link.
    for (const char* canvas : {"/canvas/weather.html", "/canvas/gallery.html", "/canvas/game.html"}) {
        std::string page = get(canvas).body;
        EXPECT_NE(page.find("href=\"ravud://launch?url="), std::string::npos) << canvas;
        EXPECT_NE(page.find("href=\"ravud://closecanvas\""), std::string::npos) << canvas;
    }
}

} // namespace
