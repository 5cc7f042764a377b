#include "game/entities/DFCurrency.h"

#include <cstring>

#include "core/Math.h"
#include "core/MemoryFile.h"
#include "game/entities/DFShip.h"
#include "game/entities/EntityWorld.h"
#include "physics/PhysicsObject.h"
#include "scene/MeshKV.h"

namespace {
// The pull toward the player ship: its reach and strength, larger while
// the ship charges.
constexpr float kPullRange = 20.0f;
constexpr float kChargingPullRange = 50.0f;
constexpr float kPullStrength = 30.0f;
constexpr float kChargingPullStrength = 70.0f;
// Seconds of look-ahead per unit of distance.
constexpr float kLookAhead = 0.033f;

// The pickup's own block after the entity record (little-endian).
#pragma pack(push, 1)
struct DFCurrencySnapshot {
    int32_t value;
    float life;
};
#pragma pack(pop)
static_assert(sizeof(DFCurrencySnapshot) == 8, "a pickup's block is 8 bytes in saved game states");
}  // namespace

DFCurrency::DFCurrency(DFGame* game_, EntityWorld* world_, int type_, int id_, MeshKV* mesh_, int value_)
    : DFEntity(game_, world_, type_, id_, 1, 0, 0), value(value_)
{
    mesh = mesh_;
}

bool DFCurrency::Update(float dt)
{
    world->WrapPosition(this, true, true);
    return UpdatePull(dt);
}

bool DFCurrency::UpdatePull(float dt)
{
    life -= dt * world->timeScale;
    if (life <= 0.0f) return true;
    // A linear fade over the last second.
    if (life < 1.0f && mesh) mesh->SetAlpha(life);
    const DFShip* ship = world->GetShip();
    PhysicsObject* body = mesh ? mesh->GetPhysicsObject() : nullptr;
    if (!ship || !ship->mesh || !body) return false;
    D3DXVECTOR3 own;
    mesh->GetPosition(&own, false);
    const D3DXVECTOR3 target = ship->GetPosition();
    const float d = VectorLength(target - own);
    if (d >= (ship->charging ? kChargingPullRange : kPullRange) || d == 0.0f) return false;
    // The farther away, the longer the look-ahead.
    const D3DXVECTOR3 ahead = body->GetPosition() + body->GetLinearVelocity() * (d * kLookAhead);
    const D3DXVECTOR3 to = target - ahead;
    if (VectorIsZero(to)) return false;
    body->AddForce(VectorNormalize(to) * ((ship->charging ? kChargingPullStrength : kPullStrength) / d));
    return false;
}

void DFCurrency::WriteSnapshot(MemoryFile& file)
{
    DFEntity::WriteSnapshot(file);
    const DFCurrencySnapshot block{value, life};
    file.Write(&block, int(sizeof block));
}

void DFCurrency::ReadSnapshot(const DFEntitySnapshot& record, MemoryFile& file, std::vector<EntityLinkFixup>&)
{
    ApplySnapshot(record);
    DFCurrencySnapshot block;
    // A block cut short leaves the pickup as it was made.
    if (!file.ReadExact(&block, int(sizeof block))) return;
    value = block.value;
    life = block.life;
}
