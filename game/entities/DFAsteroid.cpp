/*
 * Runs a drifting rock as an entity. Construction sets its body flag and adds its type's hostile
 * weight to the world's total. Each tick it wraps round the play area, updates its inside flags
 * until it is wholly inside, and ticks its health bar. Its snapshot carries only the entity
 * record.
 */
#include "game/entities/DFAsteroid.h"

#include "game/entities/EntityTypes.h"
#include "game/entities/EntityWorld.h"
#include "scene/MeshKV.h"

DFAsteroid::DFAsteroid(DFGame* game_, EntityWorld* world_, int id_, int type_, int health_, MeshKV* mesh_, int extra_)
    : DFEntity(game_, world_, type_, id_, health_, 1, extra_)
{
    mesh = mesh_;
    bodyFlag = true;
    if (world) world->hostileWeight += HostileWeightOf(type);
}

bool DFAsteroid::Update(float dt)
{
    world->WrapPosition(this, true, true);
    // One that drifted in from outside starts wrapping once wholly inside.
    if (!insideX || !insideZ) world->UpdateInsideFlags(this);
    TickHealthBar(dt);
    // A rock never asks to be removed from its own update.
    return false;
}

void DFAsteroid::WriteSnapshot(MemoryFile& file) { DFEntity::WriteSnapshot(file); }

void DFAsteroid::ReadSnapshot(const DFEntitySnapshot& record, MemoryFile&, std::vector<EntityLinkFixup>&)
{
    ApplySnapshot(record);
}
