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
//  - entities, bodies, live_particles, meshes_drawn, quads_drawn: the load;
//    autopilot_ticks: the measured ticks the autopilot's ship was flying;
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
// BM_PlainTick is the baseline doing the same work plainly, in the same run,
// on the load the same seeded scenario reaches after its warm-up: the same
// ODE bodies with the same shapes, poses, velocities and category pairs
// stepped with raw ODE calls; the same number of live particles stepped and
// written as quads by a flat loop; the meshes the frame drew, through the
// device one call each, and as many quads as the particles and forms drew,
// one call each. BM_WorldTick's ratio_to_baseline and
// median_ratio_to_baseline come from the last baseline run (registered
// first, so that one exists).
//
// BM_BossTick and BM_PlainBossTick are the same pair on a boss fight (see
// BossFight): the same tick, counters and baseline work, the fight's cast
// counted at the end (turrets, enemies, enemy_shots, rocks), laser_ticks
// the ticks a laser beam or its aiming path was up, cast_made what the
// scenario put back.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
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
#include "game/DFWorld.h"
#include "game/TestDriftfold.h"
#include "game/WorldTemplates.h"
#include "game/entities/DFAsteroid.h"
#include "game/entities/DFBullet.h"
#include "game/entities/DFEnemy.h"
#include "game/entities/DFShip.h"
#include "game/entities/EntityTypes.h"
#include "game/entities/ShipLoadout.h"
#include "game/shell/DFGame.h"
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
#include "game/screens/InGameHud.h"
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
            if (e->type == kEntityAsteroidMedium && Age(e, tick) > 90) doomed.push_back(e);
        if (tick % 30 == 0)
            for (const auto& e : world.entities)
                if (e->type == kEntityAsteroidBig) {
                    doomed.push_back(e);
                    break;
                }
        for (DFEntity* e : doomed) BreakUp(e);
        // Pieces the autopilot's shots broke off start their clocks too.
        for (auto it = world.entities.rbegin(); it != world.entities.rend() && (*it)->id >= seenId; ++it)
            Made(it->get());
        seenId = world.nextId;
        // The display announces something every two seconds, as extra lives,
        // bombs and upgrades do in play; its queue runs them one by one.
        if (tick % 120 == 0) ShowStatusMessage(5 + (tick / 120) % 3, 1.0f);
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

// The load of the last measured tick, which the baseline repeats.
struct Load {
    int entities = 0, bodies = 0, liveParticles = 0, quads = 0;
    std::vector<MeshKV*> meshes;  // drawn, with their world matrices
    std::vector<D3DXMATRIX> worlds;
    struct Body {
        D3DXVECTOR3 position, velocity;
        float radius;
        int category;
    };
    std::vector<Body> bodyList;
};
Load g_load;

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
TickStats g_baseline, g_bossBaseline;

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

