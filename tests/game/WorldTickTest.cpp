// The world's tick: which of its steps run in each state of play, motion on
// the scaled clock and the speed ramp, the display's feedback, attract mode,
// respawning, and the pause and bomb keys fed below the devices as a replay
// feeds them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "WorldTestSupport.h"
#include "game/entities/DFAsteroid.h"
#include "game/entities/DFBullet.h"
#include "game/entities/EntityTypes.h"
#include "game/screens/InGameHud.h"
#include "game/shell/DFProfile.h"
#include "ui/UILabel.h"

namespace {
// Declares its own WriteBodies, which hides the base helper, so every test here writes only the
// big rock looks, the ship and two category-7 bodies instead of the full set of spawnable types.
class WorldTickTest : public WorldTest {
protected:
    // Three big-rock looks of radius 2 and density 1, the ship in category 1, and bombBody and
    // spawnBody in category 7, written before the world starts so its loads find them.
    void WriteBodies()
    {
        WriteRocks("asteroidB");
        WriteMesh("ship1.kmf", 1, 1.0f);
        WriteMesh("bombBody.kmf", 7, 1.0f);
        WriteMesh("spawnBody.kmf", 7, 1.0f);
    }
    // Counts the world's entities of one type by walking its owning list; the attract test uses it
    // to watch the big-rock count grow by one per tick.
    int CountOf(int type) const
    {
        const auto& list = game->GetWorld()->entities;
        return int(std::count_if(list.begin(), list.end(), [&](const auto& e) { return e->type == type; }));
    }
    // Counts how often one message number sits in the display's status queue; tests clear the
    // queue first so the count starts at zero.
    int Occurrences(int message) const
    {
        const std::vector<int>& queue = GetStatusMessageQueue(*Context().hud);
        return int(std::count(queue.begin(), queue.end(), message));
    }
};

// The probe's order must match the frames array built in each pass: no input, left button, Escape,
// Enter.
enum Probe { kNoInput, kClick, kEscape, kEnter };
}  // namespace

