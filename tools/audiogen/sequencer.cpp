/*
 * Turns a music track recipe into interleaved stereo samples and encodes them. ReadTrackRecipe
 * reads the $track header, instruments, patterns and sections in block order, so a section's $play
 * can only name instruments and patterns from earlier blocks; it then resolves $song into section
 * indices. RenderTrack sequences the song into note events per instrument and renders each
 * distinct note once. It mixes the notes block by block with ducking, panning, a shared echo and a
 * shared reverb, then applies section fades, the loop fold or tail fade, a 20 Hz high-pass,
 * levelling and the limiter. EncodeTrack passes the result to the Ogg Vorbis encoder.
 */
#include "sequencer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <tuple>

#include "loudness.h"
#include "platform/OggVorbisEncoder.h"
#include "recipe.h"

namespace {

// ---- reading

template <class T>
int IndexByName(const std::vector<T>& list, const std::string& name)
{
    // A linear search where the first match wins, so a duplicated name resolves to the earliest
    // entry; -1 when there is no match.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].name == name) return int(i);
    return -1;
}

// One "$bar" of a pattern: false (with a message in the recipe) on a bad step.
bool ReadSteps(const RecipeBlock& b, const RecipeEntry& bar, std::vector<PatternStep>& steps)
{
    const std::vector<std::string>& values = bar.values;
    // A single word of ". x X o -" characters is a drum bar: one step per character.
    const bool drum =
        values.size() == 1 && values[0].size() > 1 && values[0].find_first_not_of(".xXo-") == std::string::npos;
    // For example "X-x." gives a full hit held for two steps, a hit at 0.75 and a default step; a
    // lone "x" is too short for this test and then fails as a bad numeric step.
    if (drum) {
        for (char c : values[0]) {
            PatternStep s;
            switch (c) {
            case 'X': s = {PatternStep::Hit, 0, 1.0}; break;
            case 'x': s = {PatternStep::Hit, 0, 0.75}; break;
            case 'o': s = {PatternStep::Hit, 0, 0.45}; break;
            case '-': s.kind = PatternStep::Tie; break;
            // '.' keeps the default-constructed step.
            default: break;
            }
            steps.push_back(s);
        }
        return true;
    }
    // Otherwise tokens: "." rest, "-" tie, or a degree over the chord's root
    // with "!" for an accent or "?" for a soft note.
    for (const std::string& v : values) {
        PatternStep s;
        if (v == "-")
            s.kind = PatternStep::Tie;
        else if (v != ".") {
            std::string number = v;
            s.velocity = 0.8;
            // "3!" is degree 3 at velocity 1.0 and "-2?" is degree -2 at 0.5; a token with no
            // suffix plays at 0.8.
            if (!number.empty() && (number.back() == '!' || number.back() == '?')) {
                s.velocity = number.back() == '!' ? 1.0 : 0.5;
                number.pop_back();
            }
            double d = 0;
            if (!ParseRecipeNumber(number, d)) {
                b.Fail("a bad step \"" + v + "\"", &bar);
                return false;
            }
            s.kind = PatternStep::Note;
            // A fractional degree is truncated toward zero.
            s.degree = int(d);
        }
        steps.push_back(s);
    }
    // Only a bar with no values at all reaches this check empty.
    if (steps.empty()) b.Fail("a bar needs steps", &bar);
    return !steps.empty();
}

bool ReadInstrument(const RecipeBlock& b, Instrument& in)
{
    in.name = b.Text("$name", "");
    // A missing key falls back to the field's current value, so the Instrument defaults stand.
    in.gain = b.Number("$gain", in.gain);
    in.pan = b.Number("$pan", in.pan);
    in.echo = b.Number("$echo", in.echo);
    in.reverb = b.Number("$reverb", in.reverb);
    in.duck = b.Number("$duck", in.duck);
    in.pulse = b.Number("$pulse", in.pulse) != 0;
    in.octave = int(b.Number("$octave", in.octave));
    in.note = b.Number("$note", in.note);
    if (const RecipeEntry* e = b.Find("$chord")) in.chord = b.Integers(*e);
    in.follow = b.Number("$follow", in.follow) != 0;
    in.legato = b.Number("$legato", in.legato);
    bool ok = true;
    // ReadLayers comes first in the && so it still runs after an earlier failure, and every error
    // gets reported.
    ok = ReadLayers(b, in.layers) && ok;
    // These checks fail the instrument even when its layers were read without error.
    if (in.name.empty() || in.layers.empty() || in.chord.empty()) {
        b.Fail("an instrument needs $name, layers and a chord");
        return false;
    }
    return ok;
}

bool ReadPattern(const RecipeBlock& b, Pattern& p)
{
    p.name = b.Text("$name", "");
    bool ok = true;
    for (const RecipeEntry* bar : b.FindAll("$bar")) {
        p.bars.emplace_back();
        ok = ReadSteps(b, *bar, p.bars.back()) && ok;
    }
    if (p.name.empty() || p.bars.empty()) {
        b.Fail("a pattern needs $name and bars");
        return false;
    }
    return ok;
}

bool ReadSection(const RecipeBlock& b, const TrackRecipe& t, Section& s)
{
    s.name = b.Text("$name", "");
    s.bars = int(b.Number("$bars", s.bars));
    if (const RecipeEntry* e = b.Find("$chords")) s.chords = b.Integers(*e);
    if (const RecipeEntry* e = b.Find("$fade")) {
        // "$fade a b" fades linearly from a to b; a missing first value is 1 and a missing second
        // value repeats the first, so "$fade 0.5" holds the whole section at half gain.
        s.fadeFrom = b.Number(*e, 0, 1);
        s.fadeTo = b.Number(*e, 1, s.fadeFrom);
    }
    bool ok = true;
    for (const RecipeEntry* e : b.FindAll("$play")) {
        const std::string instrument = e->values.size() > 0 ? e->values[0] : "";
        const std::string pattern = e->values.size() > 1 ? e->values[1] : "";
        SectionPart part;
        // Names resolve only against the instruments and patterns read so far.
        part.instrument = IndexByName(t.instruments, instrument);
        part.pattern = IndexByName(t.patterns, pattern);
        // The optional third value scales the part's velocities and defaults to 1.
        part.gain = b.Number(*e, 2, 1);
        // An unknown name drops only this $play; the rest of the section is still read, and false
        // is returned at the end.
        if (part.instrument < 0 || part.pattern < 0) {
            b.Fail("$play names an unknown instrument or pattern: " + instrument + " " + pattern, e);
            ok = false;
            continue;
        }
        s.parts.push_back(part);
    }
    if (s.name.empty() || s.bars <= 0 || s.chords.empty()) {
        b.Fail("a section needs $name, $bars and chords");
        return false;
    }
    return ok;
}

bool ReadHeader(const RecipeBlock& b, TrackRecipe& t)
{
    t.file = b.Text("$file", "");
    t.serial = int(b.Number("$serial", t.serial));
    t.quality = float(b.Number("$quality", t.quality));
    t.rate = int(b.Number("$rate", t.rate));
    t.tempo = b.Number("$tempo", t.tempo);
    t.root = int(b.Number("$root", t.root));
    if (const RecipeEntry* e = b.Find("$scale")) t.scale = b.Integers(*e);
    t.level = b.Number("$level", t.level);
    t.loop = b.Number("$loop", t.loop) != 0;
    t.tail = b.Number("$tail", t.tail);
    if (const RecipeEntry* e = b.Find("$echo")) {
        t.echoSteps = b.Number(*e, 0, t.echoSteps);
        t.echoFeedback = b.Number(*e, 1, t.echoFeedback);
        t.echoTone = b.Number(*e, 2, t.echoTone);
    }
    if (const RecipeEntry* e = b.Find("$reverb")) {
        t.reverbSize = b.Number(*e, 0, t.reverbSize);
        t.reverbDamp = b.Number(*e, 1, t.reverbDamp);
    }
    // The rate must also be positive, because every later length is derived from it.
    if (t.file.empty() || t.tempo <= 0 || t.scale.empty() || t.rate <= 0) {
        b.Fail("the track needs $file, $tempo and a scale");
        return false;
    }
    return true;
}

// ---- rendering

struct NoteEvent {
    int64_t start;  // sample
    double gate;  // seconds held
    int midi;
    double velocity;
};

int DegreeToMidi(const TrackRecipe& t, int degree)
{
    const int n = int(t.scale.size());
    // Floor division that also works for negative degrees: with a 7-note scale, degree -1 gives
    // octave (-1-6)/7 = -1 and index 6, the scale step below the root; degree 9 gives octave 1 and
    // index 2.
    const int octave = (degree >= 0 ? degree : degree - n + 1) / n;
    return t.root + 12 * octave + t.scale[size_t(degree - octave * n)];
}

// Every note of every instrument, from the song's sections.
std::vector<std::vector<NoteEvent>> Sequence(const TrackRecipe& t, double barSamples, int64_t* songSamples)
{
    std::vector<std::vector<NoteEvent>> notes(t.instruments.size());
    // The bar index runs on across all sections, so note starts are positions in the whole song.
    int bar = 0;
    for (int sectionIndex : t.song) {
        const Section& s = t.sections[size_t(sectionIndex)];
        for (int b = 0; b < s.bars; ++b, ++bar) {
            // The chord list and the pattern's bars cycle independently: two chords over four bars
            // play chords 0, 1, 0, 1.
            const int chord = s.chords[size_t(b) % s.chords.size()];
            for (const SectionPart& part : s.parts) {
                const Instrument& in = t.instruments[size_t(part.instrument)];
                const Pattern& p = t.patterns[size_t(part.pattern)];
                const std::vector<PatternStep>& steps = p.bars[size_t(b) % p.bars.size()];
                // Each bar's steps split the bar evenly, so 16 steps in a 96000-sample bar are
                // 6000 samples each.
                const double stepSamples = barSamples / double(steps.size());
                for (size_t i = 0; i < steps.size(); ++i) {
                    const PatternStep& st = steps[i];
                    if (st.kind != PatternStep::Hit && st.kind != PatternStep::Note) continue;
                    // Ties that follow a step lengthen it: a note followed by two ties holds 3 ×
                    // 6000 = 18000 samples, which is 0.375 s at 48 kHz before legato scales it. A
                    // tie with no note before it plays nothing.
                    size_t held = 1;
                    while (i + held < steps.size() && steps[i + held].kind == PatternStep::Tie) ++held;
                    const double gate = held * stepSamples / t.rate * in.legato;
                    // Each start is rounded from the exact bar position, so rounding error does
                    // not build up over the song.
                    const int64_t start = int64_t(std::llround(bar * barSamples + double(i) * stepSamples));
                    // Each chord offset of the instrument adds its own note at the same start.
                    for (int extra : in.chord) {
                        int midi = 0;
                        // A hit on an instrument with a fixed $note plays that note and ignores
                        // degree, chord and octave; every other step maps its degree through the
                        // scale.
                        if (st.kind == PatternStep::Hit && in.note >= 0)
                            midi = int(in.note);
                        else
                            midi = DegreeToMidi(t, (in.follow ? chord : 0) + st.degree + extra) + 12 * in.octave;
                        // Velocity is scaled by the part's gain here; the instrument's gain is
                        // applied later in PlaceNotes.
                        notes[size_t(part.instrument)].push_back({start, gate, midi, st.velocity * part.gain});
                    }
                }
            }
        }
    }
    *songSamples = int64_t(std::llround(bar * barSamples));
    return notes;
}

// One note of an instrument, mono, at velocity 1.
std::vector<float> RenderNote(const Instrument& in, int rate, int midi, double gate)
{
    double duration = 0;
    std::vector<SynthLayer> layers = in.layers;
    for (SynthLayer& l : layers) {
        // Layers with a negative gate take the note's gate, and the buffer is as long as the
        // longest layer plus one sample.
        if (l.gate < 0) l.gate = gate;
        duration = std::max(duration, LayerDuration(l, l.gate));
    }
    std::vector<float> out(size_t(std::ceil(duration * rate)) + 1);
    SynthContext context;
    context.rate = rate;
    context.noteHz = NoteHz(midi);
    for (const SynthLayer& l : layers) RenderLayer(l, context, 1.0f, out.data(), int(out.size()));
    return out;
}

// Feedback delay lines of a small stereo reverb (lengths at 44.1 kHz).
class Reverb {
public:
    Reverb(int rate, double size, double damp) : damp(damp)
    {
        // Left and right use slightly different lengths, so the two sides ring differently. The
        // lengths scale with the rate: at 48 kHz the first left comb is 1214 samples.
        static const int kCombs[2][4] = {{1116, 1277, 1422, 1557}, {1139, 1300, 1445, 1580}};
        static const int kAllpasses[2][2] = {{556, 441}, {579, 464}};
        const double scale = rate / 44100.0;
        for (int c = 0; c < 2; ++c) {
            for (int k = 0; k < 4; ++k) combs[c][k].assign(size_t(kCombs[c][k] * scale), 0.0f);
            for (int k = 0; k < 2; ++k) allpasses[c][k].assign(size_t(kAllpasses[c][k] * scale), 0.0f);
        }
        // Size in 0..1 maps to comb feedback from 0.7 to 0.98; higher feedback gives a longer
        // tail.
        feedback = 0.7 + 0.28 * std::clamp(size, 0.0, 1.0);
    }
    void Process(float in, float* outL, float* outR)
    {
        // Both channels take the same mono input; only their delay lengths differ.
        for (int c = 0; c < 2; ++c) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) {
                std::vector<float>& line = combs[c][k];
                size_t& at = combAt[c][k];
                const double y = line[at];
                // A one-pole low-pass sits in each comb's feedback path, so damp near 1 darkens
                // the tail.
                filter[c][k] = y * (1 - damp) + filter[c][k] * damp;
                // The input enters at a quarter gain because four comb outputs are summed.
                line[at] = float(in * 0.25 + filter[c][k] * feedback);
                at = at + 1 == line.size() ? 0 : at + 1;
                sum += y;
            }
            for (int k = 0; k < 2; ++k) {
                std::vector<float>& line = allpasses[c][k];
                size_t& at = allpassAt[c][k];
                const double b = line[at];
                // Allpass stage: the stored value takes the input plus half the delayed value, and
                // the delayed value minus the input passes on.
                line[at] = float(sum + b * 0.5);
                sum = b - sum;
                at = at + 1 == line.size() ? 0 : at + 1;
            }
            (c == 0 ? *outL : *outR) = float(sum);
        }
    }

