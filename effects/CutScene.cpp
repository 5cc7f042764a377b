/*
 * Loads, saves and plays cut-scene files. A CutSceneSet reads a token stream in which "$avail"
 * introduces binary CutScene records and "$comp" a raw array of sequence entries; Write produces
 * the same layout ending in "end_file". Each CutScene owns up to seven key tracks and, on Start,
 * makes a TrackPlayer for each present track, bound to a camera channel. On every Update it
 * evaluates the players in paired order and applies them through ApplyChannelValue. The set steps
 * through its sequence by elapsed time, starting the next cut scene when one overruns its
 * duration, and writes the camera orientation once per update when rotations changed.
 */
#include "effects/CutScene.h"

#include <algorithm>
#include <cstring>

#include "core/FileNames.h"
#include "core/Math.h"
#include "core/MemoryFile.h"
#include "core/MissingFileLog.h"
#include "effects/AnimatedChannels.h"
#include "effects/EffectTokens.h"
#include "effects/KeyTrack.h"
#include "scene/CameraKV.h"
#include "scene/Scene.h"
#include "scene/SceneImports.h"

namespace {

// Slot order of the tracks and the camera channel each drives.
constexpr int kSlotChannel[CutScene::kSlotCount] = {kChannelPositionX, kChannelPositionX + 1, kChannelPositionX + 2,
                                                    kChannelYaw,       kChannelPitch,         kChannelRoll,
                                                    kChannelFov};
// Players start and update pairing each position axis with its angle.
constexpr int kPlayOrder[CutScene::kSlotCount] = {0, 3, 1, 4, 2, 5, 6};

// The fixed part of a record, as stored.
struct CutSceneRecord {
    char name[CutScene::kNameSize];
    float duration;
    float position[3];
    // Quaternion components in x, y, z, w order, as Write stores them.
    float orientation[4];
    float fov;
};
// Records are read and written as raw bytes, so the layout must stay 32 + 4 + 12 + 16 + 4 = 68
// bytes with no padding.
static_assert(sizeof(CutSceneRecord) == CutScene::kRecordSize);

// Counts in a file are trusted no further than the bytes that could hold them.
constexpr int kMinTrackBytes = 1;

}  // namespace

// ---------------------------------------------------------------------------
// CutScene

CutScene::CutScene(float seconds, const char* text) : duration(seconds) { SetName(text); }

CutScene::CutScene(MemoryFile& file)
{
    CutSceneRecord record{};
    // A record shorter than its fixed bytes is marked bad before any read, so the defaults stay in
    // place.
    if (file.GetRemaining() < kRecordSize) {
        bad = true;
        return;
    }
    file.Read(&record, kRecordSize);
    // The stored name may lack its terminator: at most 31 characters are kept.
    std::memcpy(name, record.name, kNameSize - 1);
    name[kNameSize - 1] = '\0';
    duration = record.duration;
    startPosition = {record.position[0], record.position[1], record.position[2]};
    startOrientation = {record.orientation[0], record.orientation[1], record.orientation[2], record.orientation[3]};
    fov = record.fov;
    // After the fixed part, each of the seven slots starts with one presence byte; a nonzero byte
    // is followed by that track's data.
    for (int slot = 0; slot < kSlotCount; ++slot) {
        // Running out of data before a presence byte marks the cut scene bad; tracks read so far
        // are kept.
        if (!file.HasData()) {
            bad = true;
            return;
        }
        uint8_t present = 0;
        file.Read(&present, 1);
        if (!present) continue;
        auto track = std::make_unique<KeyTrack>();
        // A failed track read discards that track with its unique_ptr and stops; earlier slots
        // keep theirs.
        if (!track->Read(file)) {
            bad = true;
            return;
        }
        tracks[slot] = std::move(track);
    }
}

CutScene::~CutScene() = default;

void CutScene::SetName(const char* text)
{
    std::memset(name, 0, sizeof name);
    // strncpy copies at most 31 bytes after the memset, so the last byte stays zero; a null text
    // leaves the name empty.
    if (text) std::strncpy(name, text, kNameSize - 1);
}

KeyTrack* CutScene::GetTrack(int slot) const { return slot >= 0 && slot < kSlotCount ? tracks[slot].get() : nullptr; }

void CutScene::SetTrack(int slot, KeyTrack* track)
{
    if (slot < 0 || slot >= kSlotCount) {
        // Ownership passes in even for a bad slot, so the track is deleted here.
        delete track;
        return;
    }
    // The old player was built on the old track's pointer, so it is dropped first; Start builds a
    // player for the new track.
    players[slot].reset();
    tracks[slot].reset(track);
}

