// DFWorld: the game world (ship, entities, play scene). Until the game work
// lands it holds no entities; it keeps the time scale that the window
// procedure lowers on re-activation and that ramps back to 1.
#pragma once

class DFShip;

class DFWorld {
public:
    DFWorld() = default;
    DFWorld(const DFWorld&) = delete;
    DFWorld& operator=(const DFWorld&) = delete;

    void Update(float dt);
    void Render() {}
    void OnResize() {}

    DFShip* GetShip() const { return ship; }
    float GetTimeScale() const { return timeScale; }
    void SetTimeScale(float scale) { timeScale = scale; }
    int GetUpdateCount() const { return updates; }
    float GetLastStep() const { return lastStep; }

private:
    DFShip* ship = nullptr;
    float timeScale = 1.0f;
    int updates = 0;
    float lastStep = 0.0f;
};
