// The recipe is the engine's text syntax: blocks opened by a key and "{",
// quoted names, "end_file"; "#" starts a comment that runs to the end of the
// line. Each "$set" block names the set file it makes and lists its effects
// by kind, in the order of their numbers:
//
//   $set "uiEffects.kfx" {
//       $intro "introSlideLeft" 0.4 { $x easeOut -400 0 }
//       $copy "uiOther.kfx" $cust      # the custom effects of a set above
//   }
//
// An effect is its kind key, its name, its length in seconds and its tracks:
// a channel key and a shape over the whole length. Channels: $x, $y, $scalex,
// $scaley, $scale (both), $alpha, $red, $green, $blue, $colour (all three).
// Shapes: linear a b, easeOut a b (fast, then settling), easeIn a b (slow,
// then leaving fast), late a b start (a until start, then easing in to b),
// pulse peak (0 up to peak at the middle and back), wave amplitude (0, up,
// 0, down, 0).
#include "uieffects.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/MemoryFile.h"
#include "effects/Effect.h"
#include "effects/KeyTrack.h"
#include "ui/UIEffectSet.h"
#include "ui/UIFileText.h"

namespace {

struct TrackRecipe {
    std::vector<int> channels;
    std::vector<KeyTrackKey> keys;
};

struct EffectRecipe {
    int kind = 0;
    std::string name;
    float end = 1.0f;
    std::vector<TrackRecipe> tracks;
};

struct SetRecipe {
    std::string file;
    std::vector<EffectRecipe> effects;
};

KeyTrackKey Key(float time, float value, float leftDt, float leftDv, float rightDt, float rightDv)
{
    KeyTrackKey k;
    k.time = time;
    k.value = value;
    k.leftDt = leftDt;
    k.leftDv = leftDv;
    k.rightDt = rightDt;
    k.rightDv = rightDv;
    return k;
}

const std::map<std::string, std::vector<int>>& Channels()
{
    static const std::map<std::string, std::vector<int>> channels = {
        {"$x", {0}},     {"$y", {1}},    {"$scalex", {6}}, {"$scaley", {7}}, {"$scale", {6, 7}},
        {"$alpha", {9}}, {"$red", {10}}, {"$green", {11}}, {"$blue", {12}},  {"$colour", {10, 11, 12}},
    };
    return channels;
}

class RecipeReader {
public:
    RecipeReader(MemoryFile& file, const std::string& source) : file(file), source(source) {}

    bool Read(std::vector<SetRecipe>& sets)
    {
        while (file.HasData()) {
            const std::string token = Token();
            if (token.rfind("end_file", 0) == 0) break;
            if (token == "$set") {
                SetRecipe set;
                set.file = Quoted();
                if (!ReadSet(set, sets)) return false;
                sets.push_back(std::move(set));
            } else if (!token.empty()) {
                return Fail("a \"$set\" block", token);
            }
        }
        return true;
    }

private:
    std::string Token()
    {
        for (;;) {
            char buffer[256] = {};
            file.ReadToken(buffer, sizeof buffer);
            if (buffer[0] != '#') return buffer;
            file.SkipPast('\n', false);
        }
    }
    std::string Quoted()
    {
        char buffer[256] = {};
        file.ReadQuoted(buffer, sizeof buffer);
        return buffer;
    }
    float Number() { return UIParseFloat(Token().c_str()); }
    bool Fail(const char* wanted, const std::string& found)
    {
        std::fprintf(stderr, "%s: expected %s, found \"%s\"\n", source.c_str(), wanted, found.c_str());
        return false;
    }
    static int KindOf(const std::string& key)
    {
        for (int kind = 0; kind < kUIEffectKindCount; ++kind)
            if (key == UIEffectSet::KindKey(kind)) return kind;
        return -1;
    }

