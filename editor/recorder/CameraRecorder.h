// CameraRecorder: turns a camera flight flown by hand into the key tracks
// cut scenes play. It flies the program's current camera with the editor's
// walk-through step (or zooms it with the pad's right stick), samples it at a
// fixed interval while recording, converts the samples into up to seven
// tracks of values relative to the first sample (position x, y, z, yaw,
// pitch, roll, field of view) and plays them back on the camera. It can
// start from an existing cut scene to re-record one group of its channels.
// The host picks the mode and calls Update every frame; the recorder only
// keeps the icon and the blink flag the host draws.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/MathTypes.h"
#include "effects/EffectInstance.h"

class CameraKV;
class CutScene;
class KeyTrack;
class Texture;
class TrackPlayer;

class CameraRecorder {
public:
    enum State : int32_t { kIdle = 0, kFlying = 1, kRecording = 2, kPlaying = 3 };
    // What a recording captures.
    enum Mode : int32_t { kModePose = 0, kModeOrientation = 1, kModeFov = 2 };
    // Track slots, in channel order.
    enum Slot : int { kSlotX = 0, kSlotY, kSlotZ, kSlotYaw, kSlotPitch, kSlotRoll, kSlotFov, kSlotCount };
    static constexpr int kNameSize = 32;
    static constexpr float kMinFov = 0.08726f;
    static constexpr float kMaxFov = 3.124f;
    static constexpr float kClearedFov = 0.9f;
    static constexpr float kBlinkInterval = 0.25f;

    explicit CameraRecorder(const char* name);
    ~CameraRecorder();
    CameraRecorder(const CameraRecorder&) = delete;
    CameraRecorder& operator=(const CameraRecorder&) = delete;

    // A recorder holding the cut scene's tracks and the samples they give,
    // with the interval and smoothing level its keys and baked samples show.
    // A cut scene without a position-x track of at least two keys, or
    // without a duration, cannot give an interval: null, and why in reason
    // (when given).
    static std::unique_ptr<CameraRecorder> FromCutScene(const CutScene& scene, std::string* reason);

    // Once per frame.
    void Update(float dt);
    // While flying or recording, a Space press is the recorder's: taken here,
    // before anything else that reads the keyboard this frame can act on it,
    // it toggles recording at the next Update.
    void TakeRecordKey();
    // Flying, with the camera on the first samples.
    void Activate();
    // Idle, with the camera on the first samples.
    void Deactivate();
    // Idle where the camera is.
    void Stop() { state = kIdle; }
    // Rewinds the players onto the camera; unless keepState, playing back.
    void StartPlayback(bool keepState);
    // Forgets the samples and tracks of the current mode.
    void ClearMode();
    // Keeps the level (0..4) and builds the current mode's tracks again.
    void SetSmoothing(int level);
    void SetName(const char* text);
    void ConvertSamples();

    const char* GetName() const { return name; }
    int GetState() const { return state; }
    // Flying or recording: the walk-through's keys, the mouse and Space are its.
    bool FliesCamera() const;
    // Samples of a flight flown by hand (recorded, or being recorded) that
    // Clear Mode has not discarded: nothing keeps them but the recorder.
    bool HoldsFlight() const;
    int GetMode() const { return mode; }
    void SetMode(int m) { mode = m; }
    int GetSmoothing() const { return smoothing; }
    float GetInterval() const { return interval; }
    float GetDuration() const { return duration; }
    float GetRecordTime() const { return recordTime; }
    float GetPlaybackTime() const { return playbackTime; }
    bool IsBlinkOn() const { return blink; }
    void SetSpeeds(float fly, float turn)
    {
        flySpeed = fly;
        turnSpeed = turn;
    }
    const std::vector<D3DXVECTOR3>& GetPositionSamples() const { return positions; }
    const std::vector<D3DXQUATERNION>& GetOrientationSamples() const { return orientations; }
    const std::vector<float>& GetFovSamples() const { return fovs; }
    // Slot s's track, null when absent.
    const KeyTrack* GetTrack(int slot) const;
    // The icon the host draws at (20, 20) while the blink flag is set.
    Texture* GetIcon() const { return icon.get(); }
    static constexpr float kIconX = 20.0f, kIconY = 20.0f;

private:
    CameraRecorder();
    void ToggleRecording();
    void TakeSample();
    void RunPlayback(float dt);
    void FlyFov(float dt);
    void MoveToFirstSamples();
    void DeleteTracks(int first, int last);
    void BuildPositionTracks();
    void BuildRotationTracks();
    void BuildFovTrack();
    // A track on the channel from the keys, smoothed and baked by the level.
    KeyTrack* MakeTrack(int channel, std::vector<KeyTrackKey>& keys) const;

    char name[kNameSize] = {};
    float flySpeed = 1.0f;
    float turnSpeed = 1.0f;
    int32_t state = kIdle;
    float sampleTimer = 0.0f;
    float interval = 1.0f;
    int32_t mode = kModePose;
    int32_t smoothing = 3;
    std::vector<D3DXVECTOR3> positions;
    std::vector<D3DXQUATERNION> orientations;
    std::vector<float> fovs;
    D3DXVECTOR3 startPosition{0, 0, 0};
    D3DXQUATERNION startOrientation{0, 0, 0, 1};
    float duration = 0.0f;
    float recordTime = 0.0f;
    float playbackTime = 0.0f;
    CameraState cameraState;
    int32_t channelFlags = 0;
    std::unique_ptr<KeyTrack> tracks[kSlotCount];
    std::unique_ptr<TrackPlayer> players[kSlotCount];
    std::unique_ptr<Texture> icon;
    bool blink = false;
    float blinkTimer = 0.0f;
    bool recordKeyTaken = false;
    bool flown = false;  // a recording made samples of a flight by hand
};
