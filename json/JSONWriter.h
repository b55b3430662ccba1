#pragma once

#include "json/Value.h"

#include <string>

namespace json {

// `value` as compact JSON text (no white space), for showing what the reader made of a text and
// for reading it back. Members keep their order; numbers are in the shortest form that reads back
// to the same double (an infinity, which only an out-of-range number gives, as ±1e999); strings
// are UTF-8 with the two-character escapes, \u00XX for other control characters and \uXXXX for
// unpaired surrogates, so that reading the text back gives the same tree.
std::string compactJSON(const Value& value);

} // namespace json
