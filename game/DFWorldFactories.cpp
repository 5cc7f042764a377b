// The world's entity factories: every entity of a game is a clone of one of
// the world's mesh templates, placed in the play scene with its body and
// filed in one of the world's lists under a fresh id.
#include "core/Math.h"
#include "core/Random.h"
#include "game/DFWorld.h"
#include "game/entities/DFAsteroid.h"
#include "game/entities/EntityTypes.h"
#include "physics/PhysicsObject.h"
#include "scene/MeshKV.h"
#include "scene/Scene.h"

namespace {
struct AsteroidKind {
    int type;
    float healthBarOffset;  // pixels above the projected centre
    float spin;  // bound of the random turn rate about y
};
constexpr AsteroidKind kAsteroidKinds[] = {
    {kEntityAsteroidBig, 30, 1.0f}, {kEntityAsteroidMedium, 20, 1.0f}, {kEntityAsteroidSmall, 10, 1.0f},
    {kEntityMetalMedium, 20, 1.0f}, {kEntityMetalSmall, 10, 1.0f},     {kEntityAmbient1, 10, 0.6f},
    {kEntityAmbient2, 10, 0.6f},    {kEntityAmbient3, 10, 0.6f},       {kEntityAmbient4, 10, 0.6f},
};

const AsteroidKind* FindAsteroidKind(int type)
{
    for (const AsteroidKind& kind : kAsteroidKinds)
        if (kind.type == type) return &kind;
    return nullptr;
}

D3DXQUATERNION Yaw(float angle) { return QuaternionFromYawPitchRoll(angle, 0.0f, 0.0f); }
}  // namespace

DFAsteroid* DFWorld::CreateAsteroid(int type, const D3DXVECTOR3& position, const D3DXVECTOR3& velocity, int health_,
                                    bool wrap)
{
    const AsteroidKind* kind = FindAsteroidKind(type);
    const EntityTypeInfo* info = FindEntityType(type);
    if (!kind || !info) return nullptr;
    int index = info->meshTemplate;
    // The five kinds with three looks share one counter: a big, a medium and
    // a big asteroid made in a row take looks 0, 1 and 2.
    if (info->looks == 3) {
        index += asteroidVariant;
        asteroidVariant = (asteroidVariant + 1) % 3;
    }
    const MeshKV* source = size_t(index) < meshTemplates.size() ? meshTemplates[size_t(index)].get() : nullptr;
    if (!source) return nullptr;
    auto* clone = new MeshKV(*source);
    const int health = health_ == -1 ? info->health : health_;
    const D3DXQUATERNION orientation = Yaw(RandomFloat(-kPi, kPi));
    clone->SetPosition(position);
    clone->SetOrientation(orientation);
    scene->AddRenderObject(clone);
    auto* asteroid = new DFAsteroid(game, this, NextId(), type, health, clone, 0);
    asteroid->healthBarOffset = kind->healthBarOffset;
    entities.push_back(asteroid);
    if (health_ != -1) asteroid->wrapX = asteroid->wrapZ = wrap;
    // Drawn whether or not the mesh has a body, so that the game's sequence
    // of draws does not depend on the media.
    const D3DXVECTOR3 spin{0.0f, RandomFloat(-kind->spin, kind->spin), 0.0f};
    if (PhysicsObject* body = clone->GetPhysicsObject()) {
        body->SetPosition(position);
        body->SetOrientation(orientation);
        body->SetAngularVelocity(spin);
        body->SetLinearVelocity(velocity);
        body->SetAngularDamping(0.0f);
        body->SetLinearDamping(0.0f);
        body->SetUserData(0, asteroid);
    }
    return asteroid;
}

void DFWorld::SpawnAsteroidRing(unsigned count)
{
    if (count == 0) return;
    const float base = RandomFloat(0.0f, kPi);
    for (unsigned i = 0; i < count; ++i) {
        // One draw per statement: the order of the draws is the game's.
        const float jitter = RandomFloat(-1.0f, 1.0f);
        const float yaw = float(i) * 2.0f * kPi / float(count) + base + jitter;
        const float distance = RandomFloat(10.0f, 23.0f);
        const D3DXVECTOR3 position = RotateVectorByQuaternion({distance, 0.0f, 0.0f}, Yaw(yaw));
        const float vz = RandomFloat(-1.0f, 1.0f);
        const float vx = RandomFloat(-1.0f, 1.0f);
        CreateAsteroid(kEntityAsteroidBig, position, {vx, 0.0f, vz}, -1, false);
    }
}
