#include "soundgen.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "audio/WaveFile.h"
#include "loudness.h"
#include "recipe.h"

namespace {

constexpr double kEndFade = 0.003;  // seconds faded out at the end of a sound that does not loop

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

bool ReadSound(const RecipeEntry& block, const std::vector<SoundRecipe>& earlier, SoundRecipe& s, std::string& error)
{
    double stretch = 1, tune = 1;
    for (const RecipeEntry& e : block.children) {
        const double v = e.values.empty() ? 0.0 : ParseNumber(e.values[0], 0.0);
        if (e.key == "file" && !e.values.empty())
            s.file = e.values[0];
        else if (e.key == "length")
            s.length = v;
        else if (e.key == "level")
            s.level = v;
        else if (e.key == "loop")
            s.loop = v != 0;
        else if (e.key == "stretch")
            stretch = v;
        else if (e.key == "tune")
            tune = v;
        else if (e.key == "like" && !e.values.empty()) {
            auto from = std::find_if(earlier.begin(), earlier.end(),
                                     [&](const SoundRecipe& r) { return r.file == e.values[0]; });
            if (from == earlier.end()) {
                error = "$like names no earlier sound: " + e.values[0];
                return false;
            }
            s.layers.insert(s.layers.end(), from->layers.begin(), from->layers.end());
        } else if (e.key == "layer") {
            SynthLayer layer;
            if (!ReadLayer(e, layer, error)) return false;
            s.layers.push_back(layer);
        } else {
            error = "unknown sound key $" + e.key;
            return false;
        }
    }
    for (SynthLayer& l : s.layers) StretchAndTune(l, stretch, tune);
    if (s.file.empty() || s.length <= 0 || s.layers.empty()) {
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
                error = s.file + ": " + error;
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
        const int fade = std::min(count, int(kEndFade * kSoundRate));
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
