// A saved game state (DFWorld::LoadState) over any bytes, in the game as the
// host builds it, on small media the target writes once into a folder of its
// own: every mesh template as a small body (the enemies and bosses with their
// weapon and thrust tag points), the forms, and the sounds the enemies hold
// voices of. A snapshot either loads into a consistent world or is refused
// and leaves the field empty; a loaded one saves to bytes that load and save
// again to the same bytes, and the world then plays a few ticks.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FuzzDevice.h"
#include "LevelFuzzSupport.h"
#include "audio/MusicPlayer.h"
#include "audio/SoundDevice.h"
#include "audio/SoundEffect.h"
#include "audio/SoundManager.h"
#include "audio/WaveFile.h"
#include "core/MediaArchive.h"
#include "core/MemoryFile.h"
#include "core/PathResolver.h"
#include "effects/EffectLibrary.h"
#include "effects/ParticlesManager.h"
#include "game/TestDriftfold.h"
#include "game/entities/DFEnemy.h"
#include "game/entities/EntityTypes.h"
#include "game/entities/WorldTemplates.h"
#include "game/shell/DFGame.h"
#include "game/shell/ShellMediaFiles.h"
#include "game/world/DFWorld.h"
#include "physics/CollisionData.h"
#include "physics/PhysicsWorld.h"
#include "platform/AudioDevice.h"
#include "render/CubeTextureManager.h"
#include "render/FontManager.h"
#include "render/MovieManager.h"
#include "scene/CameraKV.h"
#include "scene/CameraNodeList.h"
#include "scene/LightList.h"
#include "scene/MeshBuilder.h"
#include "scene/MeshKV.h"
#include "scene/MeshManager.h"
#include "scene/MeshTagPoints.h"
#include "scene/Scene.h"
#include "scene/SceneManager.h"
#include "scene/SplineList.h"
#include "tests/effects/EffectsTestImports.h"
#include "tests/physics/PhysicsTestImports.h"
#include "tests/scene/TestSceneHost.h"
#include "tests/ui/UITestImports.h"
#include "ui/UIFormManager.h"

namespace fs = std::filesystem;

