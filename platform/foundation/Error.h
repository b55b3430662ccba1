#pragma once

#include <optional>
#include <string>

namespace foundation {

// Why an operation failed: a domain naming the subsystem ("kRaVudURLDownloadErrorDomain", ...), a
// code that is negative for the ad client's own failures, and an optional English message.
struct Error {
    std::string domain;
    long code = 0;
    std::optional<std::string> message;

    bool operator==(const Error&) const = default;
};

} // namespace foundation
