#include "game/world/DFWorld.h"

#include <algorithm>
#include <string>

#include "effects/Particles.h"
#include "game/entities/DFBullet.h"
#include "game/entities/DFShip.h"
#include "game/entities/EntityTypes.h"
#include "game/entities/WorldTemplates.h"
#include "game/levels/DFLevel.h"
#include "game/shell/DFGame.h"
#include "game/shell/StatusMessages.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsWorld.h"
#include "scene/CameraKV.h"
#include "scene/MeshKV.h"
#include "scene/Scene.h"

namespace {
// Far outside any play area: templates are never drawn or touched.
D3DXVECTOR3 TemplateParking(int i) { return {1000.0f, 0.0f, 100.0f * float(i)}; }

}  // namespace

DFWorld::DFWorld(DFGame* game_, Scene* hostScene) : game(game_)
{
    CameraKV* camera = hostScene ? hostScene->GetCamera() : nullptr;
    if (camera) cameraRestPosition = camera->GetPosition();
    scene = std::make_unique<Scene>(camera);
    LoadTemplates();
    if (g_PhysicsWorld) {
        RegisterContactPairs();
        g_PhysicsWorld->SetStepEndHandler([](void* world) { static_cast<DFWorld*>(world)->SweepContacts(); }, this);
    }
    reserved = 20;
    hostileWeight = 0;
    // Room for a busy tick's retirements and announcements: a tick in play
    // allocates nothing for them.
    retiring.reserve(256);
    events.reserve(64);
    level = std::make_shared<DFLevel>();
    Reset(true);
}

DFWorld::~DFWorld()
{
    if (g_PhysicsWorld && g_PhysicsWorld->HasStepEndHandler(this)) g_PhysicsWorld->SetStepEndHandler(nullptr, nullptr);
    // The backdrop a test put up goes with the game: the scene shown next
    // (the editor's own, in the editor) shows its own picture.
    TakeDownBackground();
    // The entities' meshes are nodes of the play scene: they go first, and
    // take nothing else with them.
    ClearEntities();
    scene.reset();
    level.reset();
    meshTemplates.clear();
    particleTemplates.clear();
}

void DFWorld::LoadTemplates()
{
    MediaArchive* archive = GameArchive();
    for (int i = 0; i < kMeshTemplateCount; ++i) {
        const std::string file = std::string(kMeshTemplateNames[i]) + ".kmf";
        auto mesh = std::make_unique<MeshKV>(scene.get(), file.c_str(), kGameMediaFolder, archive, false);
        mesh->SetPosition(TemplateParking(i));
        // A mesh with collision data got a body at its load pose. Put to
        // sleep it would not stay so: the host's physics switch wakes every
        // dynamic body when the game starts. So a template keeps no ODE
        // objects at all; its collision description stays for the clones,
        // which get live bodies of their own.
        if (PhysicsObject* body = mesh->GetPhysicsObject()) body->DestroyODE(false);
        meshTemplates.push_back(std::move(mesh));
    }
    for (const ParticleTemplateEntry& entry : kParticleTemplates) {
        const std::string file = std::string(entry.name) + ".kps";
        particleTemplates.push_back(new Particles(scene.get(), file.c_str(), kGameMediaFolder, archive, entry.enabled));
    }
    particleTemplates[kParticleWarpRingBig]->SetPosition({0.0f, 20.0f, 0.0f});
    for (int i = kParticleWarpRippleSml; i <= kParticleWarpRippleBig; ++i)
        particleTemplates[size_t(i)]->SetPosition({0.0f, 25.0f, 0.0f});
    for (Particles* particles : particleTemplates) scene->AddTransparentObject(particles);
}

void DFWorld::ClearEntities()
{
    // The laser beams go with their turrets; beams still listed have no
    // owner left (a saved state may bring one).
    std::vector<DFEntity*> owners;
    for (const auto& entity : entities)
        if (BehaviourOf(entity->type) != kBehaviourBeam) owners.push_back(entity.get());
    for (DFEntity* entity : owners) RemoveEntity(entity);
    while (!entities.empty()) RemoveEntity(entities.back().get());
    while (!playerBullets.empty()) RemoveEntity(playerBullets.back().get());
    wrapDuplicates.clear();
    for (Particles* particles : particleTemplates) particles->Reset(false);
    contactEffects.clear();
    ship = nullptr;
}

