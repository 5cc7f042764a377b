#include "soundgen.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "audio/WaveFile.h"
#include "loudness.h"
#include "recipe.h"

namespace {

// The end of a sound that does not loop fades out over 20 ms, or a tenth of
// the sound when that is shorter, so that what still rings stops softly.
constexpr double kEndFade = 0.02;

void StretchAndTune(SynthLayer& l, double stretch, double tune)
{
    for (double* t : {&l.start, &l.attack, &l.decay, &l.release}) *t *= stretch;
    if (l.gate >= 0) l.gate *= stretch;
    if (l.sweep >= 0) l.sweep *= stretch;
    if (!l.relative) {
        l.freqStart *= tune;
        l.freqEnd *= tune;
    }
    for (double* f : {&l.lowStart, &l.lowEnd, &l.highStart, &l.highEnd}) *f *= tune;
}

// A sound block as written: the recipe, and how to change the layers it
// takes from another.
struct SoundBlock {
    SoundRecipe sound;
    double stretch = 1, tune = 1;
};

bool ReadSound(const RecipeEntry& block, const std::vector<SoundRecipe>& earlier, SoundRecipe& out, std::string& error)
{
    using Key = RecipeKey<SoundBlock>;
    static const Key kKeys[] = {
        {"file", [](SoundBlock& b, const RecipeEntry& e) { b.sound.file = e.Text(0, ""); }},
        {"length", [](SoundBlock& b, const RecipeEntry& e) { b.sound.length = e.Number(0, 0); }},
        {"level", [](SoundBlock& b, const RecipeEntry& e) { b.sound.level = e.Number(0, b.sound.level); }},
        {"loop", [](SoundBlock& b, const RecipeEntry& e) { b.sound.loop = e.Number(0, 0) != 0; }},
        {"stretch", [](SoundBlock& b, const RecipeEntry& e) { b.stretch = e.Number(0, 1); }},
        {"tune", [](SoundBlock& b, const RecipeEntry& e) { b.tune = e.Number(0, 1); }},
    };
    SoundBlock b;
    std::vector<SynthLayer>& layers = b.sound.layers;
    for (const RecipeEntry& e : block.children) {
        if (e.key == "like") {
            auto from = std::find_if(earlier.begin(), earlier.end(),
                                     [&](const SoundRecipe& r) { return r.file == e.Text(0, ""); });
            if (from == earlier.end()) {
                error = "$like names no earlier sound: " + e.Text(0, "");
                return false;
            }
            layers.insert(layers.end(), from->layers.begin(), from->layers.end());
        } else if (e.key == "layer") {
            layers.emplace_back();
            if (!ReadLayer(e, layers.back(), error)) return false;
        } else if (!ReadRecipeKey(kKeys, b, e, error)) {
            return false;
        }
    }
    for (SynthLayer& l : layers) StretchAndTune(l, b.stretch, b.tune);
    out = std::move(b.sound);
    if (out.file.empty() || out.length <= 0 || out.layers.empty()) {
        error = "a sound needs $file, $length and layers";
        return false;
    }
    return true;
}

}  // namespace

bool ReadSoundRecipes(const std::vector<RecipeEntry>& files, std::vector<SoundRecipe>& sounds, std::string& error)
{
    for (const RecipeEntry& file : files)
        for (const RecipeEntry& block : file.children) {
            if (block.key != "sound") {
                error = "unknown top-level key $" + block.key;
                return false;
            }
            SoundRecipe s;
            if (!ReadSound(block, sounds, s, error)) {
                error = "sound " + std::to_string(sounds.size() + 1) + " of the recipes: " + error;
                return false;
            }
            sounds.push_back(std::move(s));
        }
    return true;
}

std::vector<float> RenderSound(const SoundRecipe& recipe)
{
    const int count = int(std::lround(recipe.length * kSoundRate));
    SynthContext context;
    context.rate = kSoundRate;
    // A loop renders one period ahead so that its filters have settled when
    // the kept period begins: it then ends where it starts.
    if (recipe.loop) {
        context.period = count;
        context.firstSample = -count;
    }
    std::vector<float> buffer(size_t(count - context.firstSample));
    for (const SynthLayer& layer : recipe.layers) RenderLayer(layer, context, 1.0f, buffer.data(), int(buffer.size()));
    std::vector<float> out(buffer.end() - count, buffer.end());
    if (!recipe.loop) {
        const int fade = std::min(count / 10, int(kEndFade * kSoundRate));
        for (int i = 0; i < fade; ++i) out[size_t(count - 1 - i)] *= float(i) / float(fade);
    }
    const double loudness = ShortTermLoudness(out.data(), out.size(), 1, kSoundRate);
    double gain = std::pow(10.0, (recipe.level - loudness) / 20.0);
    const double peak = PeakOf(out.data(), out.size());
    if (peak * gain > kSoundPeakLimit) gain = kSoundPeakLimit / peak;
    for (float& s : out) s = float(s * gain);
    return out;
}

std::vector<uint8_t> MonoWaveImage(const std::vector<float>& samples, int rate)
{
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = DWORD(rate);
    format.wBitsPerSample = 16;
    format.nBlockAlign = 2;
    format.nAvgBytesPerSec = DWORD(rate) * 2;
    std::vector<uint8_t> pcm(samples.size() * 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        const auto v = int16_t(std::clamp(std::lrint(samples[i] * 32767.0), -32767L, 32767L));
        pcm[2 * i] = uint8_t(v & 0xFF);
        pcm[2 * i + 1] = uint8_t((uint16_t(v) >> 8) & 0xFF);
    }
    WaveFile writer;
    DWORD written = 0;
    if (FAILED(writer.CreateImage()) || FAILED(writer.WriteHeader(&format)) ||
        FAILED(writer.Write(DWORD(pcm.size()), pcm.data(), &written)) || FAILED(writer.Close()))
        return {};
    return writer.GetImage();
}
