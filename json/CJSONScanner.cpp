#include "json/CJSONScanner.h"

#include "platform/foundation/Text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace json {

using foundation::Data;
using foundation::Error;
using Code = CJSONScannerErrorCode;

std::string_view messageForCode(CJSONScannerErrorCode code)
{
    switch (code) {
    case Code::DictionaryNotStarted:
        return "Could not scan dictionary. Dictionary that does not start with '{' character.";
    case Code::DictionaryKeyNotScanned:
        return "Could not scan dictionary. Failed to scan a key.";
    case Code::DictionaryKeyNotTerminated:
        return "Could not scan dictionary. Key was not terminated with a ':' character.";
    case Code::DictionaryValueNotScanned:
        return "Could not scan dictionary. Failed to scan a value.";
    case Code::DictionaryPairsNotDelimited:
        return "Could not scan dictionary. Key value pairs not delimited with a ',' character.";
    case Code::DictionaryNotTerminated:
        return "Could not scan dictionary. Dictionary not terminated by a '}' character.";
    case Code::ArrayNotStarted:
        return "Could not scan array. Array not started by a '{' character.";
    case Code::ArrayValueNotScanned:
        return "Could not scan array. Could not scan a value.";
    case Code::ArrayElementsNotDelimited:
    case Code::ArrayNotTerminated:
        return "Could not scan array. Array not terminated by a ']' character.";
    case Code::StringNotStarted:
        return "Could not scan string constant. String not started by a '\"' character.";
    case Code::StringUnicodeNotDecoded:
        return "Could not scan string constant. Unicode character could not be decoded.";
    case Code::StringUnknownEscape:
        return "Could not scan string constant. Unknown escape code.";
    case Code::NumberNotScanned:
        return "Could not scan number constant.";
    case Code::StringNotTerminated:
        return "Could not scan string constant. String not terminated by a '\"' character.";
    }
    return {};
}

