// Feeds arbitrary bytes to the strings-file reader: it must never crash, and whatever table it
// returns must hold well-formed UTF-8 only.
#include "adclient/net/StringsFile.h"
#include "platform/foundation/Text.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto table = parseStringsFile({data, size});
    if (table) {
        for (const auto& [key, value] : *table) {
            if (!foundation::isValidUtf8(key) || !foundation::isValidUtf8(value))
                std::abort();
        }
    }
    return 0;
}
