// Cut scenes: the file round trip, sequence playback with its carried-over
// time, loops and stops, camera tracks relative to the start pose, bad files,
// and the scene file's "$cutscene" entry.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "core/Math.h"
#include "core/MemoryFile.h"
#include "core/MissingFileLog.h"
#include "effects/AnimatedChannels.h"
#include "effects/CutScene.h"
#include "effects/EffectLibrary.h"
#include "effects/EffectsExports.h"
#include "effects/KeyTrack.h"
#include "scene/CameraKV.h"
#include "tests/effects/EffectSceneFixture.h"

namespace {

class CutSceneTest : public EffectSceneFixture {
protected:
    // Two one-second cut scenes played in order.
    static CutSceneSet* TwoScenes()
    {
        auto* set = new CutSceneSet("two");
        set->AddCutScene(new CutScene(1.0f, "first"));
        set->AddCutScene(new CutScene(1.0f, "second"));
        set->AddSequenceEntry(0, 7);
        set->AddSequenceEntry(1, -3);
        return set;
    }
    // Saves the set as "<name>.cut", deletes it, and loads a scene file
    // "<name>.ksf" that names it (with its loop flag).
    Scene* SceneNaming(CutSceneSet* set, const std::string& name, bool loop)
    {
        EXPECT_TRUE(set->SaveAs(Path(name + ".cut").c_str()));
        delete set;
        WriteText(name + ".ksf", "$cutscene \"" + name + ".cut\" " + (loop ? "1" : "0") + "\r\nend_file\r\n");
        return Load(name + ".ksf");
    }
    CameraKV camera{nullptr, 1.0f};
};

TEST_F(CutSceneTest, ASetWrittenAndReadBackKeepsScenesTracksAndSequence)
{
    CutSceneSet* set = TwoScenes();
    CutScene* first = set->GetCutScene(0);
    first->SetStartPosition({1, 2, 3});
    first->SetStartOrientation({0, 0.6f, 0, 0.8f});
    first->SetFOV(1.2f);
    first->SetTrack(1, new KeyTrack(kChannelPositionX + 1, 4.0f, 1.0f));
    first->SetTrack(6, new KeyTrack(kChannelFov, 0.25f, 1.0f));
    ASSERT_TRUE(set->SaveAs(Path("two.cut").c_str()));
    EXPECT_STREQ(set->GetFileName(), "two.cut");
    const std::string bytes = Bytes(Path("two.cut"));
    EXPECT_EQ(bytes.rfind("$avail 2 {\n", 0), 0u);

    CutSceneSet read("two.cut", dir.string().c_str(), nullptr);
    ASSERT_EQ(read.GetCutSceneCount(), 2);
    const CutScene* back = read.GetCutScene(0);
    EXPECT_STREQ(back->GetName(), "first");
    EXPECT_EQ(back->GetStartPosition(), D3DXVECTOR3(1, 2, 3));
    EXPECT_FLOAT_EQ(back->GetFOV(), 1.2f);
    EXPECT_EQ(back->GetTrack(0), nullptr);
    ASSERT_NE(back->GetTrack(1), nullptr);
    EXPECT_EQ(back->GetTrack(1)->GetChannel(), kChannelPositionX + 1);
    ASSERT_NE(back->GetTrack(6), nullptr);
    ASSERT_EQ(read.GetSequence().size(), 2u);
    EXPECT_EQ(read.GetSequence()[1].index, 1u);
    EXPECT_EQ(read.GetSequence()[1].value, -3);
    ASSERT_TRUE(read.SaveAs(Path("again.cut").c_str()));
    EXPECT_EQ(Bytes(Path("again.cut")), bytes);
    EXPECT_EQ(g_MissingFileLog->GetCount(), 0);
    delete set;
}

TEST_F(CutSceneTest, ASequencePlaysOnAndStopsOrLoopsAtItsEnd)
{
    CutSceneSet* set = TwoScenes();
    set->Play(&camera, false, 0);
    EXPECT_EQ(set->GetState(), CutSceneSet::kPlaying);
    for (int step = 1; step <= 3; ++step) set->Update(0.3f);
    EXPECT_EQ(set->GetIndex(), 0u);
    set->Update(0.3f);  // step 4: the second starts with the 0.2 s carried over
    EXPECT_EQ(set->GetIndex(), 1u);
    EXPECT_NEAR(set->GetTime(), 0.2f, 1e-5f);
    set->Update(0.3f);
    set->Update(0.3f);
    EXPECT_EQ(set->GetState(), CutSceneSet::kPlaying);
    set->Update(0.3f);  // step 7: past the second's end
    EXPECT_EQ(set->GetState(), CutSceneSet::kStopped);
    EXPECT_EQ(set->GetIndex(), 0u);

    set->Play(&camera, true, 0);
    for (int step = 0; step < 7; ++step) set->Update(0.3f);
    EXPECT_EQ(set->GetState(), CutSceneSet::kPlaying);
    EXPECT_EQ(set->GetIndex(), 0u);
    EXPECT_FLOAT_EQ(set->GetTime(), 0.0f);

    set->Play(&camera, false, 5);  // past the end: the last entry
    EXPECT_EQ(set->GetIndex(), 1u);
    set->PlayEntry(&camera, 0);
    for (int step = 0; step < 4; ++step) set->Update(0.3f);
    EXPECT_EQ(set->GetState(), CutSceneSet::kStopped) << "a single entry stops at its end";

    // Exactly at the duration the scene is still current.
    set->Play(&camera, false, 0);
    set->Update(0.5f);
    set->Update(0.5f);
    EXPECT_EQ(set->GetIndex(), 0u);
    delete set;
}

TEST_F(CutSceneTest, TracksMoveTheCameraFromItsStartPose)
{
    auto* set = new CutSceneSet("yaw");
    auto* scene = new CutScene(2.0f, "turn");
    const D3DXQUATERNION start = QuaternionFromAngles({0.25f, 0, 0});
    scene->SetStartPosition({0, 5, -10});
    scene->SetStartOrientation(start);
    scene->SetTrack(3, new KeyTrack(kChannelYaw, 0.5f, 2.0f));
    scene->SetTrack(0, new KeyTrack(kChannelPositionX, 3.0f, 2.0f));
    set->AddCutScene(scene);
    set->AddSequenceEntry(0, 0);
    set->Play(&camera, false, 0);
    EXPECT_FLOAT_EQ(camera.GetFOV(), 0.9f);
    const D3DXQUATERNION yaw = QuaternionFromAngles({0.5f, 0, 0});
    D3DXQUATERNION expected;
    D3DXQuaternionMultiply(&expected, &start, &yaw);
    for (int step = 0; step < 3; ++step) {
        set->Update(0.25f);
        const D3DXQUATERNION q = camera.GetOrientation();
        EXPECT_NEAR(std::fabs(q.x * expected.x + q.y * expected.y + q.z * expected.z + q.w * expected.w), 1.0f, 1e-5f);
        EXPECT_NEAR(camera.GetPosition().x, 3.0f, 1e-5f);
        EXPECT_NEAR(camera.GetPosition().y, 5.0f, 1e-5f);
    }
    // Reset puts the camera back to the first pose.
    set->Reset(true);
    EXPECT_EQ(set->GetState(), CutSceneSet::kStopped);
    EXPECT_EQ(camera.GetPosition(), D3DXVECTOR3(0, 5, -10));
    delete set;
}

TEST_F(CutSceneTest, DamagedFilesAreLoggedAndLeaveAnEmptySetThatNeverPlays)
{
    CutSceneSet* good = TwoScenes();
    good->GetCutScene(0)->SetName("a name that is much longer than thirty-one characters");
    EXPECT_EQ(std::string(good->GetCutScene(0)->GetName()).size(), 31u);
    const std::string bytes = good->Write();
    delete good;
    const std::string avail = "$avail 2 {\n";
    struct Case {
        const char* name;
        std::string text;
    };
    std::string noTerminator = bytes;
    for (size_t i = avail.size(); i < avail.size() + 32; ++i) noTerminator[i] = 'x';
    const Case cases[] = {
        {"cut.cut", bytes.substr(0, bytes.size() / 2)},
        {"huge.cut", "$avail 99999999 {\n" + bytes.substr(avail.size())},
        {"comp.cut", "$comp 1000 {\n12345678}\nend_file\n"},
        {"negative.cut", "$avail -4 {\n}\nend_file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteText(c.name, c.text);
        const int before = g_MissingFileLog->GetCount();
        CutSceneSet set(c.name, dir.string().c_str(), nullptr);
        EXPECT_EQ(set.GetCutSceneCount(), 0);
        EXPECT_TRUE(set.GetSequence().empty());
        EXPECT_EQ(g_MissingFileLog->GetCount(), before + 1);
        set.Play(&camera, true, 0);
        EXPECT_EQ(set.GetState(), CutSceneSet::kStopped);
        set.Update(0.5f);
    }
    // A name without its terminator is cut to 31 characters, never read past.
    WriteText("noterm.cut", noTerminator);
    CutSceneSet set("noterm.cut", dir.string().c_str(), nullptr);
    ASSERT_EQ(set.GetCutSceneCount(), 2);
    EXPECT_EQ(std::string(set.GetCutScene(0)->GetName()), std::string(31, 'x'));
    CutSceneSet missing("gone.cut", dir.string().c_str(), nullptr);
    EXPECT_EQ(g_MissingFileLog->GetRecord(g_MissingFileLog->GetCount() - 1).kind, kMissingCutScene);
    // A sequence entry naming no cut scene ends playback instead of reading past the list.
    CutSceneSet stray("stray");
    stray.AddCutScene(new CutScene(1.0f, "only"));
    stray.AddSequenceEntry(0, 0);
    stray.AddSequenceEntry(9, 0);
    stray.Play(&camera, false, 0);
    for (int i = 0; i < 5; ++i) stray.Update(0.3f);
    EXPECT_EQ(stray.GetState(), CutSceneSet::kStopped);
}

TEST_F(CutSceneTest, EditingKeepsTheSequencePointingAtTheSameCutScenes)
{
    CutSceneSet set("edit");
    set.AddCutScene(new CutScene(1.0f, "a"));
    set.AddCutScene(new CutScene(2.0f, "b"));
    set.AddCutScene(new CutScene(4.0f, "c"));
    for (const auto& [index, value] : {std::pair{0u, 10}, {2u, 20}, {1u, 30}, {2u, 40}})
        set.AddSequenceEntry(index, value);
    EXPECT_FLOAT_EQ(set.GetTotalDuration(), 11.0f);

    // Removing "b" drops its entry and moves the entries of "c" down one.
    set.RemoveCutScene(1);
    ASSERT_EQ(set.GetCutSceneCount(), 2);
    EXPECT_STREQ(set.GetCutScene(1)->GetName(), "c");
    const auto entries = [&] {
        std::vector<std::pair<uint32_t, int32_t>> out;
        for (const CutSceneSequenceEntry& e : set.GetSequence()) out.emplace_back(e.index, e.value);
        return out;
    };
    EXPECT_EQ(entries(), (std::vector<std::pair<uint32_t, int32_t>>{{0, 10}, {1, 20}, {1, 40}}));
    EXPECT_FLOAT_EQ(set.GetTotalDuration(), 9.0f);
    set.RemoveCutScene(2);  // no such cut scene
    EXPECT_EQ(set.GetCutSceneCount(), 2);

    // A replacement takes the slot, and every entry naming it.
    set.ReplaceCutScene(0, new CutScene(0.5f, "d"));
    EXPECT_STREQ(set.GetCutScene(0)->GetName(), "d");
    EXPECT_FLOAT_EQ(set.GetTotalDuration(), 8.5f);
    set.ReplaceCutScene(5, new CutScene(3.0f, "e"));  // refused, and not leaked
    EXPECT_EQ(set.GetCutSceneCount(), 2);

    set.RemoveSequenceEntry(1);
    set.RemoveSequenceEntry(3);
    EXPECT_EQ(entries(), (std::vector<std::pair<uint32_t, int32_t>>{{0, 10}, {1, 40}}));
    EXPECT_FLOAT_EQ(set.GetTotalDuration(), 4.5f);
}

TEST_F(CutSceneTest, APausedSetHoldsItsPoseInTheSceneUntilItIsToggledBack)
{
    CutSceneSet* set = TwoScenes();
    KeyTrackKey from, to;
    to.time = 1.0f;
    to.value = 4.0f;
    set->GetCutScene(0)->SetTrack(0, new KeyTrack(kChannelPositionX, {from, to}, 60, 1.0f));
    Scene* scene = SceneNaming(set, "walk", false);
    CutSceneSet* loaded = scene->GetCutScene();
    ASSERT_NE(loaded, nullptr);
    CameraKV* view = scene->GetCamera();
    loaded->Play(view, false, 0);
    scene->Update(0.25f);
    const float reached = view->GetPosition().x;
    EXPECT_GT(reached, 0.0f);

    loaded->TogglePause();
    EXPECT_EQ(loaded->GetState(), CutSceneSet::kPaused);
    for (int i = 0; i < 3; ++i) scene->Update(0.25f);
    EXPECT_EQ(view->GetPosition().x, reached);
    EXPECT_FLOAT_EQ(loaded->GetTime(), 0.25f);

    loaded->TogglePause();
    EXPECT_EQ(loaded->GetState(), CutSceneSet::kPlaying);
    scene->Update(0.25f);
    EXPECT_FLOAT_EQ(loaded->GetTime(), 0.5f);
    EXPECT_GT(view->GetPosition().x, reached);

    // From stopped, a toggle pauses: nothing plays until it is toggled again.
    loaded->Reset(false);
    loaded->TogglePause();
    EXPECT_EQ(loaded->GetState(), CutSceneSet::kPaused);
}

TEST_F(CutSceneTest, ASceneFileNamesItsSetWhichPlaysAndSavesBack)
{
    CutSceneSet* set = TwoScenes();
    set->GetCutScene(0)->SetTrack(0, new KeyTrack(kChannelPositionX, 2.0f, 1.0f));
    Scene* scene = SceneNaming(set, "fly", true);
    auto* loaded = scene->GetCutScene();
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->GetLoop());
    EXPECT_EQ(loaded->GetCutSceneCount(), 2);
    loaded->Play(scene->GetCamera(), true, 0);
    scene->Update(0.25f);
    EXPECT_NEAR(scene->GetCamera()->GetPosition().x, 2.0f, 1e-5f);

    ASSERT_TRUE(SaveSceneAs(scene, Path("saved.ksf").c_str()));
    const std::string saved = Bytes(Path("saved.ksf"));
    EXPECT_NE(saved.find("$cutscene \"fly.cut\" 1\r\nend_file\r\n"), std::string::npos) << saved;
    Scene* again = Load("saved.ksf");
    ASSERT_NE(again->GetCutScene(), nullptr);
    ASSERT_TRUE(SaveSceneAs(again, Path("again.ksf").c_str()));
    EXPECT_EQ(Bytes(Path("again.ksf")), saved);
    // A second load into the same scene replaces the set.
    again->Load("fly.ksf", dir.string().c_str(), nullptr, nullptr, nullptr);
    EXPECT_NE(again->GetCutScene(), nullptr);
}

}  // namespace

