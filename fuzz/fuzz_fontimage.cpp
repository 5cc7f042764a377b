// The picture of a bitmap font file: decoded into a sprite texture of the
// headless device (sizes rounded up, padding cleared) and drawn.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "FuzzDevice.h"
#include "core/MemoryFile.h"
#include "platform/ImageFile.h"
#include "render/FrameControl.h"
#include "render/Render2D.h"
#include "render/Texture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    FuzzDevice();
    // Pictures larger than a font's are left to fuzz_image: at the program's
    // 8192-pixel limit each would take a second and teach nothing new here.
    DecodedImage probe;
    if (!DecodeImage(data, int(size), probe, 256)) return 0;
    auto* bytes = new uint8_t[size ? size : 1];
    if (size) std::memcpy(bytes, data, size);
    MemoryFile picture(bytes, int(size));
    // As the font loader makes it: a full mip chain, no colour key, not centred.
    Sprite image("fuzz-font.tga", &picture, 0, 0, 0);
    static FrameControl frame(FuzzDevice());
    if (frame.BeginScene()) {
        g_Render2D->DrawSprite(&image);
        frame.EndScene();
        // Presenting lets the GL driver finish the frame's work.
        frame.Present();
    }
    return 0;
}
