// The ship in flight, on input fed below the devices as a replay feeds it:
// aiming by the cursor and by the pad's stick, the fire cadence of each
// slot, the double press that charges, the volley a charge lets go, the
// repulse blast, the boost with its flame and puffs, the speed limit, and
// the ship's block of a saved game state.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/game/ShipTestSupport.h"
#include "core/MemoryFile.h"
#include "game/WorldStateHash.h"
#include "game/entities/DFAsteroid.h"
#include "game/PlayerInput.h"
#include "scene/CameraKV.h"

namespace {
class ShipFlightTest : public ShipTest {
protected:
    // The device state of the frame, without running a tick.
    void Poll(const InputFrame& frame)
    {
        input.frame = frame;
        // The devices poll the frame just stored here, so it must be set before
        // `PollInputDevices`. Otherwise they would read the previous frame.
        PollInputDevices(true);
    }
    // The player's command the devices give for the frame, aimed through
    // the host's camera.
    PlayerCommand CommandOf(const InputFrame& frame)
    {
        Poll(frame);
        // Reading the command without stepping lets a test hand it straight to `HandleButtons`.
        // The force or velocity can then be read before a tick moves the ship.
        return ReadPlayerCommand(World().inputMode, host->GetScene()->GetCamera());
    }
    static D3DXVECTOR3 Forward(const DFShip* ship)
    {
        D3DXVECTOR3 forward;
        ship->GetForward(forward);
        return forward;
    }
    static bool Near(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float tolerance = 1e-4f)
    {
        // Euclidean distance of the difference, so each component may be off by up to the
        // tolerance but the error is bounded as a whole.
        return VectorLength(a - b) <= tolerance;
    }
    // The pad's state with the cursor resting where it was.
    static InputFrame Pad(uint16_t buttons, int16_t x, int16_t y)
    {
        // (700, 300) is the cursor that aims the ship along +x in the first test. A pad frame
        // built on it leaves the mouse unmoved, with no `dx`. This matters because a mouse move
        // hands the aim back to the mouse.
        InputFrame f = Cursor(700, 300);
        f.padConnected = true;
        f.pad.buttons = buttons;
        f.pad.thumbLX = x;
        f.pad.thumbLY = y;
        return f;
    }
    int LastShotId() const
    {
        int id = -1;
        // Largest id among the player's bullets, or -1 with none. `ShotsAfter` takes it as the
        // marker past which shots count as new.
        for (const auto& b : game->GetWorld()->playerBullets) id = std::max(id, int(b->id));
        return id;
    }
};
}  // namespace

TEST_F(ShipFlightTest, TheShipTurnsToTheCursorsPointOnThePlaneEveryTick)
{
    DFShip* ship = StartPlay();
    struct Row {
        int x, y;
        D3DXVECTOR3 aim;
    };
    // The camera looks straight down with +z up the screen.
    const Row rows[] = {{700, 300, {1, 0, 0}}, {400, 50, {0, 0, 1}}, {100, 300, {-1, 0, 0}}, {400, 550, {0, 0, -1}}};
    for (const Row& row : rows) {
        // The trace packs the cursor into one number, e.g. (700, 300) shows as 700300.
        SCOPED_TRACE(row.x * 1000 + row.y);
        Step(Cursor(row.x, row.y));
        EXPECT_TRUE(Near(ship->aimDir, row.aim)) << ship->aimDir.x << " " << ship->aimDir.z;
        EXPECT_TRUE(Near(Forward(ship), row.aim));
        // Local +z turned by the body's orientation must land on the aim. This means the physics
        // body, `GetForward` and `aimDir` all agree.
        EXPECT_TRUE(Near(RotateVectorByQuaternion({0, 0, 1}, BodyOf(ship)->GetOrientation()), row.aim));
    }
    // A cursor right on the ship gives no direction: the aim stays, finite.
    const std::optional<PickCamera> pick = PickCameraOf(g_CameraKV);
    ASSERT_TRUE(pick);
    D3DXPLANE plane;
    // The plane y = 0 with its normal up: the plane the ship flies in and the cursor is picked on.
    PlaneFromPointNormal({0, 0, 0}, {0, 1, 0}, plane);
    Step(Cursor(600, 200));
    D3DXVECTOR3 hit;
    ASSERT_TRUE(g_Mouse->PickOnPlane(*pick, plane, hit));
    // The ship is put exactly on the cursor's picked point and stopped, so on the next step the
    // cursor-to-ship vector has zero length. Normalising it would give non-finite values, which
    // the checks below rule out.
    MoveTo(ship, hit);
    BodyOf(ship)->SetLinearVelocity({0, 0, 0});
    const D3DXVECTOR3 before = ship->aimDir;
    Step(Cursor(600, 200));
    EXPECT_TRUE(std::isfinite(ship->aimDir.x) && std::isfinite(ship->aimDir.z));
    EXPECT_TRUE(Near(ship->aimDir, before));
}

