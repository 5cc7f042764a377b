// A whole level simulated and submitted per tick: the program on SDL's
// offscreen driver with the generated media archive and OpenAL's null
// device, seeded, fed empty input frames as a replay feeds them, playing the
// attract field: big asteroids kept at a hostile weight of 50, the
// autopilot's ship hunting them with its shots and bombs, the contacts
// chipping, breaking and pushing what they hit, and a big asteroid broken up
// every half second and each medium piece a second and a half after it
// appeared, the rocks' own deaths making their pieces and currency, pickups
// pulled toward the ship and living ten seconds: about a hundred entities
// with their bodies and particles. (The scenario's breakups keep the load steady
// whatever the autopilot hits; they go through the rock's own death.)
//
// BM_WorldTick measures main-thread CPU time per tick of what a tick of the
// program does but the present: input poll, form update, the host's scene
// update, the physics step, DFWorld::Update with the shell's cooldowns, and
// the drawing calls (clear, host scene, world, forms). Counters:
//  - cpu_per_tick_us (the mean), its parts (forms_us, scene_us, physics_us,
//    world_us, draw_us) and median_tick_us. With Mesa's software driver the
//    frames are rasterised in bursts inside some later draw call, on the
//    calling thread when the process is pinned to one core: the mean then
//    holds that rasterising, the median the tick's own work;
//  - draw_calls and state_calls: the device's draws and state changes
//    (render and stage states, transforms, material, textures, vertex
//    format, lights) per tick;
//  - entities (at the end), bodies, body_kinds, live_particles, meshes_drawn,
//    particle_systems_drawn, particle_quads_drawn, form_draws (per tick): the
//    load; autopilot_ticks: the measured ticks the autopilot's ship was flying;
//  - steady_allocs_<part>: heap allocations, by part, in a tick that
//    creates or destroys no entity, shot or attached system (bench/support/
//    CountingAllocator counts the whole process, driver threads included);
//    steady_allocs_driver and steady_allocs_outside_driver: the same per
//    whole steady tick, on untimed ticks after the measured ones, split by
//    whether the call stack passes through the GL libraries and Mesa's
//    driver; of those outside it, steady_allocs_openal through OpenAL Soft
//    (a voice started, a streamed music buffer queued) and steady_allocs_own
//    the rest; churn_allocs_per_entity: what the other ticks allocate beyond a
//    steady one, per entity made. VANTREL_ALLOC_TRACE=<file> writes the call
//    stacks of the allocations outside the driver in the untimed ticks.
//
// The baseline runs in the same benchmark, right after the measured ticks,
// on the load each of those ticks had, recorded as they ran (so both sides
// carry the same load at the same ticks, and the ratio needs no other
// benchmark run first): per tick, the bodies of that tick stepped with raw
// ODE calls (each entity's body made when it first appears, with its
// template's mass and real shapes placed by geom offsets, and destroyed when
// it is gone; its pose and velocity set as the engine's were; contacts for
// the category pairs that meet, the pair checked before the shapes); as many
// particles as were alive stepped by a flat loop and the quads each system
// drew written and drawn in one call per system, as the engine draws one;
// the meshes the frame drew through the device, one call each with their own
// buffers and world matrices; the forms' draws and the cover one quad each.
// baseline_cpu_per_tick_us and baseline_median_tick_us are its times;
// ratio_to_baseline and median_ratio_to_baseline the engine's over them.
//
// BM_BossTick is the same on a boss fight (see BossFight): the same tick,
// counters and baseline work, the fight's cast counted at the end (turrets,
// enemies, enemy_shots, rocks), laser_ticks the ticks a laser beam or its
// aiming path was up, cast_made what the scenario put back.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <ode/ode.h>

#include "app/AppWindow.h"
#include "app/EngineServices.h"
#include "app/SceneEditor.h"
#include "app/WinMain.h"
#include "app/WindowProcedure.h"
#include "audio/MusicPlayer.h"
#include "audio/SoundManager.h"
#include "core/FrameTimer.h"
#include "core/InputFeed.h"
#include "core/Math.h"
#include "core/Random.h"
#include "core/RegistrySettings.h"
#include "effects/Particles.h"
#include "game/TestDriftfold.h"
#include "game/entities/DFAsteroid.h"
#include "game/entities/DFBullet.h"
#include "game/entities/DFEnemy.h"
#include "game/entities/DFShip.h"
#include "game/entities/EntityTypes.h"
#include "game/entities/ShipLoadout.h"
#include "game/entities/WorldTemplates.h"
#include "game/screens/InGameHud.h"
#include "game/shell/DFGame.h"
#include "game/world/DFWorld.h"
#include "physics/CollisionData.h"
#include "physics/OdeSupport.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsWorld.h"
#include "platform/Window.h"
#include "render/FrameControl.h"
#include "render/ShaderManager.h"
#include "scene/CameraKV.h"
#include "scene/MeshGeometry.h"
#include "scene/MeshKV.h"
#include "scene/Scene.h"
#include "support/CountingAllocator.h"
#include "ui/UIForm.h"
#include "ui/UIFormManager.h"

