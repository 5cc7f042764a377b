/*
 * Tests SoundNode against offline audio. Each test writes two test tones into the fixture's
 * folder, fills the scene imports, sets the fixture's SceneManager and a camera at the origin as
 * the globals, and builds a scene watched by that camera. Tick runs one game step in a fixed
 * order: scene update, camera update, sound manager update with the camera's listener pose, then
 * renders a block and sums two Rms readings. A sum of 0 means nothing was heard, which is what the
 * range, pause and volume checks compare. The cases cover range, parents, removal marks, clones,
 * scene volume, missing sounds, type changes, manager deletion and scene-file round trips.
 */
#include "scene/SoundNode.h"

#include <gtest/gtest.h>

#include "../audio/AudioTestSupport.h"
#include "audio/SoundEffect.h"
#include "scene/CameraKV.h"
#include "scene/CameraNode.h"
#include "scene/Scene.h"
#include "scene/SceneFile.h"
#include "scene/SceneManager.h"
#include "tests/scene/SceneTestImports.h"

using namespace audiotest;

namespace {

constexpr float kTick = 1.0f / 60.0f;

// Offline audio, a scene watched by a camera at the origin looking down +z,
// which is also the frame's current camera (the listener's).
class SoundNodeTest : public AudioFixture {
protected:
    void SetUp() override
    {
        AudioFixture::SetUp();
        FillSceneTestImports();
        WriteFile(folder + "/hum.wav", WaveImage(Tone(800, 1.0), PcmFormat(1, 22050, 16)));
        WriteFile(folder + "/blip.wav", WaveImage(Tone(800, 0.05), PcmFormat(1, 22050, 16)));
        g_SceneManager = &manager;
        camera.Update(0.0f);
        g_CurrentCamera = &camera;
        scene = new Scene(&camera);
    }
    void TearDown() override
    {
        // The scene and its sound nodes are deleted before the globals are cleared and the audio
        // fixture tears down.
        delete scene;
        g_CurrentCamera = nullptr;
        g_SceneManager = nullptr;
        AudioFixture::TearDown();
    }

    SoundNode* AddNode(const char* file, int type, float range, const D3DXVECTOR3& at = {0, 0, 0})
    {
        // Every node gets volume 1 and goes into the scene's opaque list.
        auto* node = new SoundNode(scene, file, folder.c_str(), nullptr, type, 1.0f, range);
        node->SetPosition(at);
        scene->AddRenderObject(node);
        return node;
    }

    // One game tick (scene, then listener) and the level the player hears.
    double Tick()
    {
        scene->Update(kTick);
        camera.Update(0.0f);
        // Because the listener pose is taken after the camera update, a camera moved before Tick
        // is heard from its new place in the same step.
        g_SoundManager->Update(kTick, camera.GetListenerPose());
        std::vector<float> out = Render(4096);
        return Rms(out, 0, 2048) + Rms(out, 1, 2048);
    }

    SceneManager manager;
    CameraKV camera{nullptr, 4.0f / 3.0f};
    Scene* scene = nullptr;
};

}  // namespace

TEST_F(SoundNodeTest, RangeSetsTheDistancesAndTheListenerFollowsTheCamera)
{
    SoundNode* node = AddNode("hum.wav", SoundNode::kSound3D, 500.0f, {0, 0, 600});
    // The minimum distance is a hundredth of the range: 500 gives 5. The maximum distance is the
    // range itself.
    EXPECT_FLOAT_EQ(node->GetMinDistance(), 5.0f);
    EXPECT_FLOAT_EQ(node->GetSound3D()->GetMaxDistance(), 500.0f);
    EXPECT_STREQ(node->GetName(), "hum.wav");
    // The looped-play flag is a command that the next scene update carries out.
    node->SetSoundFlags(kSoundPlayLooped);

    EXPECT_EQ(Tick(), 0.0);  // 600 away
    camera.SetPosition(D3DXVECTOR3(0, 0, 150));
    const double far = Tick();  // 450 away
    EXPECT_GT(far, 0.0);
    camera.SetPosition(D3DXVECTOR3(0, 0, 500));
    EXPECT_GT(Tick(), far * 4);  // 100 away
    camera.SetPosition(D3DXVECTOR3(0, 0, -100));
    EXPECT_EQ(Tick(), 0.0);  // 700 away

    // An effect widening the range reaches the sound at once.
    node->SetRange(1000.0f);
    // Widening the range to 1000 moves the minimum distance to 10.
    EXPECT_FLOAT_EQ(node->GetMinDistance(), 10.0f);
    EXPECT_GT(Tick(), 0.0);
}

