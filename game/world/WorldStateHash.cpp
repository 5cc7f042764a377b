/*
 * Folds a world's state into one 64-bit FNV-1a value, byte by byte, in a fixed order: the entity
 * count and each entity, the player bullet count and each bullet, the four counters, and then,
 * only when a level is present, its three fields. AddEntity feeds each entity's fields through
 * StateHash::Add, so the order of Add calls is part of the result.
 */
#include "game/world/WorldStateHash.h"

#include <cstring>
#include <type_traits>

#include "game/entities/DFBullet.h"
#include "game/levels/DFLevel.h"
#include "game/world/DFWorld.h"
#include "physics/PhysicsObject.h"
#include "scene/MeshKV.h"

namespace {
// FNV-1a over the values' bytes: floats by their bit patterns, so that a
// difference in the last bit shows.
class StateHash {
public:
    template <class T>
    void Add(const T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        // Each byte is XORed in and then multiplied by FNV-1a's 64-bit prime, so the same values
        // added in another order give another hash.
        for (unsigned char b : bytes) hash = (hash ^ b) * 0x100000001B3ull;
    }
    uint64_t Get() const { return hash; }

private:
    // FNV-1a's 64-bit offset basis; a StateHash with nothing added returns it.
    uint64_t hash = 0xCBF29CE484222325ull;
};

void AddEntity(StateHash& h, const DFEntity& e)
{
    h.Add(e.id);
    h.Add(e.type);
    h.Add(e.health);
    D3DXVECTOR3 position, velocity;
    if (e.mesh) {
        e.mesh->GetPosition(&position, false);
        if (const PhysicsObject* body = e.mesh->GetPhysicsObject()) velocity = body->GetLinearVelocity();
    }
    h.Add(position);
    h.Add(velocity);
}
}  // namespace

uint64_t HashWorldState(const DFWorld& world)
{
    StateHash h;
    // The count goes in ahead of the entities, so the same entities split differently between this
    // list and the bullets still change the hash.
    h.Add(world.entities.size());
    for (const auto& e : world.entities) AddEntity(h, *e);
    h.Add(world.playerBullets.size());
    for (const auto& b : world.playerBullets) AddEntity(h, *b);
    h.Add(world.score);
    h.Add(world.lives);
    h.Add(world.bombs);
    h.Add(world.inputMode);
    // Without a level its fields are left out, and the hash covers only what came before.
    if (const DFLevel* level = world.GetLevel()) {
        h.Add(level->elapsed);
        h.Add(level->orderIndex);
        h.Add(level->running);
    }
    return h.Get();
}