namespace {
constexpr float kTick = 0.01666666567f;

void Put(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// An octahedron of the radius with, after it, the tag points and a dynamic
// sphere body of the collision category (none at category 0).
void PutMesh(const fs::path& media, const std::string& name, int category, float radius,
             std::initializer_list<std::pair<const char*, D3DXVECTOR3>> tags = {})
{
    MeshBuilder shape;
    shape.AddOctahedron(radius);
    const fs::path path = media / (name + ".kmf");
    if (!shape.Save(path.c_str())) std::abort();
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    const std::string end = "end_file\r\n";
    bytes.resize(bytes.size() - end.size());  // sections go before the end mark
    if (tags.size() > 0) {
        MeshTagPoints points(nullptr);
        for (const auto& [tagName, position] : tags) {
            TagPoint tag;
            std::strncpy(tag.name, tagName, sizeof tag.name - 1);
            tag.position = position;
            points.Add(tag);
        }
        points.Write(bytes);
    }
    if (category > 0) {
        CollisionData data;
        data.body = std::make_shared<BodyInfo>();
        data.body->mode = kBodyDynamic;
        data.body->category = category;
        data.body->density = 1.0f;
        GeomInfo sphere;
        sphere.type = kGeomSphere;
        sphere.size = {radius, 0, 0};
        data.geoms = {sphere};
        WriteCollisionData(data, bytes);
    }
    bytes.insert(bytes.end(), end.begin(), end.end());
    Put(path, bytes);
}

// The collision category a template's body has in the game's media.
int CategoryOf(const std::string& name)
{
    if (name == "ship1" || name == "pod") return 1;
    if (name.rfind("enemy_", 0) == 0) return 2;
    if (name.rfind("asteroid", 0) == 0 || name.rfind("metal", 0) == 0 || name.rfind("ambient", 0) == 0) return 3;
    if (name.rfind("weapon_", 0) == 0) return 4;
    if (name.rfind("enemy", 0) == 0) return 5;
    if (name == "currency" || name == "multiplier") return 6;
    if (name == "spawnBody" || name == "bombBody") return 7;
    if (name == "laser_path") return 0;  // the aim line has no body
    return 8;  // bosses, turrets and the beam
}

void WriteMedia(const fs::path& media)
{
    fs::create_directories(media);
    for (int i = 0; i < kMeshTemplateCount; ++i) {
        const std::string name = kMeshTemplateNames[i];
        if (name.rfind("enemy", 0) == 0 && name.size() == 6)
            PutMesh(media, name, 5, 1.0f,
                    name == "enemy8"
                        ? std::initializer_list<std::pair<const char*, D3DXVECTOR3>>{{"thrust", {0, 0, -1}},
                                                                                     {"laser", {0, 0, 1.5f}},
                                                                                     {"bullet", {1, 0, 1}}}
                        : std::initializer_list<std::pair<const char*, D3DXVECTOR3>>{
                              {"thrust", {0, 0, -1}}, {"bullet", {0, 0, 1.5f}}, {"missile", {-1, 0, 1}}});
        else if (name.rfind("boss", 0) == 0)
            PutMesh(media, name, 8, 4.0f,
                    {{"thrust", {0, 0, -3}}, {"bullet", {2, 0, 0}}, {"laser", {-2, 0, 0}}, {"sidewinder", {0, 0, 2}}});
        else
            PutMesh(media, name, CategoryOf(name), name == "laser" ? 0.5f : 1.0f);
    }
    for (const char* form : kGameFormNames)
        std::ofstream(media / (std::string(form) + kGameFormExtension))
            << "$form {\r\n\t$name\t\"" << form << "\"\r\n}\r\nend_file\r\n";
    // A tenth of a second of silence for each sound an entity keeps a voice of.
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = 22050;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 2;
    format.nAvgBytesPerSec = 44100;
    const std::vector<uint8_t> silence(4410);
    WaveFile wave;
    DWORD written = 0;
    if (FAILED(wave.CreateImage()) || FAILED(wave.WriteHeader(&format)) ||
        FAILED(wave.Write(DWORD(silence.size()), silence.data(), &written)) || FAILED(wave.Close()))
        std::abort();
    for (int s : {kSoundExplosion, kSoundEnemyThrust, kSoundShipThrust, kSoundLaserTurret, kSoundEnemyBullet})
        Put(media / kGameSoundFiles[s].file, wave.GetImage());
}

// The engine's singletons in the order the program makes them, and the game
// on a host looking down on the play plane. Made once and never taken down:
// the game's teardown would save profiles, which no input needs.
struct FuzzGame {
    FuzzGame()
        : camera(g_CameraKV, static_cast<Scene*>(nullptr), 4.0f / 3.0f),
          mediaArchiveList(g_MediaArchiveList),
          sceneManager(g_SceneManager),
          meshManager(g_MeshManager),
          particlesManager(g_ParticlesManager),
          splineList(g_SplineList),
          lightList(g_LightList),
          cameraNodeList(g_CameraNodeList),
          effectLibrary(g_EffectLibrary),
          cubeTextureManager(g_CubeTextureManager),
          movieManager(g_MovieManager),
          fontManager(g_FontManager),
          soundManager(g_SoundManager),
          musicPlayer(g_MusicPlayer),
          formManager(g_UIFormManager),
          physicsWorld(g_PhysicsWorld),
          start(g_CameraKV),
          hostScope(host)
    {
        g_CurrentCamera = g_CameraKV;
        g_CameraKV->SetPosition({0, 60, 0});
        host.scene = &start;
        game = new TestDriftfold();
        g_PhysicsWorld->SetSimulation(true);
    }
    ScopedSingleton<CameraKV> camera;
    ScopedSingleton<MediaArchiveList> mediaArchiveList;
    ScopedSingleton<SceneManager> sceneManager;
    ScopedSingleton<MeshManager> meshManager;
    ScopedSingleton<ParticlesManager> particlesManager;
    ScopedSingleton<SplineList> splineList;
    ScopedSingleton<LightList> lightList;
    ScopedSingleton<CameraNodeList> cameraNodeList;
    ScopedSingleton<EffectLibrary> effectLibrary;
    ScopedSingleton<CubeTextureManager> cubeTextureManager;
    ScopedSingleton<MovieManager> movieManager;
    ScopedSingleton<FontManager> fontManager;
    ScopedSingleton<SoundManager> soundManager;
    ScopedSingleton<MusicPlayer> musicPlayer;
    ScopedSingleton<UIFormManager> formManager;
    ScopedSingleton<PhysicsWorld> physicsWorld;
    Scene start;
    TestSceneHost host;
    ScopedSceneHost hostScope;
    TestDriftfold* game = nullptr;
};

FuzzGame& Game()
{
    static FuzzGame* game = [] {
        const fs::path root = LevelFuzzFolder();
        WriteMedia(root / "Testing" / "Vantrel" / "Media");
        fs::create_directories(root / "config");
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root / "config").c_str(), 1);
        SetMediaRoot(root.string());
        FuzzDevice();
        FuzzFreshMissingFileLog();
        FillPhysicsTestImports();
        FillEffectsTestImports();
        FillUITestImports();
        AudioSetOpenMode(AudioOpenMode::Loopback);
        return new FuzzGame();
    }();
    return *game;
}

