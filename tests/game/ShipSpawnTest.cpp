// The player's side of a game: a ship spawned with its lives pictures, its
// blast, ripple and push; the weapon ladder with its pods; the end of a
// game; the achievements a finished game earns; and the looping sounds a
// pause silences.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ShipTestSupport.h"
#include "game/entities/DFAsteroid.h"
#include "game/shell/DFProfile.h"
#include "ui/UILabel.h"

namespace {
using ShipSpawnTest = ShipTest;
}  // namespace

// Each row starts from a reset world, sets the lives, refreshes the display and then spawns. The
// rows show the split: five lives leave four, shown only by the label; three leave two, shown as
// two pictures. Zero lives still spawn and stay at zero. A live ship refuses an unforced spawn but
// not a forced one.
TEST_F(ShipSpawnTest, ASpawnTakesALifeAndShowsUpToThreeAsPicturesMoreAsANumber)
{
    DFWorld& world = StartWorld();
    struct Row {
        const char* what;
        int lives;
        bool shipAlive, force;
        bool spawns;
        int livesAfter;
        bool pictures[3];
        bool labelShown;
    };
    const Row rows[] = {
        {"five lives", 5, false, false, true, 4, {false, false, false}, true},
        {"three lives", 3, false, false, true, 2, {true, true, false}, false},
        {"one life", 1, false, false, true, 0, {false, false, false}, false},
        {"none left, never below 0", 0, false, false, true, 0, {false, false, false}, false},
        {"a ship alive, not forced", 3, true, false, false, 3, {true, true, true}, false},
        {"a ship alive, forced", 3, true, true, true, 2, {true, true, false}, false},
    };
    // A ship the player flew away from the start point.
    const D3DXVECTOR3 away{12.0f, 0.0f, -7.0f};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        world.Reset(false);
        // The live ship is moved off the start point so that a refused spawn can be told from a
        // new ship by position alone.
        if (row.shipAlive) MoveTo(world.SpawnShip(false, false), away);
        world.lives = row.lives;
        // The display is refreshed before the spawn so that the refused row still shows its three
        // pictures. In the other rows the pictures match the lives left after the spawn, so the
        // spawn itself updates the display.
        UpdateLivesDisplay(Form(kFormInGame));
        DFShip* ship = world.SpawnShip(row.force, false);
        EXPECT_EQ(ship != nullptr, row.spawns);
        // A new ship stands at the start point; a refused spawn leaves the
        // one the player flies where it was.
        ASSERT_NE(world.GetShip(), nullptr);
        EXPECT_EQ(PositionOf(world.GetShip()), row.spawns ? D3DXVECTOR3(0, 0, 0) : away);
        // Exactly one ship entity remains, so a forced spawn replaces the live ship rather than
        // adding a second one.
        EXPECT_EQ(CountOf(kEntityShip), 1);
        EXPECT_EQ(world.lives, row.livesAfter);
        // Picture i is enabled only when i is below the lives left and those lives are three or
        // fewer. Four lives left therefore show no pictures at all.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Control(("pcLife" + std::to_string(i + 1)).c_str())->IsEnabled(), row.pictures[i]) << i;
        auto* label = static_cast<UILabel*>(Control("lbLives"));
        // The label is visible only above three lives, but its text always carries the count, even
        // while it is hidden.
        EXPECT_EQ(label->IsVisible(), row.labelShown);
        EXPECT_EQ(std::string(label->GetText().c_str()), std::to_string(row.livesAfter));
    }
}

