// Feeds arbitrary bytes to the picture loader's front door, as pictures arrive from the network.
// Besides crashes and sanitizer reports it checks: whatever decodes is within the size bound, and
// nothing decodes whose header declares a size beyond it or whose bytes end before the picture does.

#include "platform/graphics/Image.h"
#include "platform/graphics/ImageHeader.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    std::span<const std::uint8_t> data(bytes, size);
    auto header = graphics::ImageHeader::read(data);
    auto image = graphics::Image::decode(data);
    if (!image)
        return 0;
    if (!header || !header->complete || !graphics::Image::isAcceptableSize(header->width, header->height))
        std::abort();
    if (image->pixelWidth() > graphics::Image::MaximumDimension
        || image->pixelHeight() > graphics::Image::MaximumDimension)
        std::abort();
    return 0;
}