namespace {

// The text encodings told apart by the zero bytes among the first four (RFC 4627, section 3).
enum class TextEncoding { UTF8, UTF16BigEndian, UTF16LittleEndian, UTF32BigEndian, UTF32LittleEndian };

TextEncoding encodingOf(const Data& data)
{
    if (data.size() < 4)
        return TextEncoding::UTF8;
    const bool zero0 = data[0] == 0, zero1 = data[1] == 0, zero2 = data[2] == 0, zero3 = data[3] == 0;
    if (zero0 && zero1 && zero2 && !zero3)
        return TextEncoding::UTF32BigEndian;
    if (zero0 && !zero1 && zero2 && !zero3)
        return TextEncoding::UTF16BigEndian;
    if (!zero0 && zero1 && zero2 && zero3)
        return TextEncoding::UTF32LittleEndian;
    if (!zero0 && zero1 && !zero2 && zero3)
        return TextEncoding::UTF16LittleEndian;
    return TextEncoding::UTF8;
}

// The code unit of `width` bytes at `bytes` in the given byte order.
char32_t codeUnitAt(const std::uint8_t* bytes, std::size_t width, bool bigEndian)
{
    char32_t unit = 0;
    for (std::size_t i = 0; i < width; ++i)
        unit |= char32_t {bytes[bigEndian ? i : width - 1 - i]} << (8 * (width - 1 - i));
    return unit;
}

// UTF-16 or UTF-32 text as UTF-8; nothing when the text is cut inside a code unit, has an unpaired
// surrogate or a code point beyond U+10FFFF.
std::optional<Data> convertedToUtf8(const Data& data, TextEncoding encoding)
{
    const bool bigEndian
        = encoding == TextEncoding::UTF16BigEndian || encoding == TextEncoding::UTF32BigEndian;
    const std::size_t width
        = encoding == TextEncoding::UTF16BigEndian || encoding == TextEncoding::UTF16LittleEndian ? 2 : 4;
    if (data.size() % width != 0)
        return std::nullopt;
    auto isHighSurrogate = [](char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; };
    auto isLowSurrogate = [](char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; };
    std::string utf8;
    utf8.reserve(data.size());
    for (std::size_t offset = 0; offset < data.size(); offset += width) {
        char32_t codePoint = codeUnitAt(&data[offset], width, bigEndian);
        if (width == 2 && isHighSurrogate(codePoint) && offset + 2 < data.size()) {
            char32_t low = codeUnitAt(&data[offset + 2], width, bigEndian);
            if (isLowSurrogate(low)) {
                codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (low - 0xDC00);
                offset += 2;
            }
        }
        if (codePoint > 0x10FFFF || isHighSurrogate(codePoint) || isLowSurrogate(codePoint))
            return std::nullopt;
        foundation::appendUtf8(utf8, codePoint);
    }
    return foundation::dataFromString(utf8);
}

// Where a run of string bytes ends: at the first double quote or backslash in [p, end), or at
// `end`; and whether the run is all ASCII. Eight bytes at a time: a byte is one of the two when its
// XOR with it is zero, and the zero-byte test is exact for every byte (no carry crosses from one
// byte into the next), so the first marked byte is the first quote or backslash.
struct StringRun {
    const std::uint8_t* end;
    bool ascii;
};

StringRun findQuoteOrBackslash(const std::uint8_t* p, const std::uint8_t* end)
{
    constexpr std::uint64_t lows = 0x7F7F7F7F7F7F7F7F, highs = ~lows;
    auto zeroBytes = [](std::uint64_t word) { return ~(((word & lows) + lows) | word | lows); };
    std::uint64_t seen = 0;
    for (; end - p >= 8; p += 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        if (std::uint64_t hits
            = zeroBytes(word ^ 0x2222222222222222) | zeroBytes(word ^ 0x5C5C5C5C5C5C5C5C)) {
            // Only the bytes before the first hit belong to the run.
            const int before = std::endian::native == std::endian::little ? std::countr_zero(hits) / 8
                                                                          : std::countl_zero(hits) / 8;
            const std::uint64_t prefix = before == 0         ? 0
                : std::endian::native == std::endian::little ? ~std::uint64_t {0} >> (64 - 8 * before)
                                                             : ~std::uint64_t {0} << (64 - 8 * before);
            return {p + before, ((seen | (word & prefix)) & highs) == 0};
        }
        seen |= word;
    }
    for (; p < end && *p != '"' && *p != '\\'; ++p)
        seen |= *p;
    return {p, (seen & highs) == 0};
}

// Digit values of the characters "0" to "f", -1 for the characters between the digits and letters.
constexpr std::array<std::int8_t, 55> kHexadecimalDigitValues = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, // "0" to "9"
    -1, -1, -1, -1, -1, -1, -1, // ":" to "@"
    10, 11, 12, 13, 14, 15, // "A" to "F"
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, // "G" to "Z"
    -1, -1, -1, -1, -1, -1, // "[" to "`"
    10, 11, 12, 13, 14, 15, // "a" to "f"
};

// Keeps the count of open arrays and dictionaries for the length of one reader.
class NestingLevel {
public:
    explicit NestingLevel(std::size_t& depth)
        : m_depth(depth)
    {
        ++m_depth;
    }
    ~NestingLevel() { --m_depth; }
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;

private:
    std::size_t& m_depth;
};

} // namespace

std::unique_ptr<CJSONScanner> CJSONScanner::scannerWithData(std::shared_ptr<const Data> data)
{
    auto scanner = std::make_unique<CJSONScanner>();
    scanner->setData(std::move(data));
    return scanner;
}

void CJSONScanner::setData(std::shared_ptr<const Data> data)
{
    if (data) {
        if (TextEncoding encoding = encodingOf(*data); encoding != TextEncoding::UTF8) {
            std::optional<Data> utf8 = convertedToUtf8(*data, encoding);
            data = utf8 ? std::make_shared<const Data>(std::move(*utf8)) : nullptr;
        }
    }
    CDataScanner::setData(std::move(data));
}

