/*
 * Implements a scene node that owns at most one voice, a SoundEffect3D or a SoundEffect chosen by
 * type, and forwards play, stop, volume, range and velocity calls to whichever exists. Each node
 * registers with the global sound manager when built and unregisters when destroyed, and joins a
 * share group that its copies also join. Commands arrive as bits in the voice's command-flag word;
 * Update applies them once per tick and clears them, then takes out of the scene a node marked to
 * leave whose sound has stopped. SceneSoundNodeCalls hands the manager a table of functions that
 * act on nodes.
 */
#include "scene/SoundNode.h"

#include <cstdio>
#include <vector>

#include "audio/SoundEffect.h"
#include "audio/SoundManager.h"
#include "core/FilePath.h"
#include "core/Math.h"
#include "core/Messages.h"
#include "scene/Scene.h"
#include "scene/SceneHost.h"

SoundNodeCalls SceneSoundNodeCalls()
{
    // Each entry forwards to the node's own method; the false given to Stop is ignored by it, so
    // stop always ends every voice.
    SoundNodeCalls calls;
    calls.isPlaying = [](const SoundNode* n) { return n->IsPlaying(); };
    calls.isLooping = [](const SoundNode* n) { return n->IsLooping(); };
    calls.stop = [](SoundNode* n) { n->Stop(false); };
    calls.play = [](SoundNode* n, bool loop) { n->Play(loop); };
    calls.cloneCounter = [](const SoundNode* n) { return n->GetCloneCounter(); };
    calls.destroy = [](SoundNode* n) {
        // Out of its scene first, so the scene never holds a deleted node.
        if (Scene* s = n->GetScene()) s->RemoveObject(n);
        delete n;
    };
    return calls;
}

SoundNode::SoundNode(Scene* scene_, const char* file, const char* folder, MediaArchive* archive, int32_t type_,
                     float volume, float range_)
    : PlacedObject(scene_, kTypeSoundNode, D3DXVECTOR3(0, 0, 0), D3DXQUATERNION(0, 0, 0, 1)), type(type_)
{
    // Only the voice matching the type is built; any other type leaves both pointers null, and
    // every forwarding method then falls back to a default.
    if (type == kSound3D)
        sound3D = new SoundEffect3D(file, folder, archive, 1.0f, 1);
    else if (type == kSound2D)
        sound2D = new SoundEffect(file, folder, archive, 1);
    // A sound that shares the samples of a loaded one also takes its command
    // word; a new node must not inherit another node's pending play or its
    // mark to leave the scene.
    if (sound3D) sound3D->SetCommandFlags(0);
    if (sound2D) sound2D->SetCommandFlags(0);
    // Range is stored even for a 2-D sound, and the volume is set with a master factor of 1 until
    // Update applies the scene's volume.
    SetRange(range_);
    if (sound3D) sound3D->SetVolume(volume, 1.0f);
    if (sound2D) sound2D->SetVolume(volume, 1.0f);
    // A fresh group, so this node's clone counter differs from every other node's until the node
    // is copied.
    cloneGroup = ShareGroup::Make();
    Register();
}

SoundNode::SoundNode(const SoundNode& source)
    : PlacedObject(source.scene, kTypeSoundNode, source.position, source.orientation)
{
    CloneBaseFrom(source);
    range = source.range;
    type = source.type;
    // Only one voice is copied, the 3-D one first, keeping the single-voice rule of the first
    // constructor.
    if (source.sound3D)
        sound3D = new SoundEffect3D(*source.sound3D);
    else if (source.sound2D)
        sound2D = new SoundEffect(*source.sound2D);
    if (sound3D) {
        // Duplicated voices start with default 3-D settings: give the copy the
        // node's distances and place it where the copied world matrix puts it.
        SetRange(range);
        sound3D->SetPosition(MatrixGetTranslation(world));
    }
    // A playing source gives a looped copy even when the source was playing once.
    if (source.IsPlaying()) Play(true);
    // The group is shared before the index is sought, and the node registers only afterwards, so
    // the index is picked among the clones the manager already holds.
    cloneGroup = source.cloneGroup;
    cloneIndex = LowestFreeCloneIndex();
    Register();
}

void SoundNode::Register()
{
    if (g_SoundManager) g_SoundManager->AddSoundNode(this);
}

SoundNode::~SoundNode()
{
    // Unregisters first, then frees both voices (deleting a null one does nothing), then leaves
    // the share group.
    if (g_SoundManager) g_SoundManager->RemoveSoundNode(this, false);
    delete sound3D;
    delete sound2D;
    cloneGroup.Leave();
}

