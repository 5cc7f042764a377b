#include "game/DFWorld.h"

void DFWorld::Update(float dt)
{
    ++updates;
    lastStep = dt;
    // A lowered time scale climbs back to 1 at 0.4 per second.
    if (timeScale < 1.0f) {
        timeScale += 0.4f * dt;
        if (timeScale > 1.0f) timeScale = 1.0f;
    }
}