namespace {

double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

std::filesystem::path GeneratedMedia()
{
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return {};
    return std::filesystem::path(std::string(self, size_t(n))).parent_path().parent_path() / "run" / "Testing";
}

// Empty frames: the devices read nothing of the machine's.
class QuietInput : public InputFeed {
public:
    bool Read(InputFrame& frame) override
    {
        frame = InputFrame();
        return true;
    }
};

constexpr int kWarmUpTicks = 900;  // the field, the ship and the pickups fill up
constexpr int kMeasuredTicks = 600;
constexpr uint32_t kSeed = 20260512;

// What the scenario does in place of the parts of the game still to come,
// with its own bookkeeping kept in fixed arrays so that it allocates nothing.
class Scenario {
public:
    explicit Scenario(DFWorld& world_) : world(world_) { born.assign(1 << 16, 0); }

    // Between the physics step and the world's update, where the contacts
    // delete what they kill: the scenario's breakups.
    void Play(int tick)
    {
        now = tick;
        doomed.clear();
        for (const auto& e : world.entities)
            if (e->type == kEntityAsteroidMedium && Age(e.get(), tick) > 90) doomed.push_back(e.get());
        if (tick % 30 == 0)
            for (const auto& e : world.entities)
                if (e->type == kEntityAsteroidBig) {
                    doomed.push_back(e.get());
                    break;
                }
        for (DFEntity* e : doomed) BreakUp(e);
        // Pieces the autopilot's shots broke off start their clocks too.
        for (auto it = world.entities.rbegin(); it != world.entities.rend() && (*it)->id >= seenId; ++it)
            Made(it->get());
        seenId = world.nextId;
        // The display announces something every two seconds, as extra lives,
        // bombs and upgrades do in play; its queue runs them one by one.
        if (tick % 120 == 0)
            ShowStatusMessage(GetRunningGame()->GetScreens(), kStatusExtraLife + (tick / 120) % 3, 1.0f);
    }
    int created = 0;

private:
    int Age(const DFEntity* e, int tick) const { return tick - born[size_t(e->id) & (born.size() - 1)]; }
    void Made(DFEntity* e)
    {
        if (!e) return;
        born[size_t(e->id) & (born.size() - 1)] = now;
        ++created;
    }
    // The death of a rock as a contact makes it: its burst and sound, its
    // pieces and currency.
    void BreakUp(DFEntity* e)
    {
        D3DXVECTOR3 at;
        e->mesh->GetPosition(&at, false);
        world.Destroy(e, at, true);
    }
    DFWorld& world;
    std::vector<int> born;  // by id, modulo its size
    std::vector<DFEntity*> doomed = std::vector<DFEntity*>(4096);
    int now = 0;
    int seenId = 0;  // entities from here on have no birth tick yet
};

// The boss fight: the fourth boss (a laser turret and two gun turrets on
// it, the laser aiming, firing and resting in its cycle), one of each enemy
// kind 11 to 18 with their shots, and big rocks drifting through, over the
// attract field's autopilot ship. Whatever the ship kills comes back at its
// post on the next tick, so the cast stays whole; the counts live in fixed
// arrays so that the scenario allocates nothing itself.
class BossFight {
public:
    explicit BossFight(DFWorld& world_) : world(world_) { Play(0); }

    void Play(int tick)
    {
        int count[kEntityBullet + 1] = {};
        for (const auto& e : world.entities)
            if (e->type >= 0 && e->type <= kEntityBullet) ++count[e->type];
        if (count[kEntityLaser] + count[kEntityLaserPath] > 0) ++laserTicks;
        if (count[kBoss] == 0) Made(world.CreateEnemy(kBoss, {-30, 0, 0}, {3, 0, 0}, kWeaponEmpty, -1, false, false));
        for (int type = kEntityGunship; type <= kEntityLancer; ++type) {
            if (count[type] > 0) continue;
            const int i = type - kEntityGunship;
            Made(world.CreateEnemy(type, {float(i % 4) * 18.0f - 27.0f, 0, i < 4 ? 22.0f : -22.0f}, {0, 0, 0},
                                   kWeaponEmpty, -1, false, false));
        }
        for (int i = count[kEntityAsteroidBig]; i < kBigRocks; ++i) {
            const float side = (tick + i) % 2 ? 1.0f : -1.0f;
            Made(world.CreateAsteroid(kEntityAsteroidBig, {side * 40.0f, 0, float(i) * 12.0f - 18.0f},
                                      {-side * 2.0f, 0, float(i % 3) - 1.0f}, -1, false));
        }
    }
    int created = 0;  // cast members put back
    int laserTicks = 0;  // ticks a beam or its aiming path was up

private:
    static constexpr int kBoss = kEntityBoss4;
    static constexpr int kBigRocks = 4;
    void Made(const DFEntity* e) { created += e != nullptr; }
    DFWorld& world;
};

// The load of every measured tick, recorded as the engine's ticks ran, which
// the baseline repeats tick by tick: the bodies the physics step found (each
// with its shapes and mass, shared by its template's clones), the meshes the
// frame drew with their world matrices, the live particles, each drawing
// particle system's quads and the forms' draws.
struct BodyKind {
    const BodyInfo* info = nullptr;  // the record the template's clones share
    struct Shape {
        int type = kGeomSphere;
        D3DXVECTOR3 size{1, 1, 1}, position{0, 0, 0};
        D3DXQUATERNION orientation{0, 0, 0, 1};
        std::shared_ptr<const TriMeshData> triMesh;
    };
    std::vector<Shape> shapes;
    dMass mass{};
    int category = 0;
};
struct BodyState {
    int key = 0;  // the entity's id
    int kind = 0;
    D3DXVECTOR3 position, velocity, spin;
    D3DXQUATERNION orientation;
};
// The geometry is its template's (or the host scene's), which outlives the
// clone that drew it: the baseline draws it after the engine's ticks.
struct MeshDraw {
    MeshGeometry* geometry = nullptr;
    D3DXMATRIX world;
};
struct TickLoad {
    size_t bodiesEnd = 0, meshesEnd = 0, systemsEnd = 0;  // ends in the flat lists
    int liveParticles = 0, formDraws = 0;
};

class LoadRecord {
public:
    std::vector<BodyKind> kinds;
    std::vector<BodyState> bodies;
    std::vector<MeshDraw> meshes;
    std::vector<int> systemQuads;  // quads of each particle system that drew
    std::vector<TickLoad> ticks;
    int maxKey = 0, maxLiveParticles = 0, maxSystemQuads = 0;
    int entities = 0;  // at the last tick