private:
    std::vector<float> combs[2][4], allpasses[2][2];
    size_t combAt[2][4] = {}, allpassAt[2][2] = {};
    double filter[2][4] = {};
    double feedback, damp;
};

// Ping-pong echo: what goes in on the left comes back right, then left.
class Echo {
public:
    Echo(int delaySamples, double feedback, double tone, int rate)
        : left(size_t(std::max(1, delaySamples))), right(left.size()), feedback(feedback)
    {
        // Coefficient of a one-pole low-pass with its cutoff at tone Hz; every repeat passes
        // through it.
        toneCoefficient = std::exp(-2.0 * M_PI * tone / rate);
    }
    void Process(float inL, float inR, float* outL, float* outR)
    {
        // The slot is read before it is written, so each line delays by exactly its length.
        const float dl = left[at], dr = right[at];
        toneL = dl * (1 - toneCoefficient) + toneL * toneCoefficient;
        toneR = dr * (1 - toneCoefficient) + toneR * toneCoefficient;
        // Each side is fed from the other side's filtered output, so a left input repeats left
        // after one delay, then right, then left. Each repeat is scaled again by feedback.
        left[at] = float(inL + feedback * toneR);
        right[at] = float(inR + feedback * toneL);
        at = at + 1 == left.size() ? 0 : at + 1;
        *outL = dl;
        *outR = dr;
    }

private:
    std::vector<float> left, right;
    size_t at = 0;
    double feedback, toneCoefficient, toneL = 0, toneR = 0;
};

