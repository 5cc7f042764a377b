// TestDriftfold: the game as the scene host's test mode (kind 2). It owns the
// game shell and the world, built in that order. Game code and the program
// shell reach it through GetRunningGame().
#pragma once

#include "scene/TestEditor.h"

class DFGame;
class DFWorld;

class TestDriftfold : public TestEditor {
public:
    TestDriftfold();
    ~TestDriftfold() override;
    TestDriftfold(const TestDriftfold&) = delete;
    TestDriftfold& operator=(const TestDriftfold&) = delete;

    void Update(float dt) override;
    void Render() override;
    void RenderAfterUI() override {}
    void Start() override {}
    void Reserved() override {}
    void OnResize() override;

    DFWorld* GetWorld() const { return world; }
    DFGame* GetGame() const { return game; }

private:
    DFGame* game = nullptr;
    DFWorld* world = nullptr;
};

// The running game: the host's test mode when it is the game, else null (no
// host, no test running, or another kind of test).
TestDriftfold* GetRunningGame();
