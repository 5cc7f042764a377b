// Sequencer: a music track from its recipe. Instruments are synthesiser
// layers (synth.h) with a pan, echo and reverb sends and optional ducking
// under a pulse instrument; patterns are bars of steps (hits, or scale
// degrees over the bar's chord); sections play patterns on instruments over
// a chord progression, and the song is a list of sections. The mix is
// levelled, limited below full scale and encoded as stereo Ogg Vorbis.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "synth.h"

class Recipe;

struct Instrument {
    std::string name;
    std::vector<SynthLayer> layers;
    double gain = 1, pan = 0;  // pan -1 (left) .. 1 (right)
    double echo = 0, reverb = 0;  // send levels
    double duck = 0;  // depth of the dip after each pulse note, 0..1
    bool pulse = false;  // its notes duck the instruments that duck
    int octave = 0;  // octaves added to the degrees of its notes
    double note = -1;  // MIDI note of hits; below 0: the chord's root
    std::vector<int> chord{0};  // degrees stacked on every note
    bool follow = true;  // degrees count from the bar's chord, else from the key's root
    double legato = 0.9;  // share of a note's steps it is held for
};

struct PatternStep {
    enum Kind { Rest, Hit, Note, Tie } kind = Rest;
    int degree = 0;
    double velocity = 0;
};

struct Pattern {
    std::string name;
    std::vector<std::vector<PatternStep>> bars;  // played in turn, repeating
};

struct SectionPart {
    int instrument = 0;
    int pattern = 0;
    double gain = 1;
};

struct Section {
    std::string name;
    int bars = 4;
    std::vector<int> chords{0};  // a scale degree per bar, repeating
    std::vector<SectionPart> parts;
    double fadeFrom = 1, fadeTo = 1;  // master gain over the section
};

struct TrackRecipe {
    std::string file;
    int serial = 1;  // the Ogg stream serial
    float quality = 0.0f;  // Vorbis VBR quality
    int rate = 44100;
    double tempo = 120;  // beats (four steps of a 16-step bar) per minute
    int root = 45;  // MIDI note of degree 0
    std::vector<int> scale{0, 2, 3, 5, 7, 8, 10};  // semitones of the degrees
    double level = -18;  // whole-track loudness in dB of full scale
    bool loop = false;  // the tail wraps onto the start: the end joins the beginning
    double tail = 3;  // seconds after the last bar (tracks that do not loop)
    double echoSteps = 3, echoFeedback = 0.35, echoTone = 3000;
    double reverbSize = 0.8, reverbDamp = 0.4;
    std::vector<Instrument> instruments;
    std::vector<Pattern> patterns;
    std::vector<Section> sections;
    std::vector<int> song;  // section indexes in playing order
};

// Reads a whole track recipe; false (the recipe holds the messages) on a mistake.
bool ReadTrackRecipe(const Recipe& recipe, TrackRecipe& track);
// Interleaved stereo at the track's rate, levelled and limited.
std::vector<float> RenderTrack(const TrackRecipe& track);
// The Ogg Vorbis file of the rendered track.
std::vector<uint8_t> EncodeTrack(const TrackRecipe& track, const std::vector<float>& stereo);
