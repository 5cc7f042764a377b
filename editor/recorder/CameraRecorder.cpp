/*
 * Records, converts and plays back camera flights for the recorder declared in CameraRecorder.h.
 * Update runs a small state machine. Flying moves the current camera, and Space or the pad button
 * toggles recording. Recording samples the camera every interval. Stopping a pose recording, or
 * passing the flight's duration in the other modes, hands the samples to ConvertSamples, which
 * builds key tracks relative to the first sample. StartPlayback attaches one TrackPlayer per track
 * to the camera's channels, and RunPlayback evaluates them each update. FromCutScene works the
 * other way, rebuilding samples from a cut scene's tracks and start pose.
 */
#include "editor/recorder/CameraRecorder.h"

#include <algorithm>
#include <cstring>

#include "core/D3DXMath.h"
#include "core/GamePad.h"
#include "core/Keyboard.h"
#include "core/Math.h"
#include "core/Numbers.h"
#include "effects/AnimatedChannels.h"
#include "effects/CutScene.h"
#include "effects/KeyTrack.h"
#include "render/Texture.h"
#include "scene/CameraKV.h"
#include "editor/base/EditorHost.h"

namespace {

// Slot s animates channel kSlotChannel[s]; the three position slots take consecutive channels
// starting at kChannelPositionX.
constexpr int kSlotChannel[CameraRecorder::kSlotCount] = {
    kChannelPositionX, kChannelPositionX + 1, kChannelPositionX + 2, kChannelYaw,
    kChannelPitch,     kChannelRoll,          kChannelFov,
};
// Bake rate of the built tracks by smoothing level; 0 plays the keys as they are.
constexpr int kBakeRate[5] = {0, 2, 5, 10, 20};
// A middle key's handle spans 0.175 of the difference between its neighbours, in time and in
// value.
constexpr float kTangentScale = 0.35f * 0.5f;
// The pad button that toggles recording, as Space does.
constexpr int kRecordPadButton = 3;

CameraKV* Camera() { return g_CurrentCamera; }

// The smoothing level whose bake rate gives r baked samples per key step.
int SmoothingOfRatio(int r)
{
    // Inverse of kBakeRate, rounding down: 41 baked samples over 5 keys give r = 40 / 4 = 10,
    // level 3; r = 7 gives level 2; anything under 2 gives level 0.
    if (r >= 20) return 4;
    if (r >= 10) return 3;
    if (r >= 5) return 2;
    if (r >= 2) return 1;
    return 0;
}

// Each key's handles along the neighbours' chord: 0.35 x 0.5 x (next -
// previous), one-sided at the ends.
void SetTangents(std::vector<KeyTrackKey>& keys)
{
    // Keys at times 0, 1, 2 with values 0, 2, 6: the middle key gets rightDt 0.175 x 2 = 0.35 and
    // rightDv 0.175 x 6 = 1.05, and the first key, having no previous one, gets 0.175 and 0.35;
    // each left handle is the negation.
    const size_t n = keys.size();
    for (size_t i = 0; i < n; ++i) {
        float backT = 0, backV = 0, foreT = 0, foreV = 0;
        if (i > 0) {
            backT = keys[i - 1].time - keys[i].time;
            backV = keys[i - 1].value - keys[i].value;
        }
        if (i + 1 < n) {
            foreT = keys[i + 1].time - keys[i].time;
            foreV = keys[i + 1].value - keys[i].value;
        }
        const float rt = kTangentScale * (foreT - backT), rv = kTangentScale * (foreV - backV);
        keys[i].rightDt = rt;
        keys[i].rightDv = rv;
        keys[i].leftDt = -rt;
        keys[i].leftDv = -rv;
        // Every key becomes smooth, whatever mode it had before.
        keys[i].mode = kTangentSmooth;
    }
}

// The value of key j of a track; 0 for an absent track or key.
float KeyValue(const KeyTrack* track, size_t j)
{
    return track && j < track->GetKeys().size() ? track->GetKeys()[j].value : 0.0f;
}

size_t KeyCount(const KeyTrack* track) { return track ? track->GetKeys().size() : 0; }

}  // namespace

