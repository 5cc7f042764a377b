// The camera recorder: recordings driven by a scripted camera flight (the
// pose set before each frame, Space pressed through the input feed), the
// tracks they give at each smoothing level, playback onto the flown path,
// the blink, and recorders built from cut scenes written and read back by
// the engine's cut-scene writer and reader.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "tests/editor/EditorFixture.h"
#include "core/Math.h"
#include "editor/recorder/CameraRecorder.h"
#include "editor/recorder/CinematicsCommands.h"
#include "effects/CutScene.h"
#include "effects/KeyTrack.h"
#include "platform/MessageBox.h"

namespace editortest {
namespace {

constexpr float kStep = 0.25f;  // four frames to the default interval

class CameraRecorderTest : public EditorTest {
protected:
    // One frame of the recorder, Space held when asked.
    void Frame(CameraRecorder& r, float dt, bool space = false)
    {
        feed.frame = InputFrame();
        if (space) feed.frame.keys[KEY_SPACE] = 0x80;
        PollInputDevices(true);
        r.Update(dt);
    }
    void Pose(const D3DXVECTOR3& p, float yaw, float pitch = 0.0f)
    {
        camera->SetPosition(p);
        camera->SetOrientation(QuaternionFromYawPitchRoll(yaw, pitch, 0.0f));
    }
    // Flies the pose of each frame while recording: Space in a frame of no
    // time (the first sample, pose 0), the release, then a frame of kStep
    // for each further pose, then Space again.
    void Record(CameraRecorder& r, int frames, const std::function<void(int)>& pose)
    {
        r.Activate();
        pose(0);
        Frame(r, 0.0f, true);
        Frame(r, 0.0f);
        for (int f = 1; f < frames; ++f) {
            pose(f);
            Frame(r, kStep);
        }
        Frame(r, 0.0f, true);
    }
    static float TurnError(const D3DXQUATERNION& a, const D3DXQUATERNION& b)
    {
        return 1.0f - std::fabs(QuaternionDot(a, b));
    }
};

TEST_F(CameraRecorderTest, ARecordingShorterThanOneIntervalHoldsOneSampleAndBuildsNoTracks)
{
    CameraRecorder r("short");
    Record(r, 3, [&](int f) { Pose({float(f), 0, 0}, 0.0f); });
    EXPECT_EQ(r.GetState(), CameraRecorder::kIdle);
    EXPECT_EQ(r.GetPositionSamples().size(), 1u);
    for (int s = 0; s < CameraRecorder::kSlotCount; ++s) EXPECT_EQ(r.GetTrack(s), nullptr) << s;
}

TEST_F(CameraRecorderTest, TracksHoldRelativeSamplesAndTheLevelChoosesTangentsAndBakeRate)
{
    CameraRecorder r("flight");
    r.SetSmoothing(0);
    // A sample every fourth frame: positions 10 * i, yaw 0.1 * i.
    Record(r, 17, [&](int f) { Pose({5.0f + 2.5f * f, 1.0f, -3.0f}, 0.025f * f); });
    ASSERT_EQ(r.GetPositionSamples().size(), 5u);
    EXPECT_FLOAT_EQ(r.GetDuration(), 4.0f);
    for (int s = 0; s < CameraRecorder::kSlotFov; ++s) {
        SCOPED_TRACE(s);
        const KeyTrack* t = r.GetTrack(s);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->GetRate(), 0);
        ASSERT_EQ(t->GetKeyCount(), 5);
        EXPECT_EQ(t->GetKeys()[0].value, 0.0f);
        for (const KeyTrackKey& k : t->GetKeys()) {
            EXPECT_EQ(k.rightDv, 0.0f);
            EXPECT_EQ(k.rightDt, 0.0f);
        }
    }
    EXPECT_EQ(r.GetTrack(CameraRecorder::kSlotFov), nullptr);  // mode 0 records no zoom
    const KeyTrack* x = r.GetTrack(CameraRecorder::kSlotX);
    for (int i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(x->GetKeys()[size_t(i)].time, float(i));
        EXPECT_NEAR(x->GetKeys()[size_t(i)].value, 10.0f * i, 1e-4f);
        EXPECT_NEAR(r.GetTrack(CameraRecorder::kSlotYaw)->GetKeys()[size_t(i)].value, 0.1f * i, 1e-4f);
    }

