#include "json/CJSONDeserializer.h"

#include "json/CJSONScanner.h"

namespace json {

namespace {

// A scanner over `data`, or nothing (and the error stored) when there is no text.
std::unique_ptr<CJSONScanner> scannerFor(const foundation::Data& data, foundation::Error* outError)
{
    if (data.empty()) {
        if (outError)
            *outError = foundation::Error {std::string(kJSONDeserializerErrorDomain), -1, std::nullopt};
        return nullptr;
    }
    // The scanner lives only for this call, within the caller's use of `data`, so it shares the
    // buffer without owning it rather than copying it.
    return CJSONScanner::scannerWithData(
        std::shared_ptr<const foundation::Data>(std::shared_ptr<void>(), &data));
}

} // namespace

std::unique_ptr<CJSONDeserializer> CJSONDeserializer::deserializer()
{
    return std::make_unique<CJSONDeserializer>();
}

std::optional<Dictionary> CJSONDeserializer::deserializeAsDictionary(
    const foundation::Data& data, foundation::Error* outError)
{
    std::unique_ptr<CJSONScanner> scanner = scannerFor(data, outError);
    Dictionary dictionary;
    if (!scanner || !scanner->scanJSONDictionary(&dictionary, outError))
        return std::nullopt;
    return dictionary;
}

std::optional<Value> CJSONDeserializer::deserialize(const foundation::Data& data, foundation::Error* outError)
{
    std::unique_ptr<CJSONScanner> scanner = scannerFor(data, outError);
    Value value;
    if (!scanner || !scanner->scanJSONObject(&value, outError))
        return std::nullopt;
    return value;
}

} // namespace json