bool CJSONScanner::scanJSONObject(Value* outObject, Error* outError)
{
    skipWhitespace();
    switch (currentCharacter()) {
    case '{': {
        Dictionary dictionary;
        if (m_depth >= kMaximumDepth || !scanJSONDictionary(&dictionary, outError))
            return false;
        return give(std::move(dictionary), outObject);
    }
    case '[': {
        Array array;
        if (m_depth >= kMaximumDepth || !scanJSONArray(&array, outError))
            return false;
        return give(std::move(array), outObject);
    }
    case '"':
    case '\'': {
        std::u16string string;
        if (!scanJSONStringConstant(&string, outError))
            return false;
        return give(std::move(string), outObject);
    }
    case '-':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9': {
        double number;
        if (!scanJSONNumberConstant(&number, outError))
            return false;
        return give(number, outObject);
    }
    case 't':
        return scanUTF8String("true") && give(true, outObject);
    case 'f':
        return scanUTF8String("false") && give(false, outObject);
    case 'n':
        return scanUTF8String("null") && give(Null {}, outObject);
    default:
        return false;
    }
}

template<class Alternative> bool CJSONScanner::give(Alternative&& value, Value* outObject)
{
    if (outObject)
        outObject->m_storage.emplace<std::remove_cvref_t<Alternative>>(std::forward<Alternative>(value));
    return true;
}

inline CJSONScanner::OpenConstruct& CJSONScanner::openConstruct()
{
    if (m_openConstructs.size() < m_depth) [[unlikely]]
        m_openConstructs.resize(m_depth);
    return m_openConstructs[m_depth - 1];
}

bool CJSONScanner::scanJSONDictionary(Dictionary* outDictionary, Error* outError)
{
    const std::size_t location = scanLocation();
    if (!scanCharacter('{'))
        return fail(Code::DictionaryNotStarted, location, outError);
    NestingLevel level(m_depth);
    OpenConstruct& open = openConstruct();
    auto report = [&](Code code) {
        open.clear();
        return fail(code, location, outError);
    };

    while (currentCharacter() != '}') {
        skipWhitespace();
        if (currentCharacter() == '}')
            break;
        if (!appendStringConstant(open.keys, outError))
            return report(Code::DictionaryKeyNotScanned);
        open.keyEnds.push_back(open.keys.size());
        skipWhitespace();
        if (!scanCharacter(':'))
            return report(Code::DictionaryKeyNotTerminated);
        // Inner constructs collect at deeper levels, so this value stays where it is.
        if (!scanJSONObject(&open.values.emplace_back(), outError))
            return report(Code::DictionaryValueNotScanned);
        skipWhitespace();
        if (scanCharacter(','))
            skipWhitespace();
        else if (currentCharacter() != '}')
            return report(Code::DictionaryPairsNotDelimited);
    }
    if (!scanCharacter('}'))
        return report(Code::DictionaryNotTerminated);

    std::vector<Dictionary::Member> members;
    members.reserve(open.values.size());
    std::size_t keyStart = 0;
    for (std::size_t i = 0; i < open.values.size(); ++i) {
        const std::u16string_view key
            = std::u16string_view(open.keys).substr(keyStart, open.keyEnds[i] - keyStart);
        members.push_back({key, std::move(open.values[i])});
        keyStart = open.keyEnds[i];
    }
    Dictionary dictionary(std::move(members));
    open.clear();
    if (outDictionary)
        *outDictionary = std::move(dictionary);
    return true;
}

bool CJSONScanner::scanJSONArray(Array* outArray, Error* outError)
{
    const std::size_t location = scanLocation();
    if (!scanCharacter('['))
        return fail(Code::ArrayNotStarted, location, outError);
    NestingLevel level(m_depth);
    OpenConstruct& open = openConstruct();
    auto report = [&](Code code) {
        open.clear();
        return fail(code, location, outError);
    };

    skipWhitespace();
    while (currentCharacter() != ']') {
        if (!scanJSONObject(&open.values.emplace_back(), outError))
            return report(Code::ArrayValueNotScanned);
        skipWhitespace();
        const bool comma = scanCharacter(',');
        skipWhitespace();
        if (!comma && currentCharacter() != ']')
            return report(Code::ArrayElementsNotDelimited);
    }
    skipWhitespace();
    if (!scanCharacter(']'))
        return report(Code::ArrayNotTerminated);

    Array array(std::make_move_iterator(open.values.begin()), std::make_move_iterator(open.values.end()));
    open.clear();
    if (outArray)
        *outArray = std::move(array);
    return true;
}