// The rock, multiplier, prompt clock and slot 1 loadout are set before the first spawn, so each of
// them can show what that spawn changed.
TEST_F(ShipSpawnTest, ASpawnRipplesPushesProtectsAndSoundsAndFromTheSecondOnRaisesASpawnBody)
{
    DFWorld& world = StartWorld();
    DFAsteroid* rock = world.CreateAsteroid(kEntityAsteroidBig, {10, 0, 0}, {0, 0, 0}, -1, false);
    world.multiplier = 4;
    world.multiplierDirty = false;
    world.respawnPromptClock = 5.0f;
    world.loadout.weapons[1] = kWeaponMissile;
    world.loadout.cooldownFactors[1] = 3.0f;
    DFShip* ship = world.SpawnShip(false, false);
    ASSERT_NE(ship, nullptr);
    EXPECT_TRUE(world.playerBullets.empty());  // the first spawn of a game raises no body
    EXPECT_EQ(PositionOf(ship), D3DXVECTOR3(0, 0, 0));
    // The ship is checked to be its own carrier and to have its body's collision switched on.
    EXPECT_EQ(CarriedBy(ship), ship);
    EXPECT_TRUE(BodyOf(ship)->GetCollision());
    EXPECT_EQ(ship->weapons[1], kWeaponMissile);
    EXPECT_EQ(ship->cooldownFactors[1], 3.0f);
    // Slot 0 was not set here, so it keeps the loadout's starting factor of 2.0. The ladder test
    // below lowers that factor to 1.5 and then to 1.0.
    EXPECT_EQ(ship->cooldownFactors[0], 2.0f);
    EXPECT_EQ(Template(kParticleWarpRippleSml)->GetLiveCount(), 1);
    // The spawn plays one small warp ripple, tinted (0.5, 0.5, 1.0).
    EXPECT_EQ(NewestTint(kParticleWarpRippleSml), D3DXVECTOR3(0.5f, 0.5f, 1.0f));
    // The big rock placed ten units out along x gets a push of 160 on x, away from the start
    // point.
    EXPECT_NEAR(BodyOf(rock)->GetForce().x, 160.0f, 1e-3f);
    EXPECT_EQ(world.invulnerableTime, 1.0f);
    EXPECT_EQ(PlayingVoicesOf(kSoundShipRespawn), 1);
    // A spawn drops the multiplier back to 1 and marks it dirty for the display. It also clears
    // the respawn prompt clock.
    EXPECT_EQ(world.multiplier, 1u);
    EXPECT_TRUE(world.multiplierDirty);
    EXPECT_EQ(world.respawnPromptClock, 0.0f);

    // The world's update arms the body after the first spawn.
    world.spawnBlastArmed = true;
    // With the flag set, a forced spawn adds one bomb-kind player bullet at (0, -19, 0), below the
    // start point.
    world.SpawnShip(true, false);
    ASSERT_EQ(world.playerBullets.size(), 1u);
    const DFBullet* body = world.playerBullets[0].get();
    EXPECT_EQ(body->kind, kWeaponBomb);
    // Equal clone counters tie the bullet's mesh to the spawn-body template.
    EXPECT_EQ(body->mesh->GetCloneCounter(), world.meshTemplates[kMeshSpawnBody]->GetCloneCounter());
    EXPECT_EQ(PositionOf(body), D3DXVECTOR3(0, -19, 0));

    // A restore takes no life and makes no effect.
    const int lives = world.lives;
    // The invulnerable time is zeroed so that a restore which set it would be caught.
    world.invulnerableTime = 0.0f;
    // The second argument marks a restore. The checks that follow show it keeps the lives, leaves
    // the invulnerable time at zero and raises no further body.
    ASSERT_NE(world.SpawnShip(true, true), nullptr);
    EXPECT_EQ(world.lives, lives);
    EXPECT_EQ(world.invulnerableTime, 0.0f);
    EXPECT_EQ(world.playerBullets.size(), 1u);
}

