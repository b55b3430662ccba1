// Feeds arbitrary bytes to the JSON reader. Besides crashes and sanitizer reports it checks one
// property: whatever the reader makes of a text, writing that value as compact JSON and reading it
// back gives the same value.

#include "json/CJSONDeserializer.h"
#include "json/JSONWriter.h"

#include <cstdio>
#include <cstdlib>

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
    if (!again || !(*again == *value)) {
        std::fprintf(stderr, "reading the written value back differs: %s\n", written.c_str());
        std::abort();
    }
    return 0;
}
