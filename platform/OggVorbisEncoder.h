// Encodes PCM into an Ogg Vorbis file image with libvorbisenc: music made by
// the project's own tools, and streams for tests and benchmarks.
#pragma once

#include <cstdint>
#include <vector>

// interleaved: frames x channels floats in [-1, 1]; quality as vorbisenc's
// VBR quality (-0.1 to 1). Empty on failure.
std::vector<uint8_t> EncodeOggVorbis(const std::vector<float>& interleaved, int channels, int rate, float quality,
                                     int serial = 1);
