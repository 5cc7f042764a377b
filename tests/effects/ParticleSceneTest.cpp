// Particle systems as scene nodes: the scene file's particle lines, scene
// copies, and the scene's own update.
#include "core/MemoryFile.h"
#include "scene/LightKV.h"
#include "scene/Scene.h"
#include "scene/SceneFile.h"
#include "tests/effects/ParticleTestSupport.h"

namespace {

// Each test gets a fresh copy of flame.kps in its private folder, and Read parses scene text held
// in memory, so the file and the scene text go through the same readers a saved scene would use.
class ParticleSceneTest : public ParticleTest {
protected:
    void SetUp() override
    {
        ParticleTest::SetUp();
        // Eight records and a straight emission curve at 3, so a node of this file spawns one
        // particle every second step at 1/60, as the update test below counts.
        WriteFile("flame.kps", SystemText(8, SystemCurveLine("$sys_emit", StraightSystemKeys(3, 3, 3))));
    }
    static void Read(Scene& scene, const std::string& text)
    {
        auto file = ParticleFileOf(text);
        ReadSceneData(&scene, *file, nullptr, nullptr, nullptr);
    }
    static const char* Lines()
    {
        // CR LF line ends on purpose, since the write-back must reproduce them byte for byte;
        // "gone.kps" is never written, so its line must be logged and make no node.
        return "$render_objects 3 {\r\n"
               "\t0 $particles \"flame.kps\"\t0 1 1 2 3 0 0 0 1 0\r\n"
               "\t1 $particles \"flame.kps\"\t4 0 0 0 0 0 0 0 1 1 \"flame.kps\" 0\r\n"
               "\t2 $particles \"gone.kps\"\t0 1 0 0 0 0 0 0 1 0\r\n"
               "}\r\nend_file\r\n";
    }
};

TEST_F(ParticleSceneTest, ParticleLinesMakeTransparentNodesAndAreWrittenBack)
{
    Scene scene(nullptr);
    Read(scene, Lines());
    // Two nodes, not three: the missing file makes none and is logged exactly once, as particles.
    ASSERT_EQ(scene.GetTransparentCount(), 2);
    EXPECT_EQ(scene.GetOpaqueCount(), 0);
    ASSERT_EQ(g_MissingFileLog->GetCount(), 1);
    EXPECT_EQ(g_MissingFileLog->GetRecord(0).kind, kMissingParticles);

    // Name matching ignores case, and the second argument matches the first number after each
    // line's name (0 and 4 here).
    auto* first = static_cast<Particles*>(scene.FindRenderObject("FLAME.KPS", 0));
    auto* second = static_cast<Particles*>(scene.FindRenderObject("flame.kps", 4));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->GetGroup(), second->GetGroup());
    EXPECT_EQ(first->GetPositionValue(false), D3DXVECTOR3(1, 2, 3));
    EXPECT_FALSE(second->IsVisible());
    EXPECT_EQ(second->GetParent(), first);
    EXPECT_TRUE(first->IsPlaying());

    // Both particle lines must come back unchanged, and a second read and write of that text must
    // give the same text again.
    const std::string text = WriteSceneText(&scene);
    EXPECT_NE(text.find("\t0 $particles \"flame.kps\"\t0 1 1 2 3 0 0 0 1 0\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\t1 $particles \"flame.kps\"\t4 0 0 0 0 0 0 0 1 1 \"flame.kps\" 0\r\n"), std::string::npos);

    Scene again(nullptr);
    Read(again, text);
    EXPECT_EQ(again.GetTransparentCount(), 2);
    EXPECT_EQ(WriteSceneText(&again), text);
}

TEST_F(ParticleSceneTest, TheSceneUpdatesItsParticleSystems)
{
    Scene scene(nullptr);
    Read(scene, Lines());
    auto* first = static_cast<Particles*>(scene.FindRenderObject("flame.kps", 0));
    // Live counts after steps one to four run 0, 1, 1, 2.
    for (int i = 0; i < 4; ++i) scene.Update(1.0f / 60.0f);
    EXPECT_EQ(first->GetLiveCount(), 2);
}

TEST_F(ParticleSceneTest, ACopyOfASceneClonesItsParticleSystemsOnly)
{
    auto* scene = new Scene(nullptr);
    Read(*scene, Lines());
    scene->AddRenderObject(new LightKV(scene, "Sun", 0, {0, 10, 0}, {0, 0, 0, 1}, {1, 1, 1}, true));
    // The light is not copied, so the opaque list stays empty; each particle node is cloned into
    // the same group, which makes four registered systems.
    auto* copy = new Scene(*scene);
    EXPECT_EQ(copy->GetOpaqueCount(), 0);
    ASSERT_EQ(copy->GetTransparentCount(), 2);
    auto* clone = static_cast<Particles*>(copy->GetTransparentObject(0));
    EXPECT_EQ(clone->GetScene(), copy);
    EXPECT_EQ(clone->GetGroup(), static_cast<Particles*>(scene->GetTransparentObject(0))->GetGroup());
    EXPECT_EQ(g_ParticlesManager->GetCount(), 4);

    // The copy shares the source's camera, so it goes first; the group's
    // data stays with the source's members.
    for (int i = 0; i < 3; ++i) copy->Update(1.0f / 60.0f);
    // After three steps the clone has one particle, following the 0, 1, 1 pattern.
    EXPECT_EQ(clone->GetLiveCount(), 1);
    delete copy;
    // Deleting the copy removes only its two clones; the source's two stay registered until the
    // source scene goes.
    EXPECT_EQ(g_ParticlesManager->GetCount(), 2);
    scene->Update(1.0f / 60.0f);
    delete scene;
    EXPECT_EQ(g_ParticlesManager->GetCount(), 0);
}

}  // namespace
