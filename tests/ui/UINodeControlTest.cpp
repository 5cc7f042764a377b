// Mesh, particle and viewport controls: fitting the node to the rectangle,
// their blocks read back through the kind table, and the viewport's camera.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "UITestSupport.h"
#include "tests/effects/ParticleTestSupport.h"
#include "effects/Particles.h"
#include "scene/CameraKV.h"
#include "scene/MeshKV.h"
#include "scene/Scene.h"
#include "ui/UINodeControl.h"
#include "ui/UIViewport.h"

namespace {

class NodeControlTest : public UITest {
protected:
    UIForm form;
};

// The maximum corner comes first, then the minimum.
MeshKV* BoxMesh(const D3DXVECTOR3& maximum, const D3DXVECTOR3& minimum)
{
    auto* mesh = new MeshKV();
    mesh->GetBoundingVolume()->box = {maximum, minimum};
    return mesh;
}

TEST_F(NodeControlTest, FitToControlTakesTheSmallerRatioAndLeavesAnEmptyBoxAlone)
{
    UIMesh control(&form, 0, 0, nullptr);
    control.SetSize(120, 100);
    // The box is 2 wide and 1 high. Against 120 by 100 the ratios are 60 and 100, so the smaller,
    // 60, is taken.
    control.SetNode(BoxMesh({1, 0.5f, 0}, {-1, -0.5f, 0}), true);
    control.SetScaleY(3);
    control.FitToControl();
    EXPECT_FLOAT_EQ(control.GetScale().x, 60.0f);
    // Only x takes the fit; the y scale set to 3 stays.
    EXPECT_FLOAT_EQ(control.GetScale().y, 3.0f);

    // A box without width or height gives no fit: the scale stays finite.
    control.SetNode(BoxMesh({0, 0, 0}, {0, 0, 0}), true);
    // A zero box must not divide: x keeps its earlier 60.
    control.FitToControl();
    EXPECT_FLOAT_EQ(control.GetScale().x, 60.0f);
}

// A copy holds a clone of the node, which outlives the source control.
TEST_F(NodeControlTest, ACopyClonesTheNode)
{
    auto* control = new UIMesh(&form, 0, 0, nullptr);
    control->SetNode(BoxMesh({1, 2, 3}, {-1, -2, -3}), true);
    control->SetScaleX(4);
    // The copy is made while the source still lives; its node is then checked after the source is
    // deleted.
    UIMesh copy(*control);
    ASSERT_NE(copy.GetNode(), nullptr);
    EXPECT_NE(copy.GetNode(), control->GetNode());
    DeleteControl(control);
    BoundingBox box;
    copy.GetNode()->GetBoundingBox(box);
    // The clone keeps the box maximum (1,2,3) and the x scale of 4.
    EXPECT_EQ(box.maximum, D3DXVECTOR3(1, 2, 3));
    EXPECT_FLOAT_EQ(copy.GetScale().x, 4.0f);
}

TEST_F(NodeControlTest, BlocksReadBackThroughTheKindTable)
{
    for (const char* block :
         {"$mesh {\r\n\t$sclx\t2.5\r\n\t$scly\t0.5\r\n}\r\n", "$particle {\r\n\t$sclx\t2.5\r\n\t$scly\t0.5\r\n}\r\n",
          "$viewport {\r\n\t$clearC\t1\r\n\t$useRS\t1\r\n}\r\n"}) {
        SCOPED_TRACE(block);
        std::string text(block);
        // The keyword is everything up to the first space, for example "$mesh".
        const std::string keyword = text.substr(0, text.find(' '));
        const int32_t type = ControlTypeFromKeyword(keyword.c_str());
        // Keyword to type to kind entry, whose read function builds the control.
        const UIControlKind* kind = FindControlKind(type);
        ASSERT_NE(kind, nullptr);
        // The read function gets only the text after "{".
        const std::string body = text.substr(text.find('{') + 1);
        auto* copy = new uint8_t[body.size()];
        std::memcpy(copy, body.data(), body.size());
        MemoryFile file(copy, int(body.size()));
        UIBaseControl* control = kind->read(&form, file, nullptr, nullptr);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->GetType(), type);
        EXPECT_FALSE(control->IsTabStop());
        std::ostringstream out;
        WriteControl(*control, out);
        const std::string written = out.str();
        // keyword.size() + 2 covers the keyword, the space and the brace.
        EXPECT_EQ(written.substr(0, keyword.size() + 2), keyword + " {");
        // Mesh and particle blocks write their scales; the viewport writes its own two flags.
        if (keyword != "$viewport") {
            for (const char* line : {"\t$sclx\t2.5\r\n", "\t$scly\t0.5\r\n"})
                EXPECT_NE(written.find(line), std::string::npos) << line;
        } else {
            EXPECT_NE(written.find("\t$clearC\t1\r\n"), std::string::npos);
            EXPECT_NE(written.find("\t$useRS\t1\r\n"), std::string::npos);
        }
        // Each control read from a block is deleted before the next block is tried.
        DeleteControl(control);
    }
}

TEST_F(NodeControlTest, AViewportFitsAPerspectiveCameraToItsShape)
{
    UIViewport viewport(&form, 0, 0, nullptr);
    viewport.SetSize(200, 100);
    viewport.SetScene(new Scene(nullptr));
    viewport.FitCameraAspect();
    // 200 / 100 gives an aspect of 2.
    EXPECT_FLOAT_EQ(viewport.GetScene()->GetCamera()->GetAspect(), 2.0f);
    // A box without height keeps the aspect instead of dividing by zero.
    viewport.SetSize(200, 0);
    // With height 0 the earlier aspect of 2 is kept.
    viewport.FitCameraAspect();
    EXPECT_FLOAT_EQ(viewport.GetScene()->GetCamera()->GetAspect(), 2.0f);
}

TEST_F(NodeControlTest, UnitScalesAreNotWritten)
{
    UIParticle control(&form, 0, 0, nullptr);
    control.SetScale({1, 1});
    std::ostringstream out;
    control.Write(out);
    // Scales of 1 on both axes write no $sclx or $scly line.
    EXPECT_EQ(out.str().find("$scl"), std::string::npos);
}

}  // namespace

namespace {

class ParticleControlTest : public ParticleTest {
protected:
    UIForm form;
};

TEST_F(ParticleControlTest, ASortedSystemThatFinishesStaysWithItsControl)
{
    // The control's system belongs to no scene: sorting has no camera to
    // sort toward and a finished system has no scene list to leave.
    UIParticle control(&form, 0, 0, nullptr);
    Particles* system = FromText(SystemText(4, "$emit 2\n$enbld 0\n$partend 0.02\n"));
    // Both sorting and deleting when finished are switched on, which would otherwise need a camera
    // and a scene list.
    system->AddFlags(kParticlesSort | kParticlesDeleteFinished);
    control.SetNode(system, true);
    // Three emits with no arguments. The ten updates of 0.01 that follow run 0.1 s.
    for (int i = 0; i < 3; ++i) system->Emit(nullptr, nullptr, nullptr, nullptr, -1, nullptr);
    for (int i = 0; i < 10; ++i) control.Update(0.01f, 1);
    EXPECT_EQ(control.GetNode(), system);
    // The control still holds the same system, and the manager still counts exactly one.
    EXPECT_EQ(g_ParticlesManager->GetCount(), 1);
}

}  // namespace