TEST_F(ShipFlightTest, PadButtonFourTakesTheAimToTheLeftStickWhichKeepsItAtRest)
{
    DFShip* ship = StartPlay();
    DFWorld& world = World();
    Step(Cursor(700, 300));
    ASSERT_EQ(world.inputMode, kInputMouse);
    // The stick alone does not take over from the mouse.
    Step(Pad(0, 0, 32767));
    EXPECT_EQ(world.inputMode, kInputMouse);
    EXPECT_TRUE(Near(ship->aimDir, {1, 0, 0}));
    // The same stick with `PAD_A` held switches to pad mode, and the stick's +y maps to +z, up the
    // screen.
    Step(Pad(PAD_A, 0, 32767));
    EXPECT_EQ(world.inputMode, kInputPad);
    EXPECT_TRUE(Near(ship->aimDir, {0, 0, 1}));
    Step(Pad(0, -32768, 0));
    EXPECT_TRUE(Near(ship->aimDir, {-1, 0, 0}));
    // A centred stick gives no direction, so the last aim, -x from the full-left stick, is kept.
    Step(Pad(0, 0, 0));
    EXPECT_TRUE(Near(ship->aimDir, {-1, 0, 0}));
    EXPECT_TRUE(Near(Forward(ship), {-1, 0, 0}));
    // A move of the mouse takes it back.
    InputFrame moved = Cursor(705, 300);
    // The cursor position alone is not enough; the frame also carries a relative move `dx` of 5.
    moved.mouse.dx = 5;
    Step(moved);
    EXPECT_EQ(world.inputMode, kInputMouse);
}

TEST_F(ShipFlightTest, HeldFireShootsSlotZeroEveryPointThreeSecondsAndEmptySlotsOnlyCoolDown)
{
    DFShip* ship = StartPlay();
    std::vector<int> fired;
    int last = LastShotId();
    // 100 ticks of held fire. Every tick checks that at most one new shot appeared and moves the
    // marker past it.
    for (int tick = 0; tick < 100; ++tick) {
        Step(Fire());
        const std::vector<DFBullet*> shots = ShotsAfter(last);
        if (shots.empty()) continue;
        EXPECT_EQ(shots.size(), 1u) << tick;
        EXPECT_EQ(shots[0]->kind, kWeaponBullet);
        EXPECT_EQ(shots[0]->ownerId, ship->id);
        fired.push_back(tick);
        last = LastShotId();
        if (fired.size() == 1) {
            // The first shot restarts every slot: 0.15 x the factors 2, 5, 5, 5.
            EXPECT_FLOAT_EQ(ship->cooldowns[0], 0.3f);
            for (int slot = 1; slot < 4; ++slot) EXPECT_FLOAT_EQ(ship->cooldowns[slot], 0.75f);
            EXPECT_EQ(PlayingVoicesOf(kSoundShipBullet), 1);
        }
    }
    ASSERT_GE(fired.size(), 5u);
    EXPECT_EQ(fired[0], 0);
    // A 0.3 s cooldown comes round every 18 ticks, give or take one for where the cooldown crosses
    // zero within a tick.
    for (size_t i = 1; i < fired.size(); ++i) EXPECT_NEAR(fired[i] - fired[i - 1], 18, 1) << i;
    EXPECT_EQ(World().achievementProgress.values[kProgressFirstShot], 0);
}

