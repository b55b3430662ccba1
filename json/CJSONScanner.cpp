#include "json/CJSONScanner.h"

#include "platform/foundation/Text.h"
#include "json/Arena.h"

#include <fast_float/fast_float.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>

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

// Where a run of ordinary string bytes (neither a double quote, a backslash nor above ASCII) that
// starts at `p` ends, at most at `end`.
const std::uint8_t* endOfPlainStringBytes(const std::uint8_t* p, const std::uint8_t* end)
{
    while (end - p >= 8) {
        const std::uint64_t word = byteRuns::eightBytesAt(p);
        const std::uint64_t marks = byteRuns::zeroBytes(word ^ 0x2222222222222222)
            | byteRuns::zeroBytes(word ^ 0x5C5C5C5C5C5C5C5C) | (word & 0x8080808080808080);
        if (marks)
            return p + byteRuns::bytesBeforeMark(marks);
        p += 8;
    }
    while (p < end && *p < 0x80 && *p != '"' && *p != '\\')
        ++p;
    return p;
}

// Decodes the UTF-8 sequence at `p` (whose first byte is above ASCII) into one or two code units at
// `out`, or U+FFFD for an ill-formed one, as `foundation::decodeUtf8` reads it; returns where the
// next sequence starts. The two- and three-byte forms, nearly all text that is not ASCII, are read
// here; the rest is left to the platform's decoder.
inline const std::uint8_t* decodeNonAscii(const std::uint8_t* p, const std::uint8_t* end, char16_t*& out)
{
    const std::uint8_t lead = p[0];
    if (lead >= 0xC2 && lead <= 0xDF && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
        *out++ = static_cast<char16_t>((lead & 0x1F) << 6 | (p[1] & 0x3F));
        return p + 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF && end - p >= 3) {
        // No overlong forms after E0, no surrogates after ED.
        const std::uint8_t low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
        if (p[1] >= low && p[1] <= high && (p[2] & 0xC0) == 0x80) {
            *out++ = static_cast<char16_t>((lead & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
            return p + 3;
        }
    }
    char32_t codePoint;
    std::size_t badLength;
    const std::size_t taken = foundation::decodeUtf8(
        {reinterpret_cast<const char*>(p), static_cast<std::size_t>(end - p)}, codePoint, badLength);
    if (!taken) {
        *out++ = u'\uFFFD';
        return p + badLength;
    }
    if (codePoint >= 0x10000) {
        codePoint -= 0x10000;
        *out++ = static_cast<char16_t>(0xD800 + (codePoint >> 10));
        *out++ = static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
    } else {
        *out++ = static_cast<char16_t>(codePoint);
    }
    return p + taken;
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

// The bytes a number's run is made of (the scanner's default number characters).
constexpr std::array<bool, 256> kNumberBytes = [] {
    std::array<bool, 256> bytes {};
    for (char c : std::string_view("0123456789eE-."))
        bytes[static_cast<unsigned char>(c)] = true;
    return bytes;
}();

constexpr bool isDigit(std::uint8_t byte)
{
    return static_cast<std::uint8_t>(byte - '0') < 10;
}

// The powers of ten below the eighth, as integers.
constexpr std::array<std::uint64_t, 8> kPowersOfTen = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};

// The powers of ten that a double holds exactly.
constexpr std::array<double, 23> kExactPowersOfTen = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10,
    1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

} // namespace

// The elements and members of the constructs still open, one after another; each construct takes
// its own off the top when it closes. Grows as deep and wide as the text asks and keeps its room
// for the next read.
class CJSONScanner::PendingStack {
public:
    PendingStack() = default;
    PendingStack(const PendingStack&) = delete;
    PendingStack& operator=(const PendingStack&) = delete;
    ~PendingStack() { std::free(m_base); }

    std::size_t top() const { return m_top; }
    void popTo(std::size_t top) { m_top = top; }

    template<class Entry> void push(const Entry& entry)
    {
        static_assert(std::is_trivially_copyable_v<Entry> && sizeof(Entry) % 8 == 0);
        if (m_capacity - m_top < sizeof(Entry)) [[unlikely]]
            grow(sizeof(Entry));
        new (m_base + m_top) Entry(entry);
        m_top += sizeof(Entry);
    }
    // The entries from `from` to the top.
    template<class Entry> const Entry* entries(std::size_t from) const
    {
        return std::launder(reinterpret_cast<const Entry*>(m_base + from));
    }

private:
    [[gnu::noinline]] void grow(std::size_t bytes)
    {
        const std::size_t capacity
            = std::max<std::size_t>(2 * m_capacity, std::max<std::size_t>(bytes, 4096));
        auto* base = static_cast<std::byte*>(std::realloc(m_base, capacity));
        if (!base)
            throw std::bad_alloc();
        m_base = base;
        m_capacity = capacity;
    }

    std::byte* m_base = nullptr;
    std::size_t m_top = 0;
    std::size_t m_capacity = 0;
};

CJSONScanner::CJSONScanner()
    : m_pending(std::make_unique<PendingStack>())
{
}

CJSONScanner::~CJSONScanner()
{
    Arena::destroy(m_arena);
}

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
    // Trees count code units and elements in 32 bits, which no text under 4 GiB can outgrow.
    if (data && data->size() > std::numeric_limits<std::uint32_t>::max())
        data = nullptr;
    CDataScanner::setData(std::move(data));
}

