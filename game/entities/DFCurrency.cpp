#include "game/entities/DFCurrency.h"

#include "game/DFWorld.h"

DFCurrency::DFCurrency(DFGame* game_, DFWorld* world_, int type_, int id_, MeshKV* mesh_, int value_)
    : DFEntity(game_, world_, type_, id_, 1, 0, 0), value(value_)
{
    mesh = mesh_;
}

DFCurrency::~DFCurrency()
{
    if (!world) return;
    world->RemoveEntity(this);
    DeleteMesh();
}

bool DFCurrency::Update(float) { return false; }

void DFCurrency::WriteSnapshot(MemoryFile& file) { DFEntity::WriteSnapshot(file); }

void DFCurrency::ReadSnapshot(const DFEntitySnapshot& record, MemoryFile&, std::vector<EntityLinkFixup>&)
{
    ApplySnapshot(record);
}
