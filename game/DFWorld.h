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

    DFShip* GetShip() const { return m_ship; }
    float GetTimeScale() const { return m_timeScale; }
    void SetTimeScale(float scale) { m_timeScale = scale; }
    int GetUpdateCount() const { return m_updates; }
    float GetLastStep() const { return m_lastStep; }

private:
    DFShip* m_ship = nullptr;
    float m_timeScale = 1.0f;
    int m_updates = 0;
    float m_lastStep = 0.0f;
};
