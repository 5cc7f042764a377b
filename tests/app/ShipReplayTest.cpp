// The ship flown on recorded input: the recordings in tests/game/replays are
// game recordings (app/GameReplay.h) of a mouse flight, a pad flight and a
// flight against the opening's asteroids (by the clearing pilot), made by the recorders below (run it with --gtest_also_run_disabled_tests
// to make them anew). Played back below the devices, each tick of them
// keeps the rules of aiming and firing, and a recording played twice gives
// the same world on every tick.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <ode/ode.h>

#include <map>

#include "app/GameReplay.h"
#include "game/entities/DFCurrency.h"
#include "game/world/WorldStateHash.h"
#include "scene/CameraKV.h"
#include "tests/game/ClearingPilot.h"
#include "tests/game/ShipTestSupport.h"

namespace {
const std::string kReplays = std::string(VANTREL_SOURCE_DIR) + "/tests/game/replays/";
constexpr size_t kOpeningTicks = 3600;

class ShipReplayTest : public ShipTest {
protected:
    GameRecording Load(const char* name)
    {
        GameRecording recording;
        EXPECT_TRUE(LoadGameRecording((kReplays + name).c_str(), recording)) << name;
        return recording;
    }
    // A game in play from the recording's seed, its frames fed one a tick;
    // check runs after each tick with the frame's index.
    std::vector<uint64_t> Play(const GameRecording& recording, const std::function<void(size_t frame)>& check)
    {
        SetRandomSeed(recording.seed);
        dRandSetSeed(0);
        StartPlay();
        World().SpawnAsteroidRing(4);
        std::vector<uint64_t> hashes;
        for (size_t f = 0; f < recording.frames.size(); ++f) {
            Step(recording.frames[f]);
            hashes.push_back(HashWorldState(World()));
            if (check) check(f);
        }
        StopGame();
        return hashes;
    }
    // A new game as the program starts one, its three opening asteroids
    // drifting, the display showing, a long level and a ship, with the
    // sounds and rock pieces the contacts use; each tick takes its frame
    // from frameAt, then check looks at the world.
    std::vector<uint64_t> PlayOpening(uint32_t seed, size_t ticks, const std::function<InputFrame(size_t)>& frameAt,
                                      const std::function<void(size_t frame)>& check)
    {
        for (const char* name : {"f-Explosion1.wav", "f-Explosion1-med.wav", "f-Explosion1-sm.wav",
                                 "f-Explosion1-vs.wav", "igHit.wav", "igShipPoints.wav"})
            WriteSound(name);
        for (int look = 1; look <= 3; ++look) {
            WriteMesh("asteroidM" + std::to_string(look) + ".kmf", 3, 1.2f);
            WriteMesh("asteroidS" + std::to_string(look) + ".kmf", 3, 0.6f);
        }
        SetRandomSeed(seed);
        dRandSetSeed(0);
        StartGame();
        Form(kFormInGame)->Show(true, false, true);
        World().GetLevel()->running = true;
        World().GetLevel()->duration = 1000.0f;
        World().SpawnShip(false, false);
        std::vector<uint64_t> hashes;
        for (size_t f = 0; f < ticks; ++f) {
            Step(frameAt(f));
            hashes.push_back(HashWorldState(World()));
            if (check) check(f);
        }
        StopGame();
        return hashes;
    }
    // Where the cursor points on the play plane now.
    static bool CursorPoint(D3DXVECTOR3& out)
    {
        const std::optional<PickCamera> pick = PickCameraOf(g_CameraKV);
        D3DXPLANE plane;
        PlaneFromPointNormal({0, 0, 0}, {0, 1, 0}, plane);
        return pick && g_Mouse->PickOnPlane(*pick, plane, out);
    }
};

// The recorder: the scripted input played once with the recording
// installed, then kept as a file.
InputFrame At(int x, int y)
{
    InputFrame f;
    f.cursorX = x;
    f.cursorY = y;
    return f;
}

std::vector<InputFrame> MouseFlight()
{
    // The cursor sweeps around the field; fire is held for two seconds, then
    // pressed twice to charge, held a second and let go; the boost comes in
    // bursts.
    std::vector<InputFrame> frames;
    for (int tick = 0; tick < 300; ++tick) {
        const float angle = float(tick) * 0.04f;
        InputFrame f = At(400 + int(260 * std::cos(angle)), 300 - int(200 * std::sin(angle)));
        f.mouse.dx = tick ? int(-260 * 0.04f * std::sin(angle)) : 0;
        if (tick < 120 || (tick >= 150 && tick < 153) || (tick >= 160 && tick < 220)) f.mouse.buttons[0] = 0x80;
        if (tick % 60 >= 40) f.mouse.buttons[1] = 0x80;
        frames.push_back(f);
    }
    return frames;
}

std::vector<InputFrame> PadFlight()
{
    // The mouse rests; pad button 4 takes over, the stick points round the
    // compass with rests between, the boost held on button 5 for a while.
    std::vector<InputFrame> frames;
    const int16_t sticks[][2] = {{0, 0},      {32767, 0}, {0, 0},      {0, 32767},
                                 {-32768, 0}, {0, 0},     {0, -32768}, {23170, 23170}};
    for (int tick = 0; tick < 240; ++tick) {
        InputFrame f = At(400, 300);
        f.padConnected = true;
        if (tick >= 10 && tick < 40) f.pad.buttons |= PAD_A;
        if (tick >= 120 && tick < 160) f.pad.buttons |= PAD_B;
        const int16_t* stick = sticks[size_t(tick / 30) % 8];
        f.pad.thumbLX = stick[0];
        f.pad.thumbLY = stick[1];
        frames.push_back(f);
    }
    return frames;
}
}  // namespace

