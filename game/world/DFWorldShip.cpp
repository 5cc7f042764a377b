// The player's side of a game as the world keeps it: a new ship into the
// field with the world's loadout and its pods, lives and their pictures, the
// weapon ladder, the end of a game, the achievements it earned, and the
// looping sounds silenced on pause.
#include <algorithm>
#include <cstdint>

#include "audio/SoundEffect.h"
#include "core/Math.h"
#include "core/Random.h"
#include "effects/Particles.h"
#include "game/entities/DFEnemy.h"
#include "game/entities/DFShip.h"
#include "game/entities/EntityTypes.h"
#include "game/entities/WorldTemplates.h"
#include "game/levels/DFLevel.h"
#include "game/shell/DFGame.h"
#include "game/shell/DFProfile.h"
#include "game/shell/StatusMessages.h"
#include "game/world/DFWorld.h"
#include "physics/PhysicsObject.h"
#include "scene/MeshKV.h"
#include "scene/Scene.h"
#include "ui/UIForm.h"

namespace {
const D3DXVECTOR3 kWarpBlue{0.5f, 0.5f, 1.0f};
// The highest value a uint32_t holds, set as nextUpgradeScore once UpgradeStep reaches kTopLevel.
constexpr uint32_t kNoThreshold = 4294967295u;
constexpr int kTopLevel = 13;
// Levels 0 to 11 index kLadder, level 12 hands out pods, and kTopLevel (13) is the end of the
// ladder.
constexpr int kPodLevel = 12;
constexpr size_t kMaxPods = 4;

// One row of the weapon ladder: the next threshold is the current one plus
// the step; the slot takes the weapon (-1 keeps its own) and the factor.
struct LadderRow {
    // Added to nextUpgradeScore when the row is applied: at level 0 a threshold of 100 becomes
    // 150.
    uint32_t step;
    int slot;
    int weapon;
    float factor;
};
// Indexed by upgradeLevel. Slot 0 takes three rows. Slots 1 to 3 each take a weapon with factor
// 5.0, then factor 3.0, then factor 1.0.
constexpr LadderRow kLadder[kPodLevel] = {
    {50, 0, -1, 1.5f},
    {75, 0, -1, 1.0f},
    {100, 0, kWeaponLaser, 1.0f},
    {200, 1, kWeaponMissile, 5.0f},
    {300, 1, -1, 3.0f},
    {400, 1, -1, 1.0f},
    {500, 2, kWeaponSidewinder, 5.0f},
    {600, 2, -1, 3.0f},
    {700, 2, -1, 1.0f},
    {800, 3, kWeaponRepulse, 5.0f},
    {900, 3, -1, 3.0f},
    {1000, 3, -1, 1.0f},
};

// Stereo pan from the x coordinate: x = 75 gives 0.5, and x = -300 is clamped to -1.
float PanAt(float x) { return std::clamp(x / 150.0f, -1.0f, 1.0f); }
}  // namespace

DFShip* DFWorld::SpawnShip(bool force, bool restore)
{
    // With a ship present, only force or restore may replace it; otherwise nothing is spawned and
    // nullptr is returned.
    if (ship && !force && !restore) return nullptr;
    const D3DXVECTOR3 origin{0.0f, 0.0f, 0.0f};
    // Restore, as used when a snapshot is read, skips the respawn ripple, push, invulnerability,
    // life cost and sound.
    if (!restore) {
        // A new ship skips the rest of the wave that was under way.
        if (level) level->SkipCurrentScript();
        if (spawnBlastArmed) FireBomb(origin, 1, false, false);
        Emit(kParticleWarpRippleSml, origin, &kWarpBlue);
        RadialForce(origin, 50.0f, 200.0f, false);
        invulnerableTime = 1.0f;
        respawnPromptClock = 0.0f;
    }
    // The old ship is retired first, so ship ends up naming only the new clone.
    if (ship) Retire(ship);
    if (!restore) {
        // Lives stop at zero; a ship is still spawned when none are left.
        if (lives != 0) --lives;
        Announce(kEventLives);
    }
    MeshKV* clone = CloneTemplate(kMeshShip, origin);
    if (!clone) return nullptr;
    ship = new DFShip(game, this, kEntityShip, NextId(), 1, clone);
    entities.emplace_back(ship);
    // The body's user data slot 0 is linked back to its entity, and collision is switched on only
    // after the clone is fully set up.
    if (PhysicsObject* body = clone->GetPhysicsObject()) {
        body->SetPosition(origin);
        body->SetUserData(0, ship);
    }
    scene->AddRenderObject(clone);
    // The ship starts from the world's loadout, which UpgradeStep updates together with the ship.
    std::copy(std::begin(loadout.weapons), std::end(loadout.weapons), ship->weapons);
    std::copy(std::begin(loadout.cooldownFactors), std::end(loadout.cooldownFactors), ship->cooldownFactors);
    ship->turnRate = loadout.turnRate;
    ship->autopilot = loadout.autopilot != 0;
    if (!restore && game) game->PlaySound(kSoundShipRespawn, 0.0f, false, 0.0f, nullptr);
    if (PhysicsObject* body = clone->GetPhysicsObject()) body->SetCollision(true);
    multiplier = 1;
    multiplierDirty = true;
    // A ship lost at the top of the ladder gets its next pod at most 1000
    // points later.
    if (upgradeLevel == kPodLevel || upgradeLevel == kTopLevel) {
        // Example: at level 13 with a score of 5000, the threshold falls from kNoThreshold to 6000
        // and the level drops to 12, so the next step gives a pod.
        nextUpgradeScore = std::min(nextUpgradeScore, score + 1000u);
        if (upgradeLevel == kTopLevel) {
            upgradeLevel = kPodLevel;
            Announce(kEventUpgrade, upgradeLevel);
        }
    }
    return ship;
}

