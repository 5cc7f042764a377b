// The movie reader: Ogg demuxing and Theora decoding of arbitrary bytes,
// frame by frame on the caller's thread, then a rewind and one more frame.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/VideoStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VideoStream stream;
    if (!stream.Open(std::vector<uint8_t>(data, data + size))) return 0;
    std::vector<uint8_t> rows;
    for (int i = 0; i < 64 && stream.DecodeNextFrame(); ++i) stream.TakeFrame(rows);
    stream.Rewind();
    stream.DecodeNextFrame();
    return 0;
}