TEST_F(SoundNodeTest, FollowsItsParentOnUpdateAndOnRender)
{
    auto* parent = new CameraNode(scene, {0, 0, 600}, {0, 0, 0, 1}, 0.9f, "carrier");
    scene->AddRenderObject(parent);
    SoundNode* node = AddNode("hum.wav", SoundNode::kSound3D, 500.0f);
    AttachToParent(parent, node);
    node->Play(true);
    EXPECT_EQ(Tick(), 0.0);
    // On update, the sound takes its place from the parent's world position.
    EXPECT_EQ(node->GetSound3D()->GetPosition(), D3DXVECTOR3(0, 0, 600));

    parent->SetPosition(D3DXVECTOR3(0, 0, 100));
    // Moving the parent marks the child, and the next update moves the sound.
    EXPECT_TRUE(node->GetDirtyFlags() & kDirtyParent);
    EXPECT_GT(Tick(), 0.0);
    EXPECT_EQ(node->GetSound3D()->GetPosition(), D3DXVECTOR3(0, 0, 100));

    parent->SetPosition(D3DXVECTOR3(0, 0, -700));
    // Render alone also moves the sound to the parent, without a scene update.
    node->Render(0);
    EXPECT_EQ(node->GetSound3D()->GetPosition(), D3DXVECTOR3(0, 0, -700));
    EXPECT_EQ(Tick(), 0.0);
}

TEST_F(SoundNodeTest, MarkedNodeLeavesItsSceneOnceItsSoundStopsButNotDuringAPause)
{
    SoundNode* node = AddNode("blip.wav", SoundNode::kSound2D, 100.0f);
    // Both play commands at once: played once; every command bit is consumed.
    node->SetSoundFlags(kSoundPlayOnce | kSoundPlayLooped | kSoundRemoveNodeWhenStopped);
    scene->Update(kTick);
    ASSERT_TRUE(node->IsPlaying());
    EXPECT_FALSE(node->IsLooping());
    // Update consumes the play commands, leaving only the removal mark.
    EXPECT_EQ(node->GetSoundFlags(), uint32_t(kSoundRemoveNodeWhenStopped));
    EXPECT_EQ(scene->GetOpaqueCount(), 1);

    // Stopped by a focus change, not finished: it stays and plays on after.
    g_SoundManager->PauseAll(true);
    scene->Update(kTick);
    EXPECT_EQ(scene->GetOpaqueCount(), 1);
    g_SoundManager->PauseAll(false);
    EXPECT_TRUE(node->IsPlaying());

    // Rendering this block plays the short tone to its end.
    Render(4096);  // past its end
    scene->Update(kTick);
    EXPECT_EQ(scene->GetOpaqueCount(), 0);
    // The node has left the scene and the sound manager.
    EXPECT_EQ(g_SoundManager->GetSoundNodeCount(), 0);  // deleted
}

TEST_F(SoundNodeTest, ANewNodeDoesNotTakeTheRemovalMarkOfANodeSharingItsSound)
{
    SoundNode* marked = AddNode("hum.wav", SoundNode::kSound3D, 500.0f);
    marked->SetSoundFlags(kSoundRemoveNodeWhenStopped | kSoundPlayLooped);
    // The name differs only in case from the marked node's file.
    SoundNode* fresh = new SoundNode(scene, "HUM.WAV", folder.c_str(), nullptr, SoundNode::kSound3D, 1.0f, 500.0f);
    EXPECT_EQ(fresh->GetSound3D()->GetSharedCount(), 1);  // shares the samples
    // A new node starts with no flags, whatever its sharer carries.
    EXPECT_EQ(fresh->GetSoundFlags(), 0u);
    scene->AddRenderObject(fresh);
    // Without the looped-play command the marked node never plays, so its removal mark takes it
    // out at this update and fresh stays.
    marked->ClearSoundFlags(kSoundPlayLooped);
    scene->Update(kTick);
    EXPECT_EQ(scene->GetOpaqueCount(), 1);
    EXPECT_EQ(scene->GetOpaqueObject(0), fresh);
}