DFShip* DFWorld::SpawnPod(bool quiet)
{
    // A pod needs a ship, and there are never more than kMaxPods pods: SpawnPod returns nullptr
    // instead.
    if (!ship || ship->pods.size() >= kMaxPods) return nullptr;
    D3DXVECTOR3 p{0.0f, 0.0f, 0.0f};
    if (ship->mesh) ship->mesh->GetPosition(&p, false);
    if (!quiet) Emit(kParticleWarpRippleSml, p, &kWarpBlue);
    MeshKV* clone = CloneTemplate(kMeshPod, p);
    if (!clone) return nullptr;
    auto* pod = new DFShip(game, this, kEntityPod, NextId(), 1, clone);
    entities.emplace_back(pod);
    ship->pods.push_back(pod);
    const PhysicsObject* shipBody = ship->mesh ? ship->mesh->GetPhysicsObject() : nullptr;
    const D3DXVECTOR3 shipVelocity = shipBody ? shipBody->GetLinearVelocity() : D3DXVECTOR3{0.0f, 0.0f, 0.0f};
    // Drawn whether or not the pod has a body, so that the game's draws do
    // not depend on the media.
    const D3DXQUATERNION turn = QuaternionFromYawPitchRoll(RandomFloat(-kPi, kPi), 0.0f, 0.0f);
    // The pod leaves at the ship's velocity plus 2 units in a random yaw.
    const D3DXVECTOR3 velocity = shipVelocity + RotateVectorByQuaternion({0.0f, 0.0f, 2.0f}, turn);
    PhysicsObject* body = clone->GetPhysicsObject();
    if (body) {
        body->SetPosition(p);
        body->SetLinearVelocity(velocity);
        body->SetUserData(0, pod);
    }
    scene->AddRenderObject(clone);
    // Each pod fires a laser from slot 0 only, with every cooldown factor at 1.
    const int32_t podWeapons[4] = {kWeaponLaser, kWeaponEmpty, kWeaponEmpty, kWeaponEmpty};
    std::copy(std::begin(podWeapons), std::end(podWeapons), pod->weapons);
    std::fill(std::begin(pod->cooldownFactors), std::end(pod->cooldownFactors), 1.0f);
    pod->turnRate = 0.5f;
    pod->autopilot = true;
    // Pods pass through everything.
    if (body) body->SetCollision(false);
    return pod;
}

void DFWorld::WarpOutShip()
{
    if (!ship) return;
    D3DXVECTOR3 p{0.0f, 0.0f, 0.0f};
    if (ship->mesh) ship->mesh->GetPosition(&p, false);
    Emit(kParticleWarpRippleSml, p, &kWarpBlue);
    if (game) game->PlaySound(kSoundShipRespawn, 0.0f, false, PanAt(p.x), nullptr);
    Blast(p);
    Retire(ship);
}

