// Image files of the four formats textures come in (TGA, BMP, PNG, JPEG):
// decode, then check the picture has the size it claims.
#include <cstddef>
#include <cstdint>

#include "platform/ImageFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    DecodedImage image;
    // A smaller limit than the program's keeps each input fast; the size
    // check itself is the same code.
    if (!DecodeImage(data, int(size), image, 256)) return 0;
    if (image.width <= 0 || image.height <= 0 || image.rgba.size() != size_t(image.width) * image.height * 4)
        __builtin_trap();
    return 0;
}
