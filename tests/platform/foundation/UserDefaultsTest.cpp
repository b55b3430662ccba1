/*
 * Tests two things: the language list and locale derived from POSIX environment variables, and the
 * UserDefaults key-value store that uses them. LocaleEnvironment::fromVariables reads variables
 * through a lookup function. UserDefaults takes a file path and such an environment, and answers
 * AppleLanguages and AppleLocale from the environment until values are stored. It writes typed
 * values to the file, so a later instance on the same path reads them back.
 */
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <map>

using namespace foundation;

namespace {

// Builds an environment whose lookup reads only the given map, with unset names giving nullopt.
// The map lives only for this call, so the lookup that captures it by reference must not be kept
// past it.
LocaleEnvironment environment(std::map<std::string, std::string> variables)
{
    return LocaleEnvironment::fromVariables([&](std::string_view name) -> std::optional<std::string> {
        auto it = variables.find(std::string(name));
        if (it == variables.end())
            return std::nullopt;
        return it->second;
    });
}

TEST(LocaleEnvironment, DerivesLanguagesAndLocaleFromPosixVariables)
{
    struct Case {
        std::map<std::string, std::string> variables;
        std::vector<std::string> languages;
        std::string locale;
    };
    // LC_ALL beats LC_MESSAGES, which beats LANG, for both the locale and the language, and
    // encoding and @ modifiers are dropped. A non-empty LANGUAGE gives the list, cut to language
    // codes without repeats, so "pt_BR:pt:en_GB:en" gives pt, en. The C locale, or no variables at
    // all, gives en and en_US.
    const Case cases[] = {
        { { { "LANG", "fr_FR.UTF-8" }, { "LANGUAGE", "fr:en" } }, { "fr", "en" }, "fr_FR" },
        { { { "LANG", "de_DE.UTF-8" } }, { "de" }, "de_DE" },
        { { { "LANG", "de_DE.UTF-8" }, { "LC_MESSAGES", "es_ES.UTF-8" } }, { "es" }, "es_ES" },
        { { { "LANG", "de_DE" }, { "LC_MESSAGES", "es_ES" }, { "LC_ALL", "it_IT@euro" } }, { "it" }, "it_IT" },
        { { { "LANG", "C.UTF-8" } }, { "en" }, "en_US" },
        { {}, { "en" }, "en_US" },
        { { { "LANG", "pt_BR.UTF-8" }, { "LANGUAGE", "pt_BR:pt:en_GB:en" } }, { "pt", "en" }, "pt_BR" },
        { { { "LANG", "sv_SE.UTF-8" }, { "LANGUAGE", "" } }, { "sv" }, "sv_SE" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        auto result = environment(c.variables);
        EXPECT_EQ(result.languages, c.languages);
        EXPECT_EQ(result.locale, c.locale);
    }
}

class UserDefaultsTest : public testing::Test {
protected:
    // Each test gets a fresh temporary directory. The settings directory under it does not exist
    // yet, so tests that write the file by hand create it first.
    std::filesystem::path file = testing_support::makeTemporaryDirectory() / "settings" / "defaults";
    LocaleEnvironment french = environment({ { "LANG", "fr_FR.UTF-8" }, { "LANGUAGE", "fr:en" } });
};

TEST_F(UserDefaultsTest, LanguageAndLocaleFallBackToTheEnvironmentUntilStored)
{
    UserDefaults defaults(file, french);
    EXPECT_EQ(defaults.stringArrayForKey("AppleLanguages"), (std::vector<std::string> { "fr", "en" }));
    EXPECT_EQ(defaults.stringForKey("AppleLocale"), "fr_FR");

    defaults.setValue("AppleLanguages", std::vector<std::string> { "de" });
    defaults.setValue("AppleLocale", std::string("de_AT"));
    EXPECT_EQ(defaults.stringArrayForKey("AppleLanguages"), (std::vector<std::string> { "de" }));
    EXPECT_EQ(defaults.stringForKey("AppleLocale"), "de_AT");

    // Removing the stored value brings back the environment's answer.
    defaults.removeValue("AppleLocale");
    EXPECT_EQ(defaults.stringForKey("AppleLocale"), "fr_FR");
}

TEST_F(UserDefaultsTest, AStoredValueOfAnotherTypeIsNotAString)
{
    UserDefaults defaults(file, french);
    defaults.setValue("AppleLocale", 12.0);
    // A stored value of the wrong type is not replaced by the environment's answer; the result is
    // empty. Likewise, a stored empty array is returned as empty.
    EXPECT_EQ(defaults.stringForKey("AppleLocale"), std::nullopt);
    defaults.setValue("AppleLanguages", std::vector<std::string> {});
    EXPECT_EQ(defaults.stringArrayForKey("AppleLanguages"), std::vector<std::string> {});
}

TEST_F(UserDefaultsTest, ValuesSurviveARestartWithTheirTypes)
{
    {
        UserDefaults defaults(file, french);
        EXPECT_TRUE(defaults.setValue("flag", true));
        EXPECT_TRUE(defaults.setValue("volume", 0.25));
        EXPECT_TRUE(defaults.setValue("name", std::string("it's \"quoted\"")));
    }
    UserDefaults again(file, french);
    // A second instance on the same path, made after the first is gone, sees the bool, the number
    // and the quoted string with their types intact.
    EXPECT_EQ(again.valueForKey("flag"), UserDefaults::Value { true });
    EXPECT_EQ(again.valueForKey("volume"), UserDefaults::Value { 0.25 });
    EXPECT_EQ(again.stringForKey("name"), "it's \"quoted\"");
    EXPECT_EQ(again.valueForKey("missing"), std::nullopt);
}

TEST_F(UserDefaultsTest, KeepsValuesOfOtherTypesWrittenByHand)
{
    std::filesystem::create_directories(file.parent_path());
    std::string text = "{'count': <int32 3>, 'pair': <(1, 'x')>}";
    ASSERT_TRUE(files::writeAtomically(file, dataFromString(text)));
    {
        UserDefaults defaults(file, french);
        // An int32 reads back as a double. The tuple has no Value form, so it reads as nothing,
        // yet writing another key keeps its text in the file.
        EXPECT_EQ(defaults.valueForKey("count"), UserDefaults::Value { 3.0 });
        EXPECT_EQ(defaults.valueForKey("pair"), std::nullopt);
        defaults.setValue("other", true);
    }
    auto written = files::read(file);
    ASSERT_TRUE(written);
    EXPECT_NE(stringView(*written).find("'pair': <(1, 'x')>"), std::string_view::npos);
}

TEST_F(UserDefaultsTest, AnUnreadableFileIsMovedAsideNotOverwritten)
{
    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(files::writeAtomically(file, dataFromString("{broken")));
    // The broken file is renamed with an .unreadable suffix, with exactly one log line. The
    // environment fallback still answers afterwards.
    LogCapture log;
    UserDefaults defaults(file, french);
    EXPECT_EQ(defaults.stringForKey("AppleLocale"), "fr_FR");
    EXPECT_EQ(log.lines().size(), 1u);
    auto aside = files::read(file.string() + ".unreadable");
    ASSERT_TRUE(aside);
    EXPECT_EQ(stringView(*aside), "{broken");
}

} // namespace
