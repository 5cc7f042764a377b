/*
 * Renders synthesiser layers sample by sample and reads them from recipe blocks. RenderLayer adds
 * one layer into the caller's buffer. For each sample it glides the pitch and cutoffs, sums unison
 * copies of a band-limited oscillator or draws hashed noise, filters the result, then scales it by
 * the envelope and tremolo. ReadLayers walks the "$layer" blocks, and ReadLayer fills each
 * SynthLayer on top of its defaults. When the context has a period, every periodic rate is fitted
 * to it and glides, vibrato and the envelope are left out, so the output repeats exactly.
 */
#include "synth.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "recipe.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
// Between updates the filters keep their coefficients, so a cutoff glide moves in steps of 16
// samples.
constexpr int kControlStep = 16;  // samples between filter coefficient updates

// Geometric glide from a to b (linear when either is not positive).
double Glide(double a, double b, double progress)
{
    // From 100 to 400 at progress 0.5 this gives 200, the geometric midpoint, where a linear glide
    // would give 250.
    if (progress <= 0 || a == b) return a;
    if (progress >= 1) return b;
    if (a > 0 && b > 0) return a * std::pow(b / a, progress);
    return a + (b - a) * progress;
}

// Correction of a hard step for band-limited saw and square waves.
double PolyBlep(double t, double dt)
{
    // dt is the phase step per sample; the correction is non-zero only within one step either side
    // of the wrap at phase 0/1.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// Correction of a corner (a step in slope) for band-limited triangle waves.
double PolyBlamp(double t, double dt)
{
    // This is a cubic residual over the same window, fixing a corner in the slope rather than a
    // step in the value.
    if (t < dt) {
        t = t / dt - 1.0;
        return -t * t * t / 3.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt + 1.0;
        return t * t * t / 3.0;
    }
    return 0.0;
}

// Two-pole state-variable filter (trapezoidal), stable while its cutoff moves.
class StateVariableFilter {
public:
    void Set(double cutoff, double q, int rate)
    {
        // Below half the rate tan grows steep, so the cutoff stays under 0.45 of the rate: at most
        // 9922.5 Hz at 22050 Hz.
        cutoff = std::clamp(cutoff, 10.0, 0.45 * rate);
        const double g = std::tan(M_PI * cutoff / rate);
        // q is floored at 0.1, so the damping k never exceeds 10.
        k = 1.0 / std::max(q, 0.1);
        a1 = 1.0 / (1.0 + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }
    // Returns the low-pass output; high gets the high-pass output.
    double Process(double x, double* high)
    {
        // ic1 and ic2 are the two trapezoidal integrator states, updated once per sample; v2 is
        // the low-pass output and x - k*v1 - v2 the high-pass output.
        const double v3 = x - ic2;
        const double v1 = a1 * ic1 + a2 * v3;
        const double v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2 * v1 - ic1;
        ic2 = 2 * v2 - ic2;
        if (high) *high = x - k * v1 - v2;
        return v2;
    }

private:
    // k is the damping (1 / q), and a1 to a3 are the coefficients derived from the cutoff.
    double k = 1, a1 = 0, a2 = 0, a3 = 0;
    double ic1 = 0, ic2 = 0;
};

double Envelope(const SynthLayer& l, double t, double gate)
{
    auto held = [&](double u) {
        // With attack 0.002, decay 0.1 and sustain 0.5, u = 0.102 gives 0.5 + 0.5 * e^-1 ≈ 0.68.
        if (u < l.attack) return u / l.attack;
        if (l.decay <= 0) return 1.0;
        return l.sustain + (1.0 - l.sustain) * std::exp(-(u - l.attack) / l.decay);
    };
    if (t < 0) return 0;
    if (t < gate) return held(t);
    if (l.release <= 0) return 0;
    // The release starts from the level reached at the gate, so a gate closed during the attack
    // releases from that partial level.
    return held(gate) * std::exp(-(t - gate) / l.release);
}

// An unknown name returns false and leaves wave as it was.
bool ReadWave(const std::string& name, SynthWave& wave)
{
    static const struct {
        const char* name;
        SynthWave wave;
    } kWaves[] = {{"sine", SynthWave::Sine},     {"triangle", SynthWave::Triangle}, {"saw", SynthWave::Saw},
                  {"square", SynthWave::Square}, {"noise", SynthWave::Noise},       {"crackle", SynthWave::Crackle}};
    for (const auto& w : kWaves)
        if (name == w.name) {
            wave = w.wave;
            return true;
        }
    return false;
}

}  // namespace

float HashNoise(uint32_t seed, int64_t index)
{
    uint64_t z = uint64_t(index) * 0x9E3779B97F4A7C15ull + (uint64_t(seed) << 32 | seed);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The top 24 bits of the mix, divided by 2^23, fall in [0, 2); subtracting 1 gives [-1, 1).
    return float(double(z >> 40) / double(1ull << 23) - 1.0);
}

// MIDI note 69 is 440 Hz; note 57 gives 220 Hz.
double NoteHz(double midiNote) { return 440.0 * std::pow(2.0, (midiNote - 69.0) / 12.0); }

double LayerDuration(const SynthLayer& layer, double gate)
{
    // After seven time constants the release is below e^-7 ≈ 0.1%, so a 0.01 s release adds 0.07
    // s.
    return layer.start + gate + (layer.release > 0 ? 7.0 * layer.release : 0.0);
}

void RenderLayer(const SynthLayer& l, const SynthContext& c, float gain, float* out, int count)
{
    const double rate = c.rate;
    const bool loop = c.period > 0;
    // In a loop the layer's start offset is ignored so that the layer fills the whole period.
    const int startSample = loop ? 0 : int(std::lround(l.start * rate));
    const double gate = l.gate >= 0 ? l.gate : 1e9;
    // With neither sweep nor gate set, the glide spans the time to the end of the buffer.
    const double sweep = l.sweep >= 0 ? l.sweep : (l.gate >= 0 ? l.gate : double(count + c.firstSample) / rate);
    const double base = l.relative ? c.noteHz : 1.0;
    // Noise and crackle use one copy whatever the unison setting.
    const int copies = (l.wave == SynthWave::Noise || l.wave == SynthWave::Crackle) ? 1 : std::max(1, l.unison);
    // In a loop every periodic part makes a whole number of cycles per period.
    auto fit = [&](double hz) {
        // At 1 s per period, 3.3 Hz rounds to 3 Hz; anything slower becomes one cycle per period.
        return loop && hz > 0 ? std::max(1.0, std::round(hz * c.period / rate)) * rate / c.period : hz;
    };
    const double vibratoRate = fit(l.vibratoRate), tremoloRate = fit(l.tremoloRate);

    const size_t copyCount = static_cast<size_t>(copies);
    std::vector<double> phase(copyCount), modPhase(copyCount), spread(copyCount);
    for (int u = 0; u < copies; ++u) {
        // Copies spread evenly from -detune to +detune: three copies at detune 10 sit at -10, 0
        // and +10 cents.
        const double cents = copies > 1 ? l.detune * (2.0 * u / (copies - 1) - 1.0) : 0.0;
        spread[size_t(u)] = std::pow(2.0, cents / 1200.0);
        // In a loop each copy's spread is refitted so that its starting frequency makes whole
        // cycles per period.
        if (loop) spread[size_t(u)] = fit(base * l.freqStart * spread[size_t(u)]) / (base * l.freqStart);
        // Copies start at different phases, as free-running oscillators would.
        phase[size_t(u)] = copies > 1 ? double(u) / copies : 0.0;
    }
    // Dividing by √copies keeps the sum of detuned copies near the power of one copy.
    const double copyGain = 1.0 / std::sqrt(double(copies));
    StateVariableFilter low, high;
    // Duration counts from the layer's own start; in a loop it is never reached.
    const double duration = loop ? 1e9 : LayerDuration(l, gate) - l.start;
    const int64_t period = c.period;

    for (int i = 0; i < count; ++i) {
        const int64_t n = int64_t(c.firstSample) + i - startSample;
        // Samples before the layer's start are left untouched.
        if (n < 0 && !loop) continue;
        const double t = double(n) / rate;
        // Past the release tail the envelope is negligible, so the rest of the buffer is skipped.
        if (t > duration) break;
        // A sweep of 0 jumps straight to the end values.
        const double progress = loop ? 0.0 : (sweep > 0 ? t / sweep : 1.0);
        if ((i % kControlStep) == 0 || i == 0) {
            if (l.lowStart > 0)
                low.Set(Glide(l.lowStart, l.lowEnd > 0 ? l.lowEnd : l.lowStart, progress), l.resonance, c.rate);
            if (l.highStart > 0)
                high.Set(Glide(l.highStart, l.highEnd > 0 ? l.highEnd : l.highStart, progress), 0.707, c.rate);
        }
        double freq = base * Glide(l.freqStart, l.freqEnd, progress);
        if (l.vibratoDepth != 0 && !loop)
            freq *= std::pow(2.0, l.vibratoDepth / 12.0 * std::sin(kTwoPi * vibratoRate * t));
        // At wraps n into [0, period) even during the negative warm-up: with period 100, n = -30
        // gives 70, so noise repeats every period.
        const int64_t at = loop ? ((n % period) + period) % period : n;

        double x = 0;
        switch (l.wave) {
        case SynthWave::Noise: x = HashNoise(l.seed, at); break;
        case SynthWave::Crackle:
            // A click fires when a uniform draw falls below density / rate: 200 / 22050 is about
            // 0.9% of samples, about 200 clicks a second, each up to 3 in size.
            if (0.5 + 0.5 * HashNoise(l.seed ^ 0x5bd1e995u, at) < l.density / rate) x = 3.0 * HashNoise(l.seed, at);
            break;
        default: {
            const double fmIndex = l.fmRatio > 0 ? Glide(l.fmIndexStart, l.fmIndexEnd, progress) : 0.0;
            for (int u = 0; u < copies; ++u) {
                const double f = freq * spread[size_t(u)];
                // dt is capped at 0.5 so that the correction windows before and after the wrap
                // cannot overlap.
                const double dt = std::min(f / rate, 0.5);
                double p = phase[size_t(u)];
                if (fmIndex != 0) {
                    // The modulator shifts the phase by fmIndex radians at its peak; p is then
                    // wrapped back into [0, 1).
                    p += fmIndex * std::sin(kTwoPi * modPhase[size_t(u)]) / kTwoPi;
                    modPhase[size_t(u)] += (loop ? fit(f * l.fmRatio) : f * l.fmRatio) / rate;
                    modPhase[size_t(u)] -= std::floor(modPhase[size_t(u)]);
                    p -= std::floor(p);
                }
                double v = 0;
                switch (l.wave) {
                case SynthWave::Sine: v = std::sin(kTwoPi * p); break;
                case SynthWave::Triangle: {
                    // q is the phase half a cycle on, so the corner at p = 0.5 is corrected as
                    // well as the one at the wrap.
                    double q = p + 0.5;
                    q -= std::floor(q);
                    v = (p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p) + 4.0 * dt * (PolyBlamp(p, dt) - PolyBlamp(q, dt));
                    break;
                }
                case SynthWave::Saw: v = 2.0 * p - 1.0 - PolyBlep(p, dt); break;
                case SynthWave::Square: {
                    // q places the falling edge at p = duty on the wrap, where PolyBlep can
                    // correct it.
                    double q = p + 1.0 - l.duty;
                    q -= std::floor(q);
                    // Less its mean, so that a narrow pulse carries no offset.
                    v = (p < l.duty ? 1.0 : -1.0) + PolyBlep(p, dt) - PolyBlep(q, dt) - (2.0 * l.duty - 1.0);
                    break;
                }
                default: break;
                }
                x += v;
                phase[size_t(u)] += f / rate;
                phase[size_t(u)] -= std::floor(phase[size_t(u)]);
            }
            x *= copyGain;
            break;
        }
        }
        if (l.lowStart > 0) x = low.Process(x, nullptr);
        // The high-pass follows the low-pass and writes its output back into x.
        if (l.highStart > 0) high.Process(x, &x);
        double level = loop ? 1.0 : Envelope(l, t, gate);
        // Tremolo dips from full level down to 1 - depth: depth 0.5 swings the level between 1 and
        // 0.5.
        if (l.tremoloDepth != 0) level *= 1.0 - l.tremoloDepth * (0.5 - 0.5 * std::cos(kTwoPi * tremoloRate * t));
        out[i] += float(x * level * l.gain * gain);
    }
}

namespace {

bool ReadLayer(const RecipeBlock& b, SynthLayer& l)
{
    // A glide written as "start [end]" from value i: the end defaults to the start.
    const auto range = [&](const RecipeEntry& e, size_t i, double& from, double& to, double fallback) {
        from = b.Number(e, i, fallback);
        to = b.Number(e, i + 1, from);
    };
    bool ok = true;
    // An unknown wave is reported with its entry, and the rest of the block is still read.
    if (const RecipeEntry* e = b.Find("$wave"); e && !ReadWave(b.Text("$wave", ""), l.wave)) {
        b.Fail("unknown wave", e);
        ok = false;
    }
    // "$ratio" is checked after "$freq", so a block with both ends up relative with the ratio's
    // values.
    for (const char* key : {"$freq", "$ratio"})
        if (const RecipeEntry* e = b.Find(key)) {
            l.relative = e->key == "$ratio";
            range(*e, 0, l.freqStart, l.freqEnd, l.freqStart);
        }
    l.sweep = b.Number("$sweep", l.sweep);
    l.start = b.Number("$start", l.start);
    l.gate = b.Number("$gate", l.gate);
    l.attack = b.Number("$attack", l.attack);
    l.decay = b.Number("$decay", l.decay);
    l.sustain = b.Number("$sustain", l.sustain);
    l.release = b.Number("$release", l.release);
    l.gain = b.Number("$gain", l.gain);
    l.duty = b.Number("$duty", l.duty);
    if (const RecipeEntry* e = b.Find("$lowpass")) range(*e, 0, l.lowStart, l.lowEnd, 0);
    if (const RecipeEntry* e = b.Find("$highpass")) range(*e, 0, l.highStart, l.highEnd, 0);
    l.resonance = b.Number("$resonance", l.resonance);
    if (const RecipeEntry* e = b.Find("$vibrato")) {
        l.vibratoRate = b.Number(*e, 0, 0);
        l.vibratoDepth = b.Number(*e, 1, 0);
    }
    if (const RecipeEntry* e = b.Find("$tremolo")) {
        l.tremoloRate = b.Number(*e, 0, 0);
        l.tremoloDepth = b.Number(*e, 1, 0);
    }
    if (const RecipeEntry* e = b.Find("$fm")) {
        l.fmRatio = b.Number(*e, 0, 0);
        range(*e, 1, l.fmIndexStart, l.fmIndexEnd, 0);
    }
    if (const RecipeEntry* e = b.Find("$unison")) {
        l.unison = int(b.Number(*e, 0, 1));
        l.detune = b.Number(*e, 1, 0);
    }
    l.density = b.Number("$density", l.density);
    l.seed = uint32_t(b.Number("$seed", l.seed));
    // The attack is floored so that u / attack in the envelope never divides by zero.
    l.attack = std::max(l.attack, 1e-4);
    return ok;
}

}  // namespace

bool ReadLayers(const RecipeBlock& block, std::vector<SynthLayer>& layers)
{
    bool ok = true;
    // Layers are appended after any already in the vector, such as those copied by "$like"; a
    // block of another kind is reported and skipped.
    for (const RecipeBlock& b : block.GetBlocks()) {
        if (b.GetKind() != "$layer") {
            b.Fail("expected $layer");
            ok = false;
            continue;
        }
        layers.emplace_back();
        // ReadLayer comes before "&& ok" so that every block is read after a failure.
        ok = ReadLayer(b, layers.back()) && ok;
    }
    return ok;
}