// The look-ahead limiter: no sample above the ceiling, the gain falling
// ahead of a peak and recovering over 0.15 s. One gain per frame is all the
// memory it takes (the music is long, and fresh memory is slow to touch).
void Limit(std::vector<float>& stereo, int rate, double ceiling)
{
    const size_t frames = stereo.size() / 2;
    // A look-ahead of 5 ms, which is 240 frames at 48 kHz.
    const size_t ahead = size_t(0.005 * rate);
    auto need = [&](size_t i) {
        // The gain that brings the frame's louder channel down to the ceiling: a peak of 1.4 with
        // a ceiling of 0.7 needs 0.5.
        const double peak = std::max(std::fabs(stereo[2 * i]), std::fabs(stereo[2 * i + 1]));
        return float(peak > ceiling ? ceiling / peak : 1.0);
    };
    // The smallest need within the look-ahead window (a monotonic queue).
    std::vector<float> gain(frames);
    std::deque<std::pair<size_t, float>> window;
    for (size_t i = 0; i < frames + ahead; ++i) {
        if (i < frames) {
            const float n = need(i);
            while (!window.empty() && window.back().second >= n) window.pop_back();
            window.emplace_back(i, n);
        }
        if (i < ahead) continue;
        // gain[out] becomes the smallest need of frames out to out+ahead, so every drop is known
        // ahead frames before its peak.
        const size_t out = i - ahead;
        while (window.front().first < out) window.pop_front();
        gain[out] = window.front().second;
    }
    // Falling steps reach each target at its peak; rising ones are slow.
    const double recover = 1.0 / (0.15 * rate);
    double g = 1.0;
    for (size_t i = 0; i < frames; ++i) {
        // The gain drops at once but rises by at most 1/(0.15 × rate) per frame, so climbing from
        // 0.5 back to 1 takes 0.075 s.
        g = std::min<double>(gain[i], g + recover);
        gain[i] = float(g);
    }
    // The steps down become ramps over the look-ahead, so that they do not click.
    double smooth = 1.0;
    const double fall = 1.0 / double(ahead);
    // This pass runs backward, and going backward the gain may grow by at most 1/ahead per frame.
    // Played forward, each drop therefore becomes a ramp of up to ahead frames that reaches its
    // target by its frame. The applied gain never exceeds gain[i], so the ceiling still holds.
    for (size_t i = frames; i-- > 0;) {
        smooth = std::min<double>(gain[i], smooth + fall);
        stereo[2 * i] *= float(smooth);
        stereo[2 * i + 1] *= float(smooth);
    }
}