void CutScene::Write(std::string& out) const
{
    CutSceneRecord record{};
    // This copies all 32 bytes; SetName and the reader keep the last one zero.
    std::memcpy(record.name, name, kNameSize);
    record.duration = duration;
    record.position[0] = startPosition.x;
    record.position[1] = startPosition.y;
    record.position[2] = startPosition.z;
    record.orientation[0] = startOrientation.x;
    record.orientation[1] = startOrientation.y;
    record.orientation[2] = startOrientation.z;
    record.orientation[3] = startOrientation.w;
    record.fov = fov;
    // The record is stored in host byte order and layout, matching the raw read in the
    // constructor.
    out.append(reinterpret_cast<const char*>(&record), sizeof record);
    for (const auto& track : tracks) {
        // Each slot gets presence byte 1 or 0, in slot order, mirroring the reader.
        out += char(track ? 1 : 0);
        if (track) track->Write(out);
    }
}

void CutScene::BindTracks(CameraKV* camera)
{
    // Only existing players are rebound; with a null camera they get null targets, and
    // ApplyChannelValue then skips their stores.
    for (int slot = 0; slot < kSlotCount; ++slot)
        if (players[slot]) players[slot]->SetTarget(GetAnimatedChannel(camera, kSlotChannel[slot]), true);
}

void CutScene::Start(CameraKV* camera, CameraState& state)
{
    if (!camera) return;
    camera->SetPosition(startPosition);
    camera->SetOrientation(startOrientation);
    camera->SetFOV(fov);
    // Players kept from an earlier start are rebound here; new ones made below bind when they are
    // constructed.
    BindTracks(camera);
    // The state restarts from the start orientation with nothing changed; rotation tracks then
    // point its angles at their players' values.
    state.changed = 0;
    state.base = startOrientation;
    // Players are made once and reused; Rewind returns each one to its track's start.
    for (int slot : kPlayOrder) {
        if (tracks[slot] && !players[slot])
            players[slot] = std::make_unique<TrackPlayer>(
                tracks[slot].get(), GetAnimatedChannel(camera, tracks[slot]->GetChannel()), ApplyChannelValue);
        if (players[slot]) players[slot]->Rewind();
    }
}

void CutScene::Update(CameraKV* camera, float t, CameraState& state)
{
    // Once t passes the duration, nothing is applied, so the last applied values stay on the
    // camera.
    if (t > duration || !camera) return;
    for (int slot : kPlayOrder) {
        TrackPlayer* player = players[slot].get();
        if (!player) continue;
        // The track is evaluated at t into the player, then applied with the set's state, so
        // rotations update the state and other channels store straight into the camera.
        player->GetTrack()->EvaluateForPlayer(t, *player);
        ApplyChannelValue(nullptr, player, camera, &channelFlags, &state);
    }
    // A rotation change is passed on through state.changed for CutSceneSet::Update to apply;
    // channelFlags is cleared so the next frame starts from zero.
    if (channelFlags & kChannelFlagRotation) state.changed = 1;
    channelFlags = 0;
}

// ---------------------------------------------------------------------------
// CutSceneSet

CutSceneSet::CutSceneSet(const char* fileName, const char* folder, MediaArchive* archive, int)
{
    // When no data come back, the set keeps the file name but stays unloaded and empty.
    auto data = OpenMediaFile(fileName, folder, archive, kMissingCutScene, &file);
    if (!data) {
        file.Set(fileName, nullptr);
        return;
    }
    // Only a complete read marks the file loaded.
    if (Read(*data)) {
        file.SetLoaded(1);
    } else if (g_MissingFileLog) {
        // A damaged file counts as missing: nothing of it is played.
        g_MissingFileLog->Add(kMissingCutScene, fileName);
    }
}

CutSceneSet::CutSceneSet(const char* name)
{
    // A null name becomes an empty path that still gets the extension.
    EngineString path(name ? name : "");
    SetExtensionString(path, "cut");
    file.Set(path.CStr(), nullptr);
}

CutSceneSet::~CutSceneSet() { Clear(); }

void CutSceneSet::Clear()
{
    // The set owns its cut scenes through raw pointers. Clearing deletes them and also empties the
    // sequence, whose indices would otherwise name nothing.
    for (CutScene* scene : available) delete scene;
    available.clear();
    sequence.clear();
}

