#include "game/entities/DFAsteroid.h"

#include "game/DFWorld.h"
#include "game/entities/EntityTypes.h"
#include "scene/MeshKV.h"

namespace {
// What a destroyed rock leaves: pieces of up to two kinds, then pickups of
// up to two kinds, in this order.
struct Breakup {
    int type;
    struct Pieces {
        int type;
        unsigned count;
        float speed;
    } pieces[2];
    struct Drop {
        int type;
        unsigned count;
    } drops[2];
};
constexpr Breakup kBreakups[] = {
    {kEntityAsteroidBig, {{kEntityAsteroidMedium, 3, 2.0f}, {}}, {{kEntityCurrency, 3}, {}}},
    {kEntityAsteroidMedium, {{kEntityAsteroidSmall, 3, 4.0f}, {}}, {{kEntityCurrency, 2}, {}}},
    {kEntityAsteroidSmall, {}, {{kEntityCurrency, 1}, {}}},
    {kEntityMetalMedium, {{kEntityMetalSmall, 3, 4.0f}, {}}, {{kEntityCurrency, 2}, {}}},
    {kEntityMetalSmall, {}, {{kEntityCurrency, 1}, {}}},
};
constexpr Breakup kWreck{
    0, {{kEntityMetalSmall, 3, 4.0f}, {kEntityMetalMedium, 2, 2.0f}}, {{kEntityCurrency, 4}, {kEntityMultiplier, 1}}};

const Breakup* FindBreakup(int type)
{
    if (type >= kEntityAmbient1 && type <= kEntityAmbient4) return &kWreck;
    for (const Breakup& b : kBreakups)
        if (b.type == type) return &b;
    return nullptr;
}
}  // namespace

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
    const Breakup* breakup = world->clearing ? nullptr : FindBreakup(type);
    if (breakup) {
        PhysicsObject* body = mesh ? mesh->GetPhysicsObject() : nullptr;
        for (const Breakup::Pieces& pieces : breakup->pieces)
            if (pieces.count) world->SplitAsteroid(pieces.type, body, pieces.count, pieces.speed);
        for (const Breakup::Drop& drop : breakup->drops)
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
