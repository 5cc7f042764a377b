// Sound effects: recipes of layered synthesis rendered into mono 16-bit WAVE
// images at the level each recipe asks for. A recipe may start from another
// ("$like": the other's layers come first, then its own) with its times
// stretched and its pitches tuned, so that a family of sounds (one explosion
// in four sizes) keeps one character.
#pragma once

#include <string>
#include <vector>

#include "synth.h"

class RecipeBlock;

struct SoundRecipe {
    std::string file;
    double length = 0.5;  // seconds
    double level = -18;  // loudness (loudness.h) in dB of full scale
    bool loop = false;  // played looped: the last sample joins the first
    std::vector<SynthLayer> layers;
};

constexpr int kSoundRate = 22050;
// Peaks of every sound stay at or below this (-1.5 dB of full scale).
constexpr double kSoundPeakLimit = 0.84;

// Reads a "$sound" block and adds it to the sounds read before it, which its
// "$like" may name; false (the recipe holds the message) on a mistake.
bool ReadSound(const RecipeBlock& block, std::vector<SoundRecipe>& sounds);
// The sound at its level, samples in [-1, 1].
std::vector<float> RenderSound(const SoundRecipe& recipe);
// A RIFF WAVE image of mono 16-bit samples, made by the engine's writer.
std::vector<uint8_t> MonoWaveImage(const std::vector<float>& samples, int rate);
