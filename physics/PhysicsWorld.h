// PhysicsWorld: the rigid-body world of the game. Created as the last engine
// singleton; the scene host steps it on every update and switches its
// simulation with the test mode. Until the physics work lands it holds no
// bodies and a step only counts.
#pragma once

class PhysicsWorld {
public:
    PhysicsWorld() = default;
    ~PhysicsWorld() = default;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Steps only on tick passes of the frame timer; the argument is not used.
    void Step(float dt);
    void CaptureStartState() {}
    void RestoreStartState() {}
    void SetSimulation(bool on) { m_simulating = on; }
    bool IsSimulating() const { return m_simulating; }
    void SetGravity(float x, float y, float z) { m_gravity[0] = x, m_gravity[1] = y, m_gravity[2] = z; }
    int GetStepCount() const { return m_steps; }

private:
    bool m_simulating = false;
    float m_gravity[3] = {0.0f, -9.81f, 0.0f};
    int m_steps = 0;
};

extern PhysicsWorld* g_PhysicsWorld;
