/*
 * Tests loading an ad catalog from a fixtures file of JSON with comments. The tests cover reading
 * the ads and filling in their placeholders, the message given for each kind of bad file, the
 * order in which next and nextWithAction hand out ads, and reloading after an edit. Each test
 * writes text into one temporary file through write and loads it with AdCatalog::load against the
 * fixed Server URL, so every expected URL is that server followed by a path. A failure comes back
 * as no catalog, with the reason in a string out-parameter; the tests search that string for a
 * fragment and for the file's path.
 */
#include "adnetwork/AdCatalog.h"

#include "platform/foundation/Data.h"
#include "platform/foundation/Files.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

using adnetwork::AdCatalog;

namespace {

constexpr const char* Server = "http://127.0.0.1:9";

class AdCatalogTest : public testing::Test {
protected:
    // Made when the fixture object is built; write, load and the reload test all use this one
    // path, and every error message is expected to name it.
    std::filesystem::path file = testing_support::makeTemporaryDirectory("fixtures") / "fixtures.jsonc";

    void write(const std::string& text)
    {
        // An ASSERT in a void helper only leaves write, not the test, so after a failed write the
        // caller still goes on to load.
        ASSERT_TRUE(foundation::files::writeAtomically(file, foundation::dataFromString(text)));
    }

    std::optional<AdCatalog> load(const std::string& text, std::string& error)
    {
        write(text);
        // On failure the result is empty and error holds the reason; tests then look inside error
        // instead of the catalog.
        return AdCatalog::load(file, Server, error);
    }

    // Wraps comma-separated ad objects in the top-level object; ads("") gives {"ads": []}, which
    // load refuses with "at least one ad".
    static std::string ads(const std::string& list) { return "{\"ads\": [" + list + "]}"; }
};

// A complete text ad: text plus a picture path that starts with "/", with placeholders in target
// and in the click's redirect_url; reused as a valid base and twice over to make a duplicate id.
const std::string TextAd = R"({"id": "a", "action": "url", "text": "Hello", "picture": "/static/p.png",
    "target": "{server}/landing/{ad}.html", "click": {"redirect_url": "{server}/x?ad={ad}"}})";

TEST_F(AdCatalogTest, ReadsAdsWithCommentsAndReplacesThePlaceholders)
{
    std::string error;
    auto catalog = load("// the ads\n/* of a test */\n" + ads(TextAd + R"(, {"id": "b", "action": "call",
        "banner": "{server}/b.png", "target": "tel:1", "cpm_url": "{server}/pixel/{ad}",
        "click": {"redirect_url": "tel:1", "acquisition_url": "{server}/acquisition/{ad}",
                  "contact": {"organization": "Org", "phonenums": {"work": "1", "bad": 2},
                              "addresses": {"home": {"City": "X"}}, "image": "{server}/i.png"}},
        "extra": {"6": "other", "8": null}})"),
        error);
    ASSERT_TRUE(catalog) << error;
    ASSERT_EQ(catalog->ads().size(), 2u);
    const auto& a = catalog->ads()[0];
    EXPECT_EQ(a.target, "http://127.0.0.1:9/landing/a.html");
    EXPECT_EQ(a.redirectURL, "http://127.0.0.1:9/x?ad=a");
    EXPECT_EQ(a.iconName(), "url");
    EXPECT_FALSE(a.isBanner());

    const auto& b = *catalog->find("b");
    EXPECT_TRUE(b.isBanner());
    EXPECT_EQ(b.cpmURL, "http://127.0.0.1:9/pixel/b");
    EXPECT_EQ(b.acquisitionURL, "http://127.0.0.1:9/acquisition/b");
    ASSERT_TRUE(b.contact);
    EXPECT_EQ(b.contact->organization, "Org");
    EXPECT_EQ(b.contact->phoneNumbers, (std::map<std::string, std::string> {{"work", "1"}}));
    EXPECT_EQ(b.contact->addresses.at("home").at("City"), "X");
    EXPECT_EQ(b.contact->image, "http://127.0.0.1:9/i.png");
    // Only the presence of "other" in the extra text is checked, not how extra is laid out.
    EXPECT_NE(b.extra.find("other"), std::string::npos);
    EXPECT_EQ(catalog->find("c"), nullptr);
}