CameraRecorder::CameraRecorder()
{
    // The icon the host draws while a recording blinks on; its place on screen is fixed here.
    icon = std::make_unique<Texture>("Recording.tga", nullptr, nullptr, 1, 0);
    icon->SetPosition(kIconX, kIconY);
}

// The private default constructor does the shared setup; a null text leaves the name empty.
CameraRecorder::CameraRecorder(const char* text) : CameraRecorder() { SetName(text); }

// Each player holds a raw pointer to its track (StartPlayback passes tracks[s].get()), so it must
// go while that track still exists.
CameraRecorder::~CameraRecorder()
{
    // Players before their tracks.
    for (auto& player : players) player.reset();
}

std::unique_ptr<CameraRecorder> CameraRecorder::FromCutScene(const CutScene& scene, std::string* reason)
{
    // Only the x track decides whether the scene can be used; y, z, the angles and the field of
    // view may be absent and read as 0 below.
    const KeyTrack* xTrack = scene.GetTrack(kSlotX);
    const char* fault = !xTrack         ? "has no position track"
        : xTrack->GetKeyCount() < 2     ? "has fewer than two position keys"
        : !(scene.GetDuration() > 0.0f) ? "has no duration"
                                        : nullptr;
    if (fault) {
        if (reason) *reason = std::string("Cut scene \"") + scene.GetName() + "\" " + fault;
        return nullptr;
    }
    // Made with new because the default constructor is private.
    std::unique_ptr<CameraRecorder> r(new CameraRecorder());
    r->SetName(scene.GetName());
    r->duration = scene.GetDuration();
    const int n = xTrack->GetKeyCount(), m = xTrack->GetSampleCount();
    // Keys are taken as evenly spaced: a duration of 8 over 5 keys gives an interval of 2.
    r->interval = r->duration / float(n - 1);
    r->smoothing = SmoothingOfRatio(std::max(m - 1, 0) / (n - 1));
    // The recorder keeps its own copies of the present tracks.
    for (int s = 0; s < kSlotCount; ++s)
        if (const KeyTrack* t = scene.GetTrack(s)) r->tracks[s] = std::make_unique<KeyTrack>(*t);

    // The samples the keys were made from: start pose plus each key.
    const KeyTrack *ty = r->tracks[kSlotY].get(), *tz = r->tracks[kSlotZ].get();
    // One position sample per x key: the start position plus each axis's key value, so a shorter y
    // or z track adds 0 past its end.
    for (size_t j = 0; j < KeyCount(xTrack); ++j) {
        const D3DXVECTOR3& p0 = scene.GetStartPosition();
        r->positions.push_back({p0.x + KeyValue(xTrack, j), p0.y + KeyValue(ty, j), p0.z + KeyValue(tz, j)});
    }
    const KeyTrack *yaw = r->tracks[kSlotYaw].get(), *pitch = r->tracks[kSlotPitch].get(),
                   *roll = r->tracks[kSlotRoll].get();
    // As many orientation samples as the longest angle track, each the start orientation turned by
    // that key's angles; this matches the relative angles BuildRotationTracks makes.
    const size_t turns = std::max({KeyCount(yaw), KeyCount(pitch), KeyCount(roll)});
    for (size_t j = 0; j < turns; ++j) {
        const D3DXQUATERNION q =
            QuaternionFromAngles(D3DXVECTOR3(KeyValue(yaw, j), KeyValue(pitch, j), KeyValue(roll, j)));
        D3DXQUATERNION turned;
        D3DXQuaternionMultiply(&turned, &scene.GetStartOrientation(), &q);
        r->orientations.push_back(turned);
    }
    const KeyTrack* fov = r->tracks[kSlotFov].get();
    // Field-of-view keys are offsets added to the scene's field of view.
    for (size_t j = 0; j < KeyCount(fov); ++j) r->fovs.push_back(scene.GetFOV() + KeyValue(fov, j));
    r->startPosition = scene.GetStartPosition();
    r->startOrientation = scene.GetStartOrientation();
    return r;
}