    void Clear()
    {
        bodies.clear();
        meshes.clear();
        systemQuads.clear();
        ticks.clear();
        maxKey = maxLiveParticles = maxSystemQuads = 0;
    }
    // Before a tick: the bodies its physics step will find.
    void RecordBodies(const DFWorld& world)
    {
        auto add = [&](const DFEntity* e) {
            PhysicsObject* body = e->mesh ? e->mesh->GetPhysicsObject() : nullptr;
            if (!body || !body->GetBody()) return;
            bodies.push_back({e->id, KindOf(*body), body->GetPosition(), body->GetLinearVelocity(),
                              body->GetAngularVelocity(), body->GetOrientation()});
            maxKey = std::max(maxKey, e->id);
        };
        for (const auto& e : world.entities) add(e.get());
        for (const auto& b : world.playerBullets) add(b.get());
    }
    // After it: what its frame drew; closes the tick.
    void RecordFrame(const DFWorld& world, int formDraws)
    {
        TickLoad tick;
        tick.formDraws = formDraws;
        for (Scene* scene : {g_SceneEditor->GetScene(), world.scene.get()}) {
            for (int i = 0; i < scene->GetOpaqueCount(); ++i) AddNode(scene->GetOpaqueObject(i), tick);
            for (int i = 0; i < scene->GetTransparentCount(); ++i) AddNode(scene->GetTransparentObject(i), tick);
        }
        tick.bodiesEnd = bodies.size();
        tick.meshesEnd = meshes.size();
        tick.systemsEnd = systemQuads.size();
        maxLiveParticles = std::max(maxLiveParticles, tick.liveParticles);
        ticks.push_back(tick);
        entities = int(world.entities.size() + world.playerBullets.size());
    }

private:
    int KindOf(PhysicsObject& body)
    {
        for (size_t i = 0; i < kinds.size(); ++i)
            if (kinds[i].info == body.GetBodyInfo()) return int(i);
        BodyKind kind;
        kind.info = body.GetBodyInfo();
        kind.category = body.GetCategory();
        dBodyGetMass(body.GetBody(), &kind.mass);
        for (int i = 0; i < body.GetGeomInfoCount(); ++i) {
            const GeomInfo& g = *body.GetGeomInfo(i);
            kind.shapes.push_back({g.type, g.size, g.position, g.orientation, g.triMesh});
        }
        kinds.push_back(std::move(kind));
        return int(kinds.size() - 1);
    }
    void AddNode(RenderObject* node, TickLoad& tick)
    {
        if (node->GetType() == kTypeMesh) {
            auto* mesh = static_cast<MeshKV*>(node);
            if (mesh->GetGeometry()->GetTriangleCount() > 0 && mesh->GetBoundingVolume()->IsInView())
                meshes.push_back({mesh->GetGeometry(), mesh->GetWorldMatrix()});
        } else if (node->GetType() == kTypeParticles) {
            const auto* system = static_cast<Particles*>(node);
            tick.liveParticles += system->GetLiveCount();
            if (system->GetDrawnCount() > 0) {
                systemQuads.push_back(system->GetDrawnCount());
                maxSystemQuads = std::max(maxSystemQuads, system->GetDrawnCount());
            }
        }
        for (int i = 0; i < node->GetChildCount(); ++i) AddNode(node->GetChild(i), tick);
    }
};

// Mean and median CPU seconds of a run's ticks.
struct TickStats {
    double mean = 0, median = 0;
};
TickStats StatsOf(std::vector<double> ticks)
{
    TickStats stats;
    if (ticks.empty()) return stats;
    for (double t : ticks) stats.mean += t;
    stats.mean /= double(ticks.size());
    std::nth_element(ticks.begin(), ticks.begin() + std::ptrdiff_t(ticks.size() / 2), ticks.end());
    stats.median = ticks[ticks.size() / 2];
    return stats;
}

struct Program {
    bool started = false;
    std::filesystem::path folder, previous;
    HWND window = nullptr;
    QuietInput input;

