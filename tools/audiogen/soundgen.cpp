/*
 * Turns "$sound" recipe blocks into sound recipes, renders them to mono samples and wraps those in
 * WAVE images. ReadSound copies the layers of the earlier sounds its "$like" entries name, appends
 * its own "$layer" blocks, then stretches and tunes every one of them. RenderSound sums all layers
 * into one buffer, fades the end of a sound that does not loop, and scales it toward the recipe's
 * loudness without letting the peak pass kSoundPeakLimit. MonoWaveImage quantises those samples to
 * 16 bits and passes them through WaveFile.
 */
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
    // Stretch scales every time, so stretch 2 turns a 0.002 s attack into 0.004 s.
    for (double* t : {&l.start, &l.attack, &l.decay, &l.release}) *t *= stretch;
    // Negative gate and sweep are markers for "until the end" and "over the whole gate", so only
    // values of 0 or more are scaled.
    if (l.gate >= 0) l.gate *= stretch;
    if (l.sweep >= 0) l.sweep *= stretch;
    // Relative pitches are multiples of a note's pitch, so tune leaves them alone; tune 0.5 turns
    // 440 Hz into 220 Hz.
    if (!l.relative) {
        l.freqStart *= tune;
        l.freqEnd *= tune;
    }
    // Filter cutoffs move with the pitch, so a tuned sound keeps its timbre.
    for (double* f : {&l.lowStart, &l.lowEnd, &l.highStart, &l.highEnd}) *f *= tune;
}

}  // namespace

bool ReadSound(const RecipeBlock& b, std::vector<SoundRecipe>& sounds)
{
    SoundRecipe sound;
    sound.file = b.Text("$file", "");
    sound.length = b.Number("$length", sound.length);
    sound.level = b.Number("$level", sound.level);
    sound.loop = b.Number("$loop", sound.loop) != 0;
    const double stretch = b.Number("$stretch", 1), tune = b.Number("$tune", 1);
    bool ok = true;
    // Several "$like" entries stack in the order written; an unknown name is reported, and reading
    // goes on so that later mistakes are reported too.
    for (const RecipeEntry* like : b.FindAll("$like")) {
        const std::string name = like->values.empty() ? std::string() : like->values[0];
        const auto from =
            std::find_if(sounds.begin(), sounds.end(), [&](const SoundRecipe& r) { return r.file == name; });
        if (from == sounds.end()) {
            b.Fail("$like names no earlier sound", like);
            ok = false;
            continue;
        }
        sound.layers.insert(sound.layers.end(), from->layers.begin(), from->layers.end());
    }
    // ReadLayers sits before "&& ok" so it runs even after an earlier failure.
    ok = ReadLayers(b, sound.layers) && ok;
    // Inherited layers were already stretched by their own recipe, so the factors compound:
    // stretch 2 over a base with stretch 1.5 gives 3 times the base's raw times.
    for (SynthLayer& l : sound.layers) StretchAndTune(l, stretch, tune);
    if (sound.file.empty() || sound.length <= 0 || sound.layers.empty()) {
        b.Fail("a sound needs $file, $length and layers");
        ok = false;
    }
    // Only sounds that read cleanly are kept, so a later "$like" cannot name a failed one.
    if (ok) sounds.push_back(std::move(sound));
    return ok;
}

std::vector<float> RenderSound(const SoundRecipe& recipe)
{
    // A 0.5 s sound at 22050 Hz gives 11025 samples.
    const int count = int(std::lround(recipe.length * kSoundRate));
    SynthContext context;
    context.rate = kSoundRate;
    // A loop renders one period ahead so that its filters have settled when
    // the kept period begins: it then ends where it starts.
    if (recipe.loop) {
        context.period = count;
        context.firstSample = -count;
    }
    // A loop's buffer holds two periods (firstSample is -count); any other sound's buffer holds
    // exactly count samples.
    std::vector<float> buffer(size_t(count - context.firstSample));
    for (const SynthLayer& layer : recipe.layers) RenderLayer(layer, context, 1.0f, buffer.data(), int(buffer.size()));
    // The last count samples are kept, which drops a loop's warm-up period.
    std::vector<float> out(buffer.end() - count, buffer.end());
    if (!recipe.loop) {
        // For 0.5 s, count / 10 is 1102 and 20 ms is 441, so the last 441 samples fade.
        const int fade = std::min(count / 10, int(kEndFade * kSoundRate));
        // The final sample is scaled by 0, rising linearly toward the start of the fade.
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
        // Samples are clamped to ±32767, so -32768 is never written.
        const auto v = int16_t(std::clamp(std::lrint(samples[i] * 32767.0), -32767L, 32767L));
        // Bytes are written low byte first, as 16-bit PCM in WAVE expects.
        pcm[2 * i] = uint8_t(v & 0xFF);
        pcm[2 * i + 1] = uint8_t((uint16_t(v) >> 8) & 0xFF);
    }
    WaveFile writer;
    DWORD written = 0;
    // If any step of the writer fails, the function returns an empty image.
    if (FAILED(writer.CreateImage()) || FAILED(writer.WriteHeader(&format)) ||
        FAILED(writer.Write(DWORD(pcm.size()), pcm.data(), &written)) || FAILED(writer.Close()))
        return {};
    return writer.GetImage();
}