// A note placed in the song: where it starts, its rendered sound and its gain.
struct PlacedNote {
    int64_t start;
    const std::vector<float>* sound;
    float gain;
};

// One instrument's notes, each distinct one rendered once, in order of start.
struct InstrumentTrack {
    // The key uses the gate in whole samples, so notes whose gates round to the same length share
    // one rendering.
    std::map<std::tuple<int, int64_t>, std::vector<float>> sounds;  // by (note, gate in samples)
    std::vector<PlacedNote> notes;
    // Every sound of the instrument is at most this long, which lets RenderTrack skip notes that
    // must have ended.
    size_t longest = 0;  // samples of the longest sound
    // first only moves forward as the mix advances.
    size_t first = 0;  // the first note that may still sound
};

InstrumentTrack PlaceNotes(const Instrument& in, std::vector<NoteEvent> events, int rate)
{
    InstrumentTrack track;
    // The sort is stable, so chord notes with equal starts keep their event order.
    std::stable_sort(events.begin(), events.end(),
                     [](const NoteEvent& a, const NoteEvent& b) { return a.start < b.start; });
    for (const NoteEvent& n : events) {
        const int64_t gate = int64_t(std::llround(n.gate * rate));
        auto it = track.sounds.find({n.midi, gate});
        if (it == track.sounds.end())
            it = track.sounds.emplace(std::make_tuple(n.midi, gate), RenderNote(in, rate, n.midi, double(gate) / rate))
                     .first;
        track.longest = std::max(track.longest, it->second.size());
        // The placed note points at the sound held in the map, with the event's velocity times the
        // instrument's gain.
        track.notes.push_back({n.start, &it->second, float(n.velocity * in.gain)});
    }
    return track;
}

}  // namespace

