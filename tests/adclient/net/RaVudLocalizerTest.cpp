/*
 * Tests the shared localizer against a local test HTTP server. It reads the preferred language
 * from AppleLanguages once, and reads the current locale afresh on each call. It downloads
 * /static/iphone/i18n/20090402/<language>.strings into
 * documents/ravud/localization_cache/20090402. Any file already in the cache, even an empty one
 * left by a 404 or an oversized reply, stops further downloads, while a timed-out or refused
 * transfer leaves no file so the next call retries. Lookups return the translation from the table,
 * or the key itself when the translation is missing, empty, or the file is malformed.
 */
#include "adclient/net/RaVudLocalizer.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/DownloadRecorder.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using foundation::RunLoop;
using testing_support::TestHttpServer;

namespace {

// Holds a comment, two translations and one empty translation, which lookups treat as no
// translation.
const std::string FrenchStrings
    = "/* French */\n\"Cancel\" = \"Annuler\";\n\"Call %@?\" = \"Appeler %@ ?\";\n\"Ok\" = \"\";\n";

class RaVudLocalizerTest : public testing::Test {
protected:
    TestHttpServer server;

    void SetUp() override
    {
        // Each test points the static server at its own test server before the localizer builds
        // any URL.
        setenv("RAVUD_STATIC_SERVER", server.url("/").c_str(), 1);
        useLanguages({"fr", "en"});
    }

    static void useLanguages(std::vector<std::string> languages)
    {
        // preferredLanguage takes the first entry of this AppleLanguages list.
        foundation::UserDefaults::standard().setValue("AppleLanguages", std::move(languages));
    }

    static std::filesystem::path cachedFile(const std::string& language)
    {
        // The cache path repeats the version segment of the download URL, with the language as the
        // file name.
        return foundation::paths::documentsDirectory() / "ravud/localization_cache/20090402"
            / (language + ".strings");
    }

    bool waitForFile(const std::string& language = "fr")
    {
        // Runs the main run loop until the cached file exists or the limit of 10 passes, and
        // returns false on timeout.
        return RunLoop::main().runUntil([&] { return foundation::files::exists(cachedFile(language)); }, 10);
    }

    // A request of our own, answered after whatever the client sent before it: afterwards the
    // server's record shows every request the client had started.
    void flushRequests()
    {
        auto owner = std::make_shared<testing_support::DownloadRecorder>();
        auto download = owner->makeDownload();
        download->loadContentsOfURLAtString(server.url("/flush"));
        // Any event, success or failure, shows that the flush request has been answered.
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return !owner->events.empty(); }, 10));
    }

    std::size_t stringsRequestCount() const
    {
        std::size_t count = 0;
        // Only requests under the i18n prefix count, so the flush request is excluded.
        for (const auto& request : server.requests())
            count += request.path.starts_with("/static/iphone/i18n/");
        return count;
    }
};

TEST_F(RaVudLocalizerTest, PreferredLanguageIsTheFirstOfTheUsersLanguages)
{
    EXPECT_EQ(RaVudLocalizer::sharedLocalizer().preferredLanguage(), "fr");
    EXPECT_EQ(&RaVudLocalizer::sharedLocalizer(), &RaVudLocalizer::sharedLocalizer());
    // Read once: a later change takes effect in the next process.
    useLanguages({"de"});
    // The list changed above, yet the language stays the one read the first time.
    EXPECT_EQ(RaVudLocalizer::sharedLocalizer().preferredLanguage(), "fr");
}

TEST_F(RaVudLocalizerTest, PreferredLanguageIsEnglishWithoutALanguageList)
{
    useLanguages({});
    // An empty language list falls back to English.
    EXPECT_EQ(RaVudLocalizer::sharedLocalizer().preferredLanguage(), "en");
}

TEST_F(RaVudLocalizerTest, CurrentLocaleIsReadAfreshAndOnlyAsAString)
{
    auto& defaults = foundation::UserDefaults::standard();
    auto& localizer = RaVudLocalizer::sharedLocalizer();
    defaults.setValue("AppleLocale", std::string("fr_CA"));
    EXPECT_EQ(localizer.currentLocale(), "fr_CA");
    defaults.setValue("AppleLocale", std::string("de_CH"));
    EXPECT_EQ(localizer.currentLocale(), "de_CH");
    // A value that is not a string gives no locale rather than a conversion.
    defaults.setValue("AppleLocale", 42.0);
    EXPECT_EQ(localizer.currentLocale(), std::nullopt);
}

