/*
 * Turns locale environment variables into a locale name and a list of language codes. The
 * variables are read through a lookup function, so fromVariables can be fed a fixed table and
 * fromProcess the real environment.
 */
#include "platform/foundation/LocaleEnvironment.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace foundation {

namespace {
// "fr_FR.UTF-8@euro" -> "fr_FR"
std::string withoutCodesetAndModifier(std::string_view name)
{
    return std::string(name.substr(0, name.find_first_of(".@")));
}

std::string languageCode(std::string_view name)
{
    // Stops at the region, codeset or modifier and also at '-', so "pt-BR" and "pt_BR.UTF-8" both
    // give "pt".
    std::string code(name.substr(0, name.find_first_of("_.@-")));
    std::transform(code.begin(), code.end(), code.begin(), [](unsigned char c) { return std::tolower(c); });
    return code;
}

bool isPortableLocale(std::string_view name)
{
    return name.empty() || name == "C" || name == "POSIX";
}
} // namespace

LocaleEnvironment LocaleEnvironment::fromVariables(const Lookup& lookup)
{
    LocaleEnvironment result;
    for (const char* variable : { "LC_ALL", "LC_MESSAGES", "LANG" }) {
        if (auto value = lookup(variable); value && !value->empty()) {
            result.locale = withoutCodesetAndModifier(*value);
            // Only the first non-empty variable counts; a set but empty LC_ALL falls through to
            // LC_MESSAGES.
            break;
        }
    }
    if (isPortableLocale(result.locale))
        result.locale = "en_US";

    auto addLanguage = [&](std::string_view entry) {
        std::string code = languageCode(entry);
        // Entries such as "C" or "C.UTF-8" are skipped rather than becoming a language called "c".
        if (code.empty() || isPortableLocale(withoutCodesetAndModifier(entry)))
            return;
        if (std::find(result.languages.begin(), result.languages.end(), code) == result.languages.end())
            result.languages.push_back(code);
    };
    if (auto list = lookup("LANGUAGE"); list && !list->empty()) {
        std::string_view rest = *list;
        while (!rest.empty()) {
            std::size_t colon = rest.find(':');
            addLanguage(rest.substr(0, colon));
            // For "fr_CA:fr:C:en" this yields fr and en: the second fr repeats and C is skipped.
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        }
    }
    if (result.languages.empty())
        addLanguage(result.locale);
    return result;
}

LocaleEnvironment LocaleEnvironment::fromProcess()
{
    return fromVariables([](std::string_view variable) -> std::optional<std::string> {
        const char* value = std::getenv(std::string(variable).c_str());
        if (!value)
            return std::nullopt;
        return std::string(value);
    });
}

} // namespace foundation
