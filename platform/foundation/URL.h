#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace foundation {

// An absolute URL, parsed once. The components are kept as they are written in the string (percent
// escapes are not decoded), except the scheme, which is case-insensitive and so given in lower case:
// comparing it with "file" catches "FILE:" too. absoluteString() is the text as it was given. Parsing is
// GLib's URI parser with a stricter check in front, so that text which may not stand in a URL unescaped is
// refused rather than silently repaired.
class URL {
public:
    // No result when the text is not an absolute URL: no scheme; a space, control character,
    // non-ASCII byte or one of " < > \ ^ ` { | } anywhere; a "%" not followed by two hexadecimal
    // digits; or anything else the URI parser refuses.
    static std::optional<URL> fromString(std::string_view text);
    // "file://" URL of an absolute path, with the path's characters escaped as needed.
    static URL fileURL(const std::filesystem::path& path);
    // The local path of a "file:" URL with escapes decoded; no result for any other URL.
    std::optional<std::filesystem::path> filePath() const;

    const std::string& absoluteString() const { return m_string; }
    const std::string& scheme() const { return m_scheme; }
    // Absent for URLs without an authority ("tel:123"); may be empty ("file:///x").
    const std::optional<std::string>& host() const { return m_host; }
    std::optional<int> port() const { return m_port; }
    const std::string& path() const { return m_path; }
    const std::optional<std::string>& query() const { return m_query; }
    const std::optional<std::string>& fragment() const { return m_fragment; }

    bool operator==(const URL& other) const { return m_string == other.m_string; }

private:
    URL() = default;

    std::string m_string;
    std::string m_scheme;
    std::optional<std::string> m_host;
    std::optional<int> m_port;
    std::string m_path;
    std::optional<std::string> m_query;
    std::optional<std::string> m_fragment;
};

} // namespace foundation