TEST_F(RaVudLocalizerTest, DownloadsTheStringsFileOnceAndTranslates)
{
    server.route("/static/iphone/i18n/20090402/fr.strings", TestHttpServer::Reply::ok(FrenchStrings));
    auto& localizer = RaVudLocalizer::sharedLocalizer();
    localizer.downloadResourcesIfNecessary();
    ASSERT_TRUE(waitForFile());
    EXPECT_EQ(foundation::files::read(cachedFile("fr")), foundation::dataFromString(FrenchStrings));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].path, "/static/iphone/i18n/20090402/fr.strings");
    // The download carries a User-Agent header.
    EXPECT_TRUE(server.requests()[0].header("User-Agent"));

    localizer.downloadResourcesIfNecessary(); // the file is there: no second download
    EXPECT_EQ(localizer.localizedStringForKey("Cancel"), "Annuler");
    EXPECT_EQ(localizer.localizedStringForKey("Call %@?"), "Appeler %@ ?");
    EXPECT_EQ(localizer.localizedStringForKey("Ok"), "Ok"); // empty translation
    EXPECT_EQ(localizer.localizedStringForKey("Whoops"), "Whoops"); // no translation
    flushRequests();
    EXPECT_EQ(stringsRequestCount(), 1u);
}

TEST_F(RaVudLocalizerTest, NotFoundLeavesAnEmptyFileAndNoFurtherDownloads)
{
    auto& localizer = RaVudLocalizer::sharedLocalizer();
    // An empty file is left after the 404, so both later calls see a cached file and request
    // nothing.
    localizer.downloadResourcesIfNecessary(); // no route: 404
    ASSERT_TRUE(waitForFile());
    EXPECT_EQ(foundation::files::read(cachedFile("fr"))->size(), 0u);
    localizer.downloadResourcesIfNecessary();
    localizer.downloadResourcesIfNecessary();
    EXPECT_EQ(localizer.localizedStringForKey("Cancel"), "Cancel");
    flushRequests();
    EXPECT_EQ(stringsRequestCount(), 1u);
}

TEST_F(RaVudLocalizerTest, AFailedTransferLeavesNoFileAndTheNextRequestRetries)
{
    int served = 0;
    server.route("/static/iphone/i18n/20090402/fr.strings", [&](const TestHttpServer::Request&) {
        // The first request is never answered; each later one gets the French strings.
        return served++ == 0 ? TestHttpServer::Reply::never() : TestHttpServer::Reply::ok(FrenchStrings);
    });
    auto& localizer = RaVudLocalizer::sharedLocalizer();
    localizer.downloadResourcesIfNecessary();
    ASSERT_TRUE(server.waitForRequests(1));
    // Advancing the run loop by 60 lets the localizer's transfer time out. The failure must leave
    // no file, or the retry below would be skipped.
    RunLoop::main().advanceBy(60); // the first transfer times out
    EXPECT_FALSE(foundation::files::exists(cachedFile("fr")));
    localizer.downloadResourcesIfNecessary();
    ASSERT_TRUE(waitForFile());
    EXPECT_EQ(foundation::files::read(cachedFile("fr")), foundation::dataFromString(FrenchStrings));
}

TEST_F(RaVudLocalizerTest, ARefusedConnectionLeavesNoFile)
{
    setenv("RAVUD_STATIC_SERVER", TestHttpServer::refusingURL().c_str(), 1);
    RaVudLocalizer::sharedLocalizer().downloadResourcesIfNecessary();
    // A download of our own to the same refusing address fails after the localizer's has.
    auto owner = std::make_shared<testing_support::DownloadRecorder>();
    auto download = owner->makeDownload();
    download->loadContentsOfURLAtString(TestHttpServer::refusingURL());
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !owner->events.empty(); }, 10));
    EXPECT_FALSE(foundation::files::exists(cachedFile("fr")));
}

TEST_F(RaVudLocalizerTest, TwoRequestsBeforeTheFileArrivesMakeTwoDownloads)
{
    int served = 0;
    server.route("/static/iphone/i18n/20090402/fr.strings", [&](const TestHttpServer::Request&) {
        ++served;
        return TestHttpServer::Reply::ok("\"Add\" = \"Ajouter " + std::to_string(served) + "\";");
    });
    auto& localizer = RaVudLocalizer::sharedLocalizer();
    localizer.downloadResourcesIfNecessary();
    localizer.downloadResourcesIfNecessary();
    ASSERT_TRUE(server.waitForRequests(2));
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] {
            auto contents = foundation::files::read(cachedFile("fr"));
            return contents && foundation::stringView(*contents).find("Ajouter 2") != std::string_view::npos;
        },
        10));
    EXPECT_EQ(served, 2);
}