    r.SetSmoothing(4);
    x = r.GetTrack(CameraRecorder::kSlotX);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->GetRate(), 20);
    EXPECT_EQ(x->GetKeys()[0].value, 0.0f);
    // Inner keys: 0.35 x 0.5 x (next - previous) = 0.175 x (2 s, 20 units).
    EXPECT_NEAR(x->GetKeys()[2].rightDt, 0.35f, 1e-5f);
    EXPECT_NEAR(x->GetKeys()[2].rightDv, 3.5f, 1e-4f);
    EXPECT_NEAR(x->GetKeys()[2].leftDv, -3.5f, 1e-4f);
    EXPECT_EQ(x->GetKeys()[2].mode, kTangentSmooth);
    for (const int level : {1, 2, 3}) {
        r.SetSmoothing(level);
        const int rates[] = {0, 2, 5, 10};
        EXPECT_EQ(r.GetTrack(CameraRecorder::kSlotYaw)->GetRate(), rates[level]);
    }
}

TEST_F(CameraRecorderTest, AFlightTurningThroughHalfATurnGivesAContinuousYaw)
{
    CameraRecorder r("turn");
    // From yaw 2.5 on by 0.1 a frame: across +pi after two samples.
    Record(r, 33, [&](int f) { Pose({0, 0, 0}, std::remainder(2.5f + 0.1f * f, 2.0f * kPi)); });
    const KeyTrack* yaw = r.GetTrack(CameraRecorder::kSlotYaw);
    ASSERT_NE(yaw, nullptr);
    ASSERT_EQ(yaw->GetKeyCount(), 9);
    for (int i = 1; i < yaw->GetKeyCount(); ++i)
        EXPECT_NEAR(yaw->GetKeys()[size_t(i)].value - yaw->GetKeys()[size_t(i - 1)].value, 0.4f, 1e-3f) << i;
}

TEST_F(CameraRecorderTest, PlaybackPutsTheCameraBackOnTheFlownPathAtTheSampleTimes)
{
    // Level 0 plays the keys as they are; a smoothed track is baked from its
    // curves and passes the keys within the baker's step.
    for (const int level : {0, 3}) {
        SCOPED_TRACE(level);
        const float tolerance = level == 0 ? 1e-4f : 0.05f;
        CameraRecorder r("path");
        r.SetSmoothing(level);
        Record(r, 21, [&](int f) { Pose({std::sin(0.3f * f) * 8.0f, 0.5f * f, 2.0f}, 0.15f * f, 0.02f * f); });
        const auto positions = r.GetPositionSamples();
        const auto turns = r.GetOrientationSamples();
        ASSERT_EQ(positions.size(), 6u);
        Pose({100, 100, 100}, 1.0f);  // playback starts from the first sample wherever the camera is
        r.StartPlayback(false);
        EXPECT_EQ(r.GetState(), CameraRecorder::kPlaying);
        const D3DXVECTOR3 offset = camera->GetPositionValue(false) - positions[0];
        EXPECT_LT(D3DXVec3Length(&offset), 1e-4f);
        int checked = 0;
        for (int f = 0; f < 40 && r.GetState() == CameraRecorder::kPlaying; ++f) {
            Frame(r, kStep);
            const float t = r.GetPlaybackTime();
            if (t > r.GetDuration() || t != std::floor(t)) continue;
            const size_t i = size_t(t);
            const D3DXVECTOR3 d = camera->GetPositionValue(false) - positions[i];
            EXPECT_LT(D3DXVec3Length(&d), tolerance) << "sample " << i;
            EXPECT_LT(TurnError(camera->GetOrientationValue(false), turns[i]), tolerance) << "sample " << i;
            ++checked;
        }
        EXPECT_EQ(checked, 5);
        EXPECT_EQ(r.GetState(), CameraRecorder::kIdle);
    }
}