TEST_F(AdCatalogTest, TellsWhatIsWrongWithABadFile)
{
    struct Case {
        std::string text;
        const char* message;
    };
    // Each case pairs a bad file with a fragment of its message; ads are counted from 1, and once
    // an id is read it is quoted after the number, as in "ad 1 (\"a\")".
    const Case cases[] = {
        {"{\"ads\": [\n  {\"id\": \"a\",, }]}", "line 2"},
        {"[]", "\"ads\" is a list of at least one ad"},
        {ads(""), "at least one ad"},
        {ads("42"), "ad 1 is not an object"},
        {ads(R"({"action": "url"})"), "ad 1: \"id\" is missing"},
        {ads(R"({"id": "a b"})"), "letters, digits"},
        {ads(TextAd + "," + TextAd), "ad 2: the id \"a\" is used twice"},
        {ads(R"({"id": "a", "action": "url", "txt": "x"})"), "ad 1 (\"a\"): unknown field \"txt\""},
        {ads(R"({"id": "a", "text": "x", "picture": "/p", "target": "t"})"), "\"action\" is missing"},
        {ads(R"({"id": "a", "action": 6, "text": "x", "picture": "/p", "target": "t"})"),
            "\"action\" must be a string"},
        {ads(R"({"id": "a", "action": "url", "text": "x", "target": "t"})"), "either \"picture\""},
        {ads(R"({"id": "a", "action": "url", "text": "x", "picture": "/p", "banner": "b", "target": "t"})"),
            "either"},
        {ads(R"({"id": "a", "action": "url", "picture": "/p", "target": "t"})"), "needs \"text\""},
        {ads(R"({"id": "a", "action": "url", "text": "x", "picture": "p.png", "target": "t"})"),
            "starts with \"/\""},
        {ads(R"({"id": "a", "action": "url", "text": "x", "picture": "/p", "target": "t", "click": "c"})"),
            "\"click\" must be an object"},
    };
    for (const auto& check : cases) {
        SCOPED_TRACE(check.text);
        std::string error;
        EXPECT_FALSE(load(check.text, error));
        EXPECT_NE(error.find(check.message), std::string::npos) << error;
        // Every message also carries the file's path, so a reader knows which file is wrong.
        EXPECT_NE(error.find(file.string()), std::string::npos) << error;
    }
    std::string error;
    // A file that does not exist is reported as unreadable, not as a parse error.
    EXPECT_FALSE(AdCatalog::load(file.parent_path() / "missing.jsonc", Server, error));
    EXPECT_NE(error.find("cannot be read"), std::string::npos);
}

// next walks all ads in file order and wraps, u1, c1, u2, u1; nextWithAction keeps a separate turn
// per action, so url goes u1, u2, u1 and call gives c1. None of these calls moves next's turn, so
// next goes on at c1 after its fourth ad.
TEST_F(AdCatalogTest, EachActionKeepsItsOwnTurn)
{
    std::string error;
    auto ad = [](const char* id, const char* action) {
        return std::string(R"({"id": ")") + id + R"(", "action": ")" + action
            + R"(", "text": "t", "picture": "/p", "target": "t"})";
    };
    auto catalog = load(ads(ad("u1", "url") + "," + ad("c1", "call") + "," + ad("u2", "url")), error);
    ASSERT_TRUE(catalog) << error;
    std::vector<std::string> order;
    for (int i = 0; i < 4; ++i)
        order.push_back(catalog->next().id);
    EXPECT_EQ(order, (std::vector<std::string> {"u1", "c1", "u2", "u1"}));
    EXPECT_EQ(catalog->nextWithAction("url")->id, "u1");
    EXPECT_EQ(catalog->nextWithAction("call")->id, "c1");
    EXPECT_EQ(catalog->nextWithAction("url")->id, "u2");
    EXPECT_EQ(catalog->nextWithAction("url")->id, "u1");
    // No ad has the action "contact", so there is nothing to give.
    EXPECT_EQ(catalog->nextWithAction("contact"), nullptr);
    EXPECT_EQ(catalog->next().id, "c1") << "the turn of all ads went on by itself";
}

TEST_F(AdCatalogTest, ReloadsAnEditedFileAndKeepsTheAdsWhenTheEditIsBroken)
{
    std::string error;
    auto catalog = load(ads(TextAd), error);
    ASSERT_TRUE(catalog) << error;
    // Unchanged since loading, so there is nothing to reload and false comes back.
    EXPECT_FALSE(catalog->reloadIfChanged(error));

    write(ads(R"({"id": "z", "action": "canvas", "text": "New", "picture": "/p", "target": "t"})"));
    // The write time is pushed forward so the file counts as changed even if the rewrite kept the
    // same timestamp.
    std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(1));
    EXPECT_TRUE(catalog->reloadIfChanged(error)) << error;
    EXPECT_EQ(catalog->next().id, "z");

    write(ads(R"({"id": "broken"})"));
    std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(2));
    // A broken edit returns false with the bad id in the message, and the catalog keeps the ads it
    // had: next still gives "z".
    EXPECT_FALSE(catalog->reloadIfChanged(error));
    EXPECT_NE(error.find("broken"), std::string::npos);
    EXPECT_EQ(catalog->next().id, "z");
}

} // namespace