TEST_F(ShipFlightTest, ASecondPressWithinHalfASecondChargesAndOneAtTheWindowsEndOpensANewWindow)
{
    DFShip* ship = StartPlay();
    struct Row {
        const char* what;
        float window;  // left before the press's tick
        bool charging;
        float windowAfter;
    };
    const Row rows[] = {
        {"no window", 0.0f, false, 0.5f},
        {"inside the window", 0.25f, true, 0.0f},
        {"a tick before its end", 2.0f * kTick, true, 0.0f},
        {"exactly at its end", kTick, false, 0.5f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // An empty step first releases fire, so the `Fire()` below is a new press rather than a
        // held one. The fields are reset so each row starts from its own window only.
        Step();
        ship->charging = false;
        ship->charge = 0.0f;
        ship->pressWindow = row.window;
        Step(Fire());
        EXPECT_EQ(ship->charging, row.charging);
        EXPECT_FLOAT_EQ(ship->pressWindow, row.windowAfter);
    }
    // Played: press, let go, press again ten ticks later; the held charge
    // grows by 3 a second and nothing fires while it does.
    Step();
    ship->charging = false;
    ship->pressWindow = 0.0f;
    // Thirty idle ticks let any window left by the rows run out.
    for (int tick = 0; tick < 30; ++tick) Step();
    Step(Fire());
    // The press tick plus nine idle ticks puts the second press ten ticks after the first, inside
    // the 0.5 s window.
    for (int tick = 0; tick < 9; ++tick) Step();
    ASSERT_FALSE(ship->charging);
    Step(Fire());
    ASSERT_TRUE(ship->charging);
    const int last = LastShotId();
    for (int tick = 0; tick < 30; ++tick) Step(Fire());
    // Thirty ticks of holding at 3 per second: 3 × 30 × kTick.
    EXPECT_NEAR(ship->charge, 3.0f * 30.0f * kTick, 1e-4f);
    EXPECT_TRUE(ShotsAfter(last).empty());
    EXPECT_EQ(PlayingVoicesOf(kSoundShipCharge), 1);
    EXPECT_EQ(Template(kParticleAbsorb)->IsPlaying(), true);
}

TEST_F(ShipFlightTest, AVolleyLeavesInAnArrowheadBehindTheLeadingShot)
{
    DFShip* ship = StartPlay();
    struct Row {
        float charge;
        std::vector<D3DXVECTOR3> points;
    };
    // Rows: one shot below a charge of 2, then one shot per whole unit of charge (4.9 gives four)
    // and five at 7. Even counts sit ±0.25 to the sides. Each further pair steps 0.5 back along -z
    // and 0.5 further out.
    const Row rows[] = {
        {0.0f, {{0, 0, 0}}},
        {1.5f, {{0, 0, 0}}},
        {2.0f, {{0.25f, 0, 0}, {-0.25f, 0, 0}}},
        {3.0f, {{0, 0, 0}, {0.5f, 0, -0.5f}, {-0.5f, 0, -0.5f}}},
        {4.9f, {{0.25f, 0, 0}, {-0.25f, 0, 0}, {0.75f, 0, -0.5f}, {-0.75f, 0, -0.5f}}},
        {7.0f, {{0, 0, 0}, {0.5f, 0, -0.5f}, {-0.5f, 0, -0.5f}, {1, 0, -1}, {-1, 0, -1}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.charge);
        ship->aimDir = {0, 0, 1};
        ship->charge = row.charge;
        const int last = LastShotId();
        // `FireWeapon` is called directly, so neither input nor cooldowns gate it; only the charge
        // shapes the volley.
        ship->FireWeapon(0);
        const std::vector<DFBullet*> shots = ShotsAfter(last);
        ASSERT_EQ(shots.size(), row.points.size());
        for (size_t i = 0; i < shots.size(); ++i) {
            EXPECT_TRUE(Near(PositionOf(shots[i]), row.points[i])) << i;
            EXPECT_EQ(shots[i]->direction, D3DXVECTOR3(0, 0, 1));
        }
    }
}

TEST_F(ShipFlightTest, AReleasedChargeFiresEverySlotOnceOrWaitsForAnyCooldownToRunOut)
{
    DFShip* ship = StartPlay();
    const int32_t weapons[4] = {kWeaponBullet, kWeaponMissile, kWeaponSidewinder, kWeaponLaser};
    std::copy(weapons, weapons + 4, ship->weapons);
    // Below 2: one shot a slot, whatever their cooldowns.
    ship->cooldowns[1] = ship->cooldowns[2] = ship->cooldowns[3] = 0.5f;
    ship->charge = 1.5f;
    int last = LastShotId();
    Step();
    std::vector<DFBullet*> shots = ShotsAfter(last);
    ASSERT_EQ(shots.size(), 4u);
    for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(shots[size_t(slot)]->kind, weapons[slot]);
    EXPECT_EQ(ship->charge, 0.0f);
    EXPECT_EQ(PlayingVoicesOf(kSoundShipChargeFire), 1);

    // Every slot cooling: the volley waits with its charge, then goes.
    for (float& cooldown : ship->cooldowns) cooldown = 0.5f;
    // With every slot at 0.5 s the charge is held untouched. It goes as one volley once the
    // cooldowns run out, about 30 ticks later. A charge of 3 gives three shots per slot: 12.
    ship->charge = 3.0f;
    last = LastShotId();
    int tick = 0;
    for (; tick < 25; ++tick) Step();
    EXPECT_TRUE(ShotsAfter(last).empty());
    EXPECT_EQ(ship->charge, 3.0f);
    while (ShotsAfter(last).empty() && tick < 60) {
        Step();
        ++tick;
    }
    EXPECT_NEAR(tick, 31, 1);
    EXPECT_EQ(ShotsAfter(last).size(), 12u);  // three a slot
    EXPECT_EQ(ship->charge, 0.0f);
}

TEST_F(ShipFlightTest, TheRepulseBlastPushesWithinTwentyFiveUnitsHarderTheMoreItIsCharged)
{
    DFShip* ship = StartPlay();
    DFWorld& world = World();
    ship->weapons[3] = kWeaponRepulse;
    // The near rock is 5 units away along x, inside the 25-unit reach. The far one sits at 26
    // along z, just outside it.
    DFAsteroid* near = world.CreateAsteroid(kEntityAsteroidBig, {5, 0, 0}, {0, 0, 0}, -1, false);
    DFAsteroid* far = world.CreateAsteroid(kEntityAsteroidBig, {0, 0, 26}, {0, 0, 0}, -1, false);
    struct Row {
        float charge;
        float strength;
        int burst;
    };
    // Strength by row: 200 up to a charge of 1, 600 at 3, 1000 at 7. The big burst replaces the
    // small one from a charge of 3 in these rows.
    for (const Row& row : {Row{0.0f, 200, kParticleWeaponRepulse}, Row{1.0f, 200, kParticleWeaponRepulse},
                           Row{3.0f, 600, kParticleWeaponRepulseBig}, Row{7.0f, 1000, kParticleWeaponRepulseBig}}) {
        SCOPED_TRACE(row.charge);
        // Forces and both burst templates are cleared each row, so the force and live count read
        // are this firing's alone.
        for (const DFAsteroid* rock : {near, far}) BodyOf(rock)->SetForce({0, 0, 0});
        Template(kParticleWeaponRepulse)->Reset(false);
        Template(kParticleWeaponRepulseBig)->Reset(false);
        ship->charge = row.charge;
        const int last = LastShotId();
        ship->FireWeapon(3);
        EXPECT_TRUE(ShotsAfter(last).empty());
        // Slot 3's cooldown is its factor 5 times 0.25, giving 1.25 s.
        EXPECT_FLOAT_EQ(ship->cooldowns[3], 0.25f * 5.0f);
        // The push falls off linearly with distance: strength × (1 − 5/25), e.g. 200 × 0.8 = 160
        // for the weakest row.
        EXPECT_NEAR(BodyOf(near)->GetForce().x, row.strength * (1.0f - 5.0f / 25.0f), 1e-3f);
        EXPECT_EQ(BodyOf(far)->GetForce(), D3DXVECTOR3(0, 0, 0));
        EXPECT_EQ(Template(row.burst)->GetLiveCount(), 1);
    }
}

TEST_F(ShipFlightTest, TheBoostPushesAlongTheAimLightsTheFlameAndPuffsEveryPointFourFiveUnits)
{
    DFShip* ship = StartPlay();
    ASSERT_NE(ship->thrustFlame, nullptr);  // the mesh's "Thrust" tag
    EXPECT_EQ(ship->thrustFlame->GetParent(), ship->mesh);
    InputFrame boost = Cursor(700, 300);
    // Right mouse button held (high bit set) is the boost.
    boost.mouse.buttons[1] = 0x80;
    Step(Cursor(700, 300));
    ASSERT_TRUE(Near(ship->aimDir, {1, 0, 0}));
    BodyOf(ship)->SetForce({0, 0, 0});
    // Force is zeroed and `HandleButtons` called directly, so the force read is the boost alone:
    // 15 along the +x aim.
    ship->HandleButtons(CommandOf(boost), kTick);
    EXPECT_TRUE(Near(BodyOf(ship)->GetForce(), {15, 0, 0}));
    EXPECT_TRUE(ship->thrusting);
    EXPECT_EQ(World().achievementProgress.values[kProgressFirstBoost], 0);

    // The flame and the thrust sound follow the boost step by step: on while held, off on the
    // first step without it.
    Step(boost);
    EXPECT_TRUE(ship->thrustFlame->IsPlaying());
    EXPECT_EQ(PlayingVoicesOf(kSoundShipThrust), 1);
    Step(Cursor(700, 300));
    EXPECT_FALSE(ship->thrustFlame->IsPlaying());
    EXPECT_EQ(PlayingVoicesOf(kSoundShipThrust), 0);

    // A puff each time the distance budget runs out, two units behind: the
    // puffs lie 0.45 units of flight apart, give or take a tick's travel.
    MoveTo(ship, {-20, 0, 0});
    BodyOf(ship)->SetLinearVelocity({10, 0, 0});
    ship->exhaustTimer = 0.0f;
    float flown = 0.0f;
    std::vector<float> puffs;
    for (int tick = 0; tick < 40; ++tick) {
        const D3DXVECTOR3 before = PositionOf(ship);
        const float budget = ship->exhaustTimer;
        Template(kParticleThrustSmoke)->Reset(false);
        Step(boost);
        const float step = VectorLength(PositionOf(ship) - before);
        flown += step;
        const Particles* smoke = Template(kParticleThrustSmoke);
        // A puff is recognised by the budget rising above its value before the step, i.e. being
        // refilled.
        if (ship->exhaustTimer <= budget) continue;
        if (!puffs.empty()) {
            // Flight between puffs is at least 0.45 and less than 0.45 plus this tick's travel.
            // Overshoot within one tick is allowed.
            EXPECT_GE(flown - puffs.back(), 0.45f) << tick;
            EXPECT_LT(flown - puffs.back(), 0.45f + step) << tick;
        }
        puffs.push_back(flown);
        bool behind = false;
        for (int i = 0; i < smoke->GetRecordCount(); ++i)
            behind = behind ||
                (smoke->GetParticle(i).state != 0 &&
                 Near(smoke->GetParticle(i).spawnPosition, PositionOf(ship) - D3DXVECTOR3(2, 0, 0), 0.2f));
        EXPECT_TRUE(behind) << tick;
    }
    EXPECT_GE(puffs.size(), 12u);
}

TEST_F(ShipFlightTest, TheSpeedIsCutToThirtyAndExactlyThirtyIsKept)
{
    DFShip* ship = StartPlay();
    struct Row {
        D3DXVECTOR3 velocity, after;
    };
    // Rows: exactly 30 and 29.5 are kept; 40 and 30.5 cut to 30. (30, 0, 40) has length 50 and
    // scales by 30/50 = 0.6 to (18, 0, 24), keeping its direction.
    for (const Row& row :
         {Row{{30, 0, 0}, {30, 0, 0}}, Row{{0, 0, -29.5f}, {0, 0, -29.5f}}, Row{{40, 0, 0}, {30, 0, 0}},
          Row{{0, 0, 30.5f}, {0, 0, 30}}, Row{{30, 0, 40}, {18, 0, 24}}}) {
        BodyOf(ship)->SetLinearVelocity(row.velocity);
        // An empty frame adds no boost force, so only the speed limit acts.
        ship->HandleButtons(CommandOf(InputFrame()), kTick);
        EXPECT_TRUE(Near(BodyOf(ship)->GetLinearVelocity(), row.after)) << row.velocity.x << " " << row.velocity.z;
    }
}

TEST_F(ShipFlightTest, TheShipsBlockWritesItsFieldsAtTheirOffsetsAndReadsThemBack)
{
    DFShip* ship = StartPlay();
    // Each field gets a value distinct from its neighbours, so a shifted offset would show.
    ship->aimDir = {0.6f, 0, 0.8f};
    const int32_t weapons[4] = {4, 1, 2, 3};
    std::copy(weapons, weapons + 4, ship->weapons);
    for (int i = 0; i < 4; ++i) {
        ship->cooldownFactors[i] = 1.5f + float(i);
        ship->cooldowns[i] = 0.125f * float(i);
    }
    ship->charging = true;
    ship->wasCharging = false;
    ship->charge = 2.5f;
    ship->pressWindow = 0.25f;
    ship->autopilot = true;
    ship->turnRate = 0.75f;
    ship->pilotMode = 3;
    ship->decisionTimer = 1.25f;
    ship->modeRepeats = 2;
    ship->destination = {7, 0, -9};
    ship->targetId = 41;
    ship->bombTimer = 0.5f;
    ship->thrusting = false;
    ship->wasThrusting = true;
    ship->exhaustTimer = 0.375f;
    MemoryFile file(0);
    ship->WriteSnapshot(file);
    file.Rewind();
    // The entity's common record takes the first 96 bytes and the ship's block 113. The block is
    // packed with no padding: the two one-byte flags at 60 and 61 put the floats that follow at
    // odd offsets such as 71.
    ASSERT_EQ(file.GetRemaining(), 96 + 113);
    const uint8_t* block = file.GetData() + 96;
    EXPECT_EQ(ValueAt<D3DXVECTOR3>(block, 0), ship->aimDir);
    EXPECT_EQ(ValueAt<int32_t>(block, 12), 4);
    EXPECT_EQ(ValueAt<float>(block, 28), 1.5f);
    // The cooldowns start at 44, so 48 holds slot 1's 0.125 × 1. Slot 0's 0 sits at 44.
    EXPECT_EQ(ValueAt<float>(block, 48), 0.125f);
    EXPECT_EQ(block[60], 1);
    EXPECT_EQ(block[61], 0);
    EXPECT_EQ(ValueAt<float>(block, 62), 2.5f);
    EXPECT_EQ(ValueAt<float>(block, 66), 0.25f);
    EXPECT_EQ(block[70], 1);
    EXPECT_EQ(ValueAt<float>(block, 71), 0.75f);
    EXPECT_EQ(ValueAt<int32_t>(block, 75), 3);
    EXPECT_EQ(ValueAt<float>(block, 79), 1.25f);
    EXPECT_EQ(ValueAt<int32_t>(block, 83), 2);
    EXPECT_EQ(ValueAt<D3DXVECTOR3>(block, 87), D3DXVECTOR3(7, 0, -9));
    EXPECT_EQ(ValueAt<int32_t>(block, 99), 41);
    EXPECT_EQ(ValueAt<float>(block, 103), 0.5f);
    EXPECT_EQ(block[107], 0);
    EXPECT_EQ(block[108], 1);
    EXPECT_EQ(ValueAt<float>(block, 109), 0.375f);

    // Read back into a new ship, field for field; a block cut short is not read.
    DFShip* copy = World().SpawnShip(true, true);
    file.Rewind();
    DFEntitySnapshot record;
    // Reading the common record first leaves the file at the ship's block for `ExpectReadsBack`.
    ASSERT_TRUE(DFEntity::ReadSnapshot(record, file));
    ExpectReadsBack(copy, record, file, block, 113);

    MemoryFile cut(0);
    // One byte short of 113. The fresh ship keeps its spawned `charge` 0 and `targetId` -1, so
    // nothing of the block was taken.
    cut.Write(block, 112);
    cut.Rewind();
    DFShip* fresh = World().SpawnShip(true, true);
    std::vector<EntityLinkFixup> fixups;
    fresh->ReadSnapshot(record, cut, fixups);
    EXPECT_EQ(fresh->charge, 0.0f);
    EXPECT_EQ(fresh->targetId, -1);
}

// A flight through every weapon, fed twice from the same seed, gives the
// same world on every tick; the pad's stick in place of the cursor parts
// the runs from the tick it takes over.
TEST_F(ShipFlightTest, TheSameFedFlightGivesTheSameWorldOnEveryTick)
{
    auto fly = [&](bool padTakesOver) {
        // The seed is set before `StartPlay`, so both runs draw the same random numbers from the
        // start.
        SetRandomSeed(7);
        DFShip* ship = StartPlay();
        DFWorld& world = World();
        world.SpawnAsteroidRing(4);
        const int32_t weapons[4] = {kWeaponLaser, kWeaponMissile, kWeaponSidewinder, kWeaponRepulse};
        std::copy(weapons, weapons + 4, world.loadout.weapons);
        std::copy(weapons, weapons + 4, ship->weapons);
        std::vector<uint64_t> hashes;
        for (int tick = 0; tick < 240; ++tick) {
            // The cursor circles the ship; fire is held, let go, pressed
            // twice to charge; the boost comes and goes.
            const float angle = float(tick) * 0.05f;
            // The cursor circles the screen point (400, 300) at radius 200, turning 0.05 rad per
            // tick.
            InputFrame frame = Cursor(400 + int(200 * std::cos(angle)), 300 + int(200 * std::sin(angle)));
            // Fire is held through tick 59, pressed for ticks 100–103, then pressed again from
            // 110. The gap of six ticks falls inside the 0.5 s window, so the second press
            // charges.
            if (tick < 60 || (tick >= 100 && tick < 104) || (tick >= 110 && tick < 170)) frame.mouse.buttons[0] = 0x80;
            // The boost is held for the first 20 of every 50 ticks.
            if (tick % 50 < 20) frame.mouse.buttons[1] = 0x80;
            if (padTakesOver && tick >= 200) {
                frame.padConnected = true;
                frame.pad.buttons = PAD_A;
                frame.pad.thumbLX = 20000;
            }
            Step(frame);
            // `aimDir.x`'s hash is mixed in so that a change of aim alone shows in the hash too.
            hashes.push_back(HashWorldState(world) ^ uint64_t(std::hash<float>()(ship->aimDir.x)));
        }
        EXPECT_GT(world.nextId, 15);  // the weapons fired
        // The game is stopped so the next run starts a new one from the seed.
        StopGame();
        return hashes;
    };
    const std::vector<uint64_t> first = fly(false);
    const std::vector<uint64_t> second = fly(false);
    EXPECT_EQ(first, second);
    const std::vector<uint64_t> other = fly(true);
    ASSERT_EQ(other.size(), first.size());
    // Ticks 0–199 ran on the same input and must match. From tick 200 the pad holds the aim toward
    // +x, so by tick 201 the runs differ.
    for (size_t tick = 0; tick < 200; ++tick) EXPECT_EQ(other[tick], first[tick]) << tick;
    EXPECT_NE(other[201], first[201]);
}