bool ReadTrackRecipe(const Recipe& recipe, TrackRecipe& t)
{
    t = {};
    bool ok = true, haveTrack = false;
    for (const RecipeBlock& b : recipe.GetBlocks()) {
        if (b.GetKind() == "$track") {
            // If there are several $track blocks, the last one decides whether a header was read.
            haveTrack = ReadHeader(b, t);
            ok = haveTrack && ok;
        } else if (b.GetKind() == "$instrument") {
            t.instruments.emplace_back();
            ok = ReadInstrument(b, t.instruments.back()) && ok;
        } else if (b.GetKind() == "$pattern") {
            t.patterns.emplace_back();
            ok = ReadPattern(b, t.patterns.back()) && ok;
        } else if (b.GetKind() == "$section") {
            t.sections.emplace_back();
            ok = ReadSection(b, t, t.sections.back()) && ok;
        } else {
            // An unknown block is reported, but reading goes on so that later errors are reported
            // too.
            b.Fail("expected $track, $instrument, $pattern or $section");
            ok = false;
        }
    }
    const RecipeBlock& top = recipe.GetTop();
    // $song lists section names in play order; a name may repeat.
    if (const RecipeEntry* song = top.Find("$song"))
        for (const std::string& name : song->values) {
            const int s = IndexByName(t.sections, name);
            if (s < 0) {
                top.Fail("$song names an unknown section: " + name, song);
                ok = false;
                continue;
            }
            t.song.push_back(s);
        }
    if (!haveTrack || t.song.empty()) {
        top.Fail("a track recipe needs $track and $song");
        return false;
    }
    return ok;
}