    bool Start()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("ALSOFT_DRIVERS", "null", 1);
        const std::filesystem::path media = GeneratedMedia();
        if (!std::filesystem::exists(media / "Vantrel/Media/Scenes/DFScene30.KSF")) return false;
        folder = std::filesystem::temp_directory_path() / ("vantrel-bench-world-" + std::to_string(getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(media.parent_path() / "VTMedia.kzf", folder / "VTMedia.kzf");
        std::filesystem::copy_file(media.parent_path() / "arial.kft", folder / "arial.kft");
        previous = std::filesystem::current_path();
        std::filesystem::current_path(folder);
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        AppWindow& app = g_AppWindow;
        app = AppWindow();
        app.SetLayoutSize(1);
        window = CreateAppWindow("bench", 800, 600, false, false, MainWndProc);
        app.SetHwnd(window);
        if (!window || !InitGraphics()) return false;
        StartupEngine();
        ShowWindow(window, SW_SHOW);
        g_EngineServices->StartFrameTimer(FrameTimer::Clock{});
        SetInputFeed(&input);
        MSG msg;
        for (int pass = 0; pass < 4 && !GetRunningGame(); ++pass) {
            while (PeekMessage(msg)) DispatchMessage(msg);
            app.SetActive(true);
            RunFrame(true, 60.0f);
        }
        started = GetRunningGame() != nullptr;
        return started;
    }
    void Stop()
    {
        SetInputFeed(nullptr);
        if (window) {
            ShutdownEngine();
            ShutdownGraphics();
            ClearMessageQueue();
            ReleaseWindow(window);
            PlatformQuitVideo();
        }
        std::error_code ec;
        if (!previous.empty()) std::filesystem::current_path(previous, ec);
        std::filesystem::remove_all(folder, ec);
    }
};

// CPU seconds and heap allocations of a tick's parts.
struct Part {
    double seconds = 0;
    double allocs = 0;
    Part& operator+=(const Part& p)
    {
        seconds += p.seconds;
        allocs += p.allocs;
        return *this;
    }
};
// The forms' draw calls in the last frame.
int g_formDraws = 0;

struct TickTimes {
    Part forms, scene, physics, world, draw;
    double Total() const { return forms.seconds + scene.seconds + physics.seconds + world.seconds + draw.seconds; }
    TickTimes& operator+=(const TickTimes& t)
    {
        forms += t.forms;
        scene += t.scene;
        physics += t.physics;
        world += t.world;
        draw += t.draw;
        return *this;
    }
};

// One tick as RunFrame makes it, the present apart; the scenario plays
// after the physics step as the contacts would.
template <class Play>
TickTimes Tick(Play& scenario, int tick)
{
    TickTimes t;
    double mark = ThreadSeconds();
    uint64_t allocMark = HeapAllocationCount();
    auto lap = [&](Part& into) {
        const double now = ThreadSeconds();
        const uint64_t allocs = HeapAllocationCount();
        into.seconds += now - mark;
        into.allocs += double(allocs - allocMark);
        mark = now;
        allocMark = allocs;
    };
    PollInputDevices(true);
    g_UIFormManager->Update(kFrameStep);
    g_CurrentCamera->Update(0.0f);
    if (g_SoundManager) g_SoundManager->Update(kFrameStep, g_CurrentCamera->GetListenerPose());
    if (g_MusicPlayer) g_MusicPlayer->Update(kFrameStep);
    lap(t.forms);
    Scene::StartUpdatePass();
    g_SceneEditor->GetScene()->Update(kFrameStep);
    lap(t.scene);
    g_PhysicsWorld->Step(kFrameStep, true);
    lap(t.physics);
    scenario.Play(tick);
    GetRunningGame()->Update(kFrameStep);
    lap(t.world);
    FrameControl* render = g_FrameControl;
    render->ClearColor(g_SceneEditor->GetScene()->GetSettings()->backgroundColor);
    if (render->BeginScene()) {
        g_SceneEditor->Render();
        const uint64_t before = g_GraphicsDevice->Calls().draw;
        g_UIFormManager->DrawAll();
        g_formDraws = int(g_GraphicsDevice->Calls().draw - before);
        g_SceneEditor->RenderAfterUI();
        render->EndScene();
    }
    lap(t.draw);
    render->Present();
    return t;
}

// The program, started once for the process (its start-up stages run once
// per WinMain) and stopped when the process ends, before its statics go.
Program* g_program = nullptr;

void StopProgram()
{
    if (g_program) g_program->Stop();
    delete g_program;
    g_program = nullptr;
}

bool ProgramRunning()
{
    if (!g_program) {
        g_program = new Program;
        const bool started = g_program->Start();
        std::atexit(StopProgram);
        if (!started) return false;
    }
    return g_program->started;
}

// A new game of the program, seeded, playing the attract field through its
// warm-up; null, the benchmark skipped, when the program could not start.
template <class Play = Scenario>
DFWorld* WarmUp(benchmark::State& state, std::optional<Play>& scenario)
{
    if (!ProgramRunning()) {
        state.SkipWithError("the program did not start on the generated media");
        return nullptr;
    }
    DFWorld& world = *GetRunningGame()->GetWorld();
    SetRandomSeed(kSeed);
    // The level is played with the head-up display shown and updating:
    // status queue, the blinking upgrade picture, the progress bar, the
    // population and the music title.
    if (UIForm* hud = GetRunningGame()->GetGame()->GetForm(kFormInGame); hud && !hud->IsVisible())
        hud->Show(true, false, true);
    world.Reset(false);
    world.attractMode = true;
    world.upgradeLevel = 4;
    world.upgradeDirty = true;
    scenario.emplace(world);
    for (int tick = 0; tick < kWarmUpTicks; ++tick) Tick(*scenario, tick);
    return &world;
}

// Ticks after the timed ones whose allocations are attributed to the driver
// or not (a stack walk each).
constexpr int kAttributedTicks = 300;

// Whether a tick is steady: it creates and destroys no entity, shot or
// attached system (taken before the tick, asked after it).
template <class Play>
class SteadyCheck {
public:
    SteadyCheck(const DFWorld& world_, const Play& scenario_)
        : world(world_),
          scenario(scenario_),
          nextId(world_.nextId),
          entities(world_.entities.size()),
          shots(world_.playerBullets.size()),
          created(scenario_.created)
    {}
    bool Steady() const
    {
        return world.nextId == nextId && world.entities.size() == entities && world.playerBullets.size() == shots &&
            scenario.created == created;
    }

private:
    const DFWorld& world;
    const Play& scenario;
    int nextId;
    size_t entities, shots;
    int created;
};

TickStats PlainTicks(const LoadRecord& load);

// The device calls that change state, of every kind.
uint64_t StateCalls(const GraphicsDevice::CallCounts& c)
{
    return c.renderState + c.stageState + c.transform + c.material + c.texture + c.vertexShader + c.light;
}

// The measured ticks of a warmed-up scenario with their load recorded, the
// baseline's ticks on that load, then the untimed attributed ticks, with the
// counters and the ratios of the two sides.
template <class Play>
void MeasureWorld(benchmark::State& state, DFWorld& world, Play& scenario)
{
    int tick = kWarmUpTicks;

    GraphicsDevice* device = g_GraphicsDevice;
    LoadRecord load;
    load.ticks.reserve(size_t(kMeasuredTicks));
    load.bodies.reserve(size_t(kMeasuredTicks) * 256);
    load.meshes.reserve(size_t(kMeasuredTicks) * 256);
    load.systemQuads.reserve(size_t(kMeasuredTicks) * 64);
    uint64_t stateCalls = 0;
    std::vector<double> perTick;
    perTick.reserve(size_t(kMeasuredTicks) * 8);
    TickTimes sum, steadySum;
    double churnAllocs = 0, steadyAllocs = 0;
    int steadyTicks = 0, churnTicks = 0, madeInChurn = 0, ticks = 0, draws = 0, pilotTicks = 0;
    for (auto _ : state) {
        for (int i = 0; i < kMeasuredTicks; ++i, ++tick) {
            const int idBefore = world.nextId;
            const uint64_t drawsBefore = device->Calls().draw;
            const uint64_t statesBefore = StateCalls(device->Calls());
            const SteadyCheck<Play> check(world, scenario);
            load.RecordBodies(world);
            const uint64_t allocsBefore = HeapAllocationCount();
            const TickTimes t = Tick(scenario, tick);
            const uint64_t allocs = HeapAllocationCount() - allocsBefore;
            draws += int(device->Calls().draw - drawsBefore);
            stateCalls += StateCalls(device->Calls()) - statesBefore;
            load.RecordFrame(world, g_formDraws);
            if (check.Steady()) {
                steadySum += t;
                steadyAllocs += double(allocs);
                ++steadyTicks;
            } else {
                churnAllocs += double(allocs);
                ++churnTicks;
                madeInChurn += world.nextId - idBefore;
            }
            sum += t;
            perTick.push_back(t.Total());
            ++ticks;
            if (const DFShip* ship = world.GetShip(); ship && ship->autopilot) ++pilotTicks;
        }
    }
    // The baseline on the same load, tick by tick, right after.
    const TickStats baseline = PlainTicks(load);
    // Untimed: the steady ticks' allocations made inside the graphics driver,
    // told apart by their call stacks.
    double attributedAllocs = 0, driverAllocs = 0, audioAllocs = 0;
    int attributedTicks = 0;
    StartDriverAttribution();
    // VANTREL_ALLOC_TRACE=<file>: the call stacks of these ticks' allocations
    // outside the driver.
    FILE* trace = AllocationTraceFile();
    if (trace) StartAllocationTrace();
    for (int i = 0; i < kAttributedTicks; ++i, ++tick) {
        const uint64_t allocsBefore = HeapAllocationCount(), driverBefore = DriverAllocationCount(),
                       audioBefore = AudioLibraryAllocationCount();
        const SteadyCheck<Play> check(world, scenario);
        Tick(scenario, tick);
        if (!check.Steady()) continue;
        attributedAllocs += double(HeapAllocationCount() - allocsBefore);
        driverAllocs += double(DriverAllocationCount() - driverBefore);
        audioAllocs += double(AudioLibraryAllocationCount() - audioBefore);
        ++attributedTicks;
    }
    StopDriverAttribution();
    if (trace) {
        StopAllocationTrace(trace);
        std::fclose(trace);
    }
    const TickStats stats = StatsOf(perTick);
    const double n = ticks;
    state.counters["cpu_per_tick_us"] = stats.mean * 1e6;
    state.counters["median_tick_us"] = stats.median * 1e6;
    state.counters["forms_us"] = sum.forms.seconds / n * 1e6;
    state.counters["scene_us"] = sum.scene.seconds / n * 1e6;
    state.counters["physics_us"] = sum.physics.seconds / n * 1e6;
    state.counters["world_us"] = sum.world.seconds / n * 1e6;
    state.counters["draw_us"] = sum.draw.seconds / n * 1e6;
    state.counters["draw_calls"] = draws / n;
    state.counters["state_calls"] = double(stateCalls) / n;
    // The load, per measured tick (the baseline's too).
    const double loadTicks = double(std::max<size_t>(load.ticks.size(), 1));
    int liveParticles = 0, formDraws = 0;
    for (const TickLoad& t : load.ticks) {
        liveParticles += t.liveParticles;
        formDraws += t.formDraws;
    }
    size_t particleQuads = 0;
    for (int quads : load.systemQuads) particleQuads += size_t(quads);
    state.counters["entities"] = load.entities;
    state.counters["bodies"] = double(load.bodies.size()) / loadTicks;
    state.counters["body_kinds"] = double(load.kinds.size());
    state.counters["live_particles"] = liveParticles / loadTicks;
    state.counters["meshes_drawn"] = double(load.meshes.size()) / loadTicks;
    state.counters["particle_systems_drawn"] = double(load.systemQuads.size()) / loadTicks;
    state.counters["particle_quads_drawn"] = double(particleQuads) / loadTicks;
    state.counters["form_draws"] = formDraws / loadTicks;
    state.counters["steady_ticks"] = steadyTicks;
    state.counters["autopilot_ticks"] = pilotTicks;
    // Per steady tick, by part of the tick.
    const double steady = std::max(steadyTicks, 1);
    state.counters["steady_allocs_forms"] = steadySum.forms.allocs / steady;
    state.counters["steady_allocs_scene"] = steadySum.scene.allocs / steady;
    state.counters["steady_allocs_physics"] = steadySum.physics.allocs / steady;
    state.counters["steady_allocs_world"] = steadySum.world.allocs / steady;
    state.counters["steady_allocs_draw"] = steadySum.draw.allocs / steady;
    // The same, whole tick, split into the graphics driver's and the rest.
    const double attributed = std::max(attributedTicks, 1);
    state.counters["steady_allocs_driver"] = driverAllocs / attributed;
    state.counters["steady_allocs_outside_driver"] = (attributedAllocs - driverAllocs) / attributed;
    // Of those, OpenAL's own, and what is left: the program's.
    state.counters["steady_allocs_openal"] = audioAllocs / attributed;
    state.counters["steady_allocs_own"] = (attributedAllocs - driverAllocs - audioAllocs) / attributed;
    // What a churning tick allocates beyond a steady one, per entity made.
    state.counters["churn_allocs_per_entity"] =
        madeInChurn ? (churnAllocs - churnTicks * steadyAllocs / steady) / madeInChurn : -1;
    state.counters["baseline_cpu_per_tick_us"] = baseline.mean * 1e6;
    state.counters["baseline_median_tick_us"] = baseline.median * 1e6;
    if (baseline.mean > 0) {
        state.counters["ratio_to_baseline"] = stats.mean / baseline.mean;
        state.counters["median_ratio_to_baseline"] = stats.median / baseline.median;
    }
}

void BM_WorldTick(benchmark::State& state)
{
    std::optional<Scenario> played;
    if (DFWorld* world = WarmUp(state, played)) MeasureWorld(state, *world, *played);
}

// --- The baseline: the same work done plainly -------------------------------

// The pairs of collision categories that meet (the world's pair table).
bool Meet(int a, int b)
{
    if (a > b) std::swap(a, b);
    static const int kMeet[][2] = {{1, 2}, {2, 4}, {2, 5}, {3, 4}, {4, 8}, {4, 5}, {1, 5}, {1, 3}, {1, 6},
                                   {1, 8}, {3, 3}, {1, 7}, {2, 7}, {3, 7}, {4, 7}, {5, 7}, {6, 7}};
    for (const auto& p : kMeet)
        if (p[0] == a && p[1] == b) return true;
    return false;
}

// The raw world: one body per entity the load names (by its id), made when
// it first appears with its kind's mass and shapes (placed in the body's
// frame by ODE's geom offsets), destroyed when it is gone.
struct RawBody {
    int key = 0;
    dBodyID body = nullptr;
    int lastTick = 0;
};

class RawWorld {
public:
    explicit RawWorld(const LoadRecord& load_) : load(load_)
    {
        AcquireOde();
        world = dWorldCreate();
        dWorldSetGravity(world, 0, 0, 0);
        space = dHashSpaceCreate(nullptr);
        contacts = dJointGroupCreate(0);
        slotOfKey.assign(size_t(load.maxKey) + 1, -1);
        for (const BodyKind& kind : load.kinds) {
            dTriMeshDataID data = nullptr;
            for (const BodyKind::Shape& shape : kind.shapes)
                if (shape.type == kGeomTriMesh && shape.triMesh && shape.triMesh->GetTriangleCount() > 0) {
                    const TriMeshData& mesh = *shape.triMesh;
                    data = dGeomTriMeshDataCreate();
                    dGeomTriMeshDataBuildSingle(data, mesh.GetVertices(), 12, mesh.GetVertexCount(), mesh.GetIndices(),
                                                mesh.GetIndexTriangleCount() * 3, 12);
                }
            triMeshes.push_back(data);
        }
    }
    ~RawWorld()
    {
        dJointGroupDestroy(contacts);
        dSpaceDestroy(space);
        dWorldDestroy(world);
        for (dTriMeshDataID data : triMeshes)
            if (data) dGeomTriMeshDataDestroy(data);
        ReleaseOde();
    }
    RawWorld(const RawWorld&) = delete;
    RawWorld& operator=(const RawWorld&) = delete;