int32_t SoundNode::LowestFreeCloneIndex() const
{
    ScratchVector<SoundNode*> clones;
    if (g_SoundManager) g_SoundManager->CollectSoundNodeClones(const_cast<SoundNode*>(this), *clones, false);
    return LowestFreeCloneIndexOf(*clones);
}

void SoundNode::Render(uint32_t)
{
    // The world matrix is rebuilt lazily: here on draw, and in Update for 3-D sounds.
    if (dirty) UpdateWorldMatrix(nullptr);
    if (visible && g_SceneHost) g_SceneHost->DrawSoundIcon(this);
}

void SoundNode::Update(float dt)
{
    UpdateEffect(dt);
    // The sound follows the node on every tick, whether or not its scene is
    // drawn.
    if (sound3D && dirty) UpdateWorldMatrix(nullptr);

    // The flags are read once; the commands below act on this snapshot and then all command bits
    // are cleared, so each command runs on one tick only.
    const uint32_t flags = GetSoundFlags();
    if (flags & kSoundCommandBits) {
        // The stored volume is reapplied with the scene's master factor, or 1 without a scene.
        if (flags & kSoundApplySceneVolume) {
            const float master = scene ? scene->GetSoundVolume() : 1.0f;
            if (sound3D) sound3D->SetVolume(sound3D->GetVolume(), master);
            if (sound2D) sound2D->SetVolume(sound2D->GetVolume(), master);
        }
        // A one-shot request wins when both play bits are set.
        if (flags & kSoundPlayOnce)
            Play(false);
        else if (flags & kSoundPlayLooped)
            Play(true);
        ClearSoundFlags(kSoundCommandBits);
    }

    // While the sounds are paused for a focus change this node's sound was
    // stopped by the pause, not finished: it stays until it really ends.
    if (g_SoundManager && g_SoundManager->IsPaused()) return;
    // The node is queued for deletion only when the scene actually held and removed it; it is
    // never deleted here.
    if (scene && HasSoundFlag(kSoundRemoveNodeWhenStopped) && !IsPlaying()) {
        if (scene->RemoveObject(this)) scene->QueueDelete(this);
    }
}

const char* SoundNode::GetName() const
{
    const FilePath* file = GetFilePath();
    // Gives an empty name, not null, when the node has no sound.
    return file ? file->GetFileName() : "";
}

void SoundNode::UpdateWorldMatrix(D3DXMATRIX* out)
{
    // Only a matrix that FinishPlacedMatrix reports as rebuilt moves the 3-D voice; a 2-D voice
    // has no position.
    if (FinishPlacedMatrix(out) && sound3D) sound3D->SetPosition(MatrixGetTranslation(world));
}

void SoundNode::UpdateEditorLabel()
{
    // A file name too long for the 300-byte buffer is cut by snprintf, which still ends the title
    // with a terminator.
    char title[300];
    if (sound3D)
        std::snprintf(title, sizeof title, "%s (Sound3D)", sound3D->GetFilePath().GetFileName());
    else if (sound2D)
        std::snprintf(title, sizeof title, "%s (Sound2D)", sound2D->GetFilePath().GetFileName());
    else
        std::snprintf(title, sizeof title, "Unknown (Sound)");
    SetMainWindowTitle(title);
}

void SoundNode::Play(bool loop)
{
    // The 3-D voice is checked first here and in Stop, Reset and the getters, so if both existed
    // only it would be used.
    if (sound3D)
        sound3D->Play(loop);
    else if (sound2D)
        sound2D->Play(loop, nullptr);
}

void SoundNode::Stop(bool)
{
    if (sound3D)
        sound3D->Stop();
    else if (sound2D)
        sound2D->Stop(-1, true);
}

void SoundNode::Reset()
{
    if (sound3D)
        sound3D->Reset();
    else if (sound2D)
        sound2D->Reset();
}

bool SoundNode::IsPlaying() const
{
    if (sound3D) return sound3D->IsPlaying();
    return sound2D && sound2D->IsPlaying();
}

bool SoundNode::IsLooping() const
{
    if (sound3D) return sound3D->IsLooping();
    return sound2D && sound2D->IsLooping();
}

void SoundNode::SetPlaying(int value)
{
    if (value == 0)
        Stop(false);
    else if (value == 1)
        Play(true);
}

float SoundNode::GetVolume() const
{
    if (sound3D) return sound3D->GetVolume();
    return sound2D ? sound2D->GetVolume() : 0.0f;
}