TEST_F(CameraRecorderTest, TheBlinkFlipsFourTimesASecondWhileRecordingOnly)
{
    CameraRecorder r("blink");
    r.Activate();
    auto flips = [&](int frames) {
        int n = 0;
        for (int f = 0; f < frames; ++f) {
            const bool before = r.IsBlinkOn();
            Frame(r, 1.0f / 60.0f);
            n += r.IsBlinkOn() != before;
        }
        return n;
    };
    EXPECT_EQ(flips(60), 0);  // flying
    Frame(r, 1.0f / 60.0f, true);
    EXPECT_EQ(r.GetState(), CameraRecorder::kRecording);
    // Two seconds, taken half a blink away from the flips' frames.
    flips(7);
    EXPECT_EQ(flips(120), 8);
    Frame(r, 0.0f, true);
    EXPECT_EQ(r.GetState(), CameraRecorder::kIdle);
    EXPECT_EQ(flips(60), 0);
}

TEST_F(CameraRecorderTest, ClearModeDropsOnlyTheCurrentGroup)
{
    CameraRecorder r("clear");
    Record(r, 9, [&](int f) { Pose({float(f), 0, 0}, 0.1f * f); });
    ASSERT_NE(r.GetTrack(CameraRecorder::kSlotYaw), nullptr);
    r.SetMode(CameraRecorder::kModeOrientation);
    r.ClearMode();
    EXPECT_EQ(r.GetTrack(CameraRecorder::kSlotYaw), nullptr);
    EXPECT_TRUE(r.GetOrientationSamples().empty());
    EXPECT_NE(r.GetTrack(CameraRecorder::kSlotX), nullptr);
    r.SetMode(CameraRecorder::kModeFov);
    camera->SetFOV(0.5f);
    r.ClearMode();
    EXPECT_FLOAT_EQ(camera->GetFOV(), CameraRecorder::kClearedFov);
    EXPECT_NE(r.GetTrack(CameraRecorder::kSlotX), nullptr);
}

// A cut scene written by the engine's writer and read back by its reader.
std::unique_ptr<CutSceneSet> WrittenAndRead(CutScene* scene)
{
    const std::string folder = std::filesystem::current_path().string();
    CutSceneSet set("fixture");
    set.AddCutScene(scene);
    set.AddSequenceEntry(0, 0);
    EXPECT_TRUE(set.SaveAs((folder + "/fixture.cut").c_str()));
    auto read = std::make_unique<CutSceneSet>("fixture.cut", folder.c_str(), nullptr);
    EXPECT_EQ(read->GetCutSceneCount(), 1);
    return read;
}

std::vector<KeyTrackKey> Keys(std::initializer_list<float> values, float step)
{
    std::vector<KeyTrackKey> keys;
    for (float v : values) {
        KeyTrackKey k;
        k.time = step * float(keys.size());
        k.value = v;
        keys.push_back(k);
    }
    return keys;
}

