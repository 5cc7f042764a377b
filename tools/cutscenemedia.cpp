/*
 * Builds the start scene's camera flight and saves it with the engine's cut-scene writer. Track
 * turns (time, value) pairs into a key track with smooth tangents, baked over the whole flight.
 * WriteStartCutScene starts one 12-second scene at the given pose and field of view, adds an
 * X-position track and a yaw track, and makes it the set's only sequence entry before saving.
 */
#include "cutscenemedia.h"

#include <vector>

#include "effects/AnimatedChannels.h"
#include "effects/CutScene.h"
#include "effects/KeyTrack.h"

namespace {

// A smooth track through (time, value) pairs, baked over the whole flight.
KeyTrack* Track(int channel, const std::vector<std::pair<float, float>>& points, float end)
{
    std::vector<KeyTrackKey> keys;
    for (const auto& [t, v] : points) {
        KeyTrackKey k;
        k.time = t;
        k.value = v;
        keys.push_back(k);
    }
    auto* track = new KeyTrack(channel, keys, KeyTrack::kDefaultRate, end);
    std::vector<int> all;
    for (int i = 0; i < int(keys.size()); ++i) all.push_back(i);
    // Every key index is passed, so all keys get smooth tangents.
    track->SetTangentMode(all, kTangentSmooth, end);
    track->Bake(end);
    return track;
}

}  // namespace

bool WriteStartCutScene(const std::filesystem::path& folder, const D3DXVECTOR3& eye, const D3DXQUATERNION& look,
                        float fov)
{
    // Each track's first and last keys have the value 0, at times 0 and kSeconds, so the camera
    // ends at the pose it started from.
    constexpr float kSeconds = 12.0f;
    CutSceneSet set("DFScene30");
    auto* sweep = new CutScene(kSeconds, "StartSweep");
    sweep->SetStartPosition(eye);
    sweep->SetStartOrientation(look);
    sweep->SetFOV(fov);
    // Across the field and back, with a gentle turn toward where it goes.
    sweep->SetTrack(0, Track(kChannelPositionX, {{0, 0}, {3, 6}, {9, -6}, {kSeconds, 0}}, kSeconds));
    sweep->SetTrack(3, Track(kChannelYaw, {{0, 0}, {3, -0.08f}, {9, 0.08f}, {kSeconds, 0}}, kSeconds));
    set.AddCutScene(sweep);
    set.AddSequenceEntry(0, 0);
    return set.SaveAs((folder / "DFScene30.cut").string().c_str());
}
