#pragma once

#include "platform/foundation/LocaleEnvironment.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

typedef struct _GVariantDict GVariantDict;

namespace foundation {

// A small persistent key-value store: the user's settings. The file is GLib's GVariant text form of
// a dictionary (readable, typed), rewritten atomically on every change. Values of types this class
// does not hand out are kept untouched.
//
// "AppleLanguages" (list of language codes) and "AppleLocale" (locale identifier) fall back to what
// the POSIX environment says (LocaleEnvironment) while the store holds no value of its own for them.
// Main thread only.
class UserDefaults {
public:
    using Value = std::variant<bool, double, std::string, std::vector<std::string>>;

    // The application's store, <config directory>/defaults (Paths.h), with the process environment.
    static UserDefaults& standard();

    UserDefaults(std::filesystem::path file, LocaleEnvironment environment);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // Booleans, numbers (every numeric type reads as a double), strings and lists of strings.
    std::optional<Value> valueForKey(std::string_view key) const;
    // No result when the value is missing or of another type.
    std::optional<std::string> stringForKey(std::string_view key) const;
    std::optional<std::vector<std::string>> stringArrayForKey(std::string_view key) const;

    // Change the value in memory and write the file; false when the file could not be written.
    bool setValue(std::string_view key, const Value& value);
    bool removeValue(std::string_view key);

private:
    bool save();

    std::filesystem::path m_file;
    LocaleEnvironment m_environment;
    GVariantDict* m_values = nullptr;
};

} // namespace foundation