// --- Public readers: each makes a tree of its own

void CJSONScanner::beginTree()
{
    Arena::destroy(m_arena);
    // A tree takes one to two times as many bytes as its text; the arena grows when it takes more.
    const std::size_t textBytes = static_cast<std::size_t>(m_end - m_current);
    m_arena = Arena::create(std::min<std::size_t>(2 * textBytes + 512, 64 * 1024));
    m_pending->popTo(0);
    m_depth = 0;
    m_failure.reset();
}

bool CJSONScanner::endTree(bool succeeded, Error* outError)
{
    Arena::destroy(m_arena);
    m_arena = nullptr;
    m_pending->popTo(0);
    m_depth = 0;
    if (!succeeded && outError && m_failure)
        *outError = Error {std::string(kCJSONScannerErrorDomain), static_cast<long>(*m_failure),
            std::string(messageForCode(*m_failure))};
    return succeeded;
}

bool CJSONScanner::scanJSONObject(Value* outObject, Error* outError)
{
    beginTree();
    Parts parts;
    const bool succeeded = readValue(parts);
    if (succeeded && outObject) {
        Value value(parts);
        // A string, array or dictionary with anything in it lies in the arena, which goes with it.
        const bool inArena = (parts.kind == Value::Kind::String && parts.length != 0)
            || (parts.kind == Value::Kind::Array && !parts.payload.array->empty())
            || (parts.kind == Value::Kind::Dictionary && !parts.payload.dictionary->empty());
        if (inArena) {
            value.m_ownsTree = true;
            m_arena = nullptr;
        }
        *outObject = std::move(value);
    }
    return endTree(succeeded, outError);
}

bool CJSONScanner::scanJSONDictionary(Dictionary* outDictionary, Error* outError)
{
    beginTree();
    Parts parts;
    const bool succeeded = m_current < m_end && *m_current == '{'
        ? readDictionary(parts)
        : fail(Code::DictionaryNotStarted, m_current);
    if (succeeded && outDictionary) {
        const Dictionary& read = *parts.payload.dictionary;
        if (read.empty()) {
            *outDictionary = Dictionary();
        } else {
            *outDictionary = Dictionary(read.m_members, read.m_size, m_arena, true);
            m_arena = nullptr;
        }
    }
    return endTree(succeeded, outError);
}

bool CJSONScanner::scanJSONArray(Array* outArray, Error* outError)
{
    beginTree();
    Parts parts;
    const bool succeeded
        = m_current < m_end && *m_current == '[' ? readArray(parts) : fail(Code::ArrayNotStarted, m_current);
    if (succeeded && outArray) {
        const Array& read = *parts.payload.array;
        if (read.empty()) {
            *outArray = Array();
        } else {
            *outArray = Array(read.m_elements, read.m_size, m_arena, true);
            m_arena = nullptr;
        }
    }
    return endTree(succeeded, outError);
}

bool CJSONScanner::scanJSONStringConstant(std::u16string* outString, Error* outError)
{
    beginTree();
    const std::uint8_t* const location = m_current;
    skipWhitespace();
    void* start = nullptr;
    std::uint32_t length = 0;
    bool succeeded;
    if (m_current == m_end || *m_current != '"') {
        succeeded = fail(Code::StringNotStarted, location);
    } else {
        succeeded = readStringUnits(0, start, length);
        if (!succeeded)
            m_current = location;
    }
    if (succeeded && outString)
        outString->assign(static_cast<const char16_t*>(start), length);
    return endTree(succeeded, outError);
}

bool CJSONScanner::scanJSONNumberConstant(double* outNumber, Error* outError)
{
    if (m_current == m_end || !kNumberBytes[*m_current]) {
        m_failure = Code::NumberNotScanned;
        return endTree(false, outError);
    }
    Parts parts;
    readNumber(parts);
    if (outNumber)
        *outNumber = parts.payload.number;
    return true;
}

