/*
 * Implements Trigger, a timed event read from and written to a "$trig" block, and Effect, which
 * parses an effect body of "$end", "$flags", "$keys" and "$trig" entries into owned key tracks and
 * triggers, writes it back and edits it for tools. Playback state lives in EffectInstance. Update
 * advances its time, then wraps or ends the pass in PassEnd, steps each TrackPlayer, raises the
 * gathered dirty bits on the target through MarkTarget and fires the triggers whose time has come.
 * A fast loop handles players that only store a float, and the first player it cannot step hands
 * the rest of the step to StepWithApplies. FireTriggersUpTo stops at the first trigger later than
 * the current time, so a trigger listed after a later one waits for it; SortTriggers orders them
 * by time.
 */
#include "effects/Effect.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "audio/SoundEffect.h"
#include "core/Math.h"
#include "core/MemoryFile.h"
#include "core/MissingFileLog.h"
#include "core/Utilities.h"
#include "effects/AnimatedChannels.h"
#include "effects/EffectInstance.h"
#include "effects/EffectLibrary.h"
#include "effects/EffectTokens.h"
#include "effects/KeyTrack.h"
#include "scene/RenderObject.h"
#include "scene/SoundNode.h"

namespace {

// Indexed by TriggerType: a word's position is the type value Read stores and the name Write looks
// up.
const char* const kTriggerNames[4] = {"part", "snd3d", "snd2d", "anim"};
// Voice count handed to the SoundEffect that Read builds for a "snd2d" trigger.
constexpr int kTriggerSoundVoices = 5;

// Exact, case-sensitive token match.
bool Is(const char* token, const char* key) { return std::strcmp(token, key) == 0; }

// Lower bound first, so a reversed range never trips std::clamp.
float ClampRange(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

}  // namespace

// --- Trigger ---------------------------------------------------------------

Trigger::Trigger(const Trigger& s)
    : type(s.type), time(s.time), first(s.first), second(s.second), link(s.link), flags(s.flags)
{}

// The spawned object goes with the trigger unless ReleaseObject has let go of it first.
Trigger::~Trigger() { DeleteSpawned(); }

// The pointer is untyped, so the trigger type picks the class it is deleted as.
void Trigger::DeleteSpawned()
{
    if (!spawned) return;
    if (type == kTriggerParticles || type == kTriggerSound3D)
        delete static_cast<RenderObject*>(spawned);
    else if (type == kTriggerSound2D)
        delete static_cast<SoundEffect*>(spawned);
    spawned = nullptr;
}

// Type, time, link and flags go back to their defaults first, so a block that leaves a key out
// gets the default rather than an earlier read's value.
bool Trigger::Read(MemoryFile& file, const char* folder, MediaArchive* archive)
{
    // Read may run again on the same trigger, so an earlier sound is deleted before a new one can
    // be built at the end.
    DeleteSpawned();
    type = kTriggerParticles;
    time = 0.0f;
    link = false;
    flags = 0;
    bool closed = false;
    bool whole = true;  // every token so far as the format has it
    char token[kEffectTokenSize];
    // The loop ends at "}" or when the data run out; in the second case closed stays false and
    // Read returns false.
    while (file.HasData()) {
        // If ReadToken writes nothing, the empty token matches no key and only marks the block as
        // not whole.
        token[0] = '\0';
        file.ReadToken(token, sizeof token);
        if (Is(token, "}")) {
            closed = true;
            break;
        }
        if (Is(token, "$type")) {
            file.ReadToken(token, sizeof token);
            // A word that names no type leaves the type as it was.
            bool named = false;
            // The loop does not stop at a match, but the names are distinct, so at most one
            // matches; for example "snd2d" sets type 2.
            for (int i = 0; i < 4; ++i)
                if (Is(token, kTriggerNames[i])) {
                    type = i;
                    named = true;
                }
            whole = named && whole;
        } else if (Is(token, "$time")) {
            time = ReadFloatToken(file);
        } else if (Is(token, "$str1") || Is(token, "$str2")) {
            // "$str1" and "$str2" differ only at index 4, so that character picks the field.
            const bool isFirst = token[4] == '1';
            // Zero-initialised, so the text stays terminated even if ReadQuoted writes nothing.
            char text[kEffectTokenSize] = {};
            bool quoted = false;
            file.ReadQuoted(text, sizeof text, &quoted);
            // A string read without its quote still lands in the field; only the whole flag
            // records it.
            whole = quoted && whole;
            (isFirst ? first : second) = text;
        } else if (Is(token, "$link")) {
            link = ReadIntToken(file) != 0;
        } else if (Is(token, "$flags")) {
            flags = ReadIntToken(file);
        } else {
            // An unknown key's value is not skipped: it comes back as the next token and, being no
            // key either, only clears whole again.
            whole = false;
        }
    }
    // A "snd2d" trigger builds its sound now from first, with the effect's folder and archive, so
    // FireSound2D only has to play it.
    if (type == kTriggerSound2D) spawned = new SoundEffect(first.c_str(), folder, archive, kTriggerSoundVoices);
    // A block that closed but read only in part still fills the trigger; the caller learns only
    // that it was not whole.
    return closed && whole;
}

// Keys are written in a form Read accepts, ending with "}" so reading the output stops at the same
// place; an out-of-range type writes no "$type", and Read then leaves the type at particles.
void Trigger::Write(std::string& out) const
{
    out += "$trig ";
    if (type >= 0 && type < 4) AppendFormat(out, "$type %s ", kTriggerNames[type]);
    // "%f" keeps six decimals, so a time of 0.1234567 reads back as 0.123457.
    AppendFormat(out, "$time %f ", double(time));
    out += "$str1 \"" + first + "\" ";
    out += "$str2 \"" + second + "\" ";
    AppendFormat(out, "$link %d ", link ? 1 : 0);
    AppendFormat(out, "$flags %d ", flags);
    out += "}\n";
}

// Only the "snd2d" branch does any work; the other Fire functions have empty bodies.
void Trigger::Fire()
{
    switch (type) {
    case kTriggerParticles: FireParticles(); break;
    case kTriggerSound3D: FireSound3D(); break;
    case kTriggerSound2D: FireSound2D(); break;
    case kTriggerAnim: FireAnim(); break;
    default: break;
    }
}

// A sound built by Read or by an earlier firing is replayed. Otherwise one is made from first
// alone, with a voice count of flags clamped to 1..16: flags 0 gives 1, and flags 40 gives 16.
void Trigger::FireSound2D()
{
    if (spawned) {
        static_cast<SoundEffect*>(spawned)->Play(false, nullptr);
        return;
    }
    auto* sound = new SoundEffect(first.c_str(), nullptr, nullptr, ClampInt(flags, 1, 16));
    if (!sound->GetFilePath().IsLoaded()) {
        delete sound;  // tried again at the next firing
        return;
    }
    sound->Play(false, nullptr);
    spawned = sound;
}

// Clearing the pointer without deleting hands the object over, flagged to remove itself once
// stopped, so the destructor will not delete it; for other types the pointer is simply dropped.
void Trigger::ReleaseObject()
{
    if (!spawned) return;
    if (type == kTriggerSound3D) {
        static_cast<SoundNode*>(spawned)->SetSoundFlags(kSoundRemoveNodeWhenStopped);
    } else if (type == kTriggerSound2D) {
        auto* sound = static_cast<SoundEffect*>(spawned);
        sound->SetCommandFlags(sound->GetCommandFlags() | kSoundRemoveNodeWhenStopped);
    }
    spawned = nullptr;
}

// Orders by time, then type, then first, then second; triggers equal in all four compare equal,
// and stable_sort keeps their list order.
bool TriggerLess(const Trigger* a, const Trigger* b)
{
    if (a->time != b->time) return a->time < b->time;
    if (a->type != b->type) return a->type < b->type;
    if (a->first != b->first) return a->first < b->first;
    return a->second < b->second;
}

// --- Effect: file ----------------------------------------------------------

Effect::Effect(const char* fileName, const char* folder, MediaArchive* archive)
{
    std::unique_ptr<MemoryFile> data = OpenMediaFile(fileName, folder, archive, kMissingEffect, &file);
    if (!data) {
        // Named all the same, so the library finds it again and the missing
        // file is recorded once.
        file.Set(fileName, nullptr);
        return;
    }
    // Whether Parse read the body whole.
    bool body = false;
    // A failed parse discards even the parts read before it, and file is never marked loaded.
    if (!Parse(*data, folder, archive, &body)) {
        Clear();
        if (g_MissingFileLog) g_MissingFileLog->Add(kMissingEffect, fileName);
        return;
    }
    // After the body the file holds its end marker, or nothing more.
    char after[kEffectTokenSize] = {};
    // One token past the "}", which is empty when nothing follows; the strncmp on 8 characters
    // accepts any token that starts with "end_file".
    data->ReadToken(after, sizeof after);
    readWhole = body && (!after[0] || std::strncmp(after, "end_file", 8) == 0);
    // Only a parsed file counts as loaded, and IsReadWhole needs this as well as readWhole.
    file.SetLoaded(1);
}

Effect::Effect(float end, const char* fileName) : endTime(end)
{
    file.Set(fileName, nullptr);
    file.SetLoaded(1);
}

Effect::~Effect() { Clear(); }

// The lists hold raw owned pointers, so each is deleted before clearing; the name and readWhole
// are left as they are.
void Effect::Clear()
{
    for (KeyTrack* t : tracks) delete t;
    for (Trigger* t : triggers) delete t;
    tracks.clear();
    triggers.clear();
    endTime = 0.0f;
    flags = 0;
}

// whole is cleared first and set only on reaching "}", so every early return leaves it false. A
// bad "$keys" block aborts the parse, while a bad "$trig" block is kept and only clears read.
bool Effect::Parse(MemoryFile& data, const char* folder, MediaArchive* archive, bool* whole)
{
    if (whole) *whole = false;
    bool read = true;  // every token so far as the format has it
    char token[kEffectTokenSize];
    while (data.HasData()) {
        token[0] = '\0';
        data.ReadToken(token, sizeof token);
        if (Is(token, "}")) {
            if (whole) *whole = read;
            return true;
        }
        // Entries apply as they come, so a second "$end" overrides the first.
        if (Is(token, "$end")) {
            endTime = ReadFloatToken(data);
        } else if (Is(token, "$flags")) {
            flags = ReadIntToken(data);
        } else if (Is(token, "$keys")) {
            // Held by unique_ptr until pushed, so the track is freed when its Read fails and Parse
            // returns.
            auto track = std::make_unique<KeyTrack>();
            bool trackWhole = false;
            if (!track->Read(data, &trackWhole)) return false;
            read = trackWhole && read;
            tracks.push_back(track.release());
        } else if (Is(token, "$trig")) {
            auto trigger = std::make_unique<Trigger>();
            // The call comes first in the && so it runs, and the trigger is read, even when read
            // is already false.
            read = trigger->Read(data, folder, archive) && read;
            triggers.push_back(trigger.release());
        } else {
            read = false;
        }
    }
    // The data ended inside the body: the file was cut short.
    return false;
}

// Tracks then triggers, after "$end" and "$flags"; Parse keeps them in read order, so the output
// reads back into the same lists in the same order.
void Effect::Write(std::string& out) const
{
    AppendFormat(out, "$end %f\n", double(endTime));
    AppendFormat(out, "$flags %d\n", flags);
    for (const KeyTrack* t : tracks) t->Write(out);
    for (const Trigger* t : triggers) t->Write(out);
    out += "}\n";
}

// The whole text is built before writing, and the name, the modified flag and readWhole change
// only after WriteWholeFile succeeds.
bool Effect::SaveAs(const char* fileName)
{
    if (!fileName || !fileName[0]) return false;
    std::string body;
    Write(body);
    body += "end_file\n";
    if (!WriteWholeFile(fileName, body.data(), body.size())) return false;
    file.Set(fileName, nullptr);
    // force makes the flag be written even when it already reads unmodified.
    SetModified(false, true);
    // Its file now holds all of it.
    readWhole = true;
    return true;
}

bool Effect::Save()
{
    // A copy into a local string, so the path handed to SaveAs stays valid while SaveAs calls
    // file.Set.
    const std::string path = file.GetFullPath();
    return SaveAs(path.c_str());
}

void Effect::SetModified(bool modified, bool force)
{
    // Without force, an unchanged state skips the write.
    if (bool(file.IsModified()) == modified && !force) return;
    file.SetModified(modified ? 1 : 0);
}

// --- Effect: playback ------------------------------------------------------

void Effect::FireTriggersUpTo(EffectInstance& in, float t)
{
    // nextTrigger indexes the first unfired trigger and advances before Fire, so the cursor is
    // already past the trigger while it fires. Triggers exactly at t fire: with times 0.5 and 1.0
    // and t = 1.0, both fire.
    while (in.nextTrigger >= 0 && in.nextTrigger < int(triggers.size()) &&
           triggers[size_t(in.nextTrigger)]->time <= t) {
        Trigger* trigger = triggers[size_t(in.nextTrigger)];
        ++in.nextTrigger;
        trigger->Fire();
    }
}

void Effect::PassEnd(EffectInstance& in)
{
    // When one step spans several passes, triggers fire only for the current pass; the skipped
    // passes fire none.
    if (in.loopMode == EffectInstance::kLoop && endTime > 0.0f) {
        // The rest of this pass's triggers fire before the wrap.
        FireTriggersUpTo(in, endTime);
        // A remainder, not repeated subtraction: a huge step cannot spin.
        in.time = std::fmod(in.time, endTime);
        // fmod keeps the sign of time, so a negative time or a NaN falls back to 0; for example,
        // end 2.0 and time 5.3 give 1.3.
        if (!(in.time < endTime) || in.time < 0.0f) in.time = 0.0f;
        for (TrackPlayer& p : in.players) p.Rewind();
        // Players and the trigger cursor go back to the start, and Update then fires the triggers
        // up to the wrapped time.
        in.nextTrigger = 0;
    } else {
        // An effect without length cannot wrap: it plays once.
        in.time = endTime;
        // Time rests at the end, so the step below stores the final values; Update itself never
        // checks playing.
        in.playing = false;
    }
}

void Effect::Update(EffectInstance& in, float dt)
{
    // The end check comes before stepping, so the step evaluates at the wrapped or clamped time,
    // never past endTime.
    in.time += dt;
    if (in.time >= endTime) [[unlikely]]
        PassEnd(in);
    // storesOnly is false when some player needs binding or an apply call, or when the end
    // callback has work; the whole step then goes through StepWithApplies from player 0.
    if (!in.storesOnly) [[unlikely]]
        return StepWithApplies(in, 0, 0);
    // The usual step: every player walks forward from its cached sample and
    // stores base + value; the dirty bits are gathered into one write. It
    // makes no call, so it needs no saved registers; a player whose walk
    // does not apply hands the rest of the step to the full form.
    const float t = in.time;
    uint32_t dirty = 0;
    for (TrackPlayer& p : in.players) {
        // Players before p have already stored, so StepWithApplies resumes at p's index with their
        // bits.
        if (!KeyTrack::StepForward(p.samples, p.sampleCount, t, p.sampleIndex, p.fraction, p.value)) [[unlikely]]
            return StepWithApplies(in, size_t(&p - in.players.data()), dirty);
        *p.store = p.base + p.value;
        dirty |= p.storeBits;
    }
    // One AddDirtyFlags call covers all players, made before any trigger fires.
    MarkTarget(in, dirty);
    if (size_t(in.nextTrigger) < triggers.size()) [[unlikely]]
        FireTriggersUpTo(in, t);
}

void Effect::MarkTarget(EffectInstance& in, uint32_t dirty)
{
    // Bits outside kStoreBitsMask are dropped. Relative players carry no bits, so for a control
    // target dirty stays 0 and the node is not touched.
    dirty &= TrackPlayer::kStoreBitsMask;
    auto* node = static_cast<RenderObject*>(in.target);
    if (node && dirty) node->AddDirtyFlags(dirty);
}

void Effect::StepWithApplies(EffectInstance& in, size_t from, uint32_t dirty)
{
    // A rebind waits for this step, so players get their new targets before anything writes.
    if (in.bindPending) in.BindPlayers();
    const float t = in.time;
    for (size_t i = from; i < in.players.size(); ++i) {
        TrackPlayer& p = in.players[i];
        // Each player is evaluated at t, then either stores as in the fast loop or calls its apply
        // with the target, the channel flags and the camera state.
        p.Evaluate(t);
        if (p.StoresPlainly()) {
            *p.store = p.base + p.value;
            dirty |= p.storeBits;
        } else if (p.apply) {
            p.apply(this, &p, in.target, &in.channelFlags, &in.camera);
        }
    }
    MarkTarget(in, dirty);
    if (size_t(in.nextTrigger) < triggers.size()) FireTriggersUpTo(in, t);
    // The rotation callback has nothing to do until a rotation channel applied.
    const bool idleRotation = in.endCallback == ApplyEffectRotation && !(in.channelFlags & kChannelFlagRotation);
    if (in.endCallback && !idleRotation) in.endCallback(this, &in, in.target, &in.channelFlags, &in.camera);
}

EffectInstance* Effect::CreateInstance(RenderObject* target)
{
    // Identity quaternion, in x, y, z, w order, when there is no target.
    D3DXQUATERNION base{0, 0, 0, 1};
    if (target) target->GetOrientation(&base, false);
    // The target's current orientation becomes the base that ApplyEffectRotation turns from.
    auto* instance = new EffectInstance(this, target, base, ApplyEffectRotation);
    // Reserving first means no player is copied, re-registered and destroyed while the list grows.
    instance->players.reserve(tracks.size());
    for (KeyTrack* t : tracks)
        instance->players.emplace_back(t, GetAnimatedChannel(target, t->GetChannel()), ApplyChannelValue);
    // Decides, for each player, whether it stores plainly, and sets storesOnly for Update.
    instance->ResolvePlayers();
    return instance;
}

EffectInstance* Effect::CreateRelativeInstance(UIBaseControl* control)
{
    // No end callback: a control instance has no orientation to turn.
    auto* instance = new EffectInstance(this, control, D3DXQUATERNION{0, 0, 0, 1}, nullptr);
    AddRelativePlayers(*instance, control);
    return instance;
}

void Effect::ResetRelativeInstance(EffectInstance& instance, UIBaseControl* control)
{
    // ResetFor clears the players while the vector keeps its capacity, which AddRelativePlayers
    // then refills.
    instance.ResetFor(this, control, D3DXQUATERNION{0, 0, 0, 1}, nullptr);
    AddRelativePlayers(instance, control);
}

void Effect::AddRelativePlayers(EffectInstance& instance, UIBaseControl* control)
{
    instance.players.reserve(tracks.size());
    for (KeyTrack* t : tracks)
        instance.players.emplace_back(t, GetRelativeChannel(control, t->GetChannel()), ApplyRelativeChannelValue);
    instance.ResolvePlayers();
}

// --- Effect: editing -------------------------------------------------------

int Effect::FindTrack(int channel) const
{
    // Returns the first track on channel, or -1; with duplicates, only the first is ever found.
    for (size_t i = 0; i < tracks.size(); ++i)
        if (tracks[i]->GetChannel() == channel) return int(i);
    return -1;
}

void Effect::MoveTrackUp(int i)
{
    // Out-of-range indices do nothing, including index 0 here and the last index in MoveTrackDown.
    if (i > 0 && i < int(tracks.size())) std::swap(tracks[size_t(i)], tracks[size_t(i - 1)]);
}

void Effect::MoveTrackDown(int i)
{
    if (i >= 0 && i < int(tracks.size()) - 1) std::swap(tracks[size_t(i)], tracks[size_t(i + 1)]);
}

// An existing track is returned as is; end is used only for a new one.
KeyTrack* Effect::GetOrAddTrack(int channel, float end)
{
    const int i = FindTrack(channel);
    if (i >= 0) return tracks[size_t(i)];
    tracks.push_back(new KeyTrack(channel, 0.0f, end));
    return tracks.back();
}

KeyTrack* Effect::SetTrackKeys(int channel, std::vector<KeyTrackKey> keys)
{
    // Removes every track on the channel, not just the first, without restoring the players'
    // floats.
    for (int i = FindTrack(channel); i >= 0; i = FindTrack(channel)) RemoveTrack(i, false);
    if (!keys.empty()) {
        auto plain = [](const KeyTrackKey& from, float t) {
            KeyTrackKey k;
            k.value = from.value;
            k.time = t;
            return k;
        };
        // Pads the keys so the track spans 0 to endTime. With endTime 2, keys at 0.5 and 1.5
        // become 0, 0.5, 1.5 and 2. The added keys copy only value and time; their other fields
        // are KeyTrackKey defaults.
        if (keys.front().time != 0.0f) keys.insert(keys.begin(), plain(keys.front(), 0.0f));
        if (keys.back().time != endTime) keys.push_back(plain(keys.back(), endTime));
    }
    // An empty key list still makes a track.
    tracks.push_back(new KeyTrack(channel, keys, KeyTrack::kDefaultRate, endTime));
    return tracks.back();
}

void Effect::RemoveTrack(int index, bool detachPlayers)
{
    if (index < 0 || index >= int(tracks.size())) return;
    KeyTrack* track = tracks[size_t(index)];
    // No player may keep evaluating a deleted track: without detaching they
    // are dropped all the same, only not restored first.
    if (g_EffectLibrary)
        for (EffectInstance* in : g_EffectLibrary->GetInstances()) in->DetachTrack(track, detachPlayers);
    // Erased only after every instance has let go of the track.
    tracks.erase(tracks.begin() + index);
    delete track;
}

// The caller now owns the track, and the instances' players are not detached.
bool Effect::ForgetTrack(const KeyTrack* track)
{
    auto it = std::find(tracks.begin(), tracks.end(), track);
    if (it == tracks.end()) return false;
    tracks.erase(it);
    return true;
}

void Effect::RemoveTrigger(int i)
{
    if (i < 0 || i >= int(triggers.size())) return;
    // Deleting the trigger also deletes any object it spawned and still holds.
    delete triggers[size_t(i)];
    triggers.erase(triggers.begin() + i);
}

void Effect::SortTriggers() { std::stable_sort(triggers.begin(), triggers.end(), TriggerLess); }

// With scale, times stretch by newEnd / endTime: an end going from 2 to 4 gives ratio 2, so a key
// at 0.5 moves to 1.0 and its tangents double. The first key keeps its time, the last goes to
// newEnd, and middle keys stay 0.001 inside both ends.
void Effect::SetEndTime(float newEnd, bool scale)
{
    if (scale) {
        if (newEnd != endTime) {
            // An effect without length has nothing to stretch: keys and
            // triggers are only held inside the new end.
            float ratio = endTime > 0.0f ? newEnd / endTime : 1.0f;
            // The negated test also sends a NaN ratio to the 0.01 floor.
            if (!(ratio >= 0.01f)) ratio = 0.01f;
            for (KeyTrack* t : tracks) {
                std::vector<KeyTrackKey>& keys = t->GetKeys();
                for (size_t k = 0; k < keys.size(); ++k) {
                    keys[k].leftDt *= ratio;
                    keys[k].rightDt *= ratio;
                    if (k + 1 == keys.size())
                        keys[k].time = newEnd;
                    else if (k > 0)
                        keys[k].time = ClampRange(keys[k].time * ratio, 0.001f, newEnd - 0.001f);
                }
            }
            // Triggers scale too, clamped into 0..newEnd.
            for (Trigger* tr : triggers) tr->time = ClampRange(tr->time * ratio, 0.0f, newEnd);
        }
    } else {
        // Without scale, times stay put and each track is cut or extended at newEnd.
        ResizeKeys(newEnd);
    }
    endTime = newEnd;
    // Every track rebakes at the new end, in both paths.
    for (KeyTrack* t : tracks) t->Bake(newEnd);
}

// Growing appends a flat copy of the last key at newEnd. Shrinking keeps the keys at or before
// newEnd and, when the cut falls between two keys, adds a cap key on the curve.
void Effect::ResizeKeys(float newEnd)
{
    if (newEnd == endTime) return;
    for (KeyTrack* t : tracks) {
        std::vector<KeyTrackKey>& keys = t->GetKeys();
        if (keys.empty()) continue;
        // endTime is still the old end here; SetEndTime sets it afterwards.
        if (newEnd > endTime) {
            KeyTrackKey k = keys.back();
            k.time = newEnd;
            k.leftDt = k.leftDv = k.rightDt = k.rightDv = 0.0f;
            k.mode = kTangentFree;
            keys.push_back(k);
            continue;
        }
        size_t later = 0;
        while (later < keys.size() && keys[later].time <= newEnd) ++later;
        // No key lies past newEnd, so there is nothing to cut.
        if (later == keys.size()) continue;
        std::vector<KeyTrackKey> kept(keys.begin(), keys.begin() + std::ptrdiff_t(later));
        // No cap is needed when a key sits exactly at newEnd; when every key lies past newEnd
        // (later is 0), the track is left empty.
        if (later > 0 && newEnd > keys[later - 1].time) {
            // A cap key on the curve at the new end.
            const KeyTrackKey& a = keys[later - 1];
            const KeyTrackKey& b = keys[later];
            KeyTrackKey cap;
            float u = 0.0f;
            // u, which SegmentValue reports, blends a's right tangent toward b's reversed left
            // tangent.
            cap.value = KeyTrack::SegmentValue(a, b, newEnd, &u);
            cap.time = newEnd;
            const D3DXVECTOR2 right = Vector2Lerp({a.rightDt, a.rightDv}, {-b.leftDt, -b.leftDv}, u);
            cap.rightDt = right.x, cap.rightDv = right.y;
            // The left tangent mirrors the right one, so the curve passes through the cap
            // smoothly.
            cap.leftDt = -right.x, cap.leftDv = -right.y;
            cap.mode = kTangentSmooth;
            kept.push_back(cap);
        }
        keys.swap(kept);
    }
}
