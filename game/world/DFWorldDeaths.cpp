// How entities leave the world. Every entity is owned by one of the world's
// two lists and goes by one of three doors: RemoveEntity, quietly (a new
// game, a beam its turret drops); Retire, with what goes with it (a ship's
// escort, a boss's turrets, the achievement counts); and Destroy, a death by
// contact with its type's death effects before it retires. The contacts of
// a physics step only mark their dead; SweepContacts, at the step's end,
// plays what they decided in their order and frees the dead. Entity
// destructors only free what the entity holds.
#include <algorithm>

#include "audio/SoundEffect.h"
#include "effects/Particles.h"
#include "game/entities/DFBullet.h"
#include "game/entities/DFEnemy.h"
#include "game/entities/DFShip.h"
#include "game/entities/EntityTypes.h"
#include "game/entities/WorldTemplates.h"
#include "game/shell/DFGame.h"
#include "game/shell/ShellMedia.h"
#include "game/world/DFWorld.h"
#include "physics/PhysicsObject.h"
#include "scene/MeshKV.h"

namespace {
D3DXVECTOR3 NodePosition(const DFEntity* entity, const D3DXVECTOR3& otherwise)
{
    D3DXVECTOR3 p = otherwise;
    if (entity->mesh) entity->mesh->GetPosition(&p, false);
    return p;
}

float PanAt(float x) { return std::clamp(x / 150.0f, -1.0f, 1.0f); }
}  // namespace

void DFWorld::SweepContacts()
{
    // Effects make entities (pieces, pickups), never contacts; an entity that
    // leaves meanwhile has its later entries cleared (RemoveEntity).
    for (size_t i = 0; i < contactEffects.size(); ++i) {
        const ContactEffect effect = contactEffects[i];
        switch (effect.kind) {
        case ContactEffect::kBurst:
            Emit(effect.index, effect.at, effect.tinted ? &effect.colour : nullptr,
                 effect.turned ? &effect.heading : nullptr);
            break;
        case ContactEffect::kSound:
            if (game) game->PlaySound(effect.index, effect.cooldown, false, PanAt(effect.at.x), nullptr);
            break;
        case ContactEffect::kDeath:
            if (effect.entity) RunDeathEffects(effect.entity, effect.at, effect.byShot, false);
            break;
        case ContactEffect::kEnd:
            if (effect.entity) Retire(effect.entity);
            break;
        }
    }
    contactEffects.clear();
}

void DFWorld::Destroy(DFEntity* entity, const D3DXVECTOR3& at, bool byShot)
{
    const EntityTypeInfo* info = entity ? FindEntityType(entity->type) : nullptr;
    if (!entity || (info && !info->removedOnDeath)) return;
    RunDeathEffects(entity, at, byShot, true);
    Retire(entity);
}

void DFWorld::RunDeathEffects(DFEntity* entity, const D3DXVECTOR3& at, bool byShot, bool blast)
{
    const EntityTypeInfo* info = FindEntityType(entity->type);
    if (!info) return;
    const DeathEffects& death = info->death;
    if (death.onlyAgainstShots && !byShot) return;
    if (death.particle >= 0) {
        const D3DXVECTOR3* tint = death.tinted ? &death.colour : nullptr;
        Emit(death.particle, death.atContact ? at : NodePosition(entity, at), tint);
    }
    if (death.sound >= 0 && game) game->PlaySound(death.sound, 0.0f, false, PanAt(at.x), nullptr);
    if (death.blast && blast) Blast(at);
    if (death.secondSound >= 0 && game) game->PlaySound(death.secondSound, 0.0f, false, PanAt(at.x), nullptr);
    PhysicsObject* body = entity->mesh ? entity->mesh->GetPhysicsObject() : nullptr;
    for (const DeathEffects::Pieces& pieces : death.pieces)
        if (pieces.count) SplitAsteroid(pieces.type, body, pieces.count, pieces.speed);
    for (const DeathEffects::Drop& drop : death.drops)
        if (drop.count) DropCurrency(entity, drop.type, drop.count);
    if (info->contact == kContactShip && lives == 0) GameOver();
}

