// Synth: the small synthesiser behind the generated sounds and the music's
// instruments. A sound or a note is a sum of layers; each layer is an
// oscillator or a noise source with a pitch glide, an envelope, vibrato,
// tremolo and phase modulation, through a low-pass and a high-pass filter.
// Every random value comes from a hash of (seed, sample index), so a layer
// renders the same samples however it is split or cached.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class RecipeBlock;

enum class SynthWave { Sine, Triangle, Saw, Square, Noise, Crackle };

struct SynthLayer {
    SynthWave wave = SynthWave::Sine;
    // Pitch in Hz, or as multiples of the note's pitch when relative; glides
    // from the first to the second value (geometrically) over `sweep`.
    double freqStart = 440, freqEnd = 440;
    bool relative = false;
    double sweep = -1;  // seconds; below 0: over the whole gate
    double start = 0;  // seconds after the sound or note begins
    double gate = -1;  // seconds held before the release; below 0: until the end
    // Envelope: a linear attack to 1, an exponential fall toward `sustain`
    // with time constant `decay` (0: none), then after the gate an
    // exponential release with time constant `release`.
    double attack = 0.002, decay = 0, sustain = 0, release = 0.01;
    double gain = 1;
    double duty = 0.5;  // square waves
    // Low-pass cutoff gliding like the pitch (0: none), its resonance, and a
    // high-pass cutoff (0: none).
    double lowStart = 0, lowEnd = 0, resonance = 0.707;
    double highStart = 0, highEnd = 0;
    double vibratoRate = 0, vibratoDepth = 0;  // Hz, semitones
    double tremoloRate = 0, tremoloDepth = 0;  // Hz, 0..1
    // Phase modulation by a sine at ratio x the pitch, its index gliding.
    double fmRatio = 0, fmIndexStart = 0, fmIndexEnd = 0;
    int unison = 1;  // copies spread over +-detune cents
    double detune = 0;
    double density = 200;  // crackle: clicks per second
    uint32_t seed = 1;
};

// What a render pass needs to know besides the layer.
struct SynthContext {
    int rate = 22050;
    double noteHz = 0;  // pitch that relative layers multiply
    // Loops: every periodic part repeats after `period` samples (pitches,
    // rates and noise are fitted to it; glides, vibrato and the envelope are
    // left out), and rendering starts at `firstSample` (negative to warm the
    // filters up) so that the output joins itself.
    int period = 0;
    int firstSample = 0;
};

// Adds the layer, scaled by gain, to out[0 .. count): sample i of out is time
// (context.firstSample + i) / rate after the sound began.
void RenderLayer(const SynthLayer& layer, const SynthContext& context, float gain, float* out, int count);

// Seconds a layer sounds for when its gate is `gate` (the release tail
// included).
double LayerDuration(const SynthLayer& layer, double gate);

// Adds a layer of each "$layer { ... }" block inside a sound or an
// instrument, each over the defaults; false (the recipe holds the message) on
// an unknown wave or a block of another kind.
bool ReadLayers(const RecipeBlock& block, std::vector<SynthLayer>& layers);

// Pitch of a MIDI note.
double NoteHz(double midiNote);

// White noise in [-1, 1) at a sample index.
float HashNoise(uint32_t seed, int64_t index);