// The states of play, one row each: which steps a tick runs in each.
TEST_F(WorldTickTest, EachStateOfPlayRunsItsOwnStepsOfTheTick)
{
    // Each of the six rows is run with each of the four probes, 24 passes in all, and every pass
    // resets the world so nothing carries over.
    WriteBodies();
    StartWorld();
    DFWorld& world = World();
    // The first five fields set up the state; the eight flags after lives are what the tick is
    // expected to do in that state.
    struct Row {
        const char* state;
        bool ship, paused, attract, gameOver;
        int lives;
        // entities and scaled clocks, attract spawning, level clock,
        // display, click respawns, pause keys, bomb, cover dims
        bool entities, spawning, level, display, click, pause, bomb, dims;
    };
    // Reading a row: "paused" expects the rock's hold not to fall and the level clock to stand,
    // while the display still takes the score and Escape still leaves the pause form showing.
    const Row rows[] = {
        {"playing, ship alive", true, false, false, false, 3, true, false, true, true, false, true, true, false},
        {"waiting to respawn", false, false, false, false, 3, true, false, false, true, true, true, false, false},
        {"paused", true, true, false, false, 3, false, false, false, true, false, true, false, false},
        {"attract, no ship", false, false, true, false, 3, true, true, false, false, true, true, false, false},
        {"attract, ship", true, false, true, false, 3, true, true, false, false, false, true, true, false},
        {"after game over", false, false, false, true, 0, true, false, false, true, false, false, false, true},
    };
    for (const Row& row : rows) {
        for (Probe probe : {kNoInput, kClick, kEscape, kEnter}) {
            SCOPED_TRACE(testing::Message() << row.state << ", probe " << probe);
            world.Reset(false);
            world.attractMode = row.attract;
            world.SetPaused(row.paused);
            Form(kFormInGame)->Show(true, false, true);
            Form(kFormDlgPause)->Show(false, false, true);
            // A running level of 100 seconds at elapsed 0, so any advance of its clock within one
            // tick is visible.
            world.GetLevel()->running = true;
            world.GetLevel()->duration = 100.0f;
            world.GetLevel()->elapsed = 0.0f;
            if (row.ship) world.SpawnShip(false, false);
            world.lives = row.lives;
            world.gameOver = row.gameOver;
            world.respawnCooldown = 0.0f;
            // Sentinels: invulnerability at 0.5, a dirty score, a time scale of 0.5 and a cover of
            // 0.25; the checks below read which of them this one tick moved.
            world.invulnerableTime = 0.5f;
            world.scoreDirty = true;
            world.SetTimeScale(0.5f);
            world.fadeAlpha = 0.25f;
            // A still rock at z 20 whose health-bar hold falls only when the entities are updated.
            DFAsteroid* rock = world.CreateAsteroid(kEntityAsteroidBig, {0, 0, 20}, {0, 0, 0}, -1, false);
            rock->healthBarHold = 0.5f;
            // Taken after the rock is made, so the difference counts only what the tick itself
            // created; attract rows expect exactly one.
            const size_t entitiesBefore = world.entities.size();
            const InputFrame frames[] = {InputFrame(), Button(0), Key(KEY_ESCAPE), Key(KEY_ENTER)};
            Step(frames[probe]);

            EXPECT_EQ(rock->healthBarHold < 0.5f, row.entities);
            // The ramp raises the time scale in every row, paused or not.
            EXPECT_GT(world.timeScale, 0.5f);  // the ramp
            EXPECT_EQ(world.fadeAlpha > 0.25f, row.dims);
            // Spawning, invulnerability, the level clock and the display are checked only on the
            // no-input pass; the other probes check just the action their input asks for.
            if (probe == kNoInput) {
                const size_t created = world.entities.size() - entitiesBefore;
                EXPECT_EQ(created == 1, row.spawning);
                EXPECT_EQ(world.invulnerableTime < 0.5f, row.entities);
                EXPECT_EQ(world.GetLevel()->elapsed > 0.0f, row.level);
                EXPECT_EQ(!world.scoreDirty, row.display);
            }
            if (probe == kClick) {
                // A click counts only where the row began without a ship and one exists after the
                // tick.
                EXPECT_EQ(!row.ship && world.GetShip(), row.click);
            }
            if (probe == kEscape) {
                EXPECT_EQ(Form(kFormDlgPause)->IsVisible(), row.pause);
            }
            if (probe == kEnter) {
                EXPECT_EQ(world.bombs == 2, row.bomb);
            }
        }
    }
}

