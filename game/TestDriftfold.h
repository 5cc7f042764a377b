// TestDriftfold: the game as the scene host's test mode (kind 2). It builds
// the game shell, then the world, hands both to the screens it binds,
// forwards the host's update and drawing to them, and at the end saves and
// takes both down in a safe order. The program shell reaches it through
// GetRunningGame().
#pragma once

#include <memory>

#include "game/screens/GameScreens.h"
#include "scene/TestEditor.h"

class DFGame;
class DFWorld;

class TestDriftfold : public TestEditor {
public:
    // Shell, world, then gravity 0 in the physics world.
    TestDriftfold();
    // A pilot's game in play is kept (FieldHandOver's game end), the shell
    // saves (the world still holding the game to save), the world clears
    // its entities without death effects, then the shell goes, then the
    // world.
    ~TestDriftfold() override;
    TestDriftfold(const TestDriftfold&) = delete;
    TestDriftfold& operator=(const TestDriftfold&) = delete;

    // The world's tick on the player's command read from the devices, then
    // the shell's sound cooldowns: sounds started in the tick have set their
    // cooldowns before they count down. Then a notice about the player's
    // files that is due shows.
    void Update(float dt) override;
    void Render() override;
    void RenderAfterUI() override {}
    void Start() override {}
    void OnResize() override;

    DFWorld* GetWorld() const { return world.get(); }
    DFGame* GetGame() const { return game.get(); }
    // What the screens work on and keep: this game's shell and world, and
    // the screens' state.
    const ScreenContext& GetScreens() const { return screens.Context(); }

    // The teardown's steps, in their order.
    enum class TeardownStep { kSaved, kEntitiesCleared, kShellDeleted, kWorldDeleted };
    // Tests: called after each step of the teardown.
    static void SetTeardownObserver(void (*observer)(const TestDriftfold& game, TeardownStep step));

private:
    GameScreens screens;  // outlives the shell and the world, whose teardown may use it
    std::unique_ptr<DFWorld> world;
    std::unique_ptr<DFGame> game;
};

// The running game: the host's test mode when it is the game, else null (no
// host, no test running, or another kind of test). While the game is being
// built the host does not hold it yet: then it is the game under
// construction, whose shell and world exist from the moment their
// constructors return.
TestDriftfold* GetRunningGame();
