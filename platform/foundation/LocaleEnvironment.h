#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {

// The user's languages and locale as the POSIX environment gives them, in the form the user-defaults
// keys "AppleLanguages" (language codes, most preferred first) and "AppleLocale" (language_REGION)
// hold them.
//
// The locale comes from the first non-empty of LC_ALL, LC_MESSAGES and LANG, without its codeset and
// modifier ("fr_FR.UTF-8" gives "fr_FR"); "C", "POSIX" or nothing count as "en_US". The languages are
// the entries of LANGUAGE (a colon-separated list such as "fr:en") when it is set, otherwise the
// locale's language; each entry is reduced to its lower-case language code, duplicates dropped.
struct LocaleEnvironment {
    std::vector<std::string> languages;
    std::string locale;

    using Lookup = std::function<std::optional<std::string>(std::string_view variable)>;
    static LocaleEnvironment fromVariables(const Lookup& lookup);
    static LocaleEnvironment fromProcess();
};

} // namespace foundation