void SoundNode::SetVolume(float volume)
{
    if (sound3D)
        sound3D->SetVolume(volume, 1.0f);
    else if (sound2D)
        sound2D->SetVolume(volume, 1.0f);
    // The volume is marked dirty even when the node has no voice.
    dirty |= kDirtyVolume;
}

void SoundNode::SetRange(float value)
{
    range = value;
    if (sound3D) {
        // The minimum distance is one hundredth of the range: range 500 gives a fall-off from 5
        // out to 500.
        sound3D->SetMinDistance(value / 100.0f, true);
        sound3D->SetMaxDistance(value, true);
    }
    dirty |= kDirtyRange;
}

// Without a 3-D voice, 1 is reported.
float SoundNode::GetMinDistance() const { return sound3D ? sound3D->GetMinDistance() : 1.0f; }

void SoundNode::SetMinDistance(float distance, bool applyNow)
{
    if (sound3D) sound3D->SetMinDistance(distance, applyNow);
}

D3DXVECTOR3 SoundNode::GetVelocity() const { return sound3D ? sound3D->GetVelocity() : D3DXVECTOR3(0, 0, 0); }

void SoundNode::SetVelocity(const D3DXVECTOR3& velocity)
{
    if (sound3D) sound3D->SetVelocity(velocity);
}

void SoundNode::SetVelocityXYZ(float x, float y, float z)
{
    if (sound3D) sound3D->SetVelocityXYZ(x, y, z);
}

const FilePath* SoundNode::GetFilePath() const
{
    if (sound3D) return &sound3D->GetFilePath();
    return sound2D ? &sound2D->GetFilePath() : nullptr;
}

bool SoundNode::IsSoundLoaded() const
{
    const FilePath* file = GetFilePath();
    return file && file->IsLoaded();
}

uint32_t SoundNode::GetSoundFlags() const
{
    if (sound3D) return sound3D->GetCommandFlags();
    return sound2D ? sound2D->GetCommandFlags() : 0;
}

void SoundNode::SetSoundFlags(uint32_t bits)
{
    // Bits are ORed into the existing word, never replacing it, and only the active voice's word
    // changes.
    if (sound3D)
        sound3D->SetCommandFlags(sound3D->GetCommandFlags() | bits);
    else if (sound2D)
        sound2D->SetCommandFlags(sound2D->GetCommandFlags() | bits);
}

void SoundNode::ClearSoundFlags(uint32_t bits)
{
    if (sound3D)
        sound3D->SetCommandFlags(sound3D->GetCommandFlags() & ~bits);
    else if (sound2D)
        sound2D->SetCommandFlags(sound2D->GetCommandFlags() & ~bits);
}

bool SoundNode::HasSoundFlag(uint32_t bits) const { return (GetSoundFlags() & bits) != 0; }

void SoundNode::SetType(int32_t value)
{
    // Converts only on a real change of kind: the new voice is made from the old one's full path
    // with no folder or archive, inherits its command flags and volume, and resumes looped if the
    // old one played, before the old voice is freed.
    if (value == kSound3D && sound2D && !sound3D) {
        const bool wasPlaying = sound2D->IsPlaying();
        const float volume = sound2D->GetVolume();
        sound3D = new SoundEffect3D(sound2D->GetFilePath().GetFullPath(), nullptr, nullptr, 1.0f, 1);
        sound3D->SetCommandFlags(sound2D->GetCommandFlags());
        SetRange(range);
        UpdateWorldMatrix(nullptr);
        sound3D->SetVolume(volume, 1.0f);
        if (wasPlaying) sound3D->Play(true);
        delete sound2D;
        sound2D = nullptr;
    } else if (value == kSound2D && sound3D && !sound2D) {
        const bool wasPlaying = sound3D->IsPlaying();
        const float volume = sound3D->GetVolume();
        sound2D = new SoundEffect(sound3D->GetFilePath().GetFullPath(), nullptr, nullptr, 1);
        sound2D->SetCommandFlags(sound3D->GetCommandFlags());
        sound2D->SetVolume(volume, 1.0f);
        if (wasPlaying) sound2D->Play(true, nullptr);
        delete sound3D;
        sound3D = nullptr;
    }
    // The type is stored even when no conversion ran, for example when the node has no voice at
    // all.
    type = value;
}

float* SoundNode::GetChannelFloat(int channel)
{
    // Channel 21 exposes range directly, so a write through the pointer bypasses SetRange and
    // leaves the voice's distances as they were; channel 23 gives the 3-D voice's volume field, or
    // null.
    if (channel == 21) return &range;
    if (channel == 23) return sound3D ? sound3D->GetVolumeField() : nullptr;
    return PlacedObject::GetChannelFloat(channel);
}
