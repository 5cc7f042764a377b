/*
 * Tests the particle system at run time: two loads of one file sharing a group, clone indices,
 * name lookup, the missing-file path, emission timing for continuous, burst and run-once systems,
 * per-particle curves and their sampled tables, sorting, atlas cells, billboard corners and
 * rotation, removal of finished nodes, animated channels and parent transforms. Systems come
 * either from "igExplode.kps" written into the private folder or from text read in memory through
 * FromText. Every step advances time by kStep, so counts and times below are worked in sixtieths
 * of a second.
 */
#include <cmath>
#include <fstream>

#include "tests/effects/ParticleTestSupport.h"
#include "effects/AnimatedChannels.h"
#include "core/Math.h"
#include "scene/CameraKV.h"
#include "scene/Scene.h"

namespace {

// One frame at sixty per second; every worked count below assumes this step.
constexpr float kStep = 1.0f / 60.0f;

// Adds a file writer for a looping continuous system and a helper that advances a node a given
// number of steps.
class ParticlesTest : public ParticleTest {
protected:
    // "igExplode.kps" in the current folder: a looping continuous system.
    void WriteExplode(const char* name = "igExplode.kps")
    {
        // Eight records and a straight emission curve at 3, which with rate 30 a second gives one
        // particle every second step.
        WriteFile(name, SystemText(8, SystemCurveLine("$sys_emit", StraightSystemKeys(3, 3, 3))));
    }
    static void Steps(Particles& p, int n)
    {
        for (int i = 0; i < n; ++i) p.Update(kStep);
    }
};

// --- Clone groups --------------------------------------------------------------

class CloneGroupDestruction : public ParticlesTest, public ::testing::WithParamInterface<bool> {};

// The parameter picks which member is deleted first, so the shared group must survive whichever
// goes.
TEST_P(CloneGroupDestruction, TwoLoadsShareOneGroupAndEitherMayGoFirst)
{
    WriteExplode();
    auto* first = new Particles(nullptr, "igExplode.kps", nullptr, nullptr, true);
    Steps(*first, 4);
    ASSERT_EQ(first->GetLiveCount(), 2);
    // A second load of the same file joins the first one's group instead of reading apart: nothing
    // is logged missing and the group pointer is the same.
    auto* second = new Particles(nullptr, "igExplode.kps", nullptr, nullptr, true);

    EXPECT_EQ(first->GetCloneIndex(), 0);
    EXPECT_EQ(second->GetCloneIndex(), 1);
    EXPECT_EQ(first->GetGroup(), second->GetGroup());
    EXPECT_EQ(g_MissingFileLog->GetCount(), 0);
    // The clone starts with the first one's particles and clock.
    EXPECT_EQ(second->GetLiveCount(), 2);
    EXPECT_FLOAT_EQ(second->GetSystemTime(), first->GetSystemTime());

    // Start changes the shared looping flag of both.
    second->Start(false);
    // Settings belong to the group, so Start(false) on the clone also clears the looping flag of
    // the first.
    EXPECT_EQ(first->GetSettings()->play, 0);

    // With the parameter true the clone is deleted first; with false the original goes first.
    if (GetParam()) std::swap(first, second);
    delete first;
    EXPECT_EQ(g_ParticlesManager->GetCount(), 1);
    // The survivor must still step safely on the group's data after the other member was
    // destroyed.
    Steps(*second, 3);  // the survivor still reads the shared data
    delete second;
    EXPECT_EQ(g_ParticlesManager->GetCount(), 0);
}

// Bool runs the test once for each deletion order.
INSTANTIATE_TEST_SUITE_P(Order, CloneGroupDestruction, ::testing::Bool());

TEST_F(ParticlesTest, ANewMemberTakesTheLowestFreeCloneIndex)
{
    WriteExplode();
    std::vector<Particles*> group{new Particles(nullptr, "igExplode.kps", nullptr, nullptr, true)};
    // Copies of a member join its group, taking indices 1, 2 and 3.
    for (int i = 0; i < 3; ++i) group.push_back(new Particles(*group[0]));
    EXPECT_EQ(group[3]->GetCloneIndex(), 3);
    // The temporary takes index 4 and is destroyed at the end of the statement, freeing 4 again.
    EXPECT_EQ(Particles(*group[0]).GetCloneIndex(), 4);
    delete group[2];  // indices 0, 1, 3 remain
    auto* next = new Particles(*group[3]);
    // With 0, 1 and 3 in use, the lowest free index is 2, not 4.
    EXPECT_EQ(next->GetCloneIndex(), 2);
    // The manager deletes whatever is still registered.
}

TEST_F(ParticlesTest, FindMatchesTheFileNamePartInAnyCase)
{
    WriteExplode();
    auto* loaded = new Particles(nullptr, "igExplode.kps", nullptr, nullptr, true);
    // Only the part after the last slash or backslash is compared, in any letter case;
    // "igExplode.kp" is a different name, so it finds nothing.
    EXPECT_EQ(g_ParticlesManager->Find("Some\\Folder/IGEXPLODE.KPS"), loaded);
    EXPECT_EQ(g_ParticlesManager->Find("igExplode.kp"), nullptr);
}

TEST_F(ParticlesTest, AMissingFileIsLoggedAndLeavesASafeEmptyNode)
{
    // A missing file is logged under its name, is not registered with the manager, and is not
    // loaded; every call below must then be harmless on the empty node.
    Particles missing(nullptr, "nothere.kps", nullptr, nullptr, true);
    ASSERT_EQ(g_MissingFileLog->GetCount(), 1);
    EXPECT_EQ(g_MissingFileLog->GetRecord(0).kind, kMissingParticles);
    EXPECT_STREQ(g_MissingFileLog->GetRecord(0).name, "nothere.kps");
    EXPECT_EQ(g_ParticlesManager->GetCount(), 0);
    EXPECT_FALSE(missing.GetAssetName().IsLoaded());
    missing.Update(kStep);
    missing.Render(kRenderNoCull);
    missing.Emit(nullptr, nullptr, nullptr, nullptr, -1, nullptr);
    missing.Start(true);
    missing.Reset(true);
    missing.SaveTo("out.kps");
    EXPECT_EQ(missing.GetLiveCount(), 0);
}

TEST_F(ParticlesTest, TheEnabledArgumentDecidesWhetherANewNodeEmits)
{
    WriteExplode();
    // Made with enabled false, the node emits nothing in ten steps; after Start(true) two steps
    // give one particle, as a rate of 30 a second would.
    Particles off(nullptr, "igExplode.kps", nullptr, nullptr, false);
    Steps(off, 10);
    EXPECT_EQ(off.GetLiveCount(), 0);
    off.Start(true);
    Steps(off, 2);
    EXPECT_EQ(off.GetLiveCount(), 1);
}

// --- Emission -------------------------------------------------------------------

TEST_F(ParticlesTest, ARateCurveOfThreeSpawnsOneParticleEverySecondStep)
{
    // The curve value 3 gives a rate of 30 a second, so 30 × 1/60 = 0.5 particle is owed each
    // step: the live counts climb by one every second step.
    std::unique_ptr<Particles> p(FromText(SystemText(64, SystemCurveLine("$sys_emit", StraightSystemKeys(3, 3, 3)))));
    std::vector<int> live;
    for (int i = 0; i < 6; ++i) {
        p->Update(kStep);
        live.push_back(p->GetLiveCount());
    }
    EXPECT_EQ(live, (std::vector<int>{0, 1, 1, 2, 2, 3}));
    EXPECT_FLOAT_EQ(p->GetRate(), 30.0f);
}

TEST_F(ParticlesTest, WhenEveryRecordIsLiveTheWholeUnitsOfAStepAreLost)
{
    // A rate value above 1000 is clamped: 10000 particles a second.
    std::unique_ptr<Particles> p(
        FromText(SystemText(2, SystemCurveLine("$sys_emit", StraightSystemKeys(5000, 5000, 3)))));
    // 5000 is clamped to 1000, a rate of 10000 a second, so one step owes 10000/60 ≈ 166.67; two
    // records fill, the whole units are dropped and only the 0.67 remains.
    p->Update(kStep);
    EXPECT_FLOAT_EQ(p->GetRate(), 10000.0f);
    EXPECT_EQ(p->GetLiveCount(), 2);
    EXPECT_LT(p->GetAccumulator(), 1.0f);
    EXPECT_GT(p->GetAccumulator(), 0.5f);  // 166.67 owed: only the fraction stays
}

TEST_F(ParticlesTest, ABurstFiresAgainOnlyAfterItsLastParticleDied)
{
    // A burst fills all four records at once; with a life of 0.04 they die on the third step (3/60
    // = 0.05); only a looping system fires again on the next step.
    for (const int play : {1, 0}) {
        std::unique_ptr<Particles> p(
            FromText(SystemText(4, "$emit 1\n$partend 0.04\n$play " + std::to_string(play) + "\n")));
        std::vector<int> live;
        for (int i = 0; i < 5; ++i) {
            p->Update(kStep);
            live.push_back(p->GetLiveCount());
        }
        if (play)
            EXPECT_EQ(live, (std::vector<int>{4, 4, 0, 4, 4}));
        else
            EXPECT_EQ(live, (std::vector<int>{4, 4, 0, 0, 0}));
    }
}

TEST_F(ParticlesTest, StartAndResetFollowTheEmissionKind)
{
    // Start(false) on a burst fires it at once, filling all three records, and leaves it not
    // playing.
    std::unique_ptr<Particles> burst(FromText(SystemText(3, "$emit 1\n$enbld 0\n")));
    burst->Start(false);
    EXPECT_EQ(burst->GetLiveCount(), 3);
    EXPECT_FALSE(burst->IsPlaying());

    // A manual system (emit kind 2) does not start playing from Start(true).
    std::unique_ptr<Particles> manual(FromText(SystemText(3, "$emit 2\n$enbld 0\n")));
    manual->Start(true);
    EXPECT_FALSE(manual->IsPlaying());

    // Reset frees every particle; a playing continuous system goes on from 0.
    std::unique_ptr<Particles> flow(FromText(SystemText(8, SystemCurveLine("$sys_emit", StraightSystemKeys(3, 3, 3)))));
    Steps(*flow, 6);
    ASSERT_EQ(flow->GetLiveCount(), 3);
    // Reset frees every record and sets the clock to 0.
    flow->Reset(false);
    EXPECT_EQ(flow->GetLiveCount(), 0);
    EXPECT_EQ(flow->GetSystemTime(), 0.0f);
    // Two steps from time 0 owe one particle again, so emission has restarted.
    Steps(*flow, 2);
    EXPECT_EQ(flow->GetLiveCount(), 1);
}

TEST_F(ParticlesTest, ASystemCycleRestartsAtZeroAndARunOnceSystemStops)
{
    // The cycle lasts 0.04: after three steps the time 0.05 passes it, so the clock returns to 0
    // and, as play is 0, the system stops.
    std::unique_ptr<Particles> p(FromText(
        SystemText(64, "$play 0\n$sysend 0.04\n" + SystemCurveLine("$sys_emit", StraightSystemKeys(3, 3, 0.04f)))));
    Steps(*p, 2);
    EXPECT_TRUE(p->IsPlaying());
    Steps(*p, 1);  // reaches the end of the cycle
    EXPECT_EQ(p->GetSystemTime(), 0.0f);
    EXPECT_FALSE(p->IsPlaying());
    const int live = p->GetLiveCount();
    // A stopped system spawns no more, so the live count holds.
    Steps(*p, 4);
    EXPECT_EQ(p->GetLiveCount(), live);
}

TEST_F(ParticlesTest, AColourGivenToEmitTintsOrCapsTheParticle)
{
    const D3DXVECTOR3 orange{1.0f, 0.5f, 0.25f};
    // With no colour curve the colour given to Emit is taken as it is: green 0.5.
    std::unique_ptr<Particles> plain(FromText(SystemText(2, "$emit 2\n")));
    plain->Emit(nullptr, nullptr, &orange, nullptr, -1, nullptr);
    plain->Update(kStep);
    EXPECT_FLOAT_EQ(plain->GetParticle(0).green, 0.5f);

    // With a green curve at 1 the colour only caps it.
    std::unique_ptr<Particles> curved(
        FromText(SystemText(2,
                            "$emit 2\n" + ParticleCurveLine("$part_colorG", StraightParticleKeys(0.2f, 0.2f, 3)) +
                                ParticleCurveLine("$part_colorB", StraightParticleKeys(1, 1, 3)))));
    // The smaller of curve and given colour wins: green curve 0.2 is below the given 0.5, and the
    // given blue 0.25 caps the blue curve of 1.
    curved->Emit(nullptr, nullptr, &orange, nullptr, -1, nullptr);
    curved->Update(kStep);
    EXPECT_NEAR(curved->GetParticle(0).green, 0.2f, 1e-5f);
    EXPECT_NEAR(curved->GetParticle(0).blue, 0.25f, 1e-5f);
}

TEST_F(ParticlesTest, AnAxisSystemReadsXAsARadiusAndZAsAnAngle)
{
    // In axis mode X is a radius and Z an angle, so angle 0 puts the particle at z 2 and a quarter
    // turn puts it at x 2.
    for (const float angle : {0.0f, kPi / 2}) {
        std::unique_ptr<Particles> p(
            FromText(SystemText(1,
                                "$emit 2\n$axis 1\n" + ParticleCurveLine("$part_posX", StraightParticleKeys(2, 2, 3)) +
                                    ParticleCurveLine("$part_posZ", StraightParticleKeys(angle, angle, 3)))));
        p->Emit(nullptr, nullptr, nullptr, nullptr, -1, nullptr);
        p->Update(kStep);
        const D3DXVECTOR3 at = p->GetParticle(0).position;
        EXPECT_NEAR(at.x, 2 * std::sin(angle), 1e-4f);
        EXPECT_NEAR(at.z, 2 * std::cos(angle), 1e-4f);
    }
}

TEST_F(ParticlesTest, TheSpaceSettingDecidesWhereACurveOffsetIsMeasuredFrom)
{
    // An X offset of 1, a spawn point (0, 0, 5) turned a quarter turn about Y.
    const D3DXVECTOR3 at{0, 0, 5};
    const D3DXQUATERNION turn = QuaternionFromYawPitchRoll(kPi / 2, 0, 0);
    const D3DXVECTOR3 turned = RotateVectorByQuaternion({1, 0, 0}, turn);
    const struct {
        int space;
        D3DXVECTOR3 expected;
    } cases[] = {{0, {1, 0, 0}}, {1, {1, 0, 5}}, {2, turned + at}};
    for (const auto& c : cases) {
        std::unique_ptr<Particles> p(
            FromText(SystemText(1,
                                "$emit 2\n$space " + std::to_string(c.space) + "\n" +
                                    ParticleCurveLine("$part_posX", StraightParticleKeys(1, 1, 3)))));
        p->Emit(&at, &turn, nullptr, nullptr, -1, nullptr);
        // Three steps at a constant offset of 1 must still give an offset of 1, so the curve value
        // is applied each step rather than accumulated.
        for (int i = 0; i < 3; ++i) p->Update(kStep);  // the offset is not added up step by step
        const D3DXVECTOR3 got = p->GetParticle(0).position;
        EXPECT_NEAR(got.x, c.expected.x, 1e-5f) << c.space;
        EXPECT_NEAR(got.y, c.expected.y, 1e-5f) << c.space;
        EXPECT_NEAR(got.z, c.expected.z, 1e-5f) << c.space;
    }
    // Guards the space 2 case: had the quarter turn left X unchanged, it would not tell apart from
    // space 1.
    EXPECT_GT(std::fabs(turned.z), 0.99f);  // the turn moved the offset off X
}

TEST_F(ParticlesTest, SharedSeedsPlaceAParticleAtOneHeightInEveryCurve)
{
    // Bands of +-1 around 0 with the shared flag: x and y follow one seed.
    std::unique_ptr<Particles> p(
        FromText(SystemText(16,
                            "$emit 2\n" + ParticleCurveLine("$part_posX", StraightParticleKeys(0, 0, 3, 1), 10, 1) +
                                ParticleCurveLine("$part_posY", StraightParticleKeys(0, 0, 3, 1), 10, 1))));
    // Sixteen particles, one per record; with the shared flag X and Y draw on one seed, so each
    // lands at one height in both bands of ±1.
    for (int i = 0; i < 16; ++i) p->Emit(nullptr, nullptr, nullptr, nullptr, -1, nullptr);
    p->Update(kStep);
    float spread = 0;
    for (int i = 0; i < 16; ++i) {
        const Particle& q = p->GetParticle(i);
        EXPECT_FLOAT_EQ(q.position.x, q.position.y);
        EXPECT_GE(q.position.x, -1.0f);
        EXPECT_LE(q.position.x, 1.0f);
        spread = std::max(spread, std::fabs(q.position.x));
    }
    // The seeds must differ between particles, or every particle would sit at 0.
    EXPECT_GT(spread, 0.1f);
}

// --- Curve tables ---------------------------------------------------------------

TEST_F(ParticlesTest, CurveTablesEndAtTheParticleLifeWhateverTheRate)
{
    // Whatever the sampling rate, including 0, negative and huge, the table has between 2 and 5000
    // samples and ends exactly at the life of 2 with the last key's value 0.
    for (const int rate : {10, 0, -5, 1000000}) {
        std::unique_ptr<Particles> p(FromText(
            SystemText(1, "$partend 2\n" + ParticleCurveLine("$part_alpha", StraightParticleKeys(1, 0, 2), rate))));
        const auto& samples = p->GetGroup()->curveTables[6]->samples;
        ASSERT_GE(samples.size(), 2u) << rate;
        EXPECT_LE(samples.size(), 5000u) << rate;
        EXPECT_EQ(samples.back().time, 2.0f);
        EXPECT_EQ(samples.back().value, 0.0f);
        if (rate == 10) {
            // At rate 10 over 2 seconds this is about 21 samples, and sample 5 at time 0.5 on a
            // line from 1 to 0 is 1 − 0.5/2 = 0.75.
            EXPECT_NEAR(double(samples.size()), 21.0, 1.0);
            EXPECT_NEAR(samples[5].value, 0.75f, 0.01f);  // a straight curve stays straight
        }
    }
}

// --- Sorting, atlas cells, finishing ------------------------------------------

TEST_F(ParticlesTest, SortedSystemsOrderLiveParticlesFarthestFirst)
{
    // The camera sits at the origin; space 1 keeps spawn points in world space and flag 1 turns
    // sorting on.
    Scene scene(nullptr);
    scene.GetCamera()->SetPosition({0, 0, 0});
    const std::string text = SystemText(4, "$emit 2\n$space 1\n$flags 1\n");
    std::unique_ptr<Particles> p(FromText(text, &scene));
    for (const float z : {1.0f, 5.0f, 3.0f}) {
        const D3DXVECTOR3 at{0, 0, z};
        p->Emit(&at, nullptr, nullptr, nullptr, -1, nullptr);
    }
    p->Update(kStep);
    // Sorting reorders records by distance from the camera, farthest first (5, 3, 1), and leaves
    // the free record last.
    EXPECT_EQ(p->GetParticle(0).position.z, 5.0f);
    EXPECT_EQ(p->GetParticle(1).position.z, 3.0f);
    EXPECT_EQ(p->GetParticle(2).position.z, 1.0f);
    EXPECT_EQ(p->GetParticle(3).state, 0);

    // Without a scene there is no camera to sort toward, and no crash.
    std::unique_ptr<Particles> loose(FromText(text));
    loose->Emit(nullptr, nullptr, nullptr, nullptr, -1, nullptr);
    loose->Update(kStep);
    EXPECT_EQ(loose->GetLiveCount(), 1);
}

TEST_F(ParticlesTest, AtlasCellsPickTheirRectangleOfTheGrid)
{
    // A single particle in cell 4 of the atlas grid, built with the view looking along +z.
    std::unique_ptr<Particles> p(FromText(SystemText(1, "$emit 2\n$texgrid 2\n")));
    p->Emit(nullptr, nullptr, nullptr, nullptr, 4, nullptr);
    p->Update(kStep);
    p->BuildBillboards({0, 0, 1}, {-1, 0, 0}, {0, 1, 0});
    ASSERT_EQ(p->GetDrawnCount(), 1);
    const ParticleVertex* v = p->GetVertices();
    const float expected[4][2] = {{0.33f, 0.66f}, {0.33f, 0.33f}, {0.66f, 0.33f}, {0.66f, 0.66f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(v[i].u, expected[i][0]);
        EXPECT_FLOAT_EQ(v[i].v, expected[i][1]);
    }
    // Corners: half sizes 1 about the particle, vertex 0 at side - up.
    EXPECT_EQ(v[0].x, -1.0f);
    EXPECT_EQ(v[0].y, -1.0f);
    EXPECT_EQ(v[2].x, 1.0f);
    EXPECT_EQ(v[2].y, 1.0f);
    // No curves or channels dim it, so the colour is opaque white.
    EXPECT_EQ(v[0].colour, 0xFFFFFFFFu);

    // A cell outside the grid leaves the quad's coordinates as they were.
    p->GetParticle(0).cell = 9;
    p->BuildBillboards({0, 0, 1}, {-1, 0, 0}, {0, 1, 0});
    EXPECT_FLOAT_EQ(v[2].u, 0.66f);
    // A particle of alpha 0 is not drawn.
    p->GetParticle(0).alpha = 0.0f;
    p->BuildBillboards({0, 0, 1}, {-1, 0, 0}, {0, 1, 0});
    EXPECT_EQ(p->GetDrawnCount(), 0);
}

// The view looks along +x, so a quarter turn in the view plane and one about the system's z axis
// move vertex 0 to different corners.
TEST_F(ParticlesTest, ARotationFromEmitSpinsTheQuadInTheViewPlaneOrAboutTheSystemsZAxis)
{
    // The view looks along +x: side +z, up +y. Unturned, vertex 0 lies at
    // side - up = (0, -1, 1) from the particle.
    const D3DXVECTOR3 dir{1, 0, 0}, side{0, 0, 1}, up{0, 1, 0};
    struct Case {
        const char* settings;
        float yaw;  // of the node
        D3DXVECTOR3 corner0, corner1;
    };
    const Case cases[] = {
        // Roll 0: a quarter turn about the view axis, the quad still faces the view.
        {"$roll 0\n", 0.0f, {0, -1, -1}, {0, -1, 1}},
        // Roll 1 in the node's space: about the system's z axis, leaving the view plane.
        {"$roll 1\n", 0.0f, {1, 0, 1}, {-1, 0, 1}},
        // Roll 1 in world space: about the node's turned z axis, here the view axis again.
        {"$roll 1\n$space 1\n", kPi / 2, {0, -1, -1}, {0, -1, 1}},
    };
    const float quarter = kPi / 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        std::unique_ptr<Particles> p(FromText(SystemText(1, std::string("$emit 2\n") + c.settings)));
        // The node's yaw only matters when the space is 1, where the roll axis is the node's
        // turned z axis.
        p->SetOrientation(QuaternionFromAngles({c.yaw, 0, 0}));
        p->Emit(nullptr, nullptr, nullptr, nullptr, -1, &quarter);
        p->Update(kStep);
        // The rotation given to Emit is stored as it is when no rotation curve is present.
        ASSERT_EQ(p->GetParticle(0).rotation, quarter);
        p->BuildBillboards(dir, side, up);
        ASSERT_EQ(p->GetDrawnCount(), 1);
        const ParticleVertex* v = p->GetVertices();
        const D3DXVECTOR3 at = p->GetParticle(0).position;
        for (const auto& [vertex, expected] : {std::pair{v[0], c.corner0}, std::pair{v[1], c.corner1}}) {
            EXPECT_NEAR(vertex.x - at.x, expected.x, 1e-5f);
            EXPECT_NEAR(vertex.y - at.y, expected.y, 1e-5f);
            EXPECT_NEAR(vertex.z - at.z, expected.z, 1e-5f);
        }
    }

    // A rotation curve overrides the rotation given to Emit.
    std::unique_ptr<Particles> curved(
        FromText(SystemText(1, "$emit 2\n" + ParticleCurveLine("$part_rot", StraightParticleKeys(0.5f, 0.5f, 3)))));
    curved->Emit(nullptr, nullptr, nullptr, nullptr, -1, &quarter);
    curved->Update(kStep);
    // The curve value 0.5 replaces the quarter turn given to Emit.
    EXPECT_NEAR(curved->GetParticle(0).rotation, 0.5f, 1e-5f);
}

TEST_F(ParticlesTest, AFinishedSystemLeavesOnlyTheTransparentListOfItsScene)
{
    // Two nodes of one short-lived system: one in the transparent list, one in the opaque list,
    // both in the same scene.
    auto* scene = new Scene(nullptr);
    const std::string text = SystemText(1, "$emit 2\n$enbld 0\n$partend 0.02\n");
    Particles* inTransparent = FromText(text, scene);
    Particles* inOpaque = FromText(text, scene);
    inTransparent->AddFlags(kParticlesDeleteFinished);
    scene->AddTransparentObject(inTransparent);
    scene->AddRenderObject(inOpaque);
    for (Particles* p : {inTransparent, inOpaque}) p->Emit(nullptr, nullptr, nullptr, nullptr, -1, nullptr);

    // After one step (1/60 ≈ 0.017) the particle, with a life of 0.02, still lives, so the node
    // stays.
    scene->Update(kStep);
    EXPECT_EQ(scene->GetTransparentCount(), 1);
    // At 2/60 ≈ 0.033 the particle is past its life; the flagged node is removed from the list and
    // deleted, leaving one registered system.
    scene->Update(kStep);  // both particles die; the finished node goes at once
    EXPECT_EQ(scene->GetTransparentCount(), 0);
    EXPECT_EQ(g_ParticlesManager->GetCount(), 1);
    scene->Update(kStep);
    // A finished node of the opaque list never leaves it.
    inOpaque->AddFlags(kParticlesDeleteFinished);
    scene->Update(kStep);
    // Even flagged and finished, the opaque node stays in its list.
    EXPECT_EQ(scene->GetOpaqueCount(), 1);
    delete scene;
    // Deleting the scene deletes the node it still holds, so none stays registered.
    EXPECT_EQ(g_ParticlesManager->GetCount(), 0);

    // A node of no scene (a control's own) is simply left alone.
    std::unique_ptr<Particles> loose(FromText(text));
    loose->AddFlags(kParticlesDeleteFinished);
    loose->Update(kStep);
    EXPECT_EQ(g_ParticlesManager->GetCount(), 1);
}

TEST_F(ParticlesTest, EffectChannelsDriveTheSystemColourAndAlpha)
{
    // The test shows channel 9 sets the system alpha, channel 11 the green, channel 1 the y
    // position, and channel 6 is absent.
    std::unique_ptr<Particles> p(FromText(SystemText(1, "$emit 2\n")));
    *GetAnimatedChannel(p.get(), 9) = 0.25f;
    *GetAnimatedChannel(p.get(), 11) = 0.5f;
    *GetAnimatedChannel(p.get(), 1) = 4.0f;
    EXPECT_EQ(p->GetSystemAlpha(), 0.25f);
    EXPECT_EQ(p->GetColour(), D3DXVECTOR3(1, 0.5f, 1));
    EXPECT_EQ(p->GetPositionValue(false), D3DXVECTOR3(0, 4, 0));
    EXPECT_EQ(GetAnimatedChannel(p.get(), 6), nullptr);  // a system has no scale channel
    // The drawn colour carries them.
    p->Emit(nullptr, nullptr, nullptr, nullptr, -1, nullptr);
    p->Update(kStep);
    p->BuildBillboards({0, 0, 1}, {-1, 0, 0}, {0, 1, 0});
    // Alpha 0.25 × 255 = 63.75 gives 0x3F and green 0.5 × 255 = 127.5 gives 0x7F, with red and
    // blue at 0xFF.
    EXPECT_EQ(p->GetVertices()[0].colour, 0x3FFF7FFFu);
}

TEST_F(ParticlesTest, AParentMovesTheSystemAndItsSpawnPoint)
{
    std::unique_ptr<Particles> parent(FromText(SystemText(1, "$emit 2\n")));
    std::unique_ptr<Particles> child(FromText(SystemText(1, "$emit 2\n$space 1\n")));
    AttachToParent(parent.get(), child.get());
    parent->SetPosition({10, 0, 0});
    child->SetPosition({0, 2, 0});
    // The world matrix is rebuilt only on this call, so the parent's move of 10 reaches the child
    // here.
    child->UpdateWorldMatrix(nullptr);
    EXPECT_EQ(child->GetPositionValue(true), D3DXVECTOR3(10, 2, 0));
    child->Emit(nullptr, nullptr, nullptr, nullptr, -1, nullptr);
    child->Update(kStep);
    // With space 1 the spawn point is the world position, parent's move included: (10, 2, 0).
    EXPECT_EQ(child->GetParticle(0).position, D3DXVECTOR3(10, 2, 0));
    child->RemoveFromParent();
}

// A system under a parent under a root, made current each time: every move
// of the root must reach it again, however often it was rebuilt between.
TEST_F(ParticlesTest, EveryMoveOfAGrandparentReachesTheSystem)
{
    std::unique_ptr<Particles> root(FromText(SystemText(1, "$emit 2\n")));
    std::unique_ptr<Particles> mid(FromText(SystemText(1, "$emit 2\n")));
    std::unique_ptr<Particles> leaf(FromText(SystemText(1, "$emit 2\n")));
    AttachToParent(root.get(), mid.get());
    AttachToParent(mid.get(), leaf.get());
    leaf->SetPosition({0, 0, 1});
    for (float x : {10.0f, 20.0f, 30.0f}) {
        root->SetPosition({x, 0, 0});
        // Moving the root must mark the grandchild dirty, however many times it was rebuilt
        // before.
        EXPECT_NE(leaf->GetDirtyFlags(), 0u) << x;
        // Parents first, as a scene list in file order draws them.
        for (Particles* p : {root.get(), mid.get(), leaf.get()})
            if (p->GetDirtyFlags()) p->UpdateWorldMatrix(nullptr);
        // The leaf sits at the root's new x plus its own offset of 1 on z.
        EXPECT_EQ(leaf->GetPositionValue(true), D3DXVECTOR3(x, 0, 1));
    }
    leaf->RemoveFromParent();
    mid->RemoveFromParent();
}

}  // namespace
