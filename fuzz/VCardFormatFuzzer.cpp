// Feeds arbitrary bytes to the vCard reader, as any file in the address-book folder may hold them.
// Besides crashes and sanitizer reports it checks two properties of what the reader makes of a
// text: the writer's card for it is one the reader takes back, and from then on reading and writing
// change nothing (the written form is a fixed point).

#include "platform/contacts/VCardFormat.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

[[noreturn]] void fail(const char* what, const std::string& text)
{
    std::fprintf(stderr, "%s:\n%s\n", what, text.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    auto record = contacts::VCardFormat::parse(std::string_view(reinterpret_cast<const char*>(bytes), size));
    if (!record)
        return 0;

    const std::string written = contacts::VCardFormat::serialize(*record);
    auto again = contacts::VCardFormat::parse(written);
    if (!again)
        fail("the reader refuses the card written for the input", written);
    const std::string rewritten = contacts::VCardFormat::serialize(*again);
    auto third = contacts::VCardFormat::parse(rewritten);
    if (!third || contacts::VCardFormat::serialize(*third) != rewritten)
        fail("a written card changes when it is read and written again", rewritten);
    return 0;
}