void CameraRecorder::SetName(const char* text)
{
    // Copies at most kNameSize - 1 characters into a zeroed buffer, so the name stays terminated
    // and longer text is cut.
    std::memset(name, 0, sizeof name);
    if (text) std::memcpy(name, text, strnlen(text, kNameSize - 1));
}

const KeyTrack* CameraRecorder::GetTrack(int slot) const
{
    return slot >= 0 && slot < kSlotCount ? tracks[slot].get() : nullptr;
}

void CameraRecorder::DeleteTracks(int first, int last)
{
    // first and last are inclusive slots; each player goes before the track it points at.
    for (int s = first; s <= last; ++s) {
        players[s].reset();
        tracks[s].reset();
    }
}

void CameraRecorder::MoveToFirstSamples()
{
    CameraKV* camera = Camera();
    if (!camera) return;
    // Groups without samples leave that part of the camera as it is; without a current camera
    // nothing moves.
    if (!positions.empty()) camera->SetPosition(positions.front());
    if (!orientations.empty()) camera->SetOrientation(orientations.front());
    if (!fovs.empty()) camera->SetFOV(fovs.front());
}

void CameraRecorder::Activate()
{
    state = kFlying;
    MoveToFirstSamples();
}

void CameraRecorder::Deactivate()
{
    state = kIdle;
    MoveToFirstSamples();
}

bool CameraRecorder::FliesCamera() const { return state == kFlying || state == kRecording; }

void CameraRecorder::TakeRecordKey()
{
    if (FliesCamera() && g_Keyboard && g_Keyboard->IsKeyDown(KEY_SPACE, true)) recordKeyTaken = true;
}

void CameraRecorder::Update(float dt)
{
    // A press taken earlier counts in this update only.
    const bool taken = recordKeyTaken;
    recordKeyTaken = false;
    // Pose mode flies at the fly speed; orientation mode passes 0 so the walk-through only turns;
    // field-of-view mode only zooms.
    if (FliesCamera()) {
        if (mode == kModeFov)
            FlyFov(dt);
        else if (g_EditorHost)
            g_EditorHost->UpdateWalkThru(dt, mode == kModePose ? flySpeed : 0.0f, turnSpeed);
        const bool key = taken || (g_Keyboard && g_Keyboard->IsKeyDown(KEY_SPACE, true));
        const bool pad = g_GamePad && g_GamePad->IsConnected() && g_GamePad->IsNewPress(kRecordPadButton);
        // The toggle runs before the recording block, so a recording that just started takes its
        // first sample in this same update, its sample timer being 0.
        if (key || pad) ToggleRecording();
    }
    if (state == kRecording) {
        sampleTimer -= dt;
        recordTime += dt;
        blinkTimer -= dt;
        // Adding the interval rather than resetting keeps the 0.25 s rhythm when dt overshoots.
        if (blinkTimer <= 0.0f) {
            blinkTimer += kBlinkInterval;
            blink = !blink;
        }
        // At most one sample per update: with interval 0.5 and dt 0.7 the timer goes 0, -0.7,
        // sample, -0.2, and the next update samples again.
        if (sampleTimer <= 0.0f) {
            sampleTimer += interval;
            TakeSample();
        }
    }
    // Orientation and field-of-view recordings are made while the other tracks play back, so the
    // new samples line up with the flight already recorded.
    if (state == kPlaying || (state == kRecording && mode != kModePose)) RunPlayback(dt);
}

