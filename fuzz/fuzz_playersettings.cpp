// "settings.bin" over any bytes: only sixteen bytes of values the game writes
// are taken, what is taken is always in range, and it is taken again once
// written back.

#include "game/shell/DFProfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DFSettings settings;
    const bool taken = settings.FromBytes(data, size);
    if (taken && size != size_t(DFSettings::kFileSize)) __builtin_trap();
    if (!IsListedLayout(settings.layoutSize) || (settings.fullscreen != 0 && settings.fullscreen != 1))
        __builtin_trap();
    for (float volume : {settings.musicVolume, settings.soundVolume})
        if (!(volume >= 0.0f && volume <= 1.0f)) __builtin_trap();
    uint8_t written[DFSettings::kFileSize];
    settings.ToBytes(written);
    DFSettings again;
    if (!again.FromBytes(written, sizeof written)) __builtin_trap();
    return 0;
}