    bool ReadSet(SetRecipe& set, const std::vector<SetRecipe>& earlier)
    {
        if (const std::string open = Token(); open != "{") return Fail("\"{\"", open);
        for (;;) {
            const std::string key = Token();
            if (key == "}") return true;
            if (key == "$copy") {
                const std::string from = Quoted();
                const int kind = KindOf(Token());
                const SetRecipe* source = nullptr;
                for (const SetRecipe& s : earlier)
                    if (s.file == from) source = &s;
                if (!source || kind < 0) return Fail("an earlier set and an effect kind", from);
                for (const EffectRecipe& e : source->effects)
                    if (e.kind == kind) set.effects.push_back(e);
                continue;
            }
            EffectRecipe effect;
            effect.kind = KindOf(key);
            if (effect.kind < 0) return Fail("an effect kind or \"}\"", key);
            effect.name = Quoted();
            effect.end = Number();
            if (effect.end <= 0) return Fail("a length above 0", effect.name);
            if (!ReadTracks(effect)) return false;
            set.effects.push_back(std::move(effect));
        }
    }

    bool ReadTracks(EffectRecipe& effect)
    {
        if (const std::string open = Token(); open != "{") return Fail("\"{\"", open);
        for (;;) {
            const std::string key = Token();
            if (key == "}") return true;
            const auto channel = Channels().find(key);
            if (channel == Channels().end()) return Fail("a channel or \"}\"", key);
            TrackRecipe track{channel->second, {}};
            if (!ReadShape(effect.end, track.keys)) return false;
            effect.tracks.push_back(std::move(track));
        }
    }

    bool ReadShape(float end, std::vector<KeyTrackKey>& keys)
    {
        const std::string shape = Token();
        const float third = end / 3;
        if (shape == "linear" || shape == "easeOut" || shape == "easeIn") {
            const float a = Number(), b = Number();
            const float d = b - a;
            if (shape == "linear")
                keys = {Key(0, a, 0, 0, third, d / 3), Key(end, b, -third, -d / 3, 0, 0)};
            else if (shape == "easeOut")
                keys = {Key(0, a, 0, 0, third, d * 0.8f), Key(end, b, -third, 0, 0, 0)};
            else
                keys = {Key(0, a, 0, 0, third, 0), Key(end, b, -third, -d * 0.8f, 0, 0)};
        } else if (shape == "late") {
            const float a = Number(), b = Number(), start = Number();
            if (start <= 0 || start >= end) return Fail("a start inside the effect", shape);
            const float rest = (end - start) / 3;
            keys = {Key(0, a, 0, 0, start / 3, 0), Key(start, a, -start / 3, 0, rest, 0),
                    Key(end, b, -rest, -(b - a) * 0.8f, 0, 0)};
        } else if (shape == "pulse") {
            const float peak = Number(), sixth = end / 6;
            keys = {Key(0, 0, 0, 0, sixth, 0), Key(end / 2, peak, -sixth, 0, sixth, 0), Key(end, 0, -sixth, 0, 0, 0)};
        } else if (shape == "wave") {
            // Zero crossings leave at the slope of a sine; the peaks are flat.
            const float amp = Number(), q = end / 4, h = end / 12, slope = amp * 1.5708f / q;
            keys = {Key(0, 0, 0, 0, h, slope * h), Key(q, amp, -h, 0, h, 0),
                    Key(2 * q, 0, -h, slope * h, h, -slope * h), Key(3 * q, -amp, -h, 0, h, 0),
                    Key(end, 0, -h, -slope * h, 0, 0)};
        } else {
            return Fail("a shape", shape);
        }
        return true;
    }

    MemoryFile& file;
    std::string source;
};

}  // namespace

bool WriteUiEffectSets(const std::filesystem::path& recipe, const std::filesystem::path& folder)
{
    MemoryFile file(recipe.string().c_str());
    if (!file.GetData()) {
        std::fprintf(stderr, "%s: cannot read the recipe\n", recipe.string().c_str());
        return false;
    }
    std::vector<SetRecipe> sets;
    if (!RecipeReader(file, recipe.string()).Read(sets) || sets.empty()) return false;
    for (const SetRecipe& recipeSet : sets) {
        UIEffectSet set;
        for (const EffectRecipe& e : recipeSet.effects) {
            auto* effect = new Effect(e.end, e.name.c_str());
            for (const TrackRecipe& track : e.tracks)
                for (int channel : track.channels) effect->SetTrackKeys(channel, track.keys);
            set.Add(e.kind, effect);
        }
        if (!set.Write((folder / recipeSet.file).string().c_str())) return false;
    }
    return true;
}
