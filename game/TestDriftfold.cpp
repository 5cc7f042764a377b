#include "game/TestDriftfold.h"

#include "core/MemoryFile.h"
#include "game/screens/FieldHandOver.h"
#include "game/screens/InGameHud.h"
#include "game/screens/ScreenForms.h"
#include "game/screens/ScreenSupport.h"
#include "game/shell/DFGame.h"
#include "game/world/DFWorld.h"
#include "game/world/PlayerInput.h"
#include "physics/PhysicsWorld.h"
#include "scene/SceneHost.h"

namespace {
// The game between the start of its constructor and the host taking it.
TestDriftfold* g_gameUnderConstruction = nullptr;
void (*g_teardownObserver)(const TestDriftfold&, TestDriftfold::TeardownStep) = nullptr;

// The running game's world, while a pilot's game goes on in it, whatever
// screen stands over it (the message after "Save and exit", the quit
// question, the editor's questions at its close), for a save of the
// profiles made meanwhile: the level editor's test and its own field are
// none, and the pilot's saved game stays. (At the game's end the pilot's
// game is saved into the pilot's profile first: FieldHandOver.)
bool WriteGameInProgress(MemoryFile& file)
{
    const TestDriftfold* running = GetRunningGame();
    DFWorld* world = running ? running->GetWorld() : nullptr;
    const DFGame* shell = running ? running->GetGame() : nullptr;
    if (!world || !shell || !shell->IsPilotsGameInPlay() || !world->IsGameGoingOn()) return false;
    world->SaveGameAsPlayed(&file);
    return true;
}
}  // namespace

TestDriftfold::TestDriftfold() : TestEditor(kTestKindGame)
{
    g_gameUnderConstruction = this;
    ScreenContext& context = screens.Context();
    game = std::make_unique<DFGame>([&context](int index, UIForm* form) { BindScreenForm(index, form, context); });
    context.shell = game.get();
    game->SetGameInProgressWriter(WriteGameInProgress);
    world = std::make_unique<DFWorld>(game.get(), g_SceneHost ? g_SceneHost->GetScene() : nullptr);
    context.world = world.get();
    world->SetEventListener(ShowWorldEvent);
    if (g_PhysicsWorld) g_PhysicsWorld->SetGravity(0.0f);
    g_gameUnderConstruction = nullptr;
}

TestDriftfold::~TestDriftfold()
{
    // The save needs the world's state; the entities' destructors may stop
    // sounds the shell owns, so they go before the shell does.
    const auto done = [this](TeardownStep step) {
        if (g_teardownObserver) g_teardownObserver(*this, step);
    };
    // A pilot's game in play is kept first (saved, or settled as its report
    // on its way would settle it); the shell's save then writes it.
    HandOverField(screens.Context(), FieldChange::kGameEnds);
    if (game) game->SaveBeforeShutdown();
    done(TeardownStep::kSaved);
    if (world) world->ClearEntities();
    done(TeardownStep::kEntitiesCleared);
    ScreenContext& context = screens.Context();
    context.shell = nullptr;
    game.reset();
    done(TeardownStep::kShellDeleted);
    context.world = nullptr;
    world.reset();
    done(TeardownStep::kWorldDeleted);
    // The forms outlive the game: their callbacks find no game from now on.
    DetachScreenForms(context);
    if (g_gameUnderConstruction == this) g_gameUnderConstruction = nullptr;
}

void TestDriftfold::SetTeardownObserver(void (*observer)(const TestDriftfold&, TeardownStep))
{
    g_teardownObserver = observer;
}

void TestDriftfold::Update(float dt)
{
    if (world) world->Update(dt, ReadPlayerCommand(*world));
    if (game) game->TickSoundCooldowns(dt);
    ShowDueNotice(screens.Context());
}

void TestDriftfold::Render()
{
    if (world) world->Render();
    if (game) game->Render();
}

void TestDriftfold::OnResize()
{
    if (world) world->OnResize();
}

TestDriftfold* GetRunningGame()
{
    TestEditor* test = g_SceneHost ? g_SceneHost->GetTest() : nullptr;
    if (test && test->GetKind() == kTestKindGame) return static_cast<TestDriftfold*>(test);
    return g_gameUnderConstruction;
}