void DFWorld::UpgradeStep()
{
    if (!ship) return;
    // The threshold just reached becomes lastUpgradeScore before nextUpgradeScore moves on.
    lastUpgradeScore = nextUpgradeScore;
    if (upgradeLevel >= 0 && upgradeLevel < kPodLevel) {
        // Example: at level 3 the row {200, 1, missile, 5.0} arms slot 1 with the missile at
        // factor 5, adds 200 to the threshold and moves to level 4.
        const LadderRow& row = kLadder[upgradeLevel];
        nextUpgradeScore += row.step;
        if (row.weapon >= 0) {
            loadout.weapons[row.slot] = row.weapon;
            ship->weapons[row.slot] = row.weapon;
        }
        loadout.cooldownFactors[row.slot] = row.factor;
        ship->cooldownFactors[row.slot] = row.factor;
        ++upgradeLevel;
    } else if (upgradeLevel == kPodLevel) {
        // Three pods and the fourth makes the top of the ladder.
        if (ship->pods.size() < 3) {
            // With fewer than three pods the threshold doubles, for example 5000 to 10000; the
            // fourth pod ends the ladder instead.
            nextUpgradeScore *= 2u;
        } else {
            upgradeLevel = kTopLevel;
            nextUpgradeScore = kNoThreshold;
        }
        // SpawnPod returns nullptr when the ship already has kMaxPods pods, and that result is not
        // checked here.
        SpawnPod(false);
        Announce(kEventStatus, kStatusWeaponUpgrade, 1.0f);
        if (game) game->PlaySound(kSoundNewHighScore, 0.0f, false, 0.0f, nullptr);
    }
    Announce(kEventUpgrade, upgradeLevel);
    if (!attractMode && game) game->PlaySound(kSoundUpgradeSuccess, 0.0f, false, 0.0f, nullptr);
    // The burst is shown only when the template list is long enough to hold kParticleUpgrade.
    if (particleTemplates.size() > size_t(kParticleUpgrade)) {
        D3DXVECTOR3 p{0.0f, 0.0f, 0.0f};
        if (ship->mesh) ship->mesh->GetPosition(&p, false);
        Particles* burst = particleTemplates[kParticleUpgrade];
        burst->SetPosition(p);
        burst->Start(false);
    }
}

void DFWorld::GameOver()
{
    // Attract mode never ends the game; other modes stop the level, and only campaign and
    // challenge send kEventGameOver.
    if (attractMode) return;
    gameOver = true;
    if (level) level->running = false;
    Announce(kEventStatus, kStatusGameOver, 3.0f);
    const int mode = game ? game->GetGameMode() : -1;
    if (mode != kGameCampaign && mode != kGameChallenge) return;
    Announce(kEventGameOver);
}

void DFWorld::EvaluateAchievements(DFProfile* profile, std::vector<int>& earned)
{
    int32_t* progress = achievementProgress.values;
    // A value of -1 means the moment is not yet recorded; an unset entry takes the current
    // secondsPlayed.
    if (progress[kProgressFirstShot] == -1) progress[kProgressFirstShot] = secondsPlayed;
    if (progress[kProgressFirstBoost] == -1) progress[kProgressFirstBoost] = secondsPlayed;
    // A null profile earns nothing from the all-missions condition, and it also gets no bits
    // written.
    bool allMissions = profile != nullptr;
    for (int i = 0; i < 30 && allMissions; ++i) allMissions = profile->IsMissionCompleted(i);
    // Condition i sets bit i. Example: a score of 12000 meets conditions 1 and 2 but not 0, giving
    // bits 6 and earned {1, 2}.
    const bool conditions[10] = {
        score > 24999,
        score > 9999,
        score > 4999,
        progress[kProgressBosses] > 4,
        game && game->GetGameMode() == kGameCampaign && allMissions,
        progress[kProgressSpare] > 6,
        progress[kProgressFirstShot] / 60 > 2,
        progress[kProgressFirstLoss] != -1 && progress[kProgressFirstLoss] / 60 > 9,
        loadout.weapons[3] == kWeaponRepulse && loadout.cooldownFactors[3] == 1.0f,
        progress[kProgressFirstBoost] / 60 > 4,
    };
    // Progress is in seconds under integer division: 180 / 60 = 3 > 2 passes condition 6, while
    // 179 / 60 = 2 does not.
    uint32_t bits = 0;
    for (int i = 0; i < 10; ++i) {
        if (!conditions[i]) continue;
        bits |= 1u << i;
        earned.push_back(i);
    }
    // The new bits are OR-ed into the profile's, so achievements already earned are never cleared.
    if (profile) profile->SetAchievements(profile->GetAchievements() | bits);
}

void DFWorld::StopLoopingSounds()
{
    // Of the ship's three loops, only those still playing are stopped.
    for (int index : {kSoundShipThrust, kSoundShipCharge, kSoundShipChargeLoad}) {
        SoundEffect* sound = game ? game->GetSound(index) : nullptr;
        if (sound && sound->IsPlaying()) sound->Stop(-1, true);
    }
    // Still charging or boosting after the pause, the ship starts them again.
    if (ship) ship->wasThrusting = ship->wasCharging = false;
    for (const auto& entity : entities) {
        // The static_cast is reached only for entities whose class is kClassEnemy.
        if (ClassOf(entity->type) != kClassEnemy) continue;
        auto* enemy = static_cast<DFEnemy*>(entity.get());
        if (!enemy->thrustSound) continue;
        enemy->thrustSound->Stop(-1, true);
        enemy->wasThrusting = false;
    }
}
