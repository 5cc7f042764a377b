#include "game/DFWorld.h"

void DFWorld::Update(float dt)
{
    ++m_updates;
    m_lastStep = dt;
    // A lowered time scale climbs back to 1 at 0.4 per second.
    if (m_timeScale < 1.0f) {
        m_timeScale += 0.4f * dt;
        if (m_timeScale > 1.0f) m_timeScale = 1.0f;
    }
}
