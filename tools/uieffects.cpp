// The recipe is read by the shared recipe reader (recipe.h). Each "$set"
// block names the set file it makes and lists its effects by kind, in the
// order of their numbers:
//
//   $set "uiEffects.kfx" {
//       $intro "introSlideLeft" 0.4 { $x easeOut -400 0 }
//       $copy "uiOther.kfx" cust      // the custom effects of a set above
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

#include <map>
#include <string>
#include <vector>

#include "effects/Effect.h"
#include "effects/KeyTrack.h"
#include "recipe.h"
#include "ui/UIEffectSet.h"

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

// The effect kind of a key ("$intro", or "intro" where a value names it), or -1.
int KindOf(const std::string& key)
{
    for (int kind = 0; kind < kUIEffectKindCount; ++kind)
        if (key == UIEffectSet::KindKey(kind) || "$" + key == UIEffectSet::KindKey(kind)) return kind;
    return -1;
}

// The keys of a track's shape over an effect of length end.
bool ReadShape(const RecipeBlock& b, const RecipeEntry& track, float end, std::vector<KeyTrackKey>& keys)
{
    const std::string shape = track.values.empty() ? std::string() : track.values[0];
    const auto number = [&](size_t i) { return b.ValueOf(track, i); };
    const float third = end / 3;
    if (shape == "linear" || shape == "easeOut" || shape == "easeIn") {
        const float a = number(1), z = number(2);
        const float d = z - a;
        if (shape == "linear")
            keys = {Key(0, a, 0, 0, third, d / 3), Key(end, z, -third, -d / 3, 0, 0)};
        else if (shape == "easeOut")
            keys = {Key(0, a, 0, 0, third, d * 0.8f), Key(end, z, -third, 0, 0, 0)};
        else
            keys = {Key(0, a, 0, 0, third, 0), Key(end, z, -third, -d * 0.8f, 0, 0)};
    } else if (shape == "late") {
        const float a = number(1), z = number(2), start = number(3);
        if (start <= 0 || start >= end) {
            b.Fail(track.key + ": a start inside the effect", &track);
            return false;
        }
        const float rest = (end - start) / 3;
        keys = {Key(0, a, 0, 0, start / 3, 0), Key(start, a, -start / 3, 0, rest, 0),
                Key(end, z, -rest, -(z - a) * 0.8f, 0, 0)};
    } else if (shape == "pulse") {
        const float peak = number(1), sixth = end / 6;
        keys = {Key(0, 0, 0, 0, sixth, 0), Key(end / 2, peak, -sixth, 0, sixth, 0), Key(end, 0, -sixth, 0, 0, 0)};
    } else if (shape == "wave") {
        // Zero crossings leave at the slope of a sine; the peaks are flat.
        const float amp = number(1), q = end / 4, h = end / 12, slope = amp * 1.5708f / q;
        keys = {Key(0, 0, 0, 0, h, slope * h), Key(q, amp, -h, 0, h, 0), Key(2 * q, 0, -h, slope * h, h, -slope * h),
                Key(3 * q, -amp, -h, 0, h, 0), Key(end, 0, -h, -slope * h, 0, 0)};
    } else {
        b.Fail(track.key + ": expected a shape, found \"" + shape + "\"", &track);
        return false;
    }
    return true;
}

// An effect block: its kind key, name and length, and a track per entry.
bool ReadEffect(const RecipeBlock& b, int kind, EffectRecipe& effect)
{
    effect.kind = kind;
    effect.name = b.GetName();
    const std::vector<std::string>& values = b.GetValues();
    bool ok = true;
    if (effect.name.empty() || values.size() != 2 || !ParseRecipeNumber(values[1], effect.end) || effect.end <= 0) {
        b.Fail("expected a name and a length above 0");
        effect.end = 1;  // the tracks are still read, for their own mistakes
        ok = false;
    }
    for (const RecipeItem& item : b.GetItems()) {
        const auto channel = item.entry ? Channels().find(item.entry->key) : Channels().end();
        if (channel == Channels().end()) {
            item.entry ? b.Fail("expected a channel, found " + item.entry->key, item.entry)
                       : item.block->Fail("expected a channel");
            ok = false;
            continue;
        }
        TrackRecipe track{channel->second, {}};
        if (ReadShape(b, *item.entry, effect.end, track.keys))
            effect.tracks.push_back(std::move(track));
        else
            ok = false;
    }
    return ok;
}

// A set block: its effects, and the effects of a kind copied from a set above.
bool ReadSet(const RecipeBlock& b, const std::vector<SetRecipe>& earlier, SetRecipe& set)
{
    set.file = b.GetName();
    if (set.file.empty()) {
        b.Fail("expected the name of the set file");
        return false;
    }
    bool ok = true;
    for (const RecipeItem& item : b.GetItems()) {
        if (item.block) {
            EffectRecipe effect;
            const int kind = KindOf(item.block->GetKind());
            if (kind < 0) {
                item.block->Fail("expected an effect kind");
                ok = false;
            } else if (ReadEffect(*item.block, kind, effect)) {
                set.effects.push_back(std::move(effect));
            } else {
                ok = false;
            }
            continue;
        }
        const RecipeEntry& e = *item.entry;
        const SetRecipe* source = nullptr;
        for (const SetRecipe& s : earlier)
            if (e.values.size() == 2 && s.file == e.values[0]) source = &s;
        const int kind = e.values.size() == 2 ? KindOf(e.values[1]) : -1;
        if (e.key != "$copy" || !source || kind < 0) {
            b.Fail("expected an effect or $copy \"set above\" kind", &e);
            ok = false;
            continue;
        }
        for (const EffectRecipe& effect : source->effects)
            if (effect.kind == kind) set.effects.push_back(effect);
    }
    return ok;
}

}  // namespace

bool WriteUiEffectSets(const std::filesystem::path& recipe, const std::filesystem::path& folder)
{
    std::vector<SetRecipe> sets;
    const auto anySet = [](const Recipe& r) {
        if (!r.GetBlocks().empty()) return true;
        r.GetTop().Fail("no $set");
        return false;
    };
    const auto write = [&](const RecipeBlock& b) {
        SetRecipe recipeSet;
        if (!ReadSet(b, sets, recipeSet)) return false;
        UIEffectSet set;
        for (const EffectRecipe& e : recipeSet.effects) {
            auto* effect = new Effect(e.end, e.name.c_str());
            for (const TrackRecipe& track : e.tracks)
                for (int channel : track.channels) effect->SetTrackKeys(channel, track.keys);
            set.Add(e.kind, effect);
        }
        sets.push_back(std::move(recipeSet));
        if (set.Write((folder / sets.back().file).string().c_str())) return true;
        b.Fail("cannot be written");
        return false;
    };
    return MakeFromRecipe(recipe, "mediagen: UI effect sets", anySet, {{"$set", write}});
}