TEST_F(CameraRecorderTest, ACutSceneGivesItsIntervalSmoothingTracksAndSamples)
{
    auto* scene = new CutScene(4.0f, "warp_out");
    scene->SetStartPosition({1, 2, 3});
    scene->SetFOV(0.8f);
    scene->SetTrack(0, new KeyTrack(0, Keys({0, 1, 2, 3, 4}, 1.0f), 10, 4.0f));
    scene->SetTrack(3, new KeyTrack(3, Keys({0, 0.5f, 1, 1.5f, 2}, 1.0f), 10, 4.0f));
    scene->SetTrack(6, new KeyTrack(22, Keys({0, 0.1f, 0.2f, 0.3f, 0.4f}, 1.0f), 10, 4.0f));
    auto set = WrittenAndRead(scene);
    const CutScene* read = set->GetCutScene(0);
    ASSERT_NE(read, nullptr);
    // Baked at 10 a second over 4 s: 41 samples, give or take the last step.
    EXPECT_NEAR(read->GetTrack(0)->GetSampleCount(), 41, 1);

    std::string why;
    auto r = CameraRecorder::FromCutScene(*read, &why);
    ASSERT_NE(r, nullptr) << why;
    EXPECT_STREQ(r->GetName(), "warp_out");
    EXPECT_FLOAT_EQ(r->GetInterval(), 1.0f);
    EXPECT_EQ(r->GetSmoothing(), 3);
    EXPECT_FLOAT_EQ(r->GetDuration(), 4.0f);
    ASSERT_EQ(r->GetPositionSamples().size(), 5u);
    EXPECT_FLOAT_EQ(r->GetPositionSamples()[4].x, 5.0f);
    EXPECT_FLOAT_EQ(r->GetPositionSamples()[4].z, 3.0f);
    ASSERT_EQ(r->GetOrientationSamples().size(), 5u);
    EXPECT_LT(TurnError(r->GetOrientationSamples()[2], QuaternionFromYawPitchRoll(1.0f, 0, 0)), 1e-5f);
    ASSERT_EQ(r->GetFovSamples().size(), 5u);
    EXPECT_FLOAT_EQ(r->GetFovSamples()[3], 1.1f);
    EXPECT_NE(r->GetTrack(CameraRecorder::kSlotFov), nullptr);
    EXPECT_EQ(r->GetTrack(CameraRecorder::kSlotY), nullptr);
}

TEST_F(CameraRecorderTest, ACutSceneWithoutTwoPositionKeysIsRefusedWithAReason)
{
    struct Case {
        const char* what;
        KeyTrack* x;
        const char* reason;
    };
    const Case cases[] = {
        {"one key", new KeyTrack(0, Keys({0}, 1.0f), 10, 4.0f), "fewer than two position keys"},
        {"no position track", nullptr, "no position track"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* scene = new CutScene(4.0f, "bad");
        if (c.x) scene->SetTrack(0, c.x);
        scene->SetTrack(3, new KeyTrack(3, Keys({0, 1}, 4.0f), 10, 4.0f));
        auto set = WrittenAndRead(scene);
        std::string why;
        EXPECT_EQ(CameraRecorder::FromCutScene(*set->GetCutScene(0), &why), nullptr);
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
}

}  // namespace
}  // namespace editortest

namespace editortest {
namespace {

// The commands of the "Cinematics" list, as the quad menu will run them.
TEST_F(CameraRecorderTest, TheCinematicsCommandsDriveTheRecorderAndRefuseABadCutScene)
{
    std::string status;
    CinematicsCommands commands(host, [&](const char* text) { status = text; });
    EXPECT_EQ(commands.GetRecorder(), nullptr);
    EXPECT_FALSE(commands.Run("Mode 3"));
    EXPECT_FALSE(commands.Run("Smoothing 5"));
    EXPECT_FALSE(commands.Run("Record"));
    ASSERT_TRUE(commands.Run("Activate"));
    CameraRecorder* r = commands.GetRecorder();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetState(), CameraRecorder::kFlying);
    EXPECT_TRUE(commands.Run("Mode 2"));
    EXPECT_EQ(r->GetMode(), CameraRecorder::kModeFov);
    EXPECT_TRUE(commands.Run("Smoothing 1"));
    EXPECT_EQ(r->GetSmoothing(), 1);
    EXPECT_TRUE(commands.Run("Deactivate"));
    EXPECT_EQ(r->GetState(), CameraRecorder::kIdle);