bool CutSceneSet::Read(MemoryFile& data)
{
    char token[kEffectTokenSize];
    while (data.HasData()) {
        token[0] = '\0';
        // The token is reset first, so a read that yields nothing cannot leave the previous token
        // in place.
        data.ReadToken(token, sizeof token);
        // The sequence's "}" ends the reading; a file without a sequence
        // ends with "end_file". Data that stop before either were cut short.
        if (!std::strcmp(token, "}") || !std::strncmp(token, "end_file", 8)) return true;
        if (!std::strcmp(token, "$avail")) {
            const int count = ReadIntToken(data);
            // The three bytes skipped are the " {\n" that Write puts after the count.
            data.Skip(3);
            // Each record needs its fixed bytes and a byte per track slot.
            if (count < 0 ||
                int64_t(count) * (CutScene::kRecordSize + CutScene::kSlotCount * kMinTrackBytes) >
                    data.GetRemaining()) {
                Clear();
                return false;
            }
            for (int i = 0; i < count; ++i) {
                auto* scene = new CutScene(data);
                // The scene is stored before the bad check, so Clear deletes it along with the
                // rest.
                available.push_back(scene);
                if (scene->IsBad()) {
                    Clear();
                    return false;
                }
            }
            // Skips past the "}" that Write puts after the records.
            data.SkipPast('}', true);
        } else if (!std::strcmp(token, "$comp")) {
            const int count = ReadIntToken(data);
            data.Skip(3);
            // Each entry is 8 raw bytes: for example, 4 entries need 32 remaining bytes.
            if (count < 0 || int64_t(count) * int64_t(sizeof(CutSceneSequenceEntry)) > data.GetRemaining()) {
                Clear();
                return false;
            }
            sequence.resize(size_t(count));
            data.Read(sequence.data(), count * int(sizeof(CutSceneSequenceEntry)));
        }
    }
    // Data that end before a terminator count as cut short, and everything read is discarded.
    Clear();
    return false;
}

std::string CutSceneSet::Write() const
{
    std::string out;
    if (!available.empty()) {
        AppendFormat(out, "$avail %d {\n", int(available.size()));
        for (const CutScene* scene : available) scene->Write(out);
        out += "}\n";
    }
    if (!sequence.empty()) {
        AppendFormat(out, "$comp %d {\n", int(sequence.size()));
        out.append(reinterpret_cast<const char*>(sequence.data()), sequence.size() * sizeof(CutSceneSequenceEntry));
        out += "}\n";
    }
    // end_file closes every file, even one with neither block, so Read can tell a whole file from
    // a cut one.
    out += "end_file\n";
    return out;
}

bool CutSceneSet::Save() { return SaveAs(file.GetFullPath()); }

bool CutSceneSet::SaveAs(const char* fileName)
{
    const std::string bytes = Write();
    // A file that cannot be written leaves the set naming the file it had.
    if (!fileName || !WriteWholeFile(fileName, bytes.data(), bytes.size())) return false;
    // Only after a successful write does the set take the new name and clear its modified mark.
    file.Set(fileName, nullptr);
    file.SetModified(0);
    return true;
}

CutScene* CutSceneSet::GetCutScene(int i) const
{
    return i >= 0 && i < int(available.size()) ? available[size_t(i)] : nullptr;
}

CutScene* CutSceneSet::SceneOfEntry(uint32_t i) const
{
    if (i >= sequence.size()) return nullptr;
    const uint32_t which = sequence[i].index;
    // Both the entry position and the index it holds are checked, so an entry naming a missing cut
    // scene yields null instead of reading past available.
    return which < available.size() ? available[which] : nullptr;
}

void CutSceneSet::Play(CameraKV* cam, bool loopIt, uint32_t start)
{
    camera = cam;
    // A start past the end is clamped to the last entry: start 9 with 3 entries plays entry 2.
    if (!sequence.empty() && start >= sequence.size()) start = uint32_t(sequence.size() - 1);
    index = start;
    time = 0;
    total = 0;
    state = kPlaying;
    loop = loopIt;
    // With single false, Update advances through the sequence and may loop.
    single = false;
    CutScene* scene = SceneOfEntry(index);
    if (scene)
        scene->Start(camera, cameraState);
    else
        state = kStopped;  // an empty sequence, or an entry naming no cut scene
}

void CutSceneSet::PlayEntry(CameraKV* cam, uint32_t i)
{
    camera = cam;
    index = i;
    time = 0;
    total = 0;
    state = kPlaying;
    // single makes Update stop after this one entry; an index past the sequence stops at once,
    // because no clamping is done here.
    single = true;
    CutScene* scene = SceneOfEntry(index);
    if (scene)
        scene->Start(camera, cameraState);
    else
        state = kStopped;
}

void CutSceneSet::Reset(bool applyFirstPose)
{
    index = 0;
    time = 0;
    total = 0;
    state = kStopped;
    CutScene* first = SceneOfEntry(0);
    // The first entry's pose is applied only when an earlier Play or PlayEntry set a camera.
    if (applyFirstPose && first && camera) {
        camera->SetPosition(first->GetStartPosition());
        camera->SetOrientation(first->GetStartOrientation());
        camera->SetFOV(first->GetFOV());
    }
}