void CameraRecorder::ToggleRecording()
{
    if (state != kRecording) {
        // A pose recording starts from nothing: every sample group and all seven tracks go.
        if (mode == kModePose) {
            positions.clear();
            orientations.clear();
            fovs.clear();
            DeleteTracks(kSlotX, kSlotFov);
        } else if (mode == kModeOrientation) {
            orientations.clear();
            DeleteTracks(kSlotYaw, kSlotRoll);
            // The other modes keep the remaining tracks and play them from the start while
            // recording.
            StartPlayback(true);
        } else {
            fovs.clear();
            DeleteTracks(kSlotFov, kSlotFov);
            StartPlayback(true);
        }
        state = kRecording;
        // Zeroed timers make the first update both sample and turn the blink on.
        recordTime = sampleTimer = blinkTimer = 0.0f;
        blink = false;
        return;
    }
    // flown marks that a hand recording produced samples; it stays set until ClearMode empties
    // every group.
    flown = flown || !positions.empty() || !orientations.empty() || !fovs.empty();
    // Stopping a pose recording builds its tracks now; in the other modes TakeSample builds them
    // once the record time passes the duration, and a stop returns to flying with the camera on
    // the first samples.
    if (mode == kModePose) {
        ConvertSamples();
        Deactivate();
    } else {
        Deactivate();
        state = kFlying;
    }
}

bool CameraRecorder::HoldsFlight() const
{
    const bool samples = !positions.empty() || !orientations.empty() || !fovs.empty();
    // Samples loaded by FromCutScene alone don't count, since flown is false for them.
    return samples && (flown || state == kRecording);
}

void CameraRecorder::TakeSample()
{
    CameraKV* camera = Camera();
    if (!camera) return;
    if (mode == kModePose) {
        positions.push_back(camera->GetPositionValue(false));
        orientations.push_back(camera->GetOrientationValue(false));
        // Pose mode sets the flight's length: 4 samples at interval 0.5 give a duration of 1.5.
        // The field of view is not sampled in this mode.
        if (positions.size() >= 2) duration = float(positions.size() - 1) * interval;
    } else {
        if (mode == kModeOrientation)
            orientations.push_back(camera->GetOrientationValue(false));
        else
            fovs.push_back(camera->GetFOV());
        // These recordings last as long as the flight already recorded.
        if (recordTime > duration) {
            // Idle before converting, so the playback check at the end of this Update no longer
            // runs.
            state = kIdle;
            ConvertSamples();
        }
    }
}

void CameraRecorder::FlyFov(float dt)
{
    CameraKV* camera = Camera();
    if (!camera || !g_GamePad || !g_GamePad->IsConnected()) return;
    // Stick 0.5 with dt 0.1 and turn speed 1 adds 0.1, clamped to kMinFov..kMaxFov; a centred
    // stick leaves the camera alone.
    const float stick = g_GamePad->GetRightStick(true, true).y;
    if (stick == 0.0f) return;
    camera->SetFOV(ClampFloat(camera->GetFOV() + stick * dt * 2.0f * turnSpeed, kMinFov, kMaxFov));
}

void CameraRecorder::RunPlayback(float dt)
{
    CameraKV* camera = Camera();
    // Time advances even without a camera; past the duration the tracks are no longer applied.
    playbackTime += dt;
    if (camera && playbackTime <= duration) {
        for (int s = 0; s < kSlotCount; ++s) {
            TrackPlayer* player = players[s].get();
            if (!player) continue;
            player->GetTrack()->EvaluateForPlayer(playbackTime, *player);
            // channelFlags and cameraState collect what the players set, so the three angle
            // channels become one orientation below.
            ApplyChannelValue(nullptr, player, static_cast<RenderObject*>(camera), &channelFlags, &cameraState);
        }
        if (channelFlags & kChannelFlagRotation) {
            camera->SetOrientation(cameraState.Orientation());
        }
        // Cleared each update so an orientation is set only in updates that evaluated a rotation.
        channelFlags = 0;
    }
    // Only playback ends itself here; a recording is ended by TakeSample or a toggle.
    if (state == kPlaying && playbackTime > duration) state = kIdle;
}