// With the score at 50000, a spawn at level 12 or 13 drops level 13 to 12 and pulls the next
// threshold down to at most score + 1000 = 51000. A threshold of 50500 is already lower and stays
// as it is. At level 11 the threshold of 60000 is left alone.
TEST_F(ShipSpawnTest, AShipLostAtTheTopOfTheLadderComesBackOneLevelDownWithAPodAThousandPointsAway)
{
    DFWorld& world = StartWorld();
    world.SpawnShip(false, false);
    struct Row {
        int level;
        uint32_t threshold;
        int levelAfter;
        uint32_t thresholdAfter;
    };
    for (const Row& row : {Row{13, 4294967295u, 12, 51000}, Row{12, 50500, 12, 50500}, Row{12, 90000, 12, 51000},
                           Row{11, 60000, 11, 60000}}) {
        SCOPED_TRACE(row.level);
        world.score = 50000;
        world.upgradeLevel = row.level;
        world.nextUpgradeScore = row.threshold;
        world.SpawnShip(true, false);
        EXPECT_EQ(world.upgradeLevel, row.levelAfter);
        EXPECT_EQ(world.nextUpgradeScore, row.thresholdAfter);
    }
    // Level 12 is the one left blinking after the last row.
    EXPECT_EQ(GetBlinkingUpgradeLevel(Context()), 12);
}

TEST_F(ShipSpawnTest, TheLadderUpgradesTheWeaponsThenBringsFourPods)
{
    StartPlay();
    DFWorld& world = World();
    DFShip* ship = world.GetShip();
    // A jump over three thresholds is caught up a step a tick.
    world.score = 200;
    for (int tick = 1; tick <= 4; ++tick) {
        Step();
        EXPECT_EQ(world.upgradeLevel, std::min(tick, 3)) << tick;
    }
    EXPECT_EQ(world.nextUpgradeScore, 250u);
    EXPECT_EQ(world.lastUpgradeScore, 150u);

    // A reset world and a fresh ship start the ladder again from its first threshold.
    world.Reset(false);
    ship = world.SpawnShip(false, false);
    struct Row {
        uint32_t threshold;
        int slot, weapon;
        float factor;
    };
    const Row rows[] = {
        {25, 0, kWeaponBullet, 1.5f},       {75, 0, kWeaponBullet, 1.0f},       {150, 0, kWeaponLaser, 1.0f},
        {250, 1, kWeaponMissile, 5.0f},     {450, 1, kWeaponMissile, 3.0f},     {750, 1, kWeaponMissile, 1.0f},
        {1150, 2, kWeaponSidewinder, 5.0f}, {1650, 2, kWeaponSidewinder, 3.0f}, {2250, 2, kWeaponSidewinder, 1.0f},
        {2950, 3, kWeaponRepulse, 5.0f},    {3750, 3, kWeaponRepulse, 3.0f},    {4650, 3, kWeaponRepulse, 1.0f},
    };
    // Each row steps once just below its threshold and once exactly on it. This shows that the
    // upgrade needs the score to reach the threshold, not to approach it.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.threshold);
        ASSERT_EQ(world.nextUpgradeScore, row.threshold);
        world.score = row.threshold - 1;
        Step();
        // Comparing the row's address with the array's start picks out the first row, whose last
        // upgrade score is still 0.
        EXPECT_EQ(world.lastUpgradeScore, &row == rows ? 0u : (&row - 1)->threshold);
        world.score = row.threshold;
        Step();
        // Each upgrade must land in both the world's loadout and the flying ship's own arrays.
        for (const int32_t* weapons : {world.loadout.weapons, ship->weapons}) EXPECT_EQ(weapons[row.slot], row.weapon);
        for (const float* factors : {world.loadout.cooldownFactors, ship->cooldownFactors})
            EXPECT_EQ(factors[row.slot], row.factor);
        EXPECT_EQ(world.lastUpgradeScore, row.threshold);
        EXPECT_EQ(GetBlinkingUpgradeLevel(Context()), world.upgradeLevel);
    }
    EXPECT_EQ(world.upgradeLevel, 12);
    EXPECT_EQ(world.nextUpgradeScore, 5650u);
    EXPECT_GT(PlayingVoicesOf(kSoundUpgradeSuccess), 0);

    // After level 12 each pod threshold doubles the one before: 5650, 11300, 22600, then 45200.
    for (uint32_t podAt : {5650u, 11300u, 22600u, 45200u}) {
        SCOPED_TRACE(podAt);
        ASSERT_EQ(world.nextUpgradeScore, podAt);
        world.score = podAt;
        Step();
        const DFShip* pod = ship->pods.back();
        EXPECT_EQ(pod->type, kEntityPod);
        EXPECT_EQ(CountOf(kEntityPod), int(ship->pods.size()));
        // Every pod carries a laser in slot 0 and nothing else, with all four factors at 1.0.
        const int32_t podWeapons[4] = {kWeaponLaser, kWeaponEmpty, kWeaponEmpty, kWeaponEmpty};
        EXPECT_TRUE(std::equal(podWeapons, podWeapons + 4, pod->weapons));
        EXPECT_TRUE(std::all_of(pod->cooldownFactors, pod->cooldownFactors + 4, [](float f) { return f == 1.0f; }));
        EXPECT_EQ(pod->turnRate, 0.5f);
        EXPECT_TRUE(pod->autopilot);
        // Pods fly on autopilot at a turn rate of 0.5, without collision on their bodies.
        EXPECT_FALSE(BodyOf(pod)->GetCollision());
        EXPECT_EQ(CarriedBy(pod), pod);
    }
    EXPECT_EQ(ship->pods.size(), 4u);
    EXPECT_EQ(world.upgradeLevel, 13);
    // After the fourth pod the level is 13 and the next threshold is the largest uint32_t value,
    // which no score reaches. No upgrade level is left blinking.
    EXPECT_EQ(world.nextUpgradeScore, 4294967295u);
    EXPECT_EQ(GetBlinkingUpgradeLevel(Context()), -1);
    EXPECT_EQ(world.SpawnPod(true), nullptr);  // four at most

    // Pods go with their ship.
    world.Retire(ship);
    EXPECT_EQ(CountOf(kEntityPod), 0);
    EXPECT_EQ(world.GetShip(), nullptr);
}