    // The scene's first cut scene: refused while it has one position key,
    // the recorder held so far staying.
    EXPECT_TRUE(commands.Run("From Cut Scene"));
    EXPECT_NE(status.find("no cut scene"), std::string::npos) << status;
    auto* set = new CutSceneSet("scene");
    auto* bad = new CutScene(2.0f, "one key");
    bad->SetTrack(0, new KeyTrack(0, Keys({0}, 1.0f), 10, 2.0f));
    set->AddCutScene(bad);
    GetScene()->SetCutScene(set, true);
    EXPECT_TRUE(commands.Run("From Cut Scene"));
    EXPECT_NE(status.find("fewer than two position keys"), std::string::npos) << status;
    EXPECT_EQ(commands.GetRecorder(), r);
    auto* good = new CutScene(2.0f, "two keys");
    good->SetTrack(0, new KeyTrack(0, Keys({0, 3}, 2.0f), 20, 2.0f));
    set->ReplaceCutScene(0, good);
    EXPECT_TRUE(commands.Run("From Cut Scene"));
    ASSERT_NE(commands.GetRecorder(), nullptr);
    EXPECT_STREQ(commands.GetRecorder()->GetName(), "two keys");
    EXPECT_FLOAT_EQ(commands.GetRecorder()->GetInterval(), 2.0f);
    EXPECT_EQ(commands.GetRecorder()->GetSmoothing(), 4);
}

// A flight flown by hand is kept nowhere but in the recorder: before it
// goes (the editor closes, or "From Cut Scene" replaces the recorder) the
// designer is asked, and "No" keeps it. A recorder rebuilt from a cut scene,
// or whose flight Clear Mode dropped, holds none and asks nothing.
TEST_F(CameraRecorderTest, AFlightFlownByHandIsAskedAboutBeforeItGoes)
{
    static std::vector<std::string> asked;
    static int reply = IDNO;
    asked.clear();
    SetMessageBoxHandler([](const char* text, const char*, unsigned) {
        asked.emplace_back(text);
        return reply;
    });
    CinematicsCommands commands(host, nullptr);
    ASSERT_TRUE(commands.Run("Activate"));
    EXPECT_FALSE(commands.HoldsFlight());
    EXPECT_TRUE(commands.MayDropFlight("closing the editor"));
    Record(*commands.GetRecorder(), 9, [&](int f) { Pose({float(f), 0, 0}, 0.1f * f); });
    ASSERT_TRUE(commands.HoldsFlight());
    EXPECT_TRUE(asked.empty());

    reply = IDNO;
    EXPECT_FALSE(commands.MayDropFlight("closing the editor"));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "The camera recorder's flight is kept nowhere. Lose it by closing the editor?");
    auto* set = new CutSceneSet("scene");
    auto* cut = new CutScene(2.0f, "two keys");
    cut->SetTrack(0, new KeyTrack(0, Keys({0, 3}, 2.0f), 20, 2.0f));
    set->AddCutScene(cut);
    GetScene()->SetCutScene(set, true);
    const CameraRecorder* flown = commands.GetRecorder();
    EXPECT_TRUE(commands.Run("From Cut Scene"));
    EXPECT_EQ(commands.GetRecorder(), flown);
    EXPECT_EQ(asked.size(), 2u);
    reply = IDYES;
    EXPECT_TRUE(commands.Run("From Cut Scene"));
    EXPECT_STREQ(commands.GetRecorder()->GetName(), "two keys");
    EXPECT_FALSE(commands.HoldsFlight());
    EXPECT_TRUE(commands.MayDropFlight("closing the editor"));
    EXPECT_EQ(asked.size(), 3u);

    Record(*commands.GetRecorder(), 9, [&](int f) { Pose({float(f), 0, 0}, 0.1f * f); });
    ASSERT_TRUE(commands.HoldsFlight());
    commands.Run("Mode 0");
    commands.Run("Clear Mode");
    EXPECT_FALSE(commands.HoldsFlight());
    SetMessageBoxHandler(nullptr);
}

}  // namespace
}  // namespace editortest
