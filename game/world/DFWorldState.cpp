// Saved game states: the world written into a memory file and rebuilt from
// one. The format has no version and no length, so the reader bounds every
// read itself: a damaged snapshot stops the load and leaves the world as
// the load's reset left it.
#include "game/world/DFWorldState.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/MemoryFile.h"
#include "game/entities/DFAsteroid.h"
#include "game/entities/DFBullet.h"
#include "game/entities/DFCurrency.h"
#include "game/entities/DFEnemy.h"
#include "game/entities/DFShip.h"
#include "game/entities/EntityTypes.h"
#include "game/levels/DFLevel.h"
#include "game/shell/DFGame.h"
#include "game/world/DFWorld.h"
#include "physics/PhysicsWorld.h"
#include "scene/SceneHost.h"

namespace {
// The missions the shell has scenes for, 0-based.
constexpr int32_t kLastMission = DFGame::kMissionSceneCount - 1;
// Far beyond any field's hostile weight.
constexpr int32_t kWeightLimit = 1 << 20;
// Far beyond the lives or bombs any game earns, far below overflowing as they
// are earned.
constexpr int32_t kCountLimit = 1 << 20;

bool SkipBytes(MemoryFile& file, int n)
{
    if (file.GetRemaining() < n) {
        file.MarkFailed();
        return false;
    }
    file.Skip(n);
    return true;
}

// Past the "{" of a section key and the line end after it.
void EnterSection(MemoryFile& file)
{
    file.SkipPast('{', false);
    file.Skip(1);
}

bool IsBeam(const DFEntity* e) { return e && BehaviourOf(e->type) == kBehaviourBeam; }
}  // namespace

void DFWorld::SaveState(MemoryFile* file) { WriteState(file, timeScaleRamp, timeScale); }

void DFWorld::SaveGameAsPlayed(MemoryFile* file) { WriteState(file, true, timeScaleRamp ? timeScale : 1.0f); }

void DFWorld::WriteState(MemoryFile* file, bool ramp, float scale)
{
    if (!file) return;
    if (!entities.empty()) {
        char line[64];
        std::snprintf(line, sizeof line, "$entities %d {\n", int(entities.size()));
        file->WriteString(line);
        for (const auto& entity : entities) entity->WriteSnapshot(*file);
        file->WriteString("}\n");
    }
    file->WriteString("$level {\n");
    if (level) level->SaveState(*file);
    file->WriteString("}\n");
    file->WriteString("$gamestate {\n");
    WriteGameState(*file, ramp, scale);
    file->WriteString("}\n");
}

bool DFWorld::LoadState(MemoryFile* file, const char* folder, MediaArchive* archive)
{
    // Another game takes the field (a saved game continued, a demo's or the
    // credits' backdrop): the picture a level test put up goes with the game
    // before it. The status line names the level once it is read: the one
    // held before is not the game's.
    TakeDownBackground();
    ResetGame(false);
    if (!file) {
        AnnounceLevelStart();
        return false;
    }
    bool whole = true;
    while (whole && file->HasData()) {
        const uint8_t* before = file->GetCursor();
        char token[64] = {};
        file->ReadToken(token, sizeof token);
        if (std::strcmp(token, "$entities") == 0) {
            whole = ReadEntities(*file);
        } else if (std::strcmp(token, "$level") == 0) {
            EnterSection(*file);
            // Into a level of its own: the one held may be the level editor's,
            // which a saved game must not overwrite.
            auto loaded = std::make_shared<DFLevel>();
            loaded->LoadState(*file, folder, archive);
            level = std::move(loaded);
            whole = !file->HasFailed();
        } else if (std::strcmp(token, "$gamestate") == 0) {
            EnterSection(*file);
            whole = ReadGameState(*file);
        } else if (file->GetCursor() == before) {
            // A byte no token starts with: step over it.
            file->Skip(1);
        }
    }
    if (!whole) {
        Reset(false);
        return false;
    }
    // Sections may come in any order: entities read after the game state add
    // their shares to the saved sum, which must stay in bounds all the same.
    hostileWeight = std::clamp(hostileWeight, -kWeightLimit, kWeightLimit);
    if (g_PhysicsWorld) g_PhysicsWorld->SetTimeScale(timeScale);
    Scene* missionScene = game ? game->GetScene(game->GetSelectedMission()) : nullptr;
    if (missionScene && g_SceneHost && g_SceneHost->GetScene() != missionScene)
        g_SceneHost->SetScene(missionScene, false);
    scoreDirty = multiplierDirty = livesDirty = upgradeDirty = true;
    AnnounceLevelStart();
    return true;
}