TEST_F(ShipSpawnTest, GameOverStopsTheLevelAndLeadsToThePostGameFormOfTheMode)
{
    // Mode 0 is the campaign and mode 1 the challenge. A demo shows no post-game form.
    struct Row {
        const char* what;
        bool demo;
        int mode;
        int post;  // the form that shows, -1 none
    };
    const Row rows[] = {
        {"demo", true, 0, -1},
        {"campaign", false, 0, kFormPostCampaign},
        {"challenge", false, 1, kFormPostChallenge},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        StartPlay();
        DFWorld& world = World();
        Shell().SetGameMode(row.mode);
        world.attractMode = row.demo;
        // Both post-game forms are hidden first, so any that shows later was brought up by the
        // game over.
        for (int form : {kFormPostCampaign, kFormPostChallenge}) Form(form)->Show(false, false, true);
        ClearStatusMessages(Context());
        world.GameOver();
        // In a demo the game over sets no flag and leaves the level running. Otherwise it stops
        // the level and queues one game-over status for 3 seconds.
        EXPECT_EQ(world.gameOver, !row.demo);
        EXPECT_EQ(world.GetLevel()->running, row.demo);
        EXPECT_EQ(GetStatusMessageQueue(*Context().hud),
                  row.demo ? std::vector<int>{} : std::vector<int>{kStatusGameOver});
        EXPECT_EQ(GetStatusDurationQueue(*Context().hud), row.demo ? std::vector<float>{} : std::vector<float>{3.0f});
        // The form manager is run at 60 ticks a second, so the elapsed seconds add up across
        // calls.
        auto runTo = [&](float seconds) {
            for (int tick = 0; tick < int(seconds * 60.0f); ++tick) g_UIFormManager->Update(kTick);
        };
        // The in-game form is still shown at 2.9 s and has left that state by 3.1 s, once the
        // status has run its course. In a demo it stays shown.
        runTo(2.9f);
        EXPECT_EQ(Form(kFormInGame)->GetState(), kUIShown);
        runTo(0.2f);
        EXPECT_EQ(Form(kFormInGame)->GetState() != kUIShown, !row.demo);
        // No post-game form is visible at 4.9 s. By 5.1 s only the form for the row's mode is
        // visible.
        runTo(1.8f);
        for (int form : {kFormPostCampaign, kFormPostChallenge}) EXPECT_FALSE(Form(form)->IsVisible());
        runTo(0.2f);
        for (int form : {kFormPostCampaign, kFormPostChallenge}) EXPECT_EQ(Form(form)->IsVisible(), form == row.post);
    }
}