TEST_F(ShipReplayTest, DISABLED_RecordTheOpeningCleared)
{
    InputRecording recorder;
    SetInputRecording(&recorder);
    int32_t weight = -1;
    PlayOpening(
        20261214, kOpeningTicks, [&](size_t f) { return ClearingPilot(World(), *g_CameraKV, f); },
        [&](size_t) { weight = World().hostileWeight; });
    SetInputRecording(nullptr);
    EXPECT_EQ(weight, 0);
    GameRecording recording;
    recording.seed = 20261214;
    recording.layout = 1;
    recording.frames = recorder.GetFrames();
    ASSERT_TRUE(SaveGameRecording((kReplays + "opening_cleared.vtr").c_str(), recording));
}

TEST_F(ShipReplayTest, OnTheRecordedOpeningEveryRockBreaksUpAndTheScoreIsAlwaysTheCurrencyCollected)
{
    const GameRecording recording = Load("opening_cleared.vtr");
    ASSERT_FALSE(recording.frames.empty());
    std::map<int, float> coins, lastCoins;  // live currency by id, with its life left
    int collected = 0;
    int32_t weight = -1;
    int rocks = -1;  // asteroid entities alive
    auto frameAt = [&](size_t f) { return recording.frames[f]; };
    const std::vector<uint64_t> first = PlayOpening(recording.seed, recording.frames.size(), frameAt, [&](size_t) {
        coins.clear();
        rocks = 0;
        for (const auto& e : World().entities) {
            if (e->type == kEntityCurrency) coins[e->id] = static_cast<const DFCurrency*>(e.get())->life;
            if (e->type >= kEntityAsteroidBig && e->type <= kEntityAsteroidSmall) ++rocks;
        }
        // A coin gone with life to spare was collected; one at the end of
        // its ten seconds ran out.
        for (const auto& [id, life] : lastCoins)
            if (!coins.count(id) && life > 2 * kTick) ++collected;
        lastCoins = coins;
        weight = World().hostileWeight;
        EXPECT_EQ(World().multiplier, 1u);
        EXPECT_EQ(int64_t(World().score), collected);
    });
    // The opening's three big rocks and everything they broke into are
    // gone: nothing hostile is left, and every point scored was a coin.
    EXPECT_EQ(weight, 0);
    EXPECT_EQ(rocks, 0);
    EXPECT_GT(collected, 0);
    EXPECT_LE(collected, 54);
    EXPECT_EQ(PlayOpening(recording.seed, recording.frames.size(), frameAt, nullptr), first);
}

