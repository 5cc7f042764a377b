#include "game/TestDriftfold.h"

#include "game/DFGame.h"
#include "game/DFWorld.h"
#include "physics/PhysicsWorld.h"

TestDriftfold::TestDriftfold()
{
    m_game = new DFGame();
    m_world = new DFWorld();
    if (g_PhysicsWorld) g_PhysicsWorld->SetGravity(0.0f);
}

TestDriftfold::~TestDriftfold()
{
    delete m_world;
    delete m_game;  // saves the profiles and settings
}

void TestDriftfold::Update(float dt)
{
    m_world->Update(dt);
    m_game->UpdateCooldowns(dt);
}

void TestDriftfold::Render() { m_world->Render(); }

void TestDriftfold::OnResize() { m_world->OnResize(); }
