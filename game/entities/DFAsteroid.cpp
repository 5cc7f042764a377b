#include "game/entities/DFAsteroid.h"

#include "game/DFWorld.h"
#include "game/entities/EntityTypes.h"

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
    world->RemoveEntity(this);
    DeleteMesh();
    if (const int32_t weight = HostileWeightOf(type)) {
        world->hostileWeight -= weight;
        if (world->hostileWeight < 1) world->hostileWeight = 0;
    }
}

bool DFAsteroid::Update(float dt)
{
    TickHealthBar(dt);
    return false;
}

void DFAsteroid::WriteSnapshot(MemoryFile& file) { DFEntity::WriteSnapshot(file); }

void DFAsteroid::ReadSnapshot(const DFEntitySnapshot& record, MemoryFile&, std::vector<EntityLinkFixup>&)
{
    ApplySnapshot(record);
}