void CameraRecorder::StartPlayback(bool keepState)
{
    CameraKV* camera = Camera();
    if (!camera) return;
    // Without a position track the camera's current pose becomes the start pose.
    if (!tracks[kSlotX]) {
        startPosition = camera->GetPositionValue(false);
        startOrientation = camera->GetOrientationValue(false);
    }
    playbackTime = 0.0f;
    // A single sample makes no flight, so the camera moves only for groups of two or more.
    if (positions.size() > 1) camera->SetPosition(positions.front());
    if (orientations.size() > 1) {
        camera->SetOrientation(orientations.front());
        cameraState = CameraState{};
        // The angle tracks are relative to the first orientation, so cameraState starts fresh on
        // that base.
        cameraState.base = orientations.front();
    }
    if (fovs.size() > 1) camera->SetFOV(fovs.front());
    auto* node = static_cast<RenderObject*>(camera);
    // Players are made only for tracks lacking one; then every player is rewound and pointed at
    // its slot's channel.
    for (int s = 0; s < kSlotCount; ++s)
        if (tracks[s] && !players[s])
            players[s] = std::make_unique<TrackPlayer>(
                tracks[s].get(), GetAnimatedChannel(node, tracks[s]->GetChannel()), ApplyChannelValue);
    for (int s = 0; s < kSlotCount; ++s) {
        if (!players[s]) continue;
        players[s]->Rewind();
        players[s]->SetTarget(GetAnimatedChannel(node, kSlotChannel[s]), true);
    }
    if (!keepState) state = kPlaying;
}

void CameraRecorder::ClearMode()
{
    // Clearing pose mode keeps the field-of-view samples and track.
    if (mode == kModePose) {
        positions.clear();
        orientations.clear();
        DeleteTracks(kSlotX, kSlotRoll);
    } else if (mode == kModeOrientation) {
        orientations.clear();
        DeleteTracks(kSlotYaw, kSlotRoll);
    } else {
        fovs.clear();
        DeleteTracks(kSlotFov, kSlotFov);
        if (CameraKV* camera = Camera()) camera->SetFOV(kClearedFov);
    }
    // flown resets only once nothing is left, so clearing one group keeps HoldsFlight true for the
    // rest.
    if (positions.empty() && orientations.empty() && fovs.empty()) flown = false;
}

void CameraRecorder::SetSmoothing(int level)
{
    // Out-of-range levels are clamped: 7 becomes 4.
    smoothing = std::clamp(level, 0, 4);
    ConvertSamples();
}

void CameraRecorder::ConvertSamples()
{
    // Only the groups this mode records are built again; the others keep
    // the tracks they play back.
    if (mode == kModePose)
        DeleteTracks(kSlotX, kSlotRoll);
    else if (mode == kModeOrientation)
        DeleteTracks(kSlotYaw, kSlotRoll);
    else
        DeleteTracks(kSlotFov, kSlotFov);
    // The camera's pose is saved and restored around the build, so converting leaves the view
    // where it was.
    CameraKV* camera = Camera();
    D3DXVECTOR3 savedPosition{0, 0, 0};
    D3DXQUATERNION savedOrientation{0, 0, 0, 1};
    float savedFov = 0.0f;
    if (camera) {
        savedPosition = camera->GetPositionValue(false);
        savedOrientation = camera->GetOrientationValue(false);
        savedFov = camera->GetFOV();
    }
    MoveToFirstSamples();
    // The builders return early while a track of their group exists, so the deletion above is what
    // lets SetSmoothing rebuild.
    if (mode == kModePose) {
        BuildPositionTracks();
        BuildRotationTracks();
    } else if (mode == kModeOrientation) {
        BuildRotationTracks();
    } else {
        BuildFovTrack();
    }
    if (camera) {
        camera->SetPosition(savedPosition);
        camera->SetOrientation(savedOrientation);
        camera->SetFOV(savedFov);
    }
}