TEST_F(CutSceneTest, TheGeneratedWarpSceneFliesItsCameraOnceFromItsOwnPose)
{
    const std::string folder = std::string(VANTREL_BINARY_DIR) + "/run/Testing/Vantrel/Media";
    auto* scene = new Scene(nullptr);
    scene->Load("ship_warp.ksf", folder.c_str(), nullptr, nullptr, nullptr);
    CutSceneSet* flight = scene->GetCutScene();
    ASSERT_NE(flight, nullptr);
    EXPECT_FALSE(flight->GetLoop());
    ASSERT_EQ(flight->GetCutSceneCount(), 1);
    CameraKV* view = scene->GetCamera();
    const D3DXVECTOR3 start = view->GetPosition();
    // The game plays it once, from the start, on the scene's own camera.
    flight->Play(view, false, 0);
    EXPECT_EQ(view->GetPosition(), start) << "the flight starts where the scene's camera stands";
    for (int tick = 0; tick < 180; ++tick) scene->Update(1.0f / 60);
    EXPECT_GT(view->GetPosition().y, start.y + 0.5f) << "the camera rises as the ship leaves";
    EXPECT_EQ(flight->GetState(), CutSceneSet::kPlaying);
    for (int tick = 0; tick < 200; ++tick) scene->Update(1.0f / 60);
    EXPECT_EQ(flight->GetState(), CutSceneSet::kStopped);
    EXPECT_EQ(g_MissingFileLog->GetCount(), 0);
}