// Thirty ticks with the world paused, the scale at 0 and the in-game form never shown.
TEST_F(WorldTickTest, WhilePausedThePlayStandsStillButTheDisplayCoverAndRampRun)
{
    WriteBodies();
    StartWorld();
    DFWorld& world = World();
    DFAsteroid* rock = world.CreateAsteroid(kEntityAsteroidBig, {0, 0, 0}, {1, 0, 0}, -1, false);
    world.SetPaused(true);
    world.SetTimeScale(0.0f);
    world.flattenClock = 0.5f;
    world.invulnerableTime = 0.5f;
    world.scoreDirty = true;
    world.fadeAlpha = 0.0f;
    for (int tick = 0; tick < 30; ++tick) Step();
    // The rock was given velocity 1 along x but stays at the origin, as do the flatten clock and
    // invulnerability.
    EXPECT_EQ(PositionOf(rock), D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(world.flattenClock, 0.5f);
    EXPECT_EQ(world.invulnerableTime, 0.5f);
    EXPECT_FALSE(world.scoreDirty);
    // The cover rises by one tick's length per tick while the in-game form is hidden: 30 ticks of
    // 1/60 s give 0.5.
    EXPECT_NEAR(world.fadeAlpha, 0.5f, 1e-6f);  // uiInGame hidden: behind the menus
    // The ramp adds 0.4 per second even while paused: 30 ticks of 1/60 s give 0.2.
    EXPECT_NEAR(world.timeScale, 30 * kTick * 0.4f, 1e-5f);
}

TEST_F(WorldTickTest, BodiesMoveOnTheScaledClockAndTheSpeedClimbsBackInTwoAndAHalfSeconds)
{
    WriteBodies();
    StartWorld();
    DFWorld& world = World();
    struct Case {
        float scale;
        D3DXVECTOR3 after;
    };
    // Velocity (1, 0, 0.5) for 600 ticks is 10 seconds, giving (10, 0, 5) at scale 1 and half that
    // at 0.5; this also shows a tick is 1/60 s.
    for (const Case& c : {Case{1.0f, {10, 0, 5}}, Case{0.5f, {5, 0, 2.5f}}}) {
        SCOPED_TRACE(c.scale);
        world.Reset(false);
        // With the ramp off the scale stays fixed for the whole run.
        world.timeScaleRamp = false;
        world.SetTimeScale(c.scale);
        DFAsteroid* rock = world.CreateAsteroid(kEntityAsteroidBig, {0, 0, 0}, {1, 0, 0.5f}, -1, false);
        for (int tick = 0; tick < 600; ++tick) Step();
        const D3DXVECTOR3 p = PositionOf(rock);
        EXPECT_NEAR(p.x, c.after.x, 1e-3f);
        EXPECT_NEAR(p.y, c.after.y, 1e-3f);
        EXPECT_NEAR(p.z, c.after.z, 1e-3f);
    }

    world.Reset(false);
    world.timeScaleRamp = true;
    world.SetTimeScale(0.0f);
    int ticks = 0;
    // The cap of 200 makes a ramp that never reaches 1 fail instead of looping forever.
    while (world.timeScale < 1.0f && ticks < 200) {
        Step();
        ++ticks;
        ASSERT_LE(world.timeScale, 1.0f);
        // The physics world must carry the same scale on every tick, not only at the end.
        ASSERT_EQ(g_PhysicsWorld->GetTimeScale(), world.timeScale);
    }
    // From 0 at 0.4 per second, 1 is reached after 2.5 s, 150 ticks; the tolerance allows for
    // float steps.
    EXPECT_NEAR(ticks, 150, 1);
    EXPECT_EQ(world.timeScale, 1.0f);
}

TEST_F(WorldTickTest, TheProgressRowFillsANinthAtATime)
{
    StartPlay();
    DFWorld& world = World();
    DFLevel* level = world.GetLevel();
    // A level of 0.9 s is 54 ticks, so each ninth is 0.1 s, six ticks, and 60 ticks reach the end.
    level->duration = 0.9f;
    // The campaign with an empty field: the level ends in the tick its time
    // is up, the row full.
    Shell().SetGameMode(kGameCampaign);
    UIBaseControl* control = Shell().GetForm(kFormInGame)->FindControl("lbProgress");
    // The type is checked before the static cast so a missing or different control fails the test
    // instead of being misread.
    ASSERT_TRUE(control && control->GetType() == kUILabel);
    auto* progress = static_cast<UILabel*>(control);
    ASSERT_NE(progress, nullptr);
    size_t dashes = 0;
    for (int tick = 0; tick < 60; ++tick) {
        Step();
        const std::string row = progress->GetText();
        // The row holds nothing but dashes, is empty before the first ninth, full at the end, and
        // never shrinks between ticks.
        EXPECT_EQ(row, std::string(row.size(), '-'));
        if (level->elapsed < level->duration / 9) {
            EXPECT_EQ(row, "") << level->elapsed;
        }
        if (level->elapsed >= level->duration) {
            EXPECT_EQ(row, "---------") << level->elapsed;
        }
        EXPECT_GE(row.size(), dashes);
        dashes = row.size();
    }
    EXPECT_EQ(dashes, 9u);
}

TEST_F(WorldTickTest, AScoreJumpOverTwoLifeThresholdsGivesALifeOnThisTickAndOneOnTheNext)
{
    WriteSound("igSBNewHighScore.wav");
    WriteBodies();
    StartPlay();
    DFWorld& world = World();
    const SoundEffect* fanfare = Shell().GetSound(kSoundNewHighScore);
    const int lives = world.lives;
    ClearStatusMessages(Context());
    // A score of 20000 passes two thresholds at once; one tick grants one life and moves the
    // threshold to 20000, still reached, so the next tick grants the second and moves it to 30000.
    world.score = 20000;
    Step();
    EXPECT_EQ(world.lives, lives + 1);
    EXPECT_EQ(world.nextLifeScore, 20000u);
    EXPECT_EQ(Occurrences(5), 1);
    EXPECT_EQ(world.bombs, 4);
    // The in-game form shows, so the shell is playing: the fanfare sounds.
    EXPECT_TRUE(Shell().IsPlaying());
    EXPECT_EQ(PlayingVoices(fanfare), 1);
    Step();
    EXPECT_EQ(world.lives, lives + 2);
    EXPECT_EQ(world.nextLifeScore, 30000u);
    EXPECT_EQ(Occurrences(5), 2);
    // The score is now below 30000, so the third tick adds nothing.
    Step();
    EXPECT_EQ(world.lives, lives + 2);

    Shell().SetPlaying(true);
    // Reaching 30000 grants the third life; the fanfare still counts one playing voice.
    world.score = 30000;
    Step();
    EXPECT_EQ(world.lives, lives + 3);
    EXPECT_EQ(PlayingVoices(fanfare), 1);
}

// The world lists what a tick announced, in order, and the display shows it;
// the list starts again with each tick. A score no display took stays
// pending and is shown once a display listens.
TEST_F(WorldTickTest, ATickListsItsEventsInOrderAndTheDisplayShowsThem)
{
    WriteBodies();
    StartPlay();
    DFWorld& world = World();
    // Returns "(none)" when the control is missing or not a label, so the comparison fails rather
    // than casting a wrong control.
    const auto label = [&](const char* name) {
        UIBaseControl* control = Form(kFormInGame)->FindControl(name);
        if (!control || control->GetType() != kUILabel) return std::string("(none)");
        return std::string(static_cast<UILabel*>(control)->GetText().c_str());
    };
    // The index of the first event of that kind and value in this tick's list, or -1, so the
    // checks below compare order.
    const auto position = [&](WorldEventKind kind, int value) {
        const std::vector<WorldEvent>& events = world.GetEvents();
        const auto at = std::find_if(events.begin(), events.end(),
                                     [&](const WorldEvent& e) { return e.kind == kind && e.value == value; });
        return at == events.end() ? -1 : int(at - events.begin());
    };
    // A first tick clears what starting play announced before the score is raised.
    Step();
    world.score = 20000;
    world.scoreDirty = true;
    Step();
    const int extraLife = position(kEventStatus, kStatusExtraLife);
    const int livesShown = position(kEventLives, 0);
    const int extraBomb = position(kEventStatus, kStatusExtraBomb);
    const int scoreShown = position(kEventScore, 20000);
    ASSERT_GE(extraLife, 0);
    // Each later event must sit after the one before it: extra life, then lives, then extra bomb,
    // then the score.
    EXPECT_GT(livesShown, extraLife);
    EXPECT_GT(extraBomb, livesShown);
    EXPECT_GT(scoreShown, extraBomb);
    EXPECT_EQ(label("lbScore"), "20000");
    EXPECT_FALSE(world.scoreDirty);

    // Two ticks later the list has been started again and the earlier events are gone.
    Step();
    Step();
    EXPECT_EQ(position(kEventStatus, kStatusExtraLife), -1);
    EXPECT_EQ(position(kEventScore, 20000), -1);

    // With no listener the score event is still listed, but the label keeps 20000 and the score
    // stays dirty.
    world.SetEventListener(nullptr);
    world.score = 20005;
    world.scoreDirty = true;
    Step();
    EXPECT_GE(position(kEventScore, 20005), 0);
    EXPECT_TRUE(world.scoreDirty);
    EXPECT_EQ(label("lbScore"), "20000");
    // A display that starts listening is handed the tick's events so far.
    world.SetEventListener(ShowWorldEvent);
    // The label changes as soon as the listener is set, with no tick in between.
    EXPECT_EQ(label("lbScore"), "20005");
    Step();
    EXPECT_FALSE(world.scoreDirty);
}

TEST_F(WorldTickTest, AttractModeFillsTheFieldABigAsteroidATickAndFliesAShipOfItsOwn)
{
    WriteBodies();
    StartWorld();
    DFWorld& world = World();
    world.attractMode = true;
    for (int tick = 1; tick <= 12; ++tick) {
        Step();
        // One big rock per tick until ten are in the field; ticks 11 and 12 add none.
        EXPECT_EQ(CountOf(kEntityAsteroidBig), std::min(tick, 10)) << tick;
    }
    EXPECT_EQ(world.hostileWeight, 50);
    for (const auto& rock : world.entities)
        if (rock->type == kEntityAsteroidBig) {
            const D3DXVECTOR3 velocity = BodyOf(rock)->GetLinearVelocity();
            // Rocks start 55 units from the centre.
            EXPECT_NEAR(VectorLength(PositionOf(rock)), 55.0f, 0.5f);
            EXPECT_TRUE(std::isfinite(velocity.x) && std::isfinite(velocity.z));
            // Heading in, within 0.4 of the centre's direction.
            EXPECT_LT(VectorDot(VectorNormalize(velocity), VectorNormalize(-PositionOf(rock))), 1.0001f);
            EXPECT_GT(VectorDot(VectorNormalize(velocity), VectorNormalize(-PositionOf(rock))), std::cos(0.41f));
        }
    // A second after the field had no ship, one flies on its autopilot.
    int tick = 12;
    // The cap of 100 ticks ends the loop if no ship ever comes.
    while (!world.GetShip() && tick < 100) {
        Step();
        ++tick;
    }
    // The field had no ship from the first tick, so a second of 60 ticks puts the ship near tick
    // 61.
    EXPECT_NEAR(tick, 61, 1);
    ASSERT_NE(world.GetShip(), nullptr);
    EXPECT_TRUE(world.GetShip()->autopilot);
    EXPECT_TRUE(world.spawnBlastArmed);
}

TEST_F(WorldTickTest, TheRespawnPromptRepeatsEveryEightSecondsAndAClickWaitsForTheCooldown)
{
    WriteBodies();
    StartWorld();
    DFWorld& world = World();
    Form(kFormInGame)->Show(true, false, true);
    ClearStatusMessages(Context());
    int tick = 0;
    auto runTo = [&](int last) {
        while (tick < last) {
            Step();
            ++tick;
        }
    };
    // The prompt repeats every 480 ticks; each check sits ten ticks either side of 480 and 960.
    runTo(470);
    EXPECT_EQ(Occurrences(4), 0);
    runTo(490);
    EXPECT_EQ(Occurrences(4), 1);
    runTo(950);
    EXPECT_EQ(Occurrences(4), 1);
    runTo(970);
    EXPECT_EQ(Occurrences(4), 2);

    // A new game: the cooldown of a second holds the first click back.
    world.Reset(false);
    // The world was just reset, so its cooldown still holds and the click is ignored.
    Step(Button(0));
    EXPECT_EQ(world.GetShip(), nullptr);
    // Sixty ticks let the cooldown of one second run out.
    for (int i = 0; i < 60; ++i) Step();
    // Not while the display is hidden.
    Form(kFormInGame)->Show(false, false, true);
    // The cooldown is over, but with the in-game form hidden the click still brings no ship.
    Step(Button(0));
    EXPECT_EQ(world.GetShip(), nullptr);
    Step();
    Form(kFormInGame)->Show(true, false, true);
    Step(Button(0));
    ASSERT_NE(world.GetShip(), nullptr);
    // The respawn costs a life, arms the spawn blast and restarts the cooldown at one second.
    EXPECT_EQ(world.lives, 2);
    EXPECT_TRUE(world.spawnBlastArmed);
    EXPECT_EQ(world.respawnCooldown, 1.0f);
    EXPECT_FALSE(g_Mouse->IsDown(0));  // the click is used up
}

TEST_F(WorldTickTest, EscapeOrSpacePausesOnceWithThePauseForm)
{
    WriteSound("igShipUpgradeSucess.wav");
    WriteBodies();
    StartPlay();
    DFWorld& world = World();
    UIForm* pause = Form(kFormDlgPause);
    SoundEffect* sound = Shell().GetSound(kSoundUpgradeSuccess);
    for (int key : {KEY_ESCAPE, KEY_SPACE}) {
        SCOPED_TRACE(key);
        pause->Show(false, false, true);
        world.SetPaused(false);
        // Stopping every voice first makes the count below measure this press alone.
        sound->Stop(-1, true);
        Step();
        // The empty tick before it means the key goes from up to down inside this pass.
        Step(Key(key));
        EXPECT_TRUE(world.paused);
        EXPECT_TRUE(g_PhysicsWorld->IsPaused());
        EXPECT_TRUE(pause->IsVisible());
        EXPECT_TRUE(pause->IsModal());
        EXPECT_EQ(PlayingVoices(sound), 1);
        // Both keys read as up afterwards, so the press is used up.
        EXPECT_FALSE(g_Keyboard->IsKeyDown(KEY_ESCAPE) || g_Keyboard->IsKeyDown(KEY_SPACE));
        // Pressed again while the pause form shows: the form's own business.
        world.SetPaused(false);
        Step();
        Step(Key(key));
        EXPECT_FALSE(world.paused);
    }
}

TEST_F(WorldTickTest, EnterTheMiddleButtonOrPadButtonSevenDropsABombOrSaysThereIsNone)
{
    WriteSound("igMenuWrong.wav");
    WriteBodies();
    StartPlay();
    DFWorld& world = World();
    // Enter, the middle mouse button and the pad's Y button each ask for one bomb.
    const InputFrame asks[] = {Key(KEY_ENTER), Button(2), PadButton(PAD_BUTTON_Y)};
    for (const InputFrame& ask : asks) {
        const int bombs = world.bombs;
        // The timer is cleared before each ask so the previous drop's timer of 1.0 does not block
        // it.
        world.GetShip()->bombTimer = 0.0f;
        Step(ask);
        EXPECT_EQ(world.bombs, bombs - 1);
        EXPECT_EQ(world.GetShip()->bombTimer, 1.0f);
        ASSERT_FALSE(world.playerBullets.empty());
        EXPECT_EQ(world.playerBullets.back()->kind, kWeaponBomb);
        Step();
    }
    // Three asks from the starting count leave none.
    EXPECT_EQ(world.bombs, 0);
    // None left: the wrong-key sound, nothing launched.
    world.GetShip()->bombTimer = 0.0f;
    const size_t shots = world.playerBullets.size();
    Step(Key(KEY_ENTER));
    EXPECT_EQ(world.playerBullets.size(), shots);
    EXPECT_EQ(PlayingVoices(Shell().GetSound(kSoundMenuWrong)), 1);
    // While the ship waits out its bomb timer Enter is left for others.
    world.bombs = 1;
    // A bomb is in stock but the timer is still running, so Enter is neither used nor consumed and
    // still reads as down.
    world.GetShip()->bombTimer = 0.5f;
    Step();
    Step(Key(KEY_ENTER));
    EXPECT_EQ(world.bombs, 1);
    EXPECT_TRUE(g_Keyboard->IsKeyDown(KEY_ENTER, true));
}

// The devices reach play only through the command the game mode reads
// from them and hands the world's update.
TEST_F(WorldTickTest, TheTickActsOnTheCommandItIsHandedNotOnTheDevices)
{
    WriteBodies();
    DFShip* ship = StartPlay();
    DFWorld& world = World();
    Step();
    const int bombs = world.bombs;
    ASSERT_GT(bombs, 0);
    const D3DXVECTOR3 aim = ship->aimDir;
    // Escape, Enter and the trigger held, the mouse moved: an idle command
    // does none of what they would.
    InputFrame held = Key(KEY_ESCAPE);
    held.keys[KEY_ENTER] = 0x80;
    held.mouse.buttons[0] = 0x80;
    held.mouse.dx = 20;
    input.frame = held;
    // Polled so the devices really report the held keys, buttons and motion before the update.
    PollInputDevices(true);
    PlayerCommand idle;
    idle.inputMode = kInputPad;
    const size_t shots = world.playerBullets.size();
    // The update is called directly with the command, without the host tick.
    world.Update(kTick, idle);
    EXPECT_FALSE(world.paused);
    EXPECT_EQ(world.bombs, bombs);
    EXPECT_EQ(world.playerBullets.size(), shots);
    // The world takes its input mode from the command.
    EXPECT_EQ(world.inputMode, kInputPad);
    EXPECT_EQ(ship->aimDir, aim);

    // With the devices idle, the command alone aims, bombs and pauses.
    input.frame = InputFrame();
    PollInputDevices(true);
    PlayerCommand asks;
    asks.inputMode = kInputPad;
    asks.aim = AimKind::kDirection;
    asks.aimAt = {-1, 0, 0};
    asks.bomb = true;
    // With the devices idle, the command alone aims toward -x and drops a bomb.
    world.Update(kTick, asks);
    EXPECT_LT(VectorLength(ship->aimDir - D3DXVECTOR3{-1, 0, 0}), 1e-4f);
    EXPECT_EQ(world.bombs, bombs - 1);
    EXPECT_FALSE(world.paused);
    asks = PlayerCommand();
    asks.pause = true;
    // A fresh command asking only to pause; its default input mode replaces the pad mode set
    // before.
    world.Update(kTick, asks);
    EXPECT_TRUE(world.paused);
    EXPECT_TRUE(Form(kFormDlgPause)->IsVisible());
    EXPECT_EQ(world.inputMode, kInputMouse);
}

TEST_F(WorldTickTest, TheCoverDimsBehindMenusAndAfterGameOverAndClearsInPlay)
{
    StartWorld();
    DFWorld& world = World();
    struct Case {
        bool inGameShown, gameOver;
        float before, after;
    };
    // The cover moves one tick's length per tick: toward 0.5 while the in-game form is hidden
    // (0.49 stops at 0.5, 0.8 falls), up after game over, and down to a floor of 0 in play.
    const Case cases[] = {
        {false, false, 0.0f, kTick},      {false, false, 0.49f, 0.5f},       {false, false, 0.8f, 0.8f - kTick},
        {true, true, 0.2f, 0.2f + kTick}, {true, false, 0.3f, 0.3f - kTick}, {true, false, 0.01f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inGameShown << c.gameOver << " " << c.before);
        Form(kFormInGame)->Show(c.inGameShown, false, true);
        world.gameOver = c.gameOver;
        world.fadeAlpha = c.before;
        Step();
        EXPECT_NEAR(world.fadeAlpha, c.after, 1e-6f);
    }
}

// The tips are for a game being played: never over the menus or the credits.
TEST_F(WorldTickTest, ATipShowsAfterTenSecondsOfPlayOnlyWhileTheShellIsPlaying)
{
    // A tip table of two entries, the count first.
    WriteMedia("igJITT.txt",
               "2\r\n\"Boost with the right button.\" \"none\" 0\r\n\"Bombs clear the field.\" \"none\" 0\r\n");
    WriteBodies();
    StartPlay();
    DFWorld& world = World();
    DFProfile* profile = Shell().AddProfile("Ann");
    ASSERT_EQ(Shell().GetTipCount(), 2);
    for (bool playing : {false, true}) {
        SCOPED_TRACE(playing);
        Shell().SetPlaying(playing);
        // The tenth second of play ends on this tick.
        world.tipCounter = 9;
        world.tipClock = 0.99f;
        const int seconds = world.secondsPlayed;
        Step();
        EXPECT_EQ(world.tipCounter, 0);
        EXPECT_EQ(world.secondsPlayed, seconds + 1);
        // The tip form shows and the profile's next tip moves on only while the shell is playing.
        EXPECT_EQ(Form(kFormJITT)->IsVisible(), playing);
        EXPECT_EQ(profile->GetNextTip(), playing ? 1 : 0);
    }
    const auto* message = static_cast<const UILabel*>(Form(kFormJITT)->FindControl("lbMessage"));
    // The label shows the first entry of the table.
    EXPECT_EQ(message->GetText(), "Boost with the right button.");
}