bool DFWorld::ReadEntities(MemoryFile& file)
{
    char countText[256] = {};
    file.ReadToken(countText, sizeof countText);
    const long count = std::strtol(countText, nullptr, 10);
    EnterSection(file);
    if (count < 0 || count > file.GetRemaining() / int(sizeof(DFEntitySnapshot))) return false;
    std::vector<EntityLinkFixup> fixups;
    for (long i = 0; i < count; ++i) {
        DFEntitySnapshot record;
        if (!DFEntity::ReadSnapshot(record, file)) return false;
        const D3DXVECTOR3 position = GetVector(record, offsetof(DFEntitySnapshot, position));
        const D3DXVECTOR3 velocity = GetVector(record, offsetof(DFEntitySnapshot, linearVelocity));
        const int type = record.type;
        DFEntity* made = nullptr;
        const EntityTypeInfo* info = FindEntityType(type);
        if (type == kEntityNone) continue;  // made by nothing, carries nothing
        if (!info) return false;  // no type at all: the records are out of step
        switch (info->entityClass) {
        case kClassShip:
            made = type == kEntityShip ? static_cast<DFEntity*>(SpawnShip(true, true)) : SpawnPod(true);
            if (!made && !SkipBytes(file, int(sizeof(DFShipSnapshot)))) return false;
            break;
        case kClassCurrency:
            made = CreateCurrency(type);
            if (!made && !SkipBytes(file, 8)) return false;
            break;
        case kClassAsteroid: made = CreateAsteroid(type, position, velocity, -1, false); break;
        case kClassEnemy:
            made = CreateEnemy(type, position, velocity, kWeaponEmpty, -1, false, true);
            if (!made && !DFEnemy::SkipSnapshotExtras(file)) return false;
            break;
        case kClassBullet: {
            DFBulletSnapshot head{};
            if (!file.ReadExact(&head, int(kBulletSnapshotHead))) return false;
            made = CreateBullet(head.kind, 100.0f, head.fromEnemy != 0, position, velocity, head.ownerId);
            if (!made && !SkipBytes(file, int(sizeof head - kBulletSnapshotHead))) return false;
            break;
        }
        case kClassNone: break;
        }
        if (made) made->ReadSnapshot(record, file, fixups);
        if (file.HasFailed()) return false;
    }
    ResolveLinks(fixups);
    return true;
}

void DFWorld::ResolveLinks(const std::vector<EntityLinkFixup>& fixups)
{
    // A link is taken only to a beam no one holds yet: each beam has one
    // owner, who deletes it.
    for (const EntityLinkFixup& fixup : fixups) {
        auto* owner = static_cast<DFEnemy*>(fixup.entity);
        DFEntity* beam = FindEntity(fixup.targetId);
        bool held = false;
        for (const auto& e : entities)
            if (ClassOf(e->type) == kClassEnemy && static_cast<DFEnemy*>(e.get())->laserBeam == beam) held = true;
        owner->laserBeam = IsBeam(beam) && beam != owner && !held ? beam : nullptr;
    }
    // A boss lists turrets only: any other entity would go with it.
    for (const auto& e : entities) {
        if (BehaviourOf(e->type) != kBehaviourBoss) continue;
        for (int32_t& turretId : static_cast<DFEnemy*>(e.get())->turretIds) {
            const DFEntity* turret = turretId == -1 ? nullptr : FindEntity(turretId);
            if (turret && turret->type != kEntityTurret) turretId = -1;
        }
    }
}

