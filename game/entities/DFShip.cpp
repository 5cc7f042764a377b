#include "game/entities/DFShip.h"

#include "effects/Particles.h"
#include "game/DFWorld.h"
#include "game/WorldTemplates.h"
#include "scene/MeshKV.h"
#include "scene/MeshTagPoints.h"
#include "scene/Scene.h"

DFShip::DFShip(DFGame* game_, DFWorld* world_, int type_, int id_, int health_, MeshKV* mesh_)
    : DFEntity(game_, world_, type_, id_, health_, 0, 0)
{
    mesh = mesh_;
    bodyFlag = true;
    insideX = insideZ = true;
    MeshTagPoints* tags = mesh ? mesh->GetTagPoints() : nullptr;
    const TagPoint* thrust = tags ? tags->FindByName("thrust") : nullptr;
    Particles* flame = world && world->particleTemplates.size() > size_t(kParticleShipFlame)
        ? world->particleTemplates[kParticleShipFlame]
        : nullptr;
    if (thrust && flame && world->scene) {
        thrustFlame = new Particles(*flame);
        world->scene->AddTransparentObject(thrustFlame);
        thrustFlame->SetPlaying(false);
        thrustFlame->SetPosition(thrust->position);
        thrustFlame->SetOrientation({0.0f, 0.0f, 0.0f, 1.0f});
        AttachToParent(mesh, thrustFlame);
    }
}

DFShip::~DFShip()
{
    if (!world) return;
    world->RemoveEntity(this);
    if (world->ship == this) world->ship = nullptr;
    DeleteOwnedParticles(thrustFlame);
    DeleteMesh();
}

bool DFShip::Update(float) { return false; }

void DFShip::WriteSnapshot(MemoryFile& file) { DFEntity::WriteSnapshot(file); }

void DFShip::ReadSnapshot(const DFEntitySnapshot& record, MemoryFile&, std::vector<EntityLinkFixup>&)
{
    ApplySnapshot(record);
}