TEST_F(ShipReplayTest, DISABLED_RecordTheFlights)
{
    for (const auto& [name, frames] : {std::pair{"mouse_flight.vtr", MouseFlight()}, {"pad_flight.vtr", PadFlight()}}) {
        InputRecording recorder;
        SetInputRecording(&recorder);
        SetRandomSeed(20261213);
        StartPlay();
        for (const InputFrame& frame : frames) Step(frame);
        StopGame();
        SetInputRecording(nullptr);
        GameRecording recording;
        recording.seed = 20261213;
        recording.layout = 1;
        recording.frames = recorder.GetFrames();
        ASSERT_EQ(recording.frames.size(), frames.size());
        ASSERT_TRUE(SaveGameRecording((kReplays + name).c_str(), recording));
    }
}

TEST_F(ShipReplayTest, OnTheRecordedMouseFlightTheShipTurnsToThePickedPointAndFiresOnItsCooldown)
{
    const GameRecording recording = Load("mouse_flight.vtr");
    ASSERT_EQ(recording.frames.size(), 300u);
    int lastShot = -1, shots = 0;
    std::vector<size_t> slotZero;
    const std::vector<uint64_t> first = Play(recording, [&](size_t f) {
        DFShip* ship = World().GetShip();
        ASSERT_NE(ship, nullptr);
        EXPECT_EQ(World().inputMode, kInputMouse);
        D3DXVECTOR3 point;
        ASSERT_TRUE(CursorPoint(point));
        D3DXVECTOR3 to = point - PositionOf(ship);
        to.y = 0.0f;
        D3DXVECTOR3 forward;
        ship->GetForward(forward);
        EXPECT_LT(VectorLength(VectorNormalize(to) - ship->aimDir), 1e-3f) << f;
        EXPECT_LT(VectorLength(forward - ship->aimDir), 1e-3f) << f;
        for (const DFBullet* shot : ShotsAfter(lastShot)) {
            if (shot->kind == kWeaponBullet) slotZero.push_back(f);
            ++shots;
        }
        for (const auto& shot : World().playerBullets) lastShot = std::max(lastShot, int(shot->id));
    });
    // Held fire: slot 0 every 0.3 s for the first two seconds.
    ASSERT_GE(slotZero.size(), 7u);
    for (size_t i = 1; i < 7; ++i) EXPECT_NEAR(double(slotZero[i] - slotZero[i - 1]), 18.0, 1.0) << i;
    EXPECT_GT(shots, 7);
    EXPECT_EQ(Play(recording, nullptr), first);
}

TEST_F(ShipReplayTest, OnTheRecordedPadFlightButtonFourTakesTheAimToTheStickWhichKeepsItAtRest)
{
    const GameRecording recording = Load("pad_flight.vtr");
    ASSERT_EQ(recording.frames.size(), 240u);
    D3DXVECTOR3 previous{0, 0, 1};
    const std::vector<uint64_t> first = Play(recording, [&](size_t f) {
        const DFShip* ship = World().GetShip();
        ASSERT_NE(ship, nullptr);
        const InputFrame& frame = recording.frames[f];
        EXPECT_EQ(World().inputMode, f >= 10 ? kInputPad : kInputMouse) << f;
        const D3DXVECTOR2 stick{frame.pad.thumbLX / 32767.0f, frame.pad.thumbLY / 32767.0f};
        if (f >= 10 && (stick.x != 0.0f || stick.y != 0.0f)) {
            const float length = std::sqrt(stick.x * stick.x + stick.y * stick.y);
            EXPECT_LT(VectorLength(ship->aimDir - D3DXVECTOR3(stick.x / length, 0, stick.y / length)), 1e-3f) << f;
        } else if (f >= 10) {
            EXPECT_EQ(ship->aimDir, previous) << f;  // at rest: the aim stays
        }
        EXPECT_EQ(ship->thrusting, f >= 120 && f < 160) << f;
        previous = ship->aimDir;
    });
    EXPECT_EQ(Play(recording, nullptr), first);
}