std::vector<float> RenderTrack(const TrackRecipe& t)
{
    // Four beats per bar: at 120 bpm and 48 kHz a bar is 96000 samples.
    const double barSamples = 4.0 * 60.0 / t.tempo * t.rate;
    int64_t songSamples = 0;
    const std::vector<std::vector<NoteEvent>> events = Sequence(t, barSamples, &songSamples);
    // A looping track renders 6 s past its end to fold back onto the start; a non-looping track
    // renders $tail seconds.
    const int64_t tailSamples = int64_t((t.loop ? 6.0 : t.tail) * t.rate);
    const size_t frames = size_t(songSamples + tailSamples);

    std::vector<InstrumentTrack> tracks;
    std::vector<int64_t> pulses;  // onsets that duck the instruments that duck
    for (size_t i = 0; i < t.instruments.size(); ++i) {
        tracks.push_back(PlaceNotes(t.instruments[i], events[i], t.rate));
        // Note starts of pulse instruments become duck triggers; they are sorted and deduplicated
        // because chord notes share a start.
        if (t.instruments[i].pulse)
            for (const NoteEvent& n : events[i]) pulses.push_back(n.start);
    }
    std::sort(pulses.begin(), pulses.end());
    pulses.erase(std::unique(pulses.begin(), pulses.end()), pulses.end());

    // Mixed a block at a time, so that only the finished mix is as long as the song.
    constexpr size_t kBlock = 4096;
    std::vector<float> mix(frames * 2), bus(kBlock), dip(kBlock), echoSend(kBlock * 2), reverbSend(kBlock);
    Echo echo(int(std::lround(t.echoSteps * barSamples / 16.0)), t.echoFeedback, t.echoTone, t.rate);
    Reverb reverb(t.rate, t.reverbSize, t.reverbDamp);
    size_t nextPulse = 0;
    // The last pulse starts 10 s before the song, so dip is effectively zero until the first real
    // pulse.
    int64_t lastPulse = -int64_t(t.rate) * 10;
    for (size_t at = 0; at < frames; at += kBlock) {
        const size_t n = std::min(kBlock, frames - at);
        for (size_t k = 0; k < n; ++k) {
            while (nextPulse < pulses.size() && pulses[nextPulse] <= int64_t(at + k)) lastPulse = pulses[nextPulse++];
            const double since = double(int64_t(at + k) - lastPulse) / t.rate;
            // dip rises over 4 ms and then decays with a 0.11 s time constant: 2 ms after a pulse
            // it is about 0.49, and 0.11 s after it is about 0.37.
            dip[k] = float(std::min(since / 0.004, 1.0) * std::exp(-since / 0.11));
        }
        std::memset(echoSend.data(), 0, echoSend.size() * sizeof(float));
        std::memset(reverbSend.data(), 0, reverbSend.size() * sizeof(float));
        for (size_t i = 0; i < tracks.size(); ++i) {
            const Instrument& in = t.instruments[i];
            InstrumentTrack& track = tracks[i];
            // Notes are sorted by start and no sound outlasts longest, so once start + longest ≤
            // at this note and all before it are finished.
            while (track.first < track.notes.size() && size_t(track.notes[track.first].start) + track.longest <= at)
                ++track.first;
            // An instrument with no note sounding in this block adds nothing.
            bool sounding = false;
            for (size_t j = track.first; j < track.notes.size() && size_t(track.notes[j].start) < at + n && !sounding;
                 ++j)
                sounding = size_t(track.notes[j].start) + track.notes[j].sound->size() > at;
            if (!sounding) continue;
            std::memset(bus.data(), 0, bus.size() * sizeof(float));
            for (size_t j = track.first; j < track.notes.size() && size_t(track.notes[j].start) < at + n; ++j) {
                const PlacedNote& note = track.notes[j];
                const std::vector<float>& sound = *note.sound;
                // The note's samples that fall in this block.
                const int64_t from = std::max<int64_t>(0, int64_t(at) - note.start);
                // For a note at 8000 with 1000 samples and a block at 8192 of 4096 frames, from is
                // 192, to is 1000, and the samples land at bus index 0 onward.
                const int64_t to = std::min<int64_t>(int64_t(sound.size()), int64_t(at + n) - note.start);
                for (int64_t k = from; k < to; ++k)
                    bus[size_t(note.start + k - int64_t(at))] += sound[size_t(k)] * note.gain;
            }
            // A duck of 1 at full dip silences the instrument; a duck of 0.5 halves it.
            if (in.duck > 0)
                for (size_t k = 0; k < n; ++k) bus[k] *= float(1.0 - in.duck * dip[k]);
            // Constant-power pan.
            const double angle = (std::clamp(in.pan, -1.0, 1.0) + 1.0) * M_PI / 4.0;
            // The pan from -1 to 1 maps to an angle from 0 to π/2; at the centre both gains are
            // cos(π/4) × √2 = 1, and full left gives √2 on the left and 0 on the right.
            const float gl = float(std::cos(angle) * M_SQRT2), gr = float(std::sin(angle) * M_SQRT2);
            for (size_t k = 0; k < n; ++k) {
                const float l = bus[k] * gl, r = bus[k] * gr;
                mix[2 * (at + k)] += l;
                mix[2 * (at + k) + 1] += r;
                // The echo send is taken after the pan, in stereo; the reverb send is taken before
                // it, in mono.
                echoSend[2 * k] += float(l * in.echo);
                echoSend[2 * k + 1] += float(r * in.echo);
                reverbSend[k] += float(bus[k] * in.reverb);
            }
        }
        // Echo and reverb run over every frame, even when no instrument sounds, so their tails
        // keep ringing.
        for (size_t k = 0; k < n; ++k) {
            float el, er, rl, rr;
            echo.Process(echoSend[2 * k], echoSend[2 * k + 1], &el, &er);
            reverb.Process(reverbSend[k], &rl, &rr);
            mix[2 * (at + k)] += el + rl;
            mix[2 * (at + k) + 1] += er + rr;
        }
    }

    // Section fades.
    int64_t at = 0;
    for (int sectionIndex : t.song) {
        const Section& s = t.sections[size_t(sectionIndex)];
        // Each section's length is rounded on its own, and its fade runs linearly from fadeFrom to
        // fadeTo across that length.
        const int64_t length = int64_t(std::llround(s.bars * barSamples));
        if (s.fadeFrom != 1 || s.fadeTo != 1)
            for (int64_t k = 0; k < length && at + k < int64_t(frames); ++k) {
                const float g = float(s.fadeFrom + (s.fadeTo - s.fadeFrom) * double(k) / double(length));
                mix[size_t(2 * (at + k))] *= g;
                mix[size_t(2 * (at + k) + 1)] *= g;
            }
        at += length;
    }
    if (t.loop) {
        // What rings on past the last bar sounds over the first ones, as it
        // would when the track starts again.
        for (size_t k = size_t(songSamples); k < frames; ++k) {
            // Frame k of the tail is added onto frame k of the start, so the ring of the last bar
            // overlaps the first bars when the track repeats.
            mix[2 * (k - size_t(songSamples))] += mix[2 * k];
            mix[2 * (k - size_t(songSamples)) + 1] += mix[2 * k + 1];
        }
        // The looped track ends exactly at the song length.
        mix.resize(size_t(songSamples) * 2);
    } else {
        // The tail fades out to silence.
        const size_t fade = size_t(tailSamples);
        for (size_t k = 0; k < fade; ++k) {
            // A linear fade from 1 down to 0 across the tail.
            const float g = float(fade - k) / float(fade);
            mix[2 * (size_t(songSamples) + k)] *= g;
            mix[2 * (size_t(songSamples) + k) + 1] *= g;
        }
    }

    // No offset or rumble below hearing: a 20 Hz high-pass on each channel.
    const double dc = std::exp(-2.0 * M_PI * 20.0 / t.rate);
    for (int c = 0; c < 2; ++c) {
        double x1 = 0, y1 = 0;
        for (size_t k = size_t(c); k < mix.size(); k += 2) {
            // A one-pole high-pass at 20 Hz, the same form as each LoudnessWeighting section, run
            // on each channel separately.
            const double y = dc * (y1 + mix[k] - x1);
            x1 = mix[k];
            y1 = y;
            mix[k] = float(y);
        }
    }

    // Whole-track level, then the limiter keeps the peaks below full scale.
    const double loudness = MeanLoudness(mix.data(), mix.size() / 2, 2, t.rate);
    // Levelling gain in dB: a loudness of -20 with a $level of -16 gives 10^(4/20), about 1.58.
    const double gain = std::pow(10.0, (t.level - loudness) / 20.0);
    for (float& s : mix) s = float(s * gain);
    // Lossy coding adds a little to the peaks: the ceiling leaves room for it.
    Limit(mix, t.rate, 0.7);
    return mix;
}

std::vector<uint8_t> EncodeTrack(const TrackRecipe& t, const std::vector<float>& stereo)
{
    // The samples stay interleaved stereo at the recipe's rate, and the recipe's quality and
    // serial go to the encoder unchanged.
    return EncodeOggVorbis(stereo, 2, t.rate, t.quality, t.serial);
}
