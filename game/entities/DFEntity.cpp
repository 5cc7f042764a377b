/*
 * Gives entities their pooled storage, the teardown of their mesh and owned particle systems, the
 * fade of their health bar, and the 96-byte record that saves and restores them. WriteSnapshot
 * fills one DFEntitySnapshot from the mesh, its physics body and the fields, and writes it as a
 * single block. Restoring takes two steps: the static ReadSnapshot reads and checks a record, then
 * ApplySnapshot puts it on an entity that already has its mesh. Meshes and particle systems leave
 * the world's scene, when there is one, before they are deleted.
 */
#include "game/entities/DFEntity.h"

#include <cmath>

#include "core/Math.h"
#include "core/MemoryFile.h"
#include "effects/Particles.h"
#include "game/entities/EntityWorld.h"
#include "physics/PhysicsObject.h"
#include "platform/SlabPool.h"
#include "scene/MeshKV.h"
#include "scene/Scene.h"

namespace {
// Address space only; what the entities use of it is backed.
constinit ProcessSlabPool entityPool(size_t(256) << 20);
}  // namespace

// Every derived class comes from entityPool too; size is the derived object's, while the alignment
// requested is the base class's.
void* DFEntity::operator new(size_t size)
{
    return AllocatePoolRecord(entityPool.Get(), size, std::align_val_t(alignof(DFEntity)));
}

void DFEntity::operator delete(void* block)
{
    // Has to match operator new: same pool and same alignment, because the block came from
    // AllocatePoolRecord.
    FreePoolRecord(entityPool.Get(), block, std::align_val_t(alignof(DFEntity)));
}

// Yaw about +y, measured from +z toward +x, in (-pi, pi]; y is ignored. For example, (1, 5, 0)
// gives pi/2 and (0, 0, -3) gives pi. A direction with no horizontal part gives 0 instead of
// dividing by a zero length.
float YawFromDirection(const D3DXVECTOR3& direction)
{
    if (direction.x == 0.0f && direction.z == 0.0f) return 0.0f;
    const float length = std::sqrt(direction.x * direction.x + direction.z * direction.z);
    const float yaw = std::atan2(direction.x / length, direction.z / length);
    // -z with a negative zero x is pi too, never -pi.
    return yaw <= -kPi ? kPi : yaw;
}

DFEntity::DFEntity(DFGame* game_, EntityWorld* world_, int type_, int id_, int health_, int contactDamage_, int extra_)
    : health(health_),
      contactDamage(contactDamage_),
      game(game_),
      world(world_),
      type(type_),
      id(id_),
      extra(extra_),
      maxHealth(health_)
{}

// Only the mesh is freed here; derived destructors run first, so their particle systems go before
// the mesh they hang on.
DFEntity::~DFEntity()
{
    if (!mesh) return;
    if (world && world->scene) world->scene->RemoveRenderObject(mesh);
    delete mesh;
}

void DFEntity::TickHealthBar(float dt)
{
    // The hold counts down first, and fading starts only once the clamp has brought it to exactly
    // zero. Example: hold 0.1 with dt 0.25 becomes 0; on the next tick alpha 1 drops by 0.5.
    if (healthBarHold != 0.0f) {
        healthBarHold -= dt;
        if (healthBarHold < 0.0f) healthBarHold = 0.0f;
    } else if (healthBarAlpha != 0.0f) {
        healthBarAlpha -= 2.0f * dt;
        if (healthBarAlpha < 0.0f) healthBarAlpha = 0.0f;
    }
}

void DFEntity::WriteSnapshot(MemoryFile& file)
{
    DFEntitySnapshot record;
    // Without a mesh, or a mesh without a body, the pose or the velocities are copied from
    // nothing.
    if (mesh) {
        mesh->GetPosition(&record.position, false);
        mesh->GetOrientation(&record.orientation, false);
        if (const PhysicsObject* body = mesh->GetPhysicsObject()) {
            record.linearVelocity = body->GetLinearVelocity();
            record.angularVelocity = body->GetAngularVelocity();
        }
    }
    record.health = health;
    record.contactDamage = contactDamage;
    record.bodyFlag = bodyFlag;
    record.type = type;
    record.id = id;
    record.extra = extra;
    record.maxHealth = maxHealth;
    record.healthBarOffset = healthBarOffset;
    record.healthBarAlpha = healthBarAlpha;
    record.healthBarHold = healthBarHold;
    record.wrapX = wrapX;
    record.wrapZ = wrapZ;
    record.insideX = insideX;
    record.insideZ = insideZ;
    // One raw block in memory layout; derived classes append their own block right after it.
    file.Write(&record, int(sizeof record));
}

bool DFEntity::ReadSnapshot(DFEntitySnapshot& record, MemoryFile& file)
{
    DFEntitySnapshot read;
    // A short read returns false before anything is checked or assigned.
    if (!file.ReadExact(&read, int(sizeof read))) return false;
    // The pose, the velocities and the health bar's values are numbers in
    // every record the game writes; one that is not was damaged, and a body
    // placed or moved by it would carry it into every sum it enters.
    const float numbers[] = {
        read.position.x,        read.position.y,       read.position.z,        read.orientation.x,
        read.orientation.y,     read.orientation.z,    read.orientation.w,     read.linearVelocity.x,
        read.linearVelocity.y,  read.linearVelocity.z, read.angularVelocity.x, read.angularVelocity.y,
        read.angularVelocity.z, read.healthBarOffset,  read.healthBarAlpha,    read.healthBarHold};
    for (const float number : numbers)
        if (!std::isfinite(number)) return false;
    // Assigned only after every value has passed, so a failed call leaves the caller's record as
    // it was.
    record = read;
    return true;
}

void DFEntity::ApplySnapshot(const DFEntitySnapshot& record)
{
    // The mesh and its body both take the pose, so rendering and the next physics step start from
    // the same place.
    if (mesh) {
        mesh->SetPosition(record.position);
        mesh->SetOrientation(record.orientation);
        if (PhysicsObject* body = mesh->GetPhysicsObject()) {
            body->SetPosition(record.position);
            body->SetOrientation(record.orientation);
            body->SetLinearVelocity(record.linearVelocity);
            body->SetAngularVelocity(record.angularVelocity);
        }
    }
    health = record.health;
    contactDamage = record.contactDamage;
    // Byte flags count any nonzero value as true.
    bodyFlag = record.bodyFlag != 0;
    type = record.type;
    id = record.id;
    extra = record.extra;
    maxHealth = record.maxHealth;
    healthBarOffset = record.healthBarOffset;
    healthBarAlpha = record.healthBarAlpha;
    healthBarHold = record.healthBarHold;
    wrapX = record.wrapX != 0;
    wrapZ = record.wrapZ != 0;
    insideX = record.insideX != 0;
    insideZ = record.insideZ != 0;
}

// The pointer is taken by reference so it can be nulled; a second call, for example from a later
// destructor, then does nothing.
void DFEntity::DeleteOwnedParticles(Particles*& system)
{
    if (!system) return;
    if (world && world->scene) world->scene->RemoveTransparentObject(system);
    delete system;
    system = nullptr;
}
