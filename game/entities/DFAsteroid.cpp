#include "game/entities/DFAsteroid.h"

#include "game/DFWorld.h"
#include "game/entities/EntityTypes.h"
#include "scene/MeshKV.h"

DFAsteroid::DFAsteroid(DFGame* game_, DFWorld* world_, int id_, int type_, int health_, MeshKV* mesh_, int extra_)
    : DFEntity(game_, world_, type_, id_, health_, 1, extra_)
{
    mesh = mesh_;
    bodyFlag = true;
    if (world) world->hostileWeight += HostileWeightOf(type);
}

DFAsteroid::~DFAsteroid()
{
    if (!world) return;
    // What it breaks into is its type's death row.
    const EntityTypeInfo* info = world->clearing ? nullptr : FindEntityType(type);
    if (info) {
        PhysicsObject* body = mesh ? mesh->GetPhysicsObject() : nullptr;
        for (const DeathEffects::Pieces& pieces : info->death.pieces)
            if (pieces.count) world->SplitAsteroid(pieces.type, body, pieces.count, pieces.speed);
        for (const DeathEffects::Drop& drop : info->death.drops)
            if (drop.count) world->DropCurrency(this, drop.type, drop.count);
    }
    world->RemoveEntity(this);
    DeleteMesh();
    if (const int32_t weight = HostileWeightOf(type)) {
        world->hostileWeight -= weight;
        if (world->hostileWeight < 1) world->hostileWeight = 0;
    }
}

bool DFAsteroid::Update(float dt)
{
    world->WrapPosition(this, true, true);
    // One that drifted in from outside starts wrapping once wholly inside.
    if (!insideX || !insideZ) world->UpdateInsideFlags(this);
    TickHealthBar(dt);
    return false;
}

void DFAsteroid::WriteSnapshot(MemoryFile& file) { DFEntity::WriteSnapshot(file); }

void DFAsteroid::ReadSnapshot(const DFEntitySnapshot& record, MemoryFile&, std::vector<EntityLinkFixup>&)
{
    ApplySnapshot(record);
}