std::string Save(DFWorld& world)
{
    MemoryFile file(512);
    world.SaveState(&file);
    return std::string(reinterpret_cast<const char*>(file.GetData()), size_t(file.GetCursor() - file.GetData()));
}

bool Load(DFWorld& world, const uint8_t* data, size_t size)
{
    auto* copy = new uint8_t[size + 1];  // the memory file owns it
    std::memcpy(copy, data, size);
    MemoryFile file(copy, int(size));
    return world.LoadState(&file, kGameMediaFolder, nullptr);
}

bool Listed(const std::vector<std::unique_ptr<DFEntity>>& list, const DFEntity* e)
{
    return std::any_of(list.begin(), list.end(), [e](const auto& owned) { return owned.get() == e; });
}

// What every loaded world keeps: each beam with one owner, turret lists on
// bosses only and naming turrets, mounts on their meshes' tag points, voices
// the sounds have, and the shell's mode and mission within its lists.
void CheckConsistent(DFWorld& world, DFGame& shell)
{
    const auto& list = world.entities;
    std::vector<const DFEntity*> beams;
    const DWORD voices = shell.GetSound(kSoundLaserTurret) && shell.GetSound(kSoundLaserTurret)->GetSound()
        ? shell.GetSound(kSoundLaserTurret)->GetSound()->GetVoiceCount()
        : 0;
    for (const auto& e : list) {
        if (e->type < kEntityGunship || e->type > kEntityLaserPath) continue;
        const auto* enemy = static_cast<const DFEnemy*>(e.get());
        if (const DFEntity* beam = enemy->laserBeam) {
            if (!Listed(list, beam) || (beam->type != kEntityLaser && beam->type != kEntityLaserPath)) __builtin_trap();
            if (std::find(beams.begin(), beams.end(), beam) != beams.end()) __builtin_trap();
            beams.push_back(beam);
        }
        const MeshTagPoints* tags = e->mesh ? e->mesh->GetTagPoints() : nullptr;
        for (const WeaponMount& mount : enemy->mounts)
            if (!tags || mount.tagIndex < 0 || mount.tagIndex >= tags->GetCount()) __builtin_trap();
        if (enemy->laserVoice < -1 || (enemy->laserVoice >= 0 && DWORD(enemy->laserVoice) >= voices)) __builtin_trap();
        if (BehaviourOf(enemy->type) != kBehaviourBoss && !enemy->turretIds.empty()) __builtin_trap();
        for (int32_t id : enemy->turretIds) {
            const DFEntity* turret = id == -1 ? nullptr : world.FindEntity(id);
            if (turret && turret->type != kEntityTurret) __builtin_trap();
        }
    }
    if (shell.GetGameMode() < kGameCampaign || shell.GetGameMode() > kGameChallenge) __builtin_trap();
    if (shell.GetSelectedMission() < 0 || shell.GetSelectedMission() >= DFGame::kMissionSceneCount) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 14)) return 0;
    FuzzGame& fuzz = Game();
    DFWorld& world = *fuzz.game->GetWorld();
    DFGame& shell = *fuzz.game->GetGame();
    FuzzFreshMissingFileLog();
    if (!Load(world, data, size)) {
        if (!world.entities.empty() || world.hostileWeight != 0) __builtin_trap();
        return 0;
    }
    CheckConsistent(world, shell);
    // What a load keeps, a second load keeps whole.
    const std::string first = Save(world);
    if (!Load(world, reinterpret_cast<const uint8_t*>(first.data()), first.size())) __builtin_trap();
    if (Save(world) != first) __builtin_trap();
    for (int tick = 0; tick < 3; ++tick) {
        fuzz.host.scene->Update(kTick);
        g_PhysicsWorld->Step(kTick, true);
        fuzz.game->Update(kTick);
        CheckConsistent(world, shell);
    }
    return 0;
}