bool CJSONScanner::scanNotQuoteCharactersIntoString(std::u16string* string)
{
    const std::uint8_t* runEnd = m_current;
    while (runEnd < m_end && *runEnd != '"' && *runEnd != '\\')
        ++runEnd;
    if (runEnd == m_current)
        return false;
    if (string)
        foundation::appendUtf8AsUtf16(*string,
            {reinterpret_cast<const char*>(m_current), static_cast<std::size_t>(runEnd - m_current)});
    m_current = runEnd;
    return true;
}

// --- The readers inside a tree

bool CJSONScanner::fail(CJSONScannerErrorCode code, const std::uint8_t* location)
{
    m_current = location;
    m_failure = code;
    return false;
}

bool CJSONScanner::readValue(Parts& out)
{
    skipWhitespace();
    if (m_current == m_end)
        return false;
    switch (*m_current) {
    case '{':
        return m_depth < kMaximumDepth && readDictionary(out);
    case '[':
        return m_depth < kMaximumDepth && readArray(out);
    case '"':
        return readString(out);
    case '\'':
        return fail(Code::StringNotStarted, m_current);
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
    case '9':
        readNumber(out);
        return true;
    case 't':
        if (!readLiteral("true"))
            return false;
        out = {{.boolean = true}, 0, Value::Kind::Boolean};
        return true;
    case 'f':
        if (!readLiteral("false"))
            return false;
        out = {{.boolean = false}, 0, Value::Kind::Boolean};
        return true;
    case 'n':
        if (!readLiteral("null"))
            return false;
        out = {{.number = 0.0}, 0, Value::Kind::Null};
        return true;
    default:
        return false;
    }
}

bool CJSONScanner::readLiteral(std::string_view literal)
{
    if (static_cast<std::size_t>(m_end - m_current) < literal.size()
        || std::memcmp(m_current, literal.data(), literal.size()) != 0)
        return false;
    m_current += literal.size();
    return true;
}

bool CJSONScanner::readDictionary(Parts& out)
{
    const std::uint8_t* const location = m_current;
    ++m_current;
    ++m_depth;
    const std::size_t base = m_pending->top();
    auto report = [&](Code code) {
        m_pending->popTo(base);
        --m_depth;
        return fail(code, location);
    };

    for (;;) {
        skipWhitespace();
        if (m_current == m_end || *m_current != '"') {
            if (m_current < m_end && *m_current == '}')
                break;
            return report(Code::DictionaryKeyNotScanned);
        }
        void* key;
        std::uint32_t keyLength;
        if (!readStringUnits(0, key, keyLength))
            return report(Code::DictionaryKeyNotScanned);
        skipWhitespace();
        if (m_current == m_end || *m_current != ':')
            return report(Code::DictionaryKeyNotTerminated);
        ++m_current;
        Parts value;
        if (!readValue(value))
            return report(Code::DictionaryValueNotScanned);
        m_pending->push(PendingMember {static_cast<const char16_t*>(key), keyLength, value});
        skipWhitespace();
        if (m_current < m_end && *m_current == ',') {
            ++m_current;
            continue;
        }
        if (m_current == m_end || *m_current != '}')
            return report(Code::DictionaryPairsNotDelimited);
        break;
    }
    ++m_current; // the closing brace
    --m_depth;

    const std::size_t count = (m_pending->top() - base) / sizeof(PendingMember);
    if (count == 0) {
        out = {{.dictionary = &Value::kEmptyDictionary}, 0, Value::Kind::Dictionary};
        return true;
    }
    auto* dictionary = static_cast<Dictionary*>(
        m_arena->allocate(sizeof(Dictionary) + count * sizeof(Dictionary::Member)));
    auto* members = reinterpret_cast<Dictionary::Member*>(dictionary + 1);
    const PendingMember* pending = m_pending->entries<PendingMember>(base);
    for (std::size_t i = 0; i < count; ++i)
        new (&members[i])
            Dictionary::Member {{pending[i].key, pending[i].keyLength}, Value(pending[i].value)};
    m_pending->popTo(base);
    const std::size_t kept = Dictionary::removeRepeatedKeys(members, count);
    out = {{.dictionary
               = new (dictionary) Dictionary(members, static_cast<std::uint32_t>(kept), m_arena, false)},
        0, Value::Kind::Dictionary};
    return true;
}

