/*
 * Parses URL text with GLib's GUri after a character check of its own, and converts between file
 * URLs and local paths through GLib's filename functions. The components are copied out of the
 * GUri, which is released before the URL is returned, so a URL holds plain strings only.
 */
#include "platform/foundation/URL.h"

#include <glib.h>

#include <cctype>
#include <cstring>

namespace foundation {

namespace {
bool isAllowedInURL(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c <= 0x20 || c >= 0x7F || std::strchr("\"<>\\^`{|}", c))
            return false;
        // A "%" at position size - 2 or later cannot carry two hex digits, as in "a%2", so the
        // check fails.
        if (c == '%'
            && (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1]))
                || !std::isxdigit(static_cast<unsigned char>(text[i + 2]))))
            return false;
    }
    return true;
}

std::optional<std::string> optionalString(const char* text)
{
    if (!text)
        return std::nullopt;
    return std::string(text);
}
} // namespace

std::optional<URL> URL::fromString(std::string_view text)
{
    if (text.empty() || !isAllowedInURL(text))
        return std::nullopt;
    std::string string(text);
    // G_URI_FLAGS_ENCODED leaves escapes in the components as written instead of decoding them.
    GUri* uri = g_uri_parse(string.c_str(), G_URI_FLAGS_ENCODED, nullptr);
    if (!uri)
        return std::nullopt;
    URL url;
    url.m_string = std::move(string);
    // Schemes are case-insensitive: "FILE:" is "file:" to everyone who compares them.
    url.m_scheme = url.m_string.substr(0, url.m_string.find(':'));
    for (char& c : url.m_scheme)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    url.m_host = optionalString(g_uri_get_host(uri));
    // GUri reports a missing port as -1.
    if (int port = g_uri_get_port(uri); port >= 0)
        url.m_port = port;
    url.m_path = g_uri_get_path(uri);
    url.m_query = optionalString(g_uri_get_query(uri));
    url.m_fragment = optionalString(g_uri_get_fragment(uri));
    g_uri_unref(uri);
    return url;
}

URL URL::fileURL(const std::filesystem::path& path)
{
    char* text = g_filename_to_uri(std::filesystem::absolute(path).c_str(), nullptr, nullptr);
    auto url = fromString(text ? text : "file:///");
    g_free(text);
    return *url;
}

std::optional<std::filesystem::path> URL::filePath() const
{
    char* path = g_filename_from_uri(m_string.c_str(), nullptr, nullptr);
    if (!path)
        return std::nullopt;
    std::filesystem::path result(path);
    g_free(path);
    return result;
}

} // namespace foundation
