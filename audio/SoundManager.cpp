/*
 * Keeps three registries of sound pointers (plain effects, 3-D effects, and scene nodes reached
 * through g_AudioImports), owns the single 3-D listener, and stops and later replays whatever was
 * playing. Lookups walk a registry in order and match each entry's file path against the name. The
 * listener is created the first time a 3-D effect is added. Update stores each pose, so a listener
 * created later starts at the last pose. PauseAll fills pauseRecords with a pointer, a kind code
 * and the looping flag of each sound it stopped, and every Remove call drops the matching records
 * so that a resume never reaches a removed sound.
 */
#include "audio/SoundManager.h"

#include <algorithm>

#include "audio/AudioImports.h"
#include "audio/SoundDevice.h"
#include "audio/SoundEffect.h"

namespace {

// Linear search in registration order: with duplicate names the earliest added entry wins, and a
// null name finds nothing.
template <class T>
T* FindByName(const std::vector<T*>& list, const char* name)
{
    if (!name) return nullptr;
    for (T* s : list)
        if (s->GetFilePath().IsNamed(name)) return s;
    return nullptr;
}

// Only the first occurrence is removed, so a pointer added twice stays registered once more; an
// absent pointer is ignored.
template <class T>
void EraseFirst(std::vector<T*>& list, T* item)
{
    auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end()) list.erase(it);
}

}  // namespace

// Only the listener is released here; registered sounds and nodes are not deleted.
SoundManager::~SoundManager()
{
    if (listener) listener->Release();
}

SoundEffect* SoundManager::FindSoundEffect(const char* name) const { return FindByName(effects, name); }

SoundEffect3D* SoundManager::FindSoundEffect3D(const char* name) const { return FindByName(effects3D, name); }

void SoundManager::AddSoundEffect(SoundEffect* sound) { effects.push_back(sound); }

// Only the first 3-D effect asks the device for a listener. If that fails, the effect is still
// registered and the next add tries again.
void SoundManager::AddSoundEffect3D(SoundEffect3D* sound)
{
    if (!listener) CreateListener();
    effects3D.push_back(sound);
}

void SoundManager::RemoveSoundEffect(SoundEffect* sound)
{
    EraseFirst(effects, sound);
    // Records match on kind as well as pointer, so a record of another kind at the same address is
    // kept.
    std::erase_if(pauseRecords, [&](const PauseRecord& r) { return r.kind == 0 && r.sound == sound; });
}

void SoundManager::RemoveSoundEffect3D(SoundEffect3D* sound)
{
    EraseFirst(effects3D, sound);
    std::erase_if(pauseRecords, [&](const PauseRecord& r) { return r.kind == 1 && r.sound == sound; });
}

// A negative or out-of-range index does nothing. The records are dropped before the delete, so no
// record is left holding a freed pointer.
void SoundManager::RemoveSoundEffect3DAt(int index, bool deleteIt)
{
    if (index < 0 || size_t(index) >= effects3D.size()) return;
    SoundEffect3D* sound = effects3D[size_t(index)];
    effects3D.erase(effects3D.begin() + index);
    std::erase_if(pauseRecords, [&](const PauseRecord& r) { return r.kind == 1 && r.sound == sound; });
    if (deleteIt) delete sound;
}

void SoundManager::AddSoundNode(SoundNode* node) { nodes.push_back(node); }

void SoundManager::RemoveSoundNode(SoundNode* node, bool deleteIt)
{
    EraseFirst(nodes, node);
    std::erase_if(pauseRecords, [&](const PauseRecord& r) { return r.kind == 2 && r.sound == node; });
    // Destruction goes through the import table only when its destroy entry is filled in;
    // otherwise the node is just unregistered.
    if (deleteIt && node && g_AudioImports.soundNodes.destroy) g_AudioImports.soundNodes.destroy(node);
}

// Clones are recognised by the pointer the cloneCounter import returns: equal non-null counters
// mean the same group. includeSelf pushes the node even when it is null, and a null node, a
// missing import or a null counter adds nothing more.
void SoundManager::CollectSoundNodeClones(SoundNode* node, std::vector<SoundNode*>& out, bool includeSelf) const
{
    if (includeSelf) out.push_back(node);
    if (!node || !g_AudioImports.soundNodes.cloneCounter) return;
    const void* counter = g_AudioImports.soundNodes.cloneCounter(node);
    for (SoundNode* n : nodes)
        if (n != node && counter && g_AudioImports.soundNodes.cloneCounter(n) == counter) out.push_back(n);
}

