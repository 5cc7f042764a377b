#include "game/entities/DFBullet.h"

#include "core/Math.h"
#include "core/Random.h"
#include "effects/Particles.h"
#include "game/DFWorld.h"
#include "game/WorldTemplates.h"
#include "game/entities/DFShip.h"
#include "game/entities/EntityTypes.h"
#include "game/entities/ShipLoadout.h"
#include "physics/PhysicsObject.h"
#include "scene/MeshKV.h"
#include "scene/Scene.h"

DFBullet::DFBullet(DFGame* game_, DFWorld* world_, int id_, MeshKV* mesh_, int kind_, bool fromEnemy_, int damage,
                   const D3DXVECTOR3& direction_, float life_, int ownerId_)
    : DFEntity(game_, world_, kEntityBullet, id_, kind_ == kWeaponBomb ? kIndestructible : 1, damage, 0),
      kind(kind_),
      fromEnemy(fromEnemy_),
      life(life_),
      direction(direction_),
      ownerId(ownerId_)
{
    mesh = mesh_;
    D3DXVECTOR3 p{0.0f, 0.0f, 0.0f};
    if (mesh) mesh->GetPosition(&p, false);
    switch (kind) {
    case kWeaponBullet:
        if (fromEnemy) Face(direction);
        break;
    case kWeaponMissile:
        seekPoint = p + direction * 8.0f;
        launchDelay = RandomFloat(0.1f, 0.4f);
        smokeTimer = 0.05f;
        Face(direction);
        break;
    case kWeaponSidewinder: {
        homingRate = fromEnemy ? RandomFloat(0.6f, 0.9f) : RandomFloat(0.5f, 3.0f);
        const DFShip* ship = world ? world->GetShip() : nullptr;
        if (fromEnemy && ship)
            targetId = ship->id;
        else if (world)
            targetId = world->FindNearestToSegment(p + direction * 10.0f, p + direction * 40.0f, ownerId);
        const D3DXQUATERNION waver = QuaternionFromYawPitchRoll(RandomFloat(-0.5f, 0.5f), 0.0f, 0.0f);
        seekPoint = p + RotateVectorByQuaternion(direction, waver) * 100.0f;
        retargetTimer = RandomFloat(0.01f, 0.1f);
        smokeTimer = 0.3f;
        Face(direction);
        break;
    }
    case kWeaponLaser: Face(direction); break;
    default: break;
    }
    const bool trails = fromEnemy && (kind == kWeaponMissile || kind == kWeaponSidewinder);
    Particles* smoke = world && world->particleTemplates.size() > size_t(kParticleThrustBullet)
        ? world->particleTemplates[kParticleThrustBullet]
        : nullptr;
    if (trails && smoke && mesh && world->scene) {
        smokeTrail = new Particles(*smoke);
        smokeTrail->SetPlaying(true);
        smokeTrail->SetPosition({0.0f, 0.0f, 0.0f});
        smokeTrail->SetOrientation({0.0f, 0.0f, 0.0f, 1.0f});
        AttachToParent(mesh, smokeTrail);
        world->scene->AddTransparentObject(smokeTrail);
    }
}

DFBullet::~DFBullet()
{
    if (!world) return;
    if (fromEnemy)
        world->RemoveEntity(this);
    else
        world->RemoveBullet(this);
    DeleteMesh();
    DeleteOwnedParticles(smokeTrail);
}

void DFBullet::Face(const D3DXVECTOR3& towards)
{
    const D3DXQUATERNION q = QuaternionFromYawPitchRoll(YawFromDirection(towards), 0.0f, 0.0f);
    if (!mesh) return;
    if (PhysicsObject* body = mesh->GetPhysicsObject()) body->SetOrientation(q);
    mesh->SetOrientation(q);
}

bool DFBullet::Update(float) { return false; }

void DFBullet::WriteSnapshot(MemoryFile& file) { DFEntity::WriteSnapshot(file); }

void DFBullet::ReadSnapshot(const DFEntitySnapshot& record, MemoryFile&, std::vector<EntityLinkFixup>&)
{
    ApplySnapshot(record);
}
