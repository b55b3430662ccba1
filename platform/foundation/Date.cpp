/*
 * Builds dates from the main run loop's clock and renders them in local time. The formatter scans
 * a pattern for runs of repeated letters, and each run picks a calendar field and its zero-padded
 * width.
 */
#include "platform/foundation/Date.h"

#include "platform/foundation/RunLoop.h"

#include <cmath>
#include <ctime>

namespace foundation {

Date Date::now()
{
    return Date { RunLoop::main().clock().wallNow() };
}

double Date::timeIntervalSinceNow() const
{
    return secondsSince1970 - now().secondsSince1970;
}

namespace {
// Pads only up to `width`; longer numbers keep all their digits, so a single "y" still prints
// 1980.
void appendPadded(std::string& out, long value, std::size_t width)
{
    std::string digits = std::to_string(value);
    if (digits.size() < width)
        out.append(width - digits.size(), '0');
    out += digits;
}
} // namespace

std::string Date::format(std::string_view pattern) const
{
    double whole = std::floor(secondsSince1970);
    auto seconds = static_cast<std::time_t>(whole);
    // Rounding can reach a full second: 12.9996 gives 1000 ms, which is carried into the seconds
    // so the result reads 13.000 and not 12.1000.
    long milliseconds = std::lround((secondsSince1970 - whole) * 1000);
    if (milliseconds == 1000) {
        ++seconds;
        milliseconds = 0;
    }
    std::tm local {};
    localtime_r(&seconds, &local);

    std::string out;
    for (std::size_t i = 0; i < pattern.size();) {
        char letter = pattern[i];
        // Counts the run of identical letters, so "yyyy" is one field of width four.
        std::size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == letter)
            ++run;
        switch (letter) {
        case 'y':
            if (run == 2)
                appendPadded(out, (local.tm_year + 1900) % 100, 2);
            else
                appendPadded(out, local.tm_year + 1900, run);
            break;
        case 'M':
            appendPadded(out, local.tm_mon + 1, run);
            break;
        case 'd':
            appendPadded(out, local.tm_mday, run);
            break;
        case 'H':
            appendPadded(out, local.tm_hour, run);
            break;
        case 'm':
            appendPadded(out, local.tm_min, run);
            break;
        case 's':
            appendPadded(out, local.tm_sec, run);
            break;
        case 'S':
            appendPadded(out, milliseconds, run);
            break;
        default:
            // Unknown letters, digits and punctuation are copied out as many times as they repeat.
            out.append(run, letter);
            break;
        }
        i += run;
    }
    return out;
}

} // namespace foundation