KeyTrack* CameraRecorder::MakeTrack(int channel, std::vector<KeyTrackKey>& keys) const
{
    // Level 0 keeps the keys' own tangents and bake rate 0; level 3 smooths them and bakes at rate
    // 10.
    if (smoothing != 0) SetTangents(keys);
    return new KeyTrack(channel, keys, kBakeRate[std::clamp(smoothing, 0, 4)], duration);
}

void CameraRecorder::BuildPositionTracks()
{
    // Fewer than two samples make no track; an existing track of the group stops the build.
    if (tracks[kSlotX] || tracks[kSlotY] || tracks[kSlotZ] || positions.size() < 2) return;
    std::vector<KeyTrackKey> axis[3];
    const D3DXVECTOR3& first = positions.front();
    for (size_t i = 0; i < positions.size(); ++i) {
        const float t = float(i) * interval;
        const D3DXVECTOR3& p = positions[i];
        // Offsets from the first sample: (10, 0, 5) then (12, 1, 5) at interval 0.5 give x keys
        // (0, 0) and (0.5, 2).
        const float values[3] = {p.x - first.x, p.y - first.y, p.z - first.z};
        for (int a = 0; a < 3; ++a) {
            KeyTrackKey key;
            key.time = t;
            key.value = values[a];
            axis[a].push_back(key);
        }
    }
    for (int a = 0; a < 3; ++a) tracks[kSlotX + a].reset(MakeTrack(kSlotChannel[kSlotX + a], axis[a]));
}

void CameraRecorder::BuildRotationTracks()
{
    if (tracks[kSlotYaw] || tracks[kSlotPitch] || tracks[kSlotRoll] || orientations.size() < 2) return;
    std::vector<KeyTrackKey> angle[3];
    // The conjugate inverts the unit first orientation, so each angle set is the turn away from
    // the first sample.
    const D3DXQUATERNION inverse = QuaternionConjugate(orientations.front());
    for (size_t i = 0; i < orientations.size(); ++i) {
        D3DXQUATERNION relative;
        D3DXQuaternionMultiply(&relative, &inverse, &orientations[i]);
        const D3DXVECTOR3 e = EulerFromQuaternion(relative);
        const float values[3] = {e.x, e.y, e.z};
        for (int a = 0; a < 3; ++a) {
            KeyTrackKey key;
            key.time = float(i) * interval;
            if (i > 0) {
                // Unwrapped against the previous key: no jump of a full turn.
                const float previous = angle[a].back().value;
                // Previous 3.0 and new -3.0 give d = -6.0, wrapped to about 0.28, so the key
                // becomes about 3.28 instead of dropping by 6.
                float d = values[a] - previous;
                while (d < -kPi) d += 2.0f * kPi;
                while (d > kPi) d -= 2.0f * kPi;
                key.value = previous + d;
            }
            angle[a].push_back(key);
        }
    }
    for (int a = 0; a < 3; ++a) {
        // The last key is pinned to the duration so the track ends with the flight.
        angle[a].back().time = duration;
        tracks[kSlotYaw + a].reset(MakeTrack(kSlotChannel[kSlotYaw + a], angle[a]));
    }
}

void CameraRecorder::BuildFovTrack()
{
    if (tracks[kSlotFov] || fovs.size() < 2) return;
    std::vector<KeyTrackKey> keys;
    for (size_t i = 0; i < fovs.size(); ++i) {
        KeyTrackKey key;
        key.time = float(i) * interval;
        // Offsets from the first field of view, the same form FromCutScene reads.
        key.value = fovs[i] - fovs.front();
        keys.push_back(key);
    }
    keys.back().time = duration;
    tracks[kSlotFov].reset(MakeTrack(kSlotChannel[kSlotFov], keys));
}
