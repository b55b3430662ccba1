#pragma once

#include "json/JSONWriter.h"
#include "json/Value.h"

#include <ostream>

namespace json {

// Failure messages show values as compact JSON.
inline void PrintTo(const Value& value, std::ostream* out)
{
    *out << compactJSON(value);
}

inline void PrintTo(const Dictionary& dictionary, std::ostream* out)
{
    *out << compactJSON(Value(dictionary));
}

} // namespace json