void DFWorld::Retire(DFEntity* entity)
{
    if (!entity || !Holds(entity)) return;
    switch (ClassOf(entity->type)) {
    case kClassShip: {
        auto* lost = static_cast<DFShip*>(entity);
        if (achievementProgress.values[kProgressFirstLoss] == -1)
            achievementProgress.values[kProgressFirstLoss] = secondsPlayed;
        // The escort explodes with it.
        const std::vector<DFShip*> escort = std::move(lost->pods);
        lost->pods.clear();
        for (DFShip* pod : escort) {
            if (!Holds(pod)) continue;
            if (pod->mesh) Emit(kParticleExplode, pod->GetPosition(), nullptr);
            Retire(pod);
        }
        break;
    }
    case kClassEnemy: {
        auto* enemy = static_cast<DFEnemy*>(entity);
        if (BehaviourOf(enemy->type) != kBehaviourBoss) break;
        ++achievementProgress.values[kProgressBosses];
        // Its turrets go with it.
        for (int32_t turretId : enemy->turretIds)
            if (DFEntity* turret = turretId != -1 ? FindEntity(turretId) : nullptr) RemoveEntity(turret);
        break;
    }
    default: break;
    }
    RemoveEntity(entity);
}

bool DFWorld::Holds(const DFEntity* entity) const
{
    const auto is = [entity](const auto& listed) { return static_cast<const DFEntity*>(listed.get()) == entity; };
    return std::any_of(entities.begin(), entities.end(), is) ||
        std::any_of(playerBullets.begin(), playerBullets.end(), is);
}

std::unique_ptr<DFEntity> DFWorld::TakeEntity(DFEntity* entity)
{
    std::unique_ptr<DFEntity> taken;
    const auto is = [entity](const auto& listed) { return static_cast<DFEntity*>(listed.get()) == entity; };
    if (const auto it = std::find_if(entities.begin(), entities.end(), is); it != entities.end()) {
        taken = std::move(*it);
        entities.erase(it);
    } else if (const auto shot = std::find_if(playerBullets.begin(), playerBullets.end(), is);
               shot != playerBullets.end()) {
        taken = std::move(*shot);
        playerBullets.erase(shot);
    }
    return taken;
}

void DFWorld::RemoveEntity(DFEntity* entity)
{
    std::unique_ptr<DFEntity> gone = TakeEntity(entity);
    if (!gone) return;
    // A paused game keeps drawing the last duplicates: none may outlive
    // its node.
    if (gone->mesh) std::erase_if(wrapDuplicates, [&](const WrapDuplicate& d) { return d.node == gone->mesh; });
    // A death still waiting in the sweep goes with it.
    for (ContactEffect& effect : contactEffects)
        if (effect.entity == entity) effect.entity = nullptr;
    switch (ClassOf(gone->type)) {
    case kClassShip:
        if (particleTemplates.size() > size_t(kParticleAbsorb)) particleTemplates[kParticleAbsorb]->SetPlaying(false);
        if (ship == gone.get()) ship = nullptr;
        if (game)
            for (int sound : {kSoundShipThrust, kSoundShipCharge, kSoundShipChargeLoad}) game->StopSound(sound);
        break;
    case kClassEnemy: {
        auto* enemy = static_cast<DFEnemy*>(gone.get());
        const EnemyBehaviour behaviour = BehaviourOf(enemy->type);
        if ((behaviour == kBehaviourLancer || behaviour == kBehaviourTurret) && enemy->laserVoice != -1)
            if (SoundEffect* laser = game ? game->GetSound(kSoundLaserTurret) : nullptr)
                laser->Stop(enemy->laserVoice, true);
        // Its beam goes with it.
        if (enemy->laserBeam) RemoveEntity(enemy->laserBeam);
        enemy->laserBeam = nullptr;
        hostileWeight -= enemy->hostileWeight;
        break;
    }
    case kClassAsteroid:
        if (const int32_t weight = HostileWeightOf(gone->type)) {
            hostileWeight -= weight;
            if (hostileWeight < 1) hostileWeight = 0;
        }
        break;
    default: break;
    }
}
