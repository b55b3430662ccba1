/*
 * Turns a `Value` tree into compact JSON text by recursive descent. `compactJSON` starts one
 * output string, and `writeValue` switches on the kind; arrays and dictionaries go to writers that
 * call back into `writeValue` for each element or member value, all appending to that one string.
 * Strings are converted from UTF-16 code units to UTF-8, with surrogate pairs joined and the
 * characters JSON needs escaped.
 */
#include "json/JSONWriter.h"

#include "platform/foundation/Text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace json {

namespace {

void writeValue(const Value& value, std::string& out);

void writeNumber(double number, std::string& out)
{
    // Infinity has no JSON form. 1e999 overflows a double, so reading it back gives the same
    // infinity.
    if (std::isinf(number)) {
        out += number < 0 ? "-1e999" : "1e999";
        return;
    }
    char buffer[32];
    // With no format or precision given, `to_chars` writes the shortest text that reads back to
    // the same double, and 32 bytes hold its longest form.
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, number);
    out.append(buffer, end);
}

bool isHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

void writeString(std::u16string_view string, std::string& out)
{
    out += '"';
    for (std::size_t i = 0; i < string.size(); ++i) {
        char16_t unit = string[i];
        switch (unit) {
        case u'"':
            out += "\\\"";
            continue;
        case u'\\':
            out += "\\\\";
            continue;
        case u'\b':
            out += "\\b";
            continue;
        case u'\f':
            out += "\\f";
            continue;
        case u'\n':
            out += "\\n";
            continue;
        case u'\r':
            out += "\\r";
            continue;
        case u'\t':
            out += "\\t";
            continue;
        default:
            break;
        }
        // A high surrogate followed by a low one is one code point, and both units are used up.
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as four UTF-8 bytes.
        if (isHighSurrogate(unit) && i + 1 < string.size() && isLowSurrogate(string[i + 1])) {
            foundation::appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (string[i + 1] - 0xDC00));
            ++i;
        } else if (unit < 0x20 || isHighSurrogate(unit) || isLowSurrogate(unit)) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(unit));
            out += escape;
        } else {
            foundation::appendUtf8(out, unit);
        }
    }
    out += '"';
}

void writeArray(const Array& array, std::string& out)
{
    out += '[';
    for (const Value& element : array) {
        // Only the first element, found by its address, gets no comma before it.
        if (&element != &array.front())
            out += ',';
        writeValue(element, out);
    }
    out += ']';
}

void writeDictionary(const Dictionary& dictionary, std::string& out)
{
    out += '{';
    bool first = true;
    for (const auto& [key, value] : dictionary) {
        if (!first)
            out += ',';
        first = false;
        writeString(key, out);
        out += ':';
        writeValue(value, out);
    }
    out += '}';
}

void writeValue(const Value& value, std::string& out)
{
    switch (value.kind()) {
    case Value::Kind::Null:
        out += "null";
        return;
    case Value::Kind::Boolean:
        out += *value.boolean() ? "true" : "false";
        return;
    case Value::Kind::Number:
        writeNumber(*value.number(), out);
        return;
    case Value::Kind::String:
        writeString(*value.stringView(), out);
        return;
    case Value::Kind::Array:
        writeArray(*value.array(), out);
        return;
    case Value::Kind::Dictionary:
        writeDictionary(*value.dictionary(), out);
        return;
    }
}

} // namespace

std::string compactJSON(const Value& value)
{
    std::string out;
    writeValue(value, out);
    return out;
}

} // namespace json
