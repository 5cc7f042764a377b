// MediaImage: an 8-bit RGBA picture drawn by the media generators (top row
// first), written as an uncompressed 32-bit TGA or as a JPEG; and the value
// noise and random numbers the generators draw with.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

struct MediaImage {
    int width, height;
    std::vector<uint8_t> rgba;

    MediaImage(int w, int h) : width(w), height(h), rgba(size_t(w) * size_t(h) * 4, 0) {}
    // Channels 0..1, clamped.
    void Set(int x, int y, float r, float g, float b, float a);
    bool WriteTga(const std::filesystem::path& path) const;
    // With the engine's writer at its fixed quality, so the same picture
    // gives the same bytes.
    bool WriteJpeg(const std::filesystem::path& path) const;
};

// Deterministic hash noise in 0..1 at integer points.
float HashNoise(int x, int y, uint32_t seed);
// Value noise in 0..1 smoothed over cells of the given size.
float SmoothNoise(float x, float y, float size, uint32_t seed);
// Octaves of value noise from the largest cell size down, halving the size
// and the weight each time; 0..1.
float FractalNoise(float x, float y, float size, int octaves, uint32_t seed);

// The generators' random numbers: independent of the C library, so the
// media come out the same everywhere.
class Lcg {
public:
    explicit Lcg(uint32_t seed) : state(seed) {}
    float Next()  // 0..1
    {
        state = state * 1664525u + 1013904223u;
        return float(state >> 8) / float(1u << 24);
    }
    float Range(float a, float b) { return a + (b - a) * Next(); }

private:
    uint32_t state;
};
