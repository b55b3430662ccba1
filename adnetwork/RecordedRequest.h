#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace adnetwork {

// One request as the local ad network received it: what tests assert about the client. A plain value.
struct RecordedRequest {
    // 1 for the first request the server received, counting on across clearing the record.
    std::uint64_t sequence = 0;
    std::string method;
    // As the HTTP library reads it: dot segments resolved, most percent escapes kept.
    std::string path;
    // As sent, without the "?"; no result when the URL had no "?".
    std::optional<std::string> query;
    // In the order received. The HTTP library gives well-known names in their usual spelling
    // ("User-Agent" for "USER-AGENT"), so look them up with header().
    std::vector<std::pair<std::string, std::string>> headers;
    // When it arrived: seconds since 1970 on the real clock.
    double time = 0;

    // The first header of that name, compared without regard to case.
    std::optional<std::string> header(std::string_view name) const;
    // The decoded query pairs (see parseQuery()).
    std::map<std::string, std::string> parameters() const;
    std::optional<std::string> parameter(std::string_view key) const;

    // One line of JSON: {"sequence", "time" (ISO 8601, UTC), "method", "path", "query" (null when
    // absent), "parameters" (object), "headers" (object; repeated names joined with ", ")}.
    // Bytes that are not UTF-8 become U+FFFD.
    std::string toJSONLine() const;

    // Splits a query at "&" and each piece at its first "="; "%XX" escapes are decoded, a "%" that
    // starts no escape stays as it is, and "+" stays "+". A piece without "=" maps to "". A later
    // piece with the same key replaces the earlier one.
    static std::map<std::string, std::string> parseQuery(std::string_view query);
};

} // namespace adnetwork
