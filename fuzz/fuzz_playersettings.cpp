// "settings.bin" over any bytes: only exactly sixteen bytes are taken, and
// what is taken is always in range.
#include <cmath>

#include "game/shell/DFProfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DFSettings settings;
    const bool taken = settings.FromBytes(data, size);
    if (taken != (size == size_t(DFSettings::kFileSize))) __builtin_trap();
    if (!IsListedLayout(settings.layoutSize) || (settings.fullscreen != 0 && settings.fullscreen != 1))
        __builtin_trap();
    for (float volume : {settings.musicVolume, settings.soundVolume})
        if (!(volume >= 0.0f && volume <= 1.0f)) __builtin_trap();
    return 0;
}
