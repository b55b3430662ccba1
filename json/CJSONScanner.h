#pragma once

#include "platform/foundation/Error.h"
#include "json/CDataScanner.h"
#include "json/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace json {

inline constexpr std::string_view kCJSONScannerErrorDomain = "CJSONScannerErrorDomain";

// Why a reader of `CJSONScanner` failed. -6 and -10 guard the closing bracket after the member and
// element loops, which only end on one, so no text produces them.
enum class CJSONScannerErrorCode : long {
    DictionaryNotStarted = -1,
    DictionaryKeyNotScanned = -2,
    DictionaryKeyNotTerminated = -3,
    DictionaryValueNotScanned = -4,
    DictionaryPairsNotDelimited = -5,
    DictionaryNotTerminated = -6,
    ArrayNotStarted = -7,
    ArrayValueNotScanned = -8,
    ArrayElementsNotDelimited = -9,
    ArrayNotTerminated = -10,
    StringNotStarted = -11,
    StringUnicodeNotDecoded = -12,
    StringUnknownEscape = -13,
    NumberNotScanned = -14,
    // The text ends inside a string constant.
    StringNotTerminated = -15,
};

// The fixed English message of `code`.
std::string_view messageForCode(CJSONScannerErrorCode code);

// Reads JSON text (RFC 4627, leniently) into `Value` trees by recursive descent over the byte
// scanner, one reader per grammar rule. Each reader takes an optional place for the value and one
// for the error: the value place is filled only on success, the error place only on failure. A
// reader that fails puts the position back where its construct began and stores its own error over
// any that an inner reader stored, so the caller sees the outermost construct that failed.
//
// It is lenient where replies may rely on it: a trailing comma before "}" or "]" is accepted;
// a number is any run of "0123456789eE-." (and "+" right after the exponent letter) read for its
// leading numeric part; raw control characters may stand in strings; \u escapes give code units,
// surrogates unpaired. Bytes after the value read are not looked at. Bytes that are not UTF-8
// inside a string become U+FFFD, one for each ill-formed sequence.
// Arrays and dictionaries nest at most `kMaximumDepth` deep: one more level is no value, so the
// innermost enclosing construct fails with its "could not scan a value" error.
//
// Made for one text and read once, on one thread. Each public reader builds its tree in an arena of
// its own, which the value it gives owns: strings are decoded straight into the arena, and the
// elements and members of the constructs still open wait on a stack of the scanner's until their
// construct closes, when they move into the arena at their final size, once.
class CJSONScanner : public CDataScanner {
public:
    static constexpr std::size_t kMaximumDepth = 512;

    CJSONScanner();
    ~CJSONScanner() override;

    static std::unique_ptr<CJSONScanner> scannerWithData(std::shared_ptr<const foundation::Data> data);

    // Reads `data` as UTF-8, unless its first four bytes have the zero pattern of UTF-16 or UTF-32
    // text (either byte order; no byte-order mark is looked for): then the text is converted to
    // UTF-8 first, and text that does not decode leaves the scanner with no bytes, as does a text of
    // 4 GiB or more.
    void setData(std::shared_ptr<const foundation::Data> data) override;

    // Skips white space and reads a value of any kind, chosen by its first character. Stores no
    // error when a literal does not match or no value begins here: the enclosing construct reports.
    bool scanJSONObject(Value* outObject, foundation::Error* outError);
    // An object starting exactly at the position.
    bool scanJSONDictionary(Dictionary* outDictionary, foundation::Error* outError);
    // An array starting exactly at the position.
    bool scanJSONArray(Array* outArray, foundation::Error* outError);
    // Skips white space and reads a string constant.
    bool scanJSONStringConstant(std::u16string* outString, foundation::Error* outError);
    // A number starting exactly at the position.
    bool scanJSONNumberConstant(double* outNumber, foundation::Error* outError);
    // Takes the run of bytes up to the next double quote or backslash (or the end) and appends it
    // to `string` as UTF-16, each ill-formed UTF-8 sequence as U+FFFD. False when the run is empty.
    bool scanNotQuoteCharactersIntoString(std::u16string* string);

private:
    using Parts = Value::Parts;
    // A member of a dictionary still open: its key, already in the arena, and its value.
    struct PendingMember {
        const char16_t* key;
        std::uint32_t keyLength;
        Parts value;
    };
    class PendingStack;

    // Starts a public read: a new arena and no failure yet.
    void beginTree();
    // Ends a public read: on failure the arena and everything pending go, and the error is stored
    // when there is a place for it.
    bool endTree(bool succeeded, foundation::Error* outError);

    // The readers inside a tree. Each fills `out` only on success; on failure it moves the position
    // back to where its construct began and records its error code.
    bool readValue(Parts& out);
    bool readDictionary(Parts& out);
    bool readArray(Parts& out);
    bool readString(Parts& out);
    // A string constant's code units, into the arena after `headerBytes` of room for a header; the
    // position is on the opening quote. Gives the start of the header and the number of units.
    bool readStringUnits(std::size_t headerBytes, void*& header, std::uint32_t& length);
    void readNumber(Parts& out);
    bool readLiteral(std::string_view literal);

    // Moves the position back to `location`, records `code` and returns false.
    bool fail(CJSONScannerErrorCode code, const std::uint8_t* location);

    Arena* m_arena = nullptr;
    std::unique_ptr<PendingStack> m_pending;
    std::size_t m_depth = 0;
    std::optional<CJSONScannerErrorCode> m_failure;
};

} // namespace json
