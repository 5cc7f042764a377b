// SoundNode: a scene node that carries one sound (render-object kind 6),
// either a positional SoundEffect3D that follows the node's world position or
// a plain SoundEffect. Scene files place them, effects animate their range and
// volume, and a node marked to leave when its sound stops removes itself from
// its scene. Every node registers with the SoundManager, so focus changes
// pause it, and shares a clone counter with its clones.
#pragma once

#include <cstdint>

#include "audio/AudioImports.h"
#include "scene/RenderObject.h"

class SoundEffect;
class SoundEffect3D;
class FilePath;

class SoundNode : public PlacedObject {
public:
    enum SoundType : int32_t { kSound3D = 0, kSound2D = 1 };

    // The node is not added to the scene: its creator does that. Any other
    // type gives a node without a sound.
    SoundNode(Scene* scene, const char* file, const char* folder, MediaArchive* archive, int32_t type, float volume,
              float range);
    // A clone in the source's scene with the lowest free clone index; it plays
    // looped when the source plays.
    SoundNode(const SoundNode& source);
    SoundNode& operator=(const SoundNode&) = delete;
    ~SoundNode() override;

    void Render(uint32_t flags) override;
    void Update(float dt) override;
    const char* GetName() const override;
    void UpdateWorldMatrix(D3DXMATRIX* out) override;
    void UpdateEditorLabel() override;
    void Apply(void*) override {}

    void Play(bool loop);
    // Every voice; a 2-D sound is also rewound, a 3-D one is not.
    void Stop(bool unused);
    void Reset();
    bool IsPlaying() const;
    int IsPlayingBool() const { return IsPlaying() ? 1 : 0; }
    bool IsLooping() const;
    // 0 stops, 1 plays looped; anything else does nothing.
    void SetPlaying(int value);

    float GetVolume() const;
    void SetVolume(float volume);
    float GetRange() const { return range; }
    // A 3-D sound falls off from range / 100 and is silent beyond range.
    void SetRange(float value);
    float GetMinDistance() const;
    void SetMinDistance(float distance, bool applyNow);
    D3DXVECTOR3 GetVelocity() const;
    void SetVelocity(const D3DXVECTOR3& velocity);
    void SetVelocityXYZ(float x, float y, float z);

    // The sound's file (3-D, else 2-D), null without a sound.
    const FilePath* GetFilePath() const;
    const FilePath* GetAssetFile() const override { return GetFilePath(); }
    bool IsSoundLoaded() const;

    // Bits of the sound's command-flag word (SoundCommandFlags).
    void SetSoundFlags(uint32_t bits);
    void ClearSoundFlags(uint32_t bits);
    bool HasSoundFlag(uint32_t bits) const;
    uint32_t GetSoundFlags() const;

    // Converts between a 3-D and a 2-D sound of the same file.
    void SetType(int32_t value);
    int32_t GetSoundType() const { return type; }
    SoundEffect3D* GetSound3D() const { return sound3D; }
    SoundEffect* GetSound2D() const { return sound2D; }
    // Equal for a node and its clones, different for any other.
    const void* GetCloneCounter() const { return cloneGroup.Id(); }
    // How many clones share this node's parts.
    int GetCloneSharers() const { return cloneGroup.Others(); }
    int32_t LowestFreeCloneIndex() const;
    // Range, and the volume of a 3-D sound (a 2-D sound has no float).
    float* GetChannelFloat(int channel) override;

private:
    void Register();

    float range = 0.0f;
    int32_t type = kSound3D;
    SoundEffect3D* sound3D = nullptr;
    SoundEffect* sound2D = nullptr;
    ShareGroup cloneGroup;
};

// The sound manager's way to pause, resume, delete and group sound nodes
// (AudioImports.soundNodes, filled by the program shell).
SoundNodeCalls SceneSoundNodeCalls();
