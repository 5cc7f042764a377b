#include "physics/PhysicsWorld.h"

PhysicsWorld* g_PhysicsWorld = nullptr;

void PhysicsWorld::Step(float)
{
    ++m_steps;
}