void TakeLoad(DFWorld& world)
{
    g_load.entities = int(world.entities.size() + world.playerBullets.size());
    g_load.meshes.clear();
    g_load.worlds.clear();
    g_load.bodyList.clear();
    g_load.liveParticles = 0;
    for (Scene* scene : {g_SceneEditor->GetScene(), world.scene.get()})
        for (int i = 0; i < scene->GetOpaqueCount(); ++i)
            if (RenderObject* node = scene->GetOpaqueObject(i); node->GetType() == kTypeMesh) {
                auto* mesh = static_cast<MeshKV*>(node);
                // The meshes the last frame drew.
                if (mesh->GetGeometry()->GetTriangleCount() == 0 || !mesh->GetBoundingVolume()->IsInView()) continue;
                g_load.meshes.push_back(mesh);
                g_load.worlds.push_back(mesh->GetWorldMatrix());
            }
    // The quads: the particles drawn, the forms' draws, the cover.
    g_load.quads = g_formDraws + 1;
    for (Particles* system : world.particleTemplates) {
        g_load.liveParticles += system->GetLiveCount();
        g_load.quads += system->GetDrawnCount();
    }
    auto addBody = [&](const auto& e) {
        const PhysicsObject* body = e->mesh ? e->mesh->GetPhysicsObject() : nullptr;
        if (!body || !body->GetBody() || body->GetGeomInfoCount() == 0) return;
        const GeomInfo* geom = const_cast<PhysicsObject*>(body)->GetGeomInfo(0);
        g_load.bodyList.push_back({body->GetPosition(), body->GetLinearVelocity(),
                                   geom->type == kGeomSphere ? geom->size.x : 1.0f, body->GetCategory()});
    };
    for (const auto& e : world.entities) addBody(e);
    for (const auto& b : world.playerBullets) addBody(b);
    g_load.bodies = int(g_load.bodyList.size());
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

// The measured ticks of a warmed-up scenario, then the untimed attributed
// ones, with the counters; its ratios against the given baseline.
template <class Play>
void MeasureWorld(benchmark::State& state, DFWorld& world, Play& scenario, const TickStats& baseline)
{
    int tick = kWarmUpTicks;

    GraphicsDevice* device = g_GraphicsDevice;
    std::vector<double> perTick;
    perTick.reserve(size_t(kMeasuredTicks) * 8);
    TickTimes sum, steadySum;
    double churnAllocs = 0, steadyAllocs = 0;
    int steadyTicks = 0, churnTicks = 0, madeInChurn = 0, ticks = 0, draws = 0, pilotTicks = 0;
    for (auto _ : state) {
        for (int i = 0; i < kMeasuredTicks; ++i, ++tick) {
            const int idBefore = world.nextId;
            const uint64_t allocsBefore = HeapAllocationCount();
            const uint64_t drawsBefore = device->Calls().draw;
            const SteadyCheck<Play> check(world, scenario);
            const TickTimes t = Tick(scenario, tick);
            const uint64_t allocs = HeapAllocationCount() - allocsBefore;
            draws += int(device->Calls().draw - drawsBefore);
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
    TakeLoad(world);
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
    state.counters["entities"] = g_load.entities;
    state.counters["bodies"] = g_load.bodies;
    state.counters["live_particles"] = g_load.liveParticles;
    state.counters["meshes_drawn"] = double(g_load.meshes.size());
    state.counters["quads_drawn"] = g_load.quads;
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
    if (baseline.mean > 0) {
        state.counters["ratio_to_baseline"] = stats.mean / baseline.mean;
        state.counters["median_ratio_to_baseline"] = stats.median / baseline.median;
    }
}

void BM_WorldTick(benchmark::State& state)
{
    std::optional<Scenario> played;
    if (DFWorld* world = WarmUp(state, played)) MeasureWorld(state, *world, *played, g_baseline);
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

struct RawWorld {
    dWorldID world = nullptr;
    dSpaceID space = nullptr;
    dJointGroupID contacts = nullptr;
    std::vector<dBodyID> bodies;
    std::vector<int> categories;
};

void RawNear(void* data, dGeomID g1, dGeomID g2)
{
    auto* raw = static_cast<RawWorld*>(data);
    dBodyID b1 = dGeomGetBody(g1), b2 = dGeomGetBody(g2);
    const int c1 = int(intptr_t(dBodyGetData(b1))), c2 = int(intptr_t(dBodyGetData(b2)));
    dContactGeom geoms[8];
    const int n = dCollide(g1, g2, 8, geoms, sizeof(dContactGeom));
    if (n == 0 || !Meet(c1, c2)) return;
    dContact contact{};
    for (int i = 0; i < n; ++i) {
        contact.geom = geoms[i];
        contact.surface.mode = dContactBounce;
        contact.surface.mu = 1.0;
        contact.surface.bounce = 0.25;
        dJointAttach(dJointCreateContact(raw->world, raw->contacts, &contact), b1, b2);
    }
}

struct PlainParticle {
    D3DXVECTOR3 position, velocity;
    float life, size;
    uint32_t colour;
};

// The baseline's ticks on the load of the warmed-up world; its times go to
// the baseline given.
void PlainTicks(benchmark::State& state, DFWorld& world, TickStats& baseline)
{
    TakeLoad(world);

    // Raw ODE: the same bodies, shapes, poses and velocities, contacts for
    // the same category pairs.
    AcquireOde();
    RawWorld raw;
    raw.world = dWorldCreate();
    dWorldSetGravity(raw.world, 0, 0, 0);
    raw.space = dHashSpaceCreate(nullptr);
    raw.contacts = dJointGroupCreate(0);
    for (const Load::Body& b : g_load.bodyList) {
        dBodyID body = dBodyCreate(raw.world);
        dMass mass;
        dMassSetSphere(&mass, 1, b.radius);
        dBodySetMass(body, &mass);
        dBodySetData(body, reinterpret_cast<void*>(intptr_t(b.category)));
        dGeomSetBody(dCreateSphere(raw.space, b.radius), body);
        raw.bodies.push_back(body);
    }
    // The particles: as many as were alive, moving and fading, written as quads.
    std::vector<PlainParticle> particles(size_t(std::max(g_load.liveParticles, 1)));
    for (size_t i = 0; i < particles.size(); ++i)
        particles[i] = {{float(i % 40), 0, float(i / 40)}, {0.5f, 0, -0.25f}, 1.0f, 1.5f, 0xFFFFFFFFu};
    std::vector<ParticleVertex> vertices(particles.size() * 4);
    // The draws: the meshes one call each with their own buffers and world
    // matrices, the quads one call each.
    GraphicsDevice* device = g_GraphicsDevice;
    const D3DXMATRIX view = *g_CurrentCamera->GetViewMatrix(), projection = *g_CurrentCamera->GetProjectionMatrix();
    const int quads = std::max(g_load.quads, 1);

    std::vector<double> perTick;
    perTick.reserve(size_t(kMeasuredTicks) * 2);
    for (auto _ : state) {
        const double start = ThreadSeconds();
        for (size_t i = 0; i < raw.bodies.size(); ++i) {
            const Load::Body& b = g_load.bodyList[i];
            dBodySetPosition(raw.bodies[i], b.position.x, b.position.y, b.position.z);
            dBodySetLinearVel(raw.bodies[i], b.velocity.x, b.velocity.y, b.velocity.z);
        }
        dSpaceCollide(raw.space, &raw, RawNear);
        dWorldQuickStep(raw.world, kPhysicsStep);
        dJointGroupEmpty(raw.contacts);

        for (size_t i = 0; i < particles.size(); ++i) {
            PlainParticle& p = particles[i];
            p.position += p.velocity * kFrameStep;
            p.life -= kFrameStep * 0.1f;
            if (p.life <= 0) p.life = 1.0f;
            const uint32_t alpha = uint32_t(p.life * 255.0f) << 24;
            ParticleVertex* out = &vertices[i * 4];
            const float s = p.size;
            const float corners[4][2] = {{-s, -s}, {-s, s}, {s, s}, {s, -s}};
            for (int c = 0; c < 4; ++c)
                out[c] = {p.position.x + corners[c][0],
                          p.position.y,
                          p.position.z + corners[c][1],
                          alpha | 0xFFFFFFu,
                          float(c / 2),
                          float(c % 2)};
        }

        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        device->BeginScene();
        device->SetTransform(D3DTS_VIEW, &view);
        device->SetTransform(D3DTS_PROJECTION, &projection);
        for (size_t i = 0; i < g_load.meshes.size(); ++i) {
            MeshGeometry* g = g_load.meshes[i]->GetGeometry();
            if (g->formatIndex < 0) continue;
            device->SetVertexShader(g_ShaderManager->GetVertexFVF(g->formatIndex));
            device->SetStreamSource(0, g->GetDeviceVertexBuffer(), UINT(g->GetVertexStride()));
            device->SetIndices(g->GetDeviceIndexBuffer(), 0);
            device->SetTransform(D3DTS_WORLD, &g_load.worlds[i]);
            device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, UINT(g->GetVertexCount()), 0,
                                         UINT(g->GetTriangleCount()));
        }
        device->SetVertexShader(kParticleFVF);
        for (int q = 0; q < quads; ++q)
            device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, &vertices[size_t(q % int(particles.size())) * 4],
                                    sizeof(ParticleVertex));
        device->EndScene();
        perTick.push_back(ThreadSeconds() - start);
        device->Present();
    }
    dJointGroupDestroy(raw.contacts);
    dSpaceDestroy(raw.space);
    dWorldDestroy(raw.world);
    ReleaseOde();
    const TickStats stats = StatsOf(perTick);
    baseline = stats;
    state.counters["cpu_per_tick_us"] = stats.mean * 1e6;
    state.counters["median_tick_us"] = stats.median * 1e6;
    state.counters["bodies"] = double(raw.bodies.size());
    state.counters["particles"] = double(particles.size());
    state.counters["meshes_drawn"] = double(g_load.meshes.size());
    state.counters["quads_drawn"] = quads;
}

void BM_PlainTick(benchmark::State& state)
{
    // The load of a world tick, taken from a short run of the program.
    std::optional<Scenario> played;
    if (DFWorld* world = WarmUp(state, played)) PlainTicks(state, *world, g_baseline);
}

void BM_PlainBossTick(benchmark::State& state)
{
    std::optional<BossFight> played;
    if (DFWorld* world = WarmUp(state, played)) PlainTicks(state, *world, g_bossBaseline);
}

void BM_BossTick(benchmark::State& state)
{
    std::optional<BossFight> played;
    DFWorld* world = WarmUp(state, played);
    if (!world) return;
    MeasureWorld(state, *world, *played, g_bossBaseline);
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

BENCHMARK(BM_PlainTick)->Iterations(kMeasuredTicks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorldTick)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainBossTick)->Iterations(kMeasuredTicks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BossTick)->Iterations(1)->Unit(benchmark::kMillisecond);