TEST_F(ShipSpawnTest, AchievementsFollowTheFinishedGamesStateAndAddToTheProfile)
{
    DFWorld& world = StartWorld();
    struct Row {
        const char* what;
        uint32_t score;
        // A value of -1 means the event never happened in the game. The rows keep first loss at -1
        // unless they test it.
        int32_t progress[5];  // first shot, first boost, first loss, the spare counter, bosses
        int32_t seconds;
        int mode;
        int missionsDone;
        bool repulseTop;
        std::vector<int> earned;
    };
    const Row rows[] = {
        {"25000 points", 25000, {0, 0, -1, 0, 0}, 0, 0, 0, false, {0, 1, 2}},
        {"24999 points", 24999, {0, 0, -1, 0, 0}, 0, 0, 0, false, {1, 2}},
        {"10000 points", 10000, {0, 0, -1, 0, 0}, 0, 0, 0, false, {1, 2}},
        {"9999 points", 9999, {0, 0, -1, 0, 0}, 0, 0, 0, false, {2}},
        {"4999 points", 4999, {0, 0, -1, 0, 0}, 0, 0, 0, false, {}},
        {"five bosses", 0, {0, 0, -1, 0, 5}, 0, 0, 0, false, {3}},
        {"four bosses", 0, {0, 0, -1, 0, 4}, 0, 0, 0, false, {}},
        {"every mission, campaign", 0, {0, 0, -1, 0, 0}, 0, 0, 30, false, {4}},
        {"every mission, challenge", 0, {0, 0, -1, 0, 0}, 0, 1, 30, false, {}},
        {"all but one mission", 0, {0, 0, -1, 0, 0}, 0, 0, 29, false, {}},
        {"the spare counter at 7", 0, {0, 0, -1, 7, 0}, 0, 0, 0, false, {5}},
        {"the spare counter at 6", 0, {0, 0, -1, 6, 0}, 0, 0, 0, false, {}},
        {"first shot at 180 s", 0, {180, 0, -1, 0, 0}, 0, 0, 0, false, {6}},
        {"first shot at 179 s", 0, {179, 0, -1, 0, 0}, 0, 0, 0, false, {}},
        {"no shot in 180 s", 0, {-1, 0, -1, 0, 0}, 180, 0, 0, false, {6}},
        {"first loss at 600 s", 0, {0, 0, 600, 0, 0}, 0, 0, 0, false, {7}},
        {"first loss at 599 s", 0, {0, 0, 599, 0, 0}, 0, 0, 0, false, {}},
        {"never lost in 600 s", 0, {0, 0, -1, 0, 0}, 600, 0, 0, false, {}},
        {"the whole ladder", 0, {0, 0, -1, 0, 0}, 0, 0, 0, true, {8}},
        {"first boost at 300 s", 0, {0, 300, -1, 0, 0}, 0, 0, 0, false, {9}},
        {"first boost at 299 s", 0, {0, 299, -1, 0, 0}, 0, 0, 0, false, {}},
        {"no boost in 300 s", 0, {0, -1, -1, 0, 0}, 300, 0, 0, false, {9}},
    };
    // Each row uses a reset world and a fresh profile, so no bit carries over from one row to the
    // next.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        world.Reset(false);
        world.score = row.score;
        std::copy(row.progress, row.progress + 5, world.achievementProgress.values);
        world.secondsPlayed = row.seconds;
        Shell().SetGameMode(row.mode);
        if (row.repulseTop) {
            world.loadout.weapons[3] = kWeaponRepulse;
            world.loadout.cooldownFactors[3] = 1.0f;
        }
        DFProfile profile;
        // Missions 0 to n-1 are flagged. Only all 30 in campaign mode earn achievement 4.
        for (int m = 0; m < row.missionsDone; ++m) profile.SetMissionFlags(m, 1);
        std::vector<int> earned;
        // The earned indices come back in ascending order. The profile ends holding exactly their
        // bits.
        world.EvaluateAchievements(&profile, earned);
        EXPECT_EQ(earned, row.earned);
        uint32_t bits = 0;
        for (int i : row.earned) bits |= 1u << i;
        EXPECT_EQ(profile.GetAchievements(), bits);
    }
    // A slot 3 repulse blast short of the top of the ladder is not enough.
    world.Reset(false);
    // A first shot at second 0 keeps achievement 6 out of this case, as the table's rows show.
    world.achievementProgress.values[kProgressFirstShot] = 0;
    world.loadout.weapons[3] = kWeaponRepulse;
    world.loadout.cooldownFactors[3] = 3.0f;
    DFProfile profile;
    // A bit already held in the profile must survive when new bits are added.
    profile.SetAchievements(1u << 9);
    std::vector<int> earned;
    world.score = 30000;
    world.EvaluateAchievements(&profile, earned);
    // Only the score steps are earned, because slot 3 at factor 3.0 falls short of the top of the
    // ladder.
    EXPECT_EQ(earned, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(profile.GetAchievements(), (1u << 9) | 7u);  // the old bits stay
}

