// SoundManager: the registry of loaded sounds (new sounds of a loaded name
// share its samples through it), the owner of the 3-D listener, which its
// caller places each update (the frame's camera), and the pause and resume of every playing sound when
// the window loses and regains the focus.
#pragma once

#include <cstdint>
#include <vector>

#include "core/MathTypes.h"

class SoundEffect;
class SoundEffect3D;
class AudioListener;
class SoundNode;  // the scene's node that plays a 3-D sound; reached through AudioImports

// Where the 3-D listener stands and faces; the caller hands it down each update.
struct ListenerPose {
    D3DXVECTOR3 position{0, 0, 0};
    D3DXVECTOR3 front{0, 0, 1};
    D3DXVECTOR3 top{0, 1, 0};
};

struct PauseRecord {
    void* sound;
    int32_t kind;  // 0 SoundEffect, 1 SoundEffect3D, 2 SoundNode
    bool loop;
};

class SoundManager {
public:
    SoundManager() = default;
    ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    SoundEffect* FindSoundEffect(const char* name) const;
    SoundEffect3D* FindSoundEffect3D(const char* name) const;
    void AddSoundEffect(SoundEffect* sound);
    void AddSoundEffect3D(SoundEffect3D* sound);
    // Also drop the sound's pause records: a resume must not reach it.
    void RemoveSoundEffect(SoundEffect* sound);
    void RemoveSoundEffect3D(SoundEffect3D* sound);
    void RemoveSoundEffect3DAt(int index, bool deleteIt);
    void AddSoundNode(SoundNode* node);
    // Node destructors pass false; with true the node is deleted after.
    void RemoveSoundNode(SoundNode* node, bool deleteIt);
    // The node itself when asked, then every other registered node sharing
    // its clone counter, in registration order.
    void CollectSoundNodeClones(SoundNode* node, std::vector<SoundNode*>& out, bool includeSelf) const;

    // Moves the listener to the pose (the frame's camera); dt is not used.
    // Without a pose the listener stays where it is.
    void Update(float dt, const ListenerPose& pose);
    void Update(float dt) {}
    // true: stop every playing sound and remember it; false: play them again.
    void PauseAll(bool pause);
    void SetListener(const D3DXVECTOR3& position, const D3DXVECTOR3& front, const D3DXVECTOR3& top);
    void SetRolloffFactor(float factor, bool applyNow);
    void SetDistanceFactor(float factor, bool applyNow);
    void SetDopplerFactor(float factor, bool applyNow);
    void SetListenerVelocity(const D3DXVECTOR3& velocity, bool applyNow);

    // Between PauseAll (true) and PauseAll (false).
    bool IsPaused() const { return paused; }
    AudioListener* GetListener() const { return listener; }
    int GetSoundEffectCount() const { return int(effects.size()); }
    int GetSoundEffect3DCount() const { return int(effects3D.size()); }
    int GetSoundNodeCount() const { return int(nodes.size()); }
    const std::vector<PauseRecord>& GetPauseRecords() const { return pauseRecords; }

private:
    void CreateListener();
    void PlaceListener(const ListenerPose& pose);

    std::vector<SoundEffect*> effects;
    std::vector<SoundEffect3D*> effects3D;
    std::vector<SoundNode*> nodes;
    std::vector<PauseRecord> pauseRecords;
    AudioListener* listener = nullptr;
    // The last pose handed down: a listener made later starts there.
    ListenerPose listenerPose;
    bool hasPose = false;
    bool paused = false;
};

inline SoundManager* g_SoundManager = nullptr;
