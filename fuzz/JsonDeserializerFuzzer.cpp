// Feeds arbitrary bytes to the JSON reader. Besides crashes and sanitizer reports it checks three
// properties: whatever the reader makes of a text, writing that value as compact JSON and reading it
// back gives the same value; every string reads the same as a `std::u16string` as where it lies in
// the tree; and a copy of the value owns a tree of its own, which outlives the original.

#include "json/CJSONDeserializer.h"
#include "json/JSONWriter.h"

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what, const std::string& written)
{
    std::fprintf(stderr, "%s: %s\n", what, written.c_str());
    std::abort();
}

bool stringsReadAlike(const json::Value& value)
{
    if (value.isString())
        return value.string() && value.stringView() && *value.string() == *value.stringView();
    if (const json::Array* array = value.array()) {
        for (const json::Value& element : *array) {
            if (!stringsReadAlike(element))
                return false;
        }
    }
    if (const json::Dictionary* dictionary = value.dictionary()) {
        for (const auto& [key, member] : *dictionary) {
            if (dictionary->find(key) != &member || !stringsReadAlike(member))
                return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    const foundation::Data data(bytes, bytes + size);
    json::CJSONDeserializer deserializer;
    foundation::Error error;
    deserializer.deserializeAsDictionary(data, &error);
    std::optional<json::Value> value = deserializer.deserialize(data, &error);
    if (!value)
        return 0;

    const std::string written = json::compactJSON(*value);
    std::optional<json::Value> again = deserializer.deserialize(foundation::dataFromString(written), nullptr);
    if (!again || !(*again == *value))
        fail("reading the written value back differs", written);
    if (!stringsReadAlike(*value))
        fail("a string reads differently as a std::u16string", written);

    const json::Value copy = *value;
    value.reset();
    if (json::compactJSON(copy) != written)
        fail("a copy differs once the original is gone", written);
    return 0;
}
