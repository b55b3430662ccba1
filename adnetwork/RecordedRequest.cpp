/*
 * Implements the lookups and the one-line JSON form of a recorded request. Header lookup walks the
 * received list and compares names without regard to ASCII case. Parameters are parsed afresh from
 * the raw query on every call, so parameter() and toJSONLine() both go through parseQuery. Local
 * helpers decode percent escapes and format the arrival time.
 */
#include "adnetwork/RecordedRequest.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <cmath>
#include <ctime>

namespace adnetwork {

namespace {
// Returns -1 for anything but a hex digit of either case, so the caller can tell that a "%" starts
// no escape.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string decodePercentEscapes(std::string_view text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Needs two characters after the "%". A "%2" at the end, or "%zz" anywhere, is copied
        // through byte by byte, so "100%" stays "100%".
        if (text[i] == '%' && i + 2 < text.size()) {
            int high = hexValue(text[i + 1]);
            int low = hexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                decoded.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        decoded.push_back(text[i]);
    }
    return decoded;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The cast to unsigned char keeps bytes above 127 from reaching std::tolower as negative
        // values.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

std::string isoTime(double secondsSince1970)
{
    double whole = std::floor(secondsSince1970);
    auto seconds = static_cast<std::time_t>(whole);
    // The fraction is rounded to whole microseconds and can round up to a full second. For
    // 12.9999996 the whole part is 12 and the fraction gives 999999.6, which rounds to 1000000, so
    // the carry below makes it 13 seconds and 0 microseconds.
    auto micros = static_cast<long>(std::lround((secondsSince1970 - whole) * 1e6));
    if (micros >= 1000000) {
        seconds += 1;
        micros -= 1000000;
    }
    std::tm parts {};
    // gmtime_r gives UTC fields. tm_year counts from 1900 and tm_mon from 0, hence the additions
    // below.
    gmtime_r(&seconds, &parts);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06ldZ", parts.tm_year + 1900,
        parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, micros);
    return text;
}
} // namespace

std::optional<std::string> RecordedRequest::header(std::string_view name) const
{
    for (const auto& [headerName, value] : headers) {
        if (equalsIgnoringCase(headerName, name))
            return value;
    }
    return std::nullopt;
}

std::map<std::string, std::string> RecordedRequest::parameters() const
{
    return query ? parseQuery(*query) : std::map<std::string, std::string> {};
}

std::optional<std::string> RecordedRequest::parameter(std::string_view key) const
{
    auto all = parameters();
    auto found = all.find(std::string(key));
    if (found == all.end())
        return std::nullopt;
    return found->second;
}

std::string RecordedRequest::toJSONLine() const
{
    // ordered_json keeps keys in insertion order, so every line lists its fields in the same
    // order.
    nlohmann::ordered_json line;
    line["sequence"] = sequence;
    line["time"] = isoTime(time);
    line["method"] = method;
    line["path"] = path;
    line["query"] = query ? nlohmann::ordered_json(*query) : nlohmann::ordered_json(nullptr);
    line["parameters"] = nlohmann::ordered_json::object();
    for (const auto& [key, value] : parameters())
        line["parameters"][key] = value;
    line["headers"] = nlohmann::ordered_json::object();
    for (const auto& [name, value] : headers) {
        // operator[] creates a null slot the first time a name is seen, and that slot takes the
        // value as it is. A later header with exactly the same name is appended after ", ". Names
        // are compared with case here, unlike in header().
        auto& slot = line["headers"][name];
        slot = slot.is_string() ? slot.get<std::string>() + ", " + value : value;
    }
    // An indent of -1 gives one compact line. The replace handler writes U+FFFD for bytes that are
    // not valid UTF-8 instead of throwing.
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::map<std::string, std::string> RecordedRequest::parseQuery(std::string_view query)
{
    std::map<std::string, std::string> pairs;
    while (!query.empty()) {
        std::size_t end = query.find('&');
        std::string_view piece = query.substr(0, end);
        // With no "&" left, the rest is the last piece and the loop ends after it. For
        // "a=1&&b&a=x%20y" the empty piece is skipped and the result is {a: "x y", b: ""}.
        query = end == std::string_view::npos ? std::string_view {} : query.substr(end + 1);
        if (piece.empty())
            continue;
        std::size_t equals = piece.find('=');
        std::string key = decodePercentEscapes(piece.substr(0, equals));
        std::string value
            = equals == std::string_view::npos ? "" : decodePercentEscapes(piece.substr(equals + 1));
        pairs[std::move(key)] = std::move(value);
    }
    return pairs;
}

} // namespace adnetwork
