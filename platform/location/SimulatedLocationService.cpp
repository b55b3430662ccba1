/*
 * Implements a location service driven by a standing position or by fixes handed in directly, plus
 * the parser for the environment variable's text. Starting updates counts the start and, when
 * there is a standing position, posts one fix for it to the main run loop. simulateFix() is the
 * only path to the delegate, and it checks at delivery that updates still run and services are
 * enabled.
 */
#include "platform/location/SimulatedLocationService.h"

#include "platform/foundation/RunLoop.h"

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace location {

SimulatedLocationService::SimulatedLocationService(bool enabled, std::optional<Position> standingPosition)
    : m_enabled(enabled)
    , m_standingPosition(standingPosition)
{
}

std::optional<SimulatedLocationService::Position> SimulatedLocationService::parsePosition(
    std::string_view text)
{
    std::vector<double> numbers;
    std::string rest(text);
    const char* cursor = rest.c_str();
    while (numbers.size() < 3) {
        // g_ascii_strtod reads a full stop whatever the process locale. Plain decimal numbers only:
        // no leading blanks, "nan", "inf" or hexadecimal, which strtod would take.
        std::string_view allowed = "0123456789+-.eE";
        // Length of the run of number characters before the next comma; npos when all the rest
        // qualifies, hence the min below. The parsed number must use the whole run: for "1e,2",
        // strtod stops after "1", so the text is refused.
        std::size_t length = std::string_view(cursor).find_first_not_of(allowed);
        if (length == 0)
            return std::nullopt;
        char* end = nullptr;
        double value = g_ascii_strtod(cursor, &end);
        if (end != cursor + std::min(length, std::string_view(cursor).size()) || !std::isfinite(value))
            return std::nullopt;
        numbers.push_back(value);
        cursor = end;
        if (*cursor == '\0')
            break;
        if (*cursor != ',')
            return std::nullopt;
        ++cursor;
    }
    // A fourth value is refused: after "1,2,3,4" the cursor rests on "4".
    if (*cursor != '\0' || numbers.size() < 2)
        return std::nullopt;
    // With two values the accuracy is DefaultAccuracy, so "52.5,13.4" gives an accuracy of 10.
    Position position {numbers[0], numbers[1], numbers.size() == 3 ? numbers[2] : DefaultAccuracy};
    if (std::fabs(position.latitude) > 90 || std::fabs(position.longitude) > 180
        || position.horizontalAccuracy < 0)
        return std::nullopt;
    return position;
}

void SimulatedLocationService::startUpdatingLocation()
{
    m_updating = true;
    ++m_startCount;
    if (!m_standingPosition)
        return;
    Position position = *m_standingPosition;
    // The weak pointer keeps a destroyed service from receiving the fix; two starts post two
    // fixes.
    foundation::RunLoop::main().post([weak = weak_from_this(), position] {
        if (auto self = weak.lock())
            self->simulateFix({position.latitude, position.longitude, position.horizontalAccuracy,
                foundation::Date::now()});
    });
}

void SimulatedLocationService::simulateFix(const Location& fix)
{
    if (m_updating && m_enabled)
        reportLocation(fix);
}

} // namespace location