void CJSONScanner::OpenConstruct::clear()
{
    values.clear();
    keys.clear();
    keyEnds.clear();
}

bool CJSONScanner::scanJSONStringConstant(std::u16string* outString, Error* outError)
{
    std::u16string string;
    if (!appendStringConstant(string, outError))
        return false;
    if (outString)
        *outString = std::move(string);
    return true;
}

bool CJSONScanner::appendStringConstant(std::u16string& string, Error* outError)
{
    const std::size_t location = scanLocation();
    skipWhitespace();
    if (!scanCharacter('"'))
        return fail(Code::StringNotStarted, location, outError);

    while (!scanCharacter('"')) {
        scanNotQuoteCharactersIntoString(&string);
        if (scanCharacter('\\')) {
            if (std::optional<Code> failure = scanEscapeSequence(string))
                return fail(*failure, location, outError);
        } else if (isAtEnd()) {
            return fail(Code::StringNotTerminated, location, outError);
        }
    }
    return true;
}

std::optional<CJSONScannerErrorCode> CJSONScanner::scanEscapeSequence(std::u16string& string)
{
    switch (scanCharacter()) {
    case '"':
        string += u'"';
        break;
    case '/':
        string += u'/';
        break;
    case '\\':
        string += u'\\';
        break;
    case 'b':
        string += u'\b';
        break;
    case 'f':
        string += u'\f';
        break;
    case 'n':
        string += u'\n';
        break;
    case 'r':
        string += u'\r';
        break;
    case 't':
        string += u'\t';
        break;
    case 'u': {
        char16_t unit;
        if (!scanHexadecimalCodeUnit(unit))
            return Code::StringUnicodeNotDecoded;
        string += unit;
        break;
    }
    default:
        return Code::StringUnknownEscape;
    }
    return std::nullopt;
}

// Four hexadecimal digits, most significant first, make one UTF-16 code unit, whatever it is.
bool CJSONScanner::scanHexadecimalCodeUnit(char16_t& unit)
{
    unit = 0;
    for (int i = 0; i < 4; ++i) {
        char16_t character = scanCharacter();
        if (character < '0' || character > 'f')
            return false;
        std::int8_t digit = kHexadecimalDigitValues[character - '0'];
        if (digit < 0)
            return false;
        unit = static_cast<char16_t>(unit * 16 + digit);
    }
    return true;
}

bool CJSONScanner::scanNotQuoteCharactersIntoString(std::u16string* string)
{
    const StringRun run = findQuoteOrBackslash(m_current, m_end);
    if (run.end == m_current)
        return false;
    if (string && run.ascii) {
        const std::size_t oldSize = string->size();
        string->resize(oldSize + static_cast<std::size_t>(run.end - m_current));
        std::copy(m_current, run.end, string->begin() + static_cast<std::ptrdiff_t>(oldSize));
    } else if (string) {
        foundation::appendUtf8AsUtf16(*string,
            {reinterpret_cast<const char*>(m_current), static_cast<std::size_t>(run.end - m_current)});
    }
    m_current = run.end;
    return true;
}

bool CJSONScanner::scanJSONNumberConstant(double* outNumber, Error* outError)
{
    const std::uint8_t* begin = m_current;
    const std::uint8_t* end = begin;
    while (end < m_end
        && (kDefaultDoubleCharacters.characterIsMember(*end)
            || (*end == '+' && end > begin && (end[-1] == 'e' || end[-1] == 'E'))))
        ++end;
    if (end == begin)
        return fail(Code::NumberNotScanned, scanLocation(), outError);
    m_current = end;
    if (outNumber)
        *outNumber
            = doubleValue({reinterpret_cast<const char*>(begin), static_cast<std::size_t>(end - begin)});
    return true;
}

bool CJSONScanner::fail(CJSONScannerErrorCode code, std::size_t location, Error* outError)
{
    setScanLocation(location);
    if (outError)
        *outError = Error {std::string(kCJSONScannerErrorDomain), static_cast<long>(code),
            std::string(messageForCode(code))};
    return false;
}

} // namespace json
