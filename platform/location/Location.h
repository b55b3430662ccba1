#pragma once

#include "platform/foundation/Date.h"

namespace location {

// One position fix as the location service reports it.
struct Location {
    double latitude = 0; // degrees, north positive
    double longitude = 0; // degrees, east positive
    // Radius of uncertainty in metres; negative when the service cannot tell.
    double horizontalAccuracy = 0;
    // When the fix was taken.
    foundation::Date timestamp;

    bool operator==(const Location&) const = default;
};

} // namespace location