TEST_F(ShipSpawnTest, TheSpareCounterStartsAtZeroWithEachGameAndNoPlayRaisesIt)
{
    StartPlay();
    DFWorld& world = World();
    // The counter is raised by hand so that the reset is seen to clear it.
    world.achievementProgress.values[kProgressSpare] = 7;
    world.Reset(false);
    EXPECT_EQ(world.achievementProgress.values[kProgressSpare], 0);
    world.SpawnShip(false, false);
    // Multipliers in the field, the ship firing and boosting through them.
    for (int i = 0; i < 4; ++i) world.DropCurrency(world.GetShip(), kEntityMultiplier, 3);
    InputFrame held = Fire();
    // Button 1 is the boost.
    held.mouse.buttons[1] = 0x80;
    for (int tick = 0; tick < 300; ++tick) Step(held);
    EXPECT_EQ(world.achievementProgress.values[kProgressSpare], 0);
}

TEST_F(ShipSpawnTest, APauseStopsTheLoopingSoundsAndAShipStillChargingOrBoostingStartsThemAgain)
{
    DFShip* ship = StartPlay();
    DFWorld& world = World();
    InputFrame held = Fire();
    held.mouse.buttons[1] = 0x80;
    // A charge is forced on, so that one held tick plays thrust, charge and the charge load, each
    // as one voice.
    ship->charging = true;
    Step(held);
    const int loops[] = {kSoundShipThrust, kSoundShipCharge, kSoundShipChargeLoad};
    for (int sound : loops) EXPECT_EQ(PlayingVoicesOf(sound), 1) << sound;
    // Stopping the looping sounds also clears the ship's record of charging and thrusting. The
    // next held tick therefore starts each sound again, still with one voice.
    world.StopLoopingSounds();
    for (int sound : loops) EXPECT_EQ(PlayingVoicesOf(sound), 0) << sound;
    EXPECT_FALSE(ship->wasCharging);
    EXPECT_FALSE(ship->wasThrusting);
    Step(held);
    for (int sound : loops) EXPECT_EQ(PlayingVoicesOf(sound), 1) << sound;
    // Letting go ends both.
    Step();
    for (int sound : loops) EXPECT_EQ(PlayingVoicesOf(sound), 0) << sound;
}