    // A tick's physics: the bodies brought to the load's (made, placed, the
    // gone ones destroyed), the contacts of the category pairs that meet,
    // the step.
    void Step(int tick, const BodyState* states, size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            const BodyState& b = states[i];
            int& slot = slotOfKey[size_t(b.key)];
            if (slot < 0) {
                slot = int(live.size());
                live.push_back({b.key, Make(b), tick});
            }
            RawBody& raw = live[size_t(slot)];
            raw.lastTick = tick;
            dBodySetPosition(raw.body, b.position.x, b.position.y, b.position.z);
            dBodySetLinearVel(raw.body, b.velocity.x, b.velocity.y, b.velocity.z);
        }
        for (size_t i = 0; i < live.size();) {
            if (live[i].lastTick == tick) {
                ++i;
                continue;
            }
            Destroy(live[i].body);
            slotOfKey[size_t(live[i].key)] = -1;
            live[i] = live.back();
            live.pop_back();
            if (i < live.size()) slotOfKey[size_t(live[i].key)] = int(i);
        }
        dSpaceCollide(space, this, Near);
        dWorldQuickStep(world, kPhysicsStep);
        dJointGroupEmpty(contacts);
    }
    size_t BodyCount() const { return live.size(); }

private:
    dBodyID Make(const BodyState& b)
    {
        const BodyKind& kind = load.kinds[size_t(b.kind)];
        dBodyID body = dBodyCreate(world);
        dBodySetMass(body, &kind.mass);
        dBodySetData(body, reinterpret_cast<void*>(intptr_t(kind.category)));
        const dQuaternion turn = {b.orientation.w, b.orientation.x, b.orientation.y, b.orientation.z};
        dBodySetQuaternion(body, turn);
        dBodySetAngularVel(body, b.spin.x, b.spin.y, b.spin.z);
        for (const BodyKind::Shape& shape : kind.shapes) {
            dGeomID geom = nullptr;
            switch (shape.type) {
            case kGeomBox: geom = dCreateBox(space, shape.size.x, shape.size.y, shape.size.z); break;
            case kGeomSphere: geom = dCreateSphere(space, shape.size.x); break;
            case kGeomCapsule: geom = dCreateCapsule(space, shape.size.x, shape.size.y); break;
            default:
                if (dTriMeshDataID data = triMeshes[size_t(b.kind)])
                    geom = dCreateTriMesh(space, data, nullptr, nullptr, nullptr);
                break;
            }
            if (!geom) continue;
            dGeomSetBody(geom, body);
            const D3DXVECTOR3& p = shape.position;
            const D3DXQUATERNION& q = shape.orientation;
            if (p.x != 0 || p.y != 0 || p.z != 0) dGeomSetOffsetPosition(geom, p.x, p.y, p.z);
            if (q.x != 0 || q.y != 0 || q.z != 0) {
                const dQuaternion offset = {q.w, q.x, q.y, q.z};
                dGeomSetOffsetQuaternion(geom, offset);
            }
        }
        return body;
    }
    static void Destroy(dBodyID body)
    {
        for (dGeomID geom = dBodyGetFirstGeom(body); geom; geom = dBodyGetFirstGeom(body)) dGeomDestroy(geom);
        dBodyDestroy(body);
    }
    // The category pair first: pairs that do not meet are never collided.
    static void Near(void* data, dGeomID g1, dGeomID g2)
    {
        auto* raw = static_cast<RawWorld*>(data);
        dBodyID b1 = dGeomGetBody(g1), b2 = dGeomGetBody(g2);
        if (b1 == b2) return;
        if (!Meet(int(intptr_t(dBodyGetData(b1))), int(intptr_t(dBodyGetData(b2))))) return;
        dContactGeom geoms[8];
        const int n = dCollide(g1, g2, 8, geoms, sizeof(dContactGeom));
        dContact contact{};
        for (int i = 0; i < n; ++i) {
            contact.geom = geoms[i];
            contact.surface.mode = dContactBounce;
            contact.surface.mu = 1.0;
            contact.surface.bounce = 0.25;
            dJointAttach(dJointCreateContact(raw->world, raw->contacts, &contact), b1, b2);
        }
    }