TEST_F(SoundNodeTest, ACloneKeepsRangeAndPlaceAndPausesThroughTheManager)
{
    SoundNode* source = AddNode("hum.wav", SoundNode::kSound3D, 500.0f, {0, 0, 600});
    source->UpdateWorldMatrix(nullptr);
    source->Play(true);
    auto* clone = new SoundNode(*source);
    scene->AddRenderObject(clone);
    // Stopping the source does not stop the clone, which plays on its own.
    source->Stop(false);
    EXPECT_TRUE(clone->IsPlaying());
    EXPECT_FLOAT_EQ(clone->GetRange(), 500.0f);
    // The first clone of a node gets index 1.
    EXPECT_EQ(clone->GetCloneIndex(), 1);
    EXPECT_EQ(clone->GetSound3D()->GetPosition(), D3DXVECTOR3(0, 0, 600));
    EXPECT_EQ(Tick(), 0.0);  // beyond its range, not at the origin
    camera.SetPosition(D3DXVECTOR3(0, 0, 500));
    EXPECT_GT(Tick(), 0.0);

    // The clone's own sound is not registered: only its node is paused.
    g_SoundManager->PauseAll(true);
    EXPECT_FALSE(clone->IsPlaying());
    EXPECT_EQ(Tick(), 0.0);
    g_SoundManager->PauseAll(false);
    EXPECT_TRUE(clone->IsPlaying());
    EXPECT_TRUE(clone->IsLooping());
    EXPECT_GT(Tick(), 0.0);
}

TEST_F(SoundNodeTest, ClonesTakeTheLowestFreeIndex)
{
    SoundNode* source = AddNode("hum.wav", SoundNode::kSound3D, 500.0f);
    auto* first = new SoundNode(*source);
    auto* second = new SoundNode(*source);
    EXPECT_EQ(first->GetCloneIndex(), 1);
    EXPECT_EQ(second->GetCloneIndex(), 2);
    // The source counts its live clones.
    EXPECT_EQ(source->GetCloneSharers(), 2);
    delete first;
    EXPECT_EQ(source->GetCloneSharers(), 1);
    auto* third = new SoundNode(*second);
    // A clone of a clone takes the lowest free index, 1, not the index after its source.
    EXPECT_EQ(third->GetCloneIndex(), 1);
    delete third;
    delete second;
}

TEST_F(SoundNodeTest, SceneSoundVolumeReachesItsNodesOnTheirNextUpdate)
{
    SoundNode* node = AddNode("hum.wav", SoundNode::kSound2D, 100.0f);
    node->Play(true);
    const double full = Tick();
    ASSERT_GT(full, 0.0);
    scene->SetSoundVolume(0.25f);  // sqrt: half the amplitude scale, -50 dB
    const double quiet = Tick();
    EXPECT_GT(quiet, 0.0);
    // The quiet level is below 1% of the full level.
    EXPECT_LT(quiet, full * 0.01);
    EXPECT_FLOAT_EQ(node->GetVolume(), 1.0f);  // its own volume is kept
}

TEST_F(SoundNodeTest, NodesWithoutAUsableSoundAreSilentAndSafe)
{
    SoundNode* missing = AddNode("gone.wav", SoundNode::kSound3D, 500.0f);
    // A missing file is logged once, as a missing sound.
    ASSERT_EQ(g_MissingFileLog->GetCount(), 1);
    EXPECT_EQ(g_MissingFileLog->GetRecord(0).kind, kMissingSound);
    // Type 7 gives a node with no sound, no name and no file path.
    SoundNode* soundless = AddNode("hum.wav", 7, 500.0f);
    for (SoundNode* node : {missing, soundless}) {
        SCOPED_TRACE(node->GetSoundType());
        EXPECT_FALSE(node->IsSoundLoaded());
        // These setters, and copying the node, must leave a soundless node silent.
        node->SetPlaying(1);
        node->SetVolume(0.5f);
        node->SetVelocityXYZ(1, 2, 3);
        EXPECT_FALSE(node->IsPlaying());
        SoundNode clone(*node);
        EXPECT_FALSE(clone.IsPlaying());
    }
    EXPECT_STREQ(soundless->GetName(), "");
    EXPECT_EQ(soundless->GetFilePath(), nullptr);
    // Without a sound the minimum distance stays 1.
    EXPECT_FLOAT_EQ(soundless->GetMinDistance(), 1.0f);
    soundless->SetSoundFlags(kSoundRemoveNodeWhenStopped);
    missing->SetSoundFlags(kSoundRemoveNodeWhenStopped);
    scene->Update(kTick);
    // The missing sound's node leaves; the node without a sound has no flags.
    ASSERT_EQ(scene->GetOpaqueCount(), 1);
    EXPECT_EQ(scene->GetOpaqueObject(0), soundless);
}