void DFWorld::ResetGame(bool ring)
{
    gameOver = false;
    ClearEntities();
    loadout = ShipLoadout::Init(false);
    const float factors[4] = {2.0f, 5.0f, 5.0f, 5.0f};
    std::copy(std::begin(factors), std::end(factors), loadout.cooldownFactors);
    spawnBlastArmed = false;
    respawnCooldown = 1.0f;
    tipClock = 0.0f;
    secondsPlayed = 0;
    tipCounter = 0;
    achievementProgress = AchievementProgress();
    nextId = 0;
    score = 0;
    scoreDirty = multiplierDirty = upgradeDirty = livesDirty = true;
    multiplier = 1;
    hiScoreBeaten = false;
    lives = 3;
    bombs = 3;
    Announce(kEventHiScore, hiScore);
    upgradeLevel = 0;
    nextUpgradeScore = 25;
    lastUpgradeScore = 0;
    nextLifeScore = 10000;
    nextBombScore = 5000;
    reserved = 20;
    hostileWeight = 0;
    MeasurePlayArea();
    if (shakeRemaining != 0.0f) {
        shakeRemaining = 0.0f;
        UpdateShake(0.0f);
    }
    if (ring) SpawnAsteroidRing(3);
}

void DFWorld::Reset(bool ring)
{
    ResetGame(ring);
    AnnounceLevelStart();
}

void DFWorld::AnnounceLevelStart()
{
    Announce(kEventStatusCleared);
    Announce(kEventStatus, kStatusLevelName, 1.0f);
    // The best to beat is a challenge's, and only a pilot's game keeps a
    // record: the level editor's test and the demos have none to beat.
    if (game && game->GetGameMode() == kGameChallenge && game->IsPilotsGameInPlay())
        Announce(kEventStatus, kStatusHiScore, 1.0f);
}

void DFWorld::SetPaused(bool p)
{
    paused = p;
    if (g_PhysicsWorld) g_PhysicsWorld->SetPaused(p);
}

void DFWorld::SetTimeScale(float scale)
{
    timeScale = scale;
    if (g_PhysicsWorld) g_PhysicsWorld->SetTimeScale(scale);
}

void DFWorld::Resume()
{
    SetPaused(false);
    SetTimeScale(0.0f);
}

void DFWorld::StartAttract()
{
    loadout = ShipLoadout::Init(true);
    attractMode = true;
}

bool DFWorld::EndAttract()
{
    const bool wasRunning = attractMode;
    attractMode = false;
    return wasRunning;
}

void DFWorld::ResetForMenus()
{
    Reset(true);
    timeScaleRamp = true;
    SetTimeScale(1.0f);
    fadeAlpha = 1.0f;
}

void DFWorld::KeepStocked(int32_t minimum)
{
    lives = std::max(lives, minimum);
    bombs = std::max(bombs, minimum);
}

void DFWorld::SetLevel(DFLevel* newLevel) { level.reset(newLevel); }

bool DFWorld::IsGameGoingOn() const { return !attractMode && level && level->running && (ship || lives != 0); }

bool DFWorld::IsGameInProgress() const { return IsGameGoingOn() && game && game->IsPlaying(); }

void DFWorld::SetEventListener(WorldEventListener listener)
{
    eventListener = listener;
    if (eventListener)
        for (const WorldEvent& event : events) eventListener(*this, event);
}

bool DFWorld::Announce(WorldEventKind kind, int32_t value, float seconds)
{
    events.push_back({kind, value, seconds});
    return eventListener && eventListener(*this, events.back());
}

void DFWorld::SpawnAsteroid(int type, const D3DXVECTOR3& position, const D3DXVECTOR3& velocity)
{
    CreateAsteroid(type, position, velocity, -1, false);
}

void DFWorld::SpawnEnemy(int type, const D3DXVECTOR3& position, const D3DXVECTOR3& velocity)
{
    CreateEnemy(type, position, velocity, kWeaponEmpty, -1, false, false);
}

bool DFWorld::IsCampaignPlay() const { return !game || game->GetGameMode() == kGameCampaign; }

void DFWorld::AnnounceLastWave(float seconds)
{
    if (game) game->PlaySound(kSoundShipUpdate, 0.0f, false, 0.0f, nullptr);
    Announce(kEventStatus, kStatusLastWave, seconds);
}