bool CJSONScanner::readArray(Parts& out)
{
    const std::uint8_t* const location = m_current;
    ++m_current;
    ++m_depth;
    const std::size_t base = m_pending->top();
    auto report = [&](Code code) {
        m_pending->popTo(base);
        --m_depth;
        return fail(code, location);
    };

    skipWhitespace();
    while (m_current == m_end || *m_current != ']') {
        Parts element;
        if (!readValue(element))
            return report(Code::ArrayValueNotScanned);
        m_pending->push(element);
        skipWhitespace();
        const bool comma = m_current < m_end && *m_current == ',';
        if (comma) {
            ++m_current;
            skipWhitespace();
        } else if (m_current == m_end || *m_current != ']') {
            return report(Code::ArrayElementsNotDelimited);
        }
    }
    ++m_current; // the closing bracket
    --m_depth;

    const std::size_t count = (m_pending->top() - base) / sizeof(Parts);
    if (count == 0) {
        out = {{.array = &Value::kEmptyArray}, 0, Value::Kind::Array};
        return true;
    }
    auto* array = static_cast<Array*>(m_arena->allocate(sizeof(Array) + count * sizeof(Value)));
    auto* elements = reinterpret_cast<Value*>(array + 1);
    const Parts* pending = m_pending->entries<Parts>(base);
    for (std::size_t i = 0; i < count; ++i)
        new (&elements[i]) Value(pending[i]);
    m_pending->popTo(base);
    out = {{.array = new (array) Array(elements, static_cast<std::uint32_t>(count), m_arena, false)}, 0,
        Value::Kind::Array};
    return true;
}

bool CJSONScanner::readString(Parts& out)
{
    void* start;
    std::uint32_t length;
    if (!readStringUnits(sizeof(Value::StringNode), start, length))
        return false;
    const Value::StringNode* node
        = length == 0 ? &Value::kEmptyStringNode : new (start) Value::StringNode {m_arena};
    out = {{.string = node}, length, Value::Kind::String};
    return true;
}

bool CJSONScanner::readStringUnits(std::size_t headerBytes, void*& start, std::uint32_t& length)
{
    const std::uint8_t* const location = m_current;
    const std::uint8_t* p = m_current + 1;
    const std::uint8_t* const end = m_end;
    Arena::OpenRun run = m_arena->openRun(headerBytes, 64);
    char16_t* out = run.begin;
    for (;;) {
        // Room for a block of plain bytes, or for an escape or a sequence after a shorter run.
        if (run.limit - out < 16) [[unlikely]]
            m_arena->growRun(run, out, headerBytes, 16);
#if TAMBREL_JSON_SSE2
        if (end - p >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i quoteOrBackslash = _mm_or_si128(
                _mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\')));
            // The high bit of each byte marks one above ASCII.
            const unsigned marks
                = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(quoteOrBackslash, bytes)));
            // ASCII bytes are their own code units: widen all sixteen, keep those before the mark.
            const __m128i zero = _mm_setzero_si128();
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(bytes, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(bytes, zero));
            if (!marks) {
                p += 16;
                out += 16;
                continue;
            }
            const int plain = std::countr_zero(marks);
            p += plain;
            out += plain;
        } else
#endif
        {
            const std::uint8_t* plainEnd = endOfPlainStringBytes(p, end - p > 15 ? p + 15 : end);
            while (p < plainEnd)
                *out++ = *p++;
            if (p == end)
                return fail(Code::StringNotTerminated, location);
            if (*p < 0x80 && *p != '"' && *p != '\\')
                continue;
        }

        const std::uint8_t byte = *p;
        if (byte == '"') {
            m_current = p + 1;
            length = static_cast<std::uint32_t>(out - run.begin);
            start = m_arena->closeRun(out);
            return true;
        }
        if (byte == '\\') {
            if (++p == end)
                return fail(Code::StringUnknownEscape, location);
            const std::uint8_t escaped = *p++;
            switch (escaped) {
            case '"':
            case '/':
            case '\\':
                *out++ = escaped;
                continue;
            case 'b':
                *out++ = u'\b';
                continue;
            case 'f':
                *out++ = u'\f';
                continue;
            case 'n':
                *out++ = u'\n';
                continue;
            case 'r':
                *out++ = u'\r';
                continue;
            case 't':
                *out++ = u'\t';
                continue;
            case 'u': {
                // Four hexadecimal digits, most significant first, make one code unit, whatever it is.
                unsigned unit = 0;
                for (int i = 0; i < 4; ++i, ++p) {
                    const unsigned character = p < end ? *p : 0;
                    if (character < '0' || character > 'f' || kHexadecimalDigitValues[character - '0'] < 0)
                        return fail(Code::StringUnicodeNotDecoded, location);
                    unit = unit * 16 + static_cast<unsigned>(kHexadecimalDigitValues[character - '0']);
                }
                *out++ = static_cast<char16_t>(unit);
                continue;
            }
            default:
                return fail(Code::StringUnknownEscape, location);
            }
        }
        // Above ASCII: sequences, while they last.
        do {
            if (run.limit - out < 2) [[unlikely]]
                m_arena->growRun(run, out, headerBytes, 2);
            p = decodeNonAscii(p, end, out);
        } while (p < end && *p >= 0x80);
    }
}