void DFWorld::WriteGameState(MemoryFile& file, bool ramp, float scale) const
{
    GameStateBlock b{};
    b.gameMode = game ? game->GetGameMode() : kGameCampaign;
    b.selectedMission = game ? game->GetSelectedMission() : 0;
    b.loadout = loadout;
    b.invulnerableTime = invulnerableTime;
    b.spawnBlastArmed = spawnBlastArmed ? 1 : 0;
    b.respawnCooldown = respawnCooldown;
    b.attractMode = attractMode ? 1 : 0;
    b.attractRespawnClock = attractRespawnClock;
    b.paused = paused ? 1 : 0;
    b.timeScaleRamp = ramp ? 1 : 0;
    b.timeScale = scale;
    b.nextId = nextId;
    b.score = score;
    b.multiplier = multiplier;
    b.tipClock = tipClock;
    b.secondsPlayed = secondsPlayed;
    std::copy(std::begin(achievementProgress.values), std::end(achievementProgress.values), b.achievementProgress);
    b.hiScore = hiScore;
    b.hiScoreBeaten = hiScoreBeaten ? 1 : 0;
    b.lives = lives;
    b.bombs = bombs;
    b.upgradeLevel = upgradeLevel;
    b.nextUpgradeScore = nextUpgradeScore;
    b.lastUpgradeScore = lastUpgradeScore;
    b.nextLifeScore = nextLifeScore;
    b.nextBombScore = nextBombScore;
    b.reserved = reserved;
    b.hostileWeight = hostileWeight;
    b.reserved2 = reserved2;
    b.shakeDuration = shakeDuration;
    b.shakeMagnitude = shakeMagnitude;
    b.shakeRemaining = shakeRemaining;
    b.backgroundIndex = backgroundIndex;
    file.Write(&b, int(sizeof b));
}

bool DFWorld::ReadGameState(MemoryFile& file)
{
    GameStateBlock b{};
    if (!file.ReadExact(&b, int(sizeof b))) return false;
    // The shell indexes its scene list with the mission: only values it has.
    if (game) {
        game->SetGameMode(std::clamp(b.gameMode, int32_t(kGameCampaign), int32_t(kGameChallenge)));
        game->SetSelectedMission(std::clamp(b.selectedMission, int32_t(0), kLastMission));
    }
    loadout = b.loadout;
    invulnerableTime = b.invulnerableTime;
    spawnBlastArmed = b.spawnBlastArmed != 0;
    respawnCooldown = b.respawnCooldown;
    attractMode = b.attractMode != 0;
    attractRespawnClock = b.attractRespawnClock;
    paused = b.paused != 0;
    timeScaleRamp = b.timeScaleRamp != 0;
    // The physics world steps by it: only a finite, non-negative speed.
    timeScale = std::isfinite(b.timeScale) && b.timeScale >= 0.0f ? b.timeScale : 1.0f;
    nextId = b.nextId;
    score = b.score;
    multiplier = b.multiplier;
    tipClock = b.tipClock;
    secondsPlayed = b.secondsPlayed;
    std::copy(std::begin(b.achievementProgress), std::end(b.achievementProgress), achievementProgress.values);
    hiScore = b.hiScore;
    hiScoreBeaten = b.hiScoreBeaten != 0;
    // Counts the game plays down to none: never below it.
    lives = std::clamp(int32_t(b.lives), int32_t(0), kCountLimit);
    bombs = std::clamp(int32_t(b.bombs), int32_t(0), kCountLimit);
    upgradeLevel = b.upgradeLevel;
    nextUpgradeScore = b.nextUpgradeScore;
    lastUpgradeScore = b.lastUpgradeScore;
    nextLifeScore = b.nextLifeScore;
    nextBombScore = b.nextBombScore;
    reserved = b.reserved;
    // Entities add and take their shares from it: a sum, never near overflow.
    hostileWeight = std::clamp(int32_t(b.hostileWeight), -kWeightLimit, kWeightLimit);
    reserved2 = b.reserved2;
    shakeDuration = b.shakeDuration;
    shakeMagnitude = b.shakeMagnitude;
    shakeRemaining = b.shakeRemaining;
    backgroundIndex = b.backgroundIndex;
    return true;
}
