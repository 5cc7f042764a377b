#include "game/TestDriftfold.h"

#include "game/DFGame.h"
#include "game/DFWorld.h"
#include "physics/PhysicsWorld.h"
#include "scene/SceneHost.h"

TestDriftfold::TestDriftfold() : TestEditor(kTestKindGame)
{
    game = new DFGame();
    world = new DFWorld();
    if (g_PhysicsWorld) g_PhysicsWorld->SetGravity(0.0f);
}

TestDriftfold::~TestDriftfold()
{
    delete world;
    delete game;  // saves the profiles and settings
}

void TestDriftfold::Update(float dt)
{
    world->Update(dt);
    game->UpdateCooldowns(dt);
}

void TestDriftfold::Render() { world->Render(); }

void TestDriftfold::OnResize() { world->OnResize(); }

TestDriftfold* GetRunningGame()
{
    TestEditor* test = g_SceneHost ? g_SceneHost->GetTest() : nullptr;
    return test && test->GetKind() == kTestKindGame ? static_cast<TestDriftfold*>(test) : nullptr;
}