// Creates the primary buffer with 3-D control, takes its listener interface and releases the
// buffer, keeping only the listener. On any failure listener stays null and every listener setter
// does nothing.
void SoundManager::CreateListener()
{
    if (!g_AudioDevice) return;
    SoundBufferDesc desc;
    desc.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;
    AudioBuffer* primary = nullptr;
    if (FAILED(g_AudioDevice->CreateSoundBuffer(&desc, &primary))) return;
    primary->QueryListener(&listener);
    primary->Release();
    // Applies a pose that Update stored before the listener existed.
    if (listener && hasPose) PlaceListener(listenerPose);
}

void SoundManager::PlaceListener(const ListenerPose& pose) { SetListener(pose.position, pose.front, pose.top); }

// The pose is stored even while no listener exists yet.
void SoundManager::Update(float, const ListenerPose& pose)
{
    listenerPose = pose;
    hasPose = true;
    PlaceListener(pose);
}

void SoundManager::SetListener(const D3DXVECTOR3& position, const D3DXVECTOR3& front, const D3DXVECTOR3& top)
{
    if (!listener) return;
    // Both settings are deferred and committed together, so the listener never sits at the new
    // position with the old orientation; this commit also applies any factor that was set
    // deferred.
    listener->SetPosition(position.x, position.y, position.z, DS3D_DEFERRED);
    listener->SetOrientation(front.x, front.y, front.z, top.x, top.y, top.z, DS3D_DEFERRED);
    listener->CommitDeferredSettings();
}

void SoundManager::PauseAll(bool pause)
{
    // paused follows the last call, even when that call found nothing to stop.
    paused = pause;
    if (pause) {
        // A second pause (focus lost, then minimised) finds nothing playing;
        // it adds to the records instead of forgetting what the first paused.
        for (SoundEffect* s : effects) {
            if (!s->IsPlaying()) continue;
            pauseRecords.push_back({s, 0, s->IsLooping()});
            s->Stop(-1, true);
        }
        for (SoundEffect3D* s : effects3D) {
            if (!s->IsPlaying()) continue;
            pauseRecords.push_back({s, 1, s->IsLooping()});
            s->Stop();
        }
        // A node whose sound stopped above is no longer playing here, so no
        // sound is recorded twice.
        const SoundNodeCalls& calls = g_AudioImports.soundNodes;
        // Without both the isPlaying and stop imports, nodes keep playing and are not recorded.
        if (calls.isPlaying && calls.stop) {
            for (SoundNode* n : nodes) {
                if (!calls.isPlaying(n)) continue;
                // A missing isLooping import records the node as not looping.
                pauseRecords.push_back({n, 2, calls.isLooping && calls.isLooping(n)});
                calls.stop(n);
            }
        }
        return;
    }
    // Taken out first: a resume plays each record once, and a second resume
    // in a row plays nothing again.
    std::vector<PauseRecord> records;
    records.swap(pauseRecords);
    for (const PauseRecord& r : records) {
        // Records replay in the order they were taken: plain effects, then 3-D effects, then
        // nodes. A node record is dropped unplayed when the play import is missing.
        if (r.kind == 0)
            static_cast<SoundEffect*>(r.sound)->Play(r.loop, nullptr);
        else if (r.kind == 1)
            static_cast<SoundEffect3D*>(r.sound)->Play(r.loop);
        else if (r.kind == 2 && g_AudioImports.soundNodes.play)
            g_AudioImports.soundNodes.play(static_cast<SoundNode*>(r.sound), r.loop);
    }
}

void SoundManager::SetRolloffFactor(float factor, bool applyNow)
{
    // Rolloff is clamped to 0..10, so 12 becomes 10; the other factors pass through unclamped.
    if (listener)
        listener->SetRolloffFactor(std::clamp(factor, 0.0f, 10.0f), applyNow ? DS3D_IMMEDIATE : DS3D_DEFERRED);
}

void SoundManager::SetDistanceFactor(float factor, bool applyNow)
{
    if (listener) listener->SetDistanceFactor(factor, applyNow ? DS3D_IMMEDIATE : DS3D_DEFERRED);
}

void SoundManager::SetDopplerFactor(float factor, bool applyNow)
{
    if (listener) listener->SetDopplerFactor(factor, applyNow ? DS3D_IMMEDIATE : DS3D_DEFERRED);
}

void SoundManager::SetListenerVelocity(const D3DXVECTOR3& v, bool applyNow)
{
    if (listener) listener->SetVelocity(v.x, v.y, v.z, applyNow ? DS3D_IMMEDIATE : DS3D_DEFERRED);
}