    const LoadRecord& load;
    dWorldID world = nullptr;
    dSpaceID space = nullptr;
    dJointGroupID contacts = nullptr;
    std::vector<dTriMeshDataID> triMeshes;  // by kind
    std::vector<RawBody> live;
    std::vector<int> slotOfKey;  // index into live, -1 when none
};

struct PlainParticle {
    D3DXVECTOR3 position, velocity;
    float life, size;
    uint32_t colour;
};

// The baseline: each recorded tick's work done plainly, tick by tick: the
// tick's bodies stepped with raw ODE; as many particles as were alive
// stepped by a flat loop and as many quads as each system drew written and
// drawn in one call per system (as the engine draws a system); the meshes
// the frame drew, one device call each with their own buffers and world
// matrices; the forms' draws and the cover one quad each. Its CPU time per
// tick, the present apart.
TickStats PlainTicks(const LoadRecord& load)
{
    RawWorld raw(load);
    std::vector<PlainParticle> particles(size_t(std::max(load.maxLiveParticles, 1)));
    for (size_t i = 0; i < particles.size(); ++i)
        particles[i] = {{float(i % 40), 0, float(i / 40)}, {0.5f, 0, -0.25f}, 1.0f, 1.5f, 0xFFFFFFFFu};
    const size_t maxQuads = size_t(std::max(load.maxSystemQuads, 1));
    std::vector<ParticleVertex> vertices(maxQuads * 4);
    std::vector<uint16_t> indices;
    for (uint16_t k = 0; indices.size() < maxQuads * 6; k = uint16_t(k + 4))
        indices.insert(indices.end(), {k, uint16_t(k + 1), uint16_t(k + 2), uint16_t(k + 2), uint16_t(k + 3), k});
    GraphicsDevice* device = g_GraphicsDevice;
    const D3DXMATRIX view = *g_CurrentCamera->GetViewMatrix(), projection = *g_CurrentCamera->GetProjectionMatrix();

    std::vector<double> perTick;
    perTick.reserve(load.ticks.size());
    size_t bodiesAt = 0, meshesAt = 0, systemsAt = 0;
    for (size_t t = 0; t < load.ticks.size(); ++t) {
        const TickLoad& tick = load.ticks[t];
        const double start = ThreadSeconds();
        raw.Step(int(t) + 1, load.bodies.data() + bodiesAt, tick.bodiesEnd - bodiesAt);

        for (size_t i = 0; i < size_t(tick.liveParticles); ++i) {
            PlainParticle& p = particles[i];
            p.position += p.velocity * kFrameStep;
            p.life -= kFrameStep * 0.1f;
            if (p.life <= 0) p.life = 1.0f;
        }

        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        device->BeginScene();
        device->SetTransform(D3DTS_VIEW, &view);
        device->SetTransform(D3DTS_PROJECTION, &projection);
        for (size_t i = meshesAt; i < tick.meshesEnd; ++i) {
            MeshGeometry* g = load.meshes[i].geometry;
            if (g->formatIndex < 0) continue;
            device->SetVertexShader(g_ShaderManager->GetVertexFVF(g->formatIndex));
            device->SetStreamSource(0, g->GetDeviceVertexBuffer(), UINT(g->GetVertexStride()));
            device->SetIndices(g->GetDeviceIndexBuffer(), 0);
            device->SetTransform(D3DTS_WORLD, &load.meshes[i].world);
            device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, UINT(g->GetVertexCount()), 0,
                                         UINT(g->GetTriangleCount()));
        }
        device->SetVertexShader(kParticleFVF);
        size_t particle = 0;
        for (size_t i = systemsAt; i < tick.systemsEnd; ++i) {
            const size_t quads = size_t(load.systemQuads[i]);
            for (size_t q = 0; q < quads; ++q, ++particle) {
                const PlainParticle& p = particles[particle % particles.size()];
                const uint32_t alpha = uint32_t(p.life * 255.0f) << 24;
                const float s = p.size;
                const float corners[4][2] = {{-s, -s}, {-s, s}, {s, s}, {s, -s}};
                for (int c = 0; c < 4; ++c)
                    vertices[q * 4 + size_t(c)] = {p.position.x + corners[c][0],
                                                   p.position.y,
                                                   p.position.z + corners[c][1],
                                                   alpha | 0xFFFFFFu,
                                                   float(c / 2),
                                                   float(c % 2)};
            }
            device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, UINT(quads * 4), UINT(quads * 2), indices.data(),
                                           D3DFMT_INDEX16, vertices.data(), sizeof(ParticleVertex));
        }
        for (int q = 0; q <= tick.formDraws; ++q)
            device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, vertices.data(), sizeof(ParticleVertex));
        device->EndScene();
        perTick.push_back(ThreadSeconds() - start);
        device->Present();
        bodiesAt = tick.bodiesEnd;
        meshesAt = tick.meshesEnd;
        systemsAt = tick.systemsEnd;
    }
    return StatsOf(perTick);
}

void BM_BossTick(benchmark::State& state)
{
    std::optional<BossFight> played;
    DFWorld* world = WarmUp(state, played);
    if (!world) return;
    MeasureWorld(state, *world, *played);
    // The fight's cast at the end, and how much of the run a laser was up.
    int turrets = 0, enemies = 0, shots = 0, rocks = 0;
    for (const auto& e : world->entities) {
        turrets += e->type == kEntityTurret;
        enemies += e->type >= kEntityGunship && e->type <= kEntityLancer;
        shots += e->type == kEntityBullet;
        rocks += e->type >= kEntityAsteroidBig && e->type <= kEntityAsteroidSmall;
    }
    state.counters["turrets"] = turrets;
    state.counters["enemies"] = enemies;
    state.counters["enemy_shots"] = shots;
    state.counters["rocks"] = rocks;
    state.counters["laser_ticks"] = played->laserTicks;
    state.counters["cast_made"] = played->created;
}

}  // namespace

BENCHMARK(BM_WorldTick)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BossTick)->Iterations(1)->Unit(benchmark::kMillisecond);
