// Ogg Vorbis files of any shape: open the stream as the music does, decode
// its first ring, play, and let one refill run.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "audio/SoundDevice.h"
#include "audio/StreamingSound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string folder = [] {
        AudioSetOpenMode(AudioOpenMode::Loopback);
        EnsureSoundDevice();
        return std::string("/tmp");
    }();
    static const std::string name = "fuzz_ogg_" + std::to_string(getpid()) + ".ogg";
    std::string path = folder + "/" + name;
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    {
        StreamingSound s(name.c_str(), folder.c_str(), nullptr);
        if (SUCCEEDED(s.Play(0, DSBPLAY_LOOPING))) {
            std::vector<float> out(2 * 4500);
            AudioLoopbackRender(out.data(), 4500);
            s.GetPosition();
        }
    }
    std::remove(path.c_str());
    return 0;
}
