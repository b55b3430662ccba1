#pragma once

#include "json/CDeserializerProtocol.h"

#include <memory>
#include <string_view>

namespace json {

// The domain of the deserializer's one error, code -1: there was no text to read.
inline constexpr std::string_view kJSONDeserializerErrorDomain = "kJSONDeserializerErrorDomain";

// Reads a whole reply with a `CJSONScanner` made for the call. Keeps no state: one instance may
// serve any number of calls. Bytes after the value read are ignored.
class CJSONDeserializer final : public CDeserializerProtocol {
public:
    static std::unique_ptr<CJSONDeserializer> deserializer();

    // The dictionary starting at the first byte (no white space before "{"). An empty buffer fails
    // with the deserializer's error (no message); otherwise a failure carries the scanner's error.
    std::optional<Dictionary> deserializeAsDictionary(
        const foundation::Data& data, foundation::Error* outError) override;
    // As `deserializeAsDictionary`, but the value may be of any kind and white space may precede
    // it. A text that begins with no value at all (a bare word, a mistyped literal) fails without
    // an error.
    std::optional<Value> deserialize(const foundation::Data& data, foundation::Error* outError);
};

} // namespace json