TEST_F(SoundNodeTest, TypeChangeKeepsPlayingVolumeAndFile)
{
    // At 900 the node is beyond its 500 range.
    SoundNode* node = AddNode("hum.wav", SoundNode::kSound3D, 500.0f, {0, 0, 900});
    node->SetVolume(0.5f);
    node->Play(true);
    EXPECT_EQ(Tick(), 0.0);  // beyond its range
    // Changing the type swaps in a new sound but keeps the loop, volume and file.
    node->SetType(SoundNode::kSound2D);
    ASSERT_NE(node->GetSound2D(), nullptr);
    EXPECT_EQ(node->GetSound3D(), nullptr);
    EXPECT_TRUE(node->IsLooping());
    EXPECT_FLOAT_EQ(node->GetVolume(), 0.5f);
    EXPECT_STREQ(node->GetName(), "hum.wav");
    EXPECT_GT(Tick(), 0.0);  // a 2-D sound ignores the distance
    node->SetType(SoundNode::kSound3D);
    ASSERT_NE(node->GetSound3D(), nullptr);
    // Back in 3-D, the minimum distance is worked out again from the range: 500 gives 5.
    EXPECT_FLOAT_EQ(node->GetMinDistance(), 5.0f);
    EXPECT_EQ(Tick(), 0.0);  // back at its place, out of range
}

TEST_F(SoundNodeTest, DeletedThroughTheManagerItLeavesItsSceneFirst)
{
    SoundNode* node = AddNode("hum.wav", SoundNode::kSound3D, 500.0f);
    // Deleting through the manager also takes the node out of its scene.
    g_SoundManager->RemoveSoundNode(node, true);
    EXPECT_EQ(g_SoundManager->GetSoundNodeCount(), 0);
    EXPECT_EQ(scene->GetOpaqueCount(), 0);  // the scene's teardown must not meet it again
}

TEST_F(SoundNodeTest, SceneFileSoundLinesLoadPlayAndWriteBack)
{
    const std::string text =
        "$render_objects 2 {\r\n"
        "\t0 $sound\t\"hum.wav\"\t3 1 5 0 7 0 0 0 1 0 1 0.5 250 0\r\n"
        "\t1 $sound\t\"gone.wav\"\t0 1 0 0 0 0 0 0 1 0 0 1 100 0\r\n"
        "}\r\nend_file\r\n";
    WriteFile(folder + "/sounds.ksf", std::vector<uint8_t>(text.begin(), text.end()));
    // Lines naming a missing file add no node but log the file.
    ASSERT_TRUE(scene->Load("sounds.ksf", folder.c_str(), nullptr, nullptr, nullptr));

    // The missing sound leaves no node and is recorded; the other is placed.
    ASSERT_EQ(scene->GetOpaqueCount(), 1);
    auto* node = static_cast<SoundNode*>(scene->FindRenderObject("hum.wav", 3));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetSoundType(), SoundNode::kSound3D);
    EXPECT_FLOAT_EQ(node->GetVolume(), 0.5f);
    EXPECT_FLOAT_EQ(node->GetRange(), 250.0f);
    EXPECT_EQ(node->GetPositionValue(false), D3DXVECTOR3(5, 0, 7));
    ASSERT_GE(g_MissingFileLog->GetCount(), 1);
    // The missing file is the last one logged.
    EXPECT_STREQ(g_MissingFileLog->GetRecord(g_MissingFileLog->GetCount() - 1).name, "gone.wav");

    // Autoplay: the node plays looped from its first update and is heard.
    EXPECT_GT(Tick(), 0.0);
    EXPECT_TRUE(node->IsPlaying());

    // Written back with autoplay as "playing now"; a reload writes the same bytes.
    ASSERT_TRUE(SaveSceneAs(scene, (folder + "/saved.ksf").c_str()));
    Scene* again = new Scene(&camera);
    ASSERT_TRUE(again->Load("saved.ksf", folder.c_str(), nullptr, nullptr, nullptr));
    auto* back = static_cast<SoundNode*>(again->FindRenderObject("hum.wav", 3));
    ASSERT_NE(back, nullptr);
    EXPECT_FLOAT_EQ(back->GetRange(), 250.0f);
    // The reloaded node starts playing at its first update, like the original.
    again->Update(kTick);
    EXPECT_TRUE(back->IsPlaying());
    ASSERT_TRUE(SaveSceneAs(again, (folder + "/again.ksf").c_str()));
    // Saving the reload again must give the same bytes as the first save.
    EXPECT_EQ(ReadFile(folder + "/saved.ksf"), ReadFile(folder + "/again.ksf"));
    delete again;
}