// From stopped this goes to paused, since only paused switches back to playing.
void CutSceneSet::TogglePause() { state = state == kPaused ? kPlaying : kPaused; }

void CutSceneSet::Update(float dt)
{
    // Every branch below returns index to 0 or keeps it inside the sequence, so an empty sequence
    // makes Update return here.
    if (index >= sequence.size()) return;
    total += dt;
    time += dt;
    CutScene* current = SceneOfEntry(index);
    if (!current) {
        // An entry naming no available cut scene ends playback.
        index = 0;
        time = total = 0;
        state = kStopped;
        return;
    }
    // The comparison is strict and the overflow carries over: with duration 2 and time 2.3, the
    // next scene starts at time 0.3.
    if (current->GetDuration() < time) {
        time -= current->GetDuration();
        ++index;
        if (!single && index < sequence.size()) {
            current = SceneOfEntry(index);
            if (current)
                current->Start(camera, cameraState);
            else
                state = kStopped, index = 0, time = total = 0;
        } else if (!single && loop) {
            // Looping restarts at the first entry with both clocks at zero, so the overflow is
            // dropped.
            index = 0;
            time = total = 0;
            current = SceneOfEntry(0);
            if (current) current->Start(camera, cameraState);
        } else {
            // A single entry, or the end of a non-looping sequence, stops and rewinds to the first
            // entry.
            index = 0;
            time = total = 0;
            state = kStopped;
            current = nullptr;
        }
    }
    // A scene started in this call is also updated in it, so its first frame is not skipped.
    if (current) current->Update(camera, time, cameraState);
    // Rotation tracks only redirect the state's angles; the camera's orientation is written here
    // at most once per update.
    if (cameraState.changed && camera) {
        cameraState.changed = 0;
        camera->SetOrientation(cameraState.Orientation());
    }
}

float CutSceneSet::GetTotalDuration() const
{
    float sum = 0;
    for (uint32_t i = 0; i < sequence.size(); ++i)
        if (const CutScene* scene = SceneOfEntry(i)) sum += scene->GetDuration();
    return sum;
}

void CutSceneSet::AddCutScene(CutScene* scene) { available.push_back(scene); }

void CutSceneSet::ReplaceCutScene(int i, CutScene* scene)
{
    if (i < 0 || i >= int(available.size())) {
        // Ownership passes in, so an out-of-range index deletes the new scene.
        delete scene;
        return;
    }
    delete available[size_t(i)];
    available[size_t(i)] = scene;
}

void CutSceneSet::RemoveCutScene(int i)
{
    if (i < 0 || i >= int(available.size())) return;
    delete available[size_t(i)];
    available.erase(available.begin() + i);
    // Entries naming the removed scene are dropped and later indices shift down: removing 1 turns
    // entries 0, 1, 2 into 0, 1.
    sequence.erase(std::remove_if(sequence.begin(), sequence.end(),
                                  [i](const CutSceneSequenceEntry& e) { return e.index == uint32_t(i); }),
                   sequence.end());
    for (auto& e : sequence)
        if (e.index > uint32_t(i)) --e.index;
}

// The index is not checked here; playback stops at an entry that names no cut scene.
void CutSceneSet::AddSequenceEntry(uint32_t i, int32_t value) { sequence.push_back({i, value}); }

void CutSceneSet::RemoveSequenceEntry(int i)
{
    if (i >= 0 && i < int(sequence.size())) sequence.erase(sequence.begin() + i);
}

// ---------------------------------------------------------------------------

CutSceneOps CutSceneSetOps()
{
    CutSceneOps ops;
    ops.getState = [](CutSceneSet* set) { return int(set->GetState()); };
    ops.update = [](CutSceneSet* set, float dt) { set->Update(dt); };
    // destroy deletes the set that load made with new.
    ops.destroy = [](CutSceneSet* set) { delete set; };
    ops.load = [](const char* name, const char* folder, MediaArchive* archive) {
        return new CutSceneSet(name, folder, archive);
    };
    ops.getLoop = [](CutSceneSet* set) { return set->GetLoop(); };
    ops.setLoop = [](CutSceneSet* set, bool on) { set->SetLoop(on); };
    ops.getFileName = [](CutSceneSet* set) { return set->GetFileName(); };
    ops.getFile = [](CutSceneSet* set) { return &set->GetFilePath(); };
    ops.isLoaded = [](CutSceneSet* set) { return set->GetFilePath().IsLoaded() != 0; };
    return ops;
}