TEST_F(RaVudLocalizerTest, ALookupBeforeTheFileArrivesFixesAnEmptyTable)
{
    server.route("/static/iphone/i18n/20090402/fr.strings", TestHttpServer::Reply::ok(FrenchStrings));
    auto& localizer = RaVudLocalizer::sharedLocalizer();
    localizer.downloadResourcesIfNecessary();
    // The first lookup happens while the file is still missing and loads an empty table. The table
    // stays empty after the file arrives, so the second lookup still returns the key.
    EXPECT_EQ(localizer.localizedStringForKey("Cancel"), "Cancel");
    ASSERT_TRUE(waitForFile());
    EXPECT_EQ(localizer.localizedStringForKey("Cancel"), "Cancel");
}

TEST_F(RaVudLocalizerTest, ALanguageIsEscapedInTheURLButNotInTheFileName)
{
    // The space and percent sign must be percent-escaped in the request line. The server decodes
    // the path it receives, and the cached file name keeps the raw language.
    useLanguages({"x y%"});
    // The server decodes the path; it could only read the request line if the client escaped it.
    server.route("/static/iphone/i18n/20090402/x y%.strings", TestHttpServer::Reply::ok(FrenchStrings));
    RaVudLocalizer::sharedLocalizer().downloadResourcesIfNecessary();
    ASSERT_TRUE(waitForFile("x y%"));
    EXPECT_EQ(server.requests()[0].path, "/static/iphone/i18n/20090402/x y%.strings");
}

TEST_F(RaVudLocalizerTest, AFileTooLargeToBeReadIsKeptEmptyAndNotAskedForAgain)
{
    // The strings are followed by 4 MiB (4194304 bytes) of spaces; such a reply is cached as an
    // empty file and never requested again.
    std::string huge = FrenchStrings + std::string(4 * 1024 * 1024, ' ');
    server.route("/static/iphone/i18n/20090402/fr.strings", TestHttpServer::Reply::ok(huge));
    auto& localizer = RaVudLocalizer::sharedLocalizer();
    localizer.downloadResourcesIfNecessary();
    ASSERT_TRUE(waitForFile());
    EXPECT_EQ(foundation::files::read(cachedFile("fr"))->size(), 0u);
    localizer.downloadResourcesIfNecessary();
    flushRequests();
    EXPECT_EQ(stringsRequestCount(), 1u);
    EXPECT_EQ(localizer.localizedStringForKey("Cancel"), "Cancel");
}

// A first language that is no plain name (from LANGUAGE, or a hand-edited defaults file) never
// becomes a path: the client takes English, and writes nothing outside its cache.
class RaVudLocalizerUnusableLanguageTest : public RaVudLocalizerTest,
                                           public testing::WithParamInterface<std::string> { };

TEST_P(RaVudLocalizerUnusableLanguageTest, IsEnglishAndStaysInsideTheCache)
{
    std::string language = GetParam();
    // "<outside>" stands for an absolute path under the temporary root, a language that would
    // leave the cache if joined as a path.
    if (language == "<outside>")
        language = (testing_support::temporaryRoot() / "outside").string();
    useLanguages({language, "fr"});
    auto& localizer = RaVudLocalizer::sharedLocalizer();
    // An unusable first language falls straight to English; the usable "fr" after it is not taken.
    EXPECT_EQ(localizer.preferredLanguage(), "en");
    localizer.downloadResourcesIfNecessary(); // no route: 404, an empty file
    ASSERT_TRUE(waitForFile("en"));
    EXPECT_EQ(server.requests()[0].path, "/static/iphone/i18n/20090402/en.strings");

    std::filesystem::path cache = cachedFile("en").parent_path();
    // Every .strings file anywhere under the temporary root must sit directly in the cache
    // directory.
    for (const auto& entry :
        std::filesystem::recursive_directory_iterator(testing_support::temporaryRoot())) {
        if (entry.path().extension() == ".strings")
            EXPECT_EQ(entry.path().parent_path(), cache) << entry.path();
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, RaVudLocalizerUnusableLanguageTest,
    testing::Values(std::string(), ".", "..", "../../escaped", "<outside>", "fr/../../x"),
    [](const testing::TestParamInfo<std::string>& info) { return "Language" + std::to_string(info.index); });

TEST_F(RaVudLocalizerTest, AMalformedFileGivesAnEmptyTable)
{
    foundation::files::createDirectory(cachedFile("fr").parent_path());
    foundation::files::writeAtomically(
        cachedFile("fr"), foundation::dataFromString("\"Cancel\" = \"Annuler\""));
    EXPECT_EQ(RaVudLocalizer::sharedLocalizer().localizedStringForKey("Cancel"), "Cancel");
}

} // namespace