void CJSONScanner::readNumber(Parts& out)
{
    out.kind = Value::Kind::Number;
    out.length = 0;
    const std::uint8_t* const begin = m_current;
    const std::uint8_t* const end = m_end;

    // The usual form, -?digits(.digits)?([eE][+-]?digits)?, ending where the run of number
    // characters ends, is read in one pass; anything else goes the general way.
    const std::uint8_t* p = begin;
    const bool negative = p < end && *p == '-';
    p += negative;
    // The digits as one integer (exact for up to 19 of them), eight bytes at a time while eight
    // remain: a word's leading digits, padded in front with zeros to eight, are read at once.
    std::uint64_t mantissa = 0;
    auto takeDigits = [&] {
        while (end - p >= 8) {
            const std::uint64_t eight = fast_float::read_u64(reinterpret_cast<const char*>(p));
            // The high bit marks each byte that is not a digit; only the first mark counts (a
            // borrow or carry reaches only later bytes).
            const std::uint64_t notDigits
                = ((eight + 0x4646464646464646) | (eight - 0x3030303030303030)) & 0x8080808080808080;
            if (!notDigits) {
                mantissa = mantissa * 100000000 + fast_float::parse_eight_digits_unrolled(eight);
                p += 8;
                continue;
            }
            const int count = std::countr_zero(notDigits) / 8;
            if (count) {
                const std::uint64_t padded = eight << (8 * (8 - count)) | 0x3030303030303030 >> (8 * count);
                mantissa = mantissa * kPowersOfTen[count] + fast_float::parse_eight_digits_unrolled(padded);
                p += count;
            }
            return;
        }
        while (p < end && isDigit(*p))
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p++ - '0');
    };
    const std::uint8_t* const digitsBegin = p;
    takeDigits();
    std::ptrdiff_t digits = p - digitsBegin;
    std::int64_t exponent = 0;
    if (p < end && *p == '.') {
        const std::uint8_t* const fractionBegin = ++p;
        takeDigits();
        exponent = fractionBegin - p;
        digits += p - fractionBegin;
    }
    bool usual = digits > 0;
    if (usual && p < end && (*p | 0x20) == 'e') {
        ++p;
        const bool negativeExponent = p < end && *p == '-';
        p += p < end && (*p == '-' || *p == '+');
        const std::uint8_t* const exponentBegin = p;
        std::int64_t written = 0;
        while (p < end && isDigit(*p)) {
            if (written < 100000)
                written = written * 10 + (*p - '0');
            ++p;
        }
        usual = p > exponentBegin;
        exponent += negativeExponent ? -written : written;
    }
    if (usual && (p == end || !kNumberBytes[*p])) {
        m_current = p;
        if (digits <= 19) {
            if (mantissa <= (std::uint64_t {1} << 53) && exponent >= -22 && exponent <= 22) {
                // Both the digits and the power of ten are exact doubles: one correctly rounded
                // operation gives the nearest double.
                double value = static_cast<double>(mantissa);
                value = exponent < 0 ? value / kExactPowersOfTen[-exponent]
                                     : value * kExactPowersOfTen[exponent];
                out.payload.number = negative ? -value : value;
                return;
            }
            // The digits and the exponent already read go straight to the exact conversion's
            // binary step, which tells when it cannot decide alone.
            fast_float::adjusted_mantissa binary
                = fast_float::compute_float<fast_float::binary_format<double>>(exponent, mantissa);
            if (binary.power2 >= 0) {
                fast_float::to_float(negative, binary, out.payload.number);
                return;
            }
        }
        out.payload.number
            = doubleValue({reinterpret_cast<const char*>(begin), static_cast<std::size_t>(p - begin)});
        return;
    }

    // Any run of number characters, with a plus sign right after the exponent letter, read for the
    // value of its leading numeric part.
    p = begin;
    while (p < end && (kNumberBytes[*p] || (*p == '+' && p > begin && (p[-1] | 0x20) == 'e')))
        ++p;
    m_current = p;
    out.payload.number
        = doubleValue({reinterpret_cast<const char*>(begin), static_cast<std::size_t>(p - begin)});
}

} // namespace json
