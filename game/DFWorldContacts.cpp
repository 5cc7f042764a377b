// The world's contacts: which pairs of collision categories meet in the
// game and which pass through each other, and what a meeting does. Every
// hit, pickup and death by collision goes through DFWorld::OnContact, which
// the physics world calls from inside its step: the two sides exchange
// contact damage, then each side (first, then second) runs its hit rules
// (alive) or death rules (dead) by entity type, the dead are deleted on the
// spot, and the touch becomes a bouncing contact only when nobody died and
// nobody refused it.
//
// Categories: 1 the ship and pods, 2 enemy shots, 3 asteroids and debris,
// 4 player shots, 5 enemies, 6 pickups, 7 bombs and the spawn blast,
// 8 bosses, turrets and beams.
#include <algorithm>
#include <cstdint>

#include "core/Math.h"
#include "game/DFWorld.h"
#include "game/TestDriftfold.h"
#include "game/WorldTemplates.h"
#include "game/entities/DFBullet.h"
#include "game/entities/DFEnemy.h"
#include "game/entities/DFEntity.h"
#include "game/entities/EntityTypes.h"
#include "game/shell/DFGame.h"
#include "game/shell/ShellMedia.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsWorld.h"
#include "scene/MeshKV.h"

namespace {
struct CategoryPair {
    int a, b;
    bool meet;  // true: DFWorld::OnContact decides; false: they pass through
};
// In the order they are filed; a pair and its mirror are one entry, and
// (1, 1) has none (the physics world's rule for unlisted pairs holds).
constexpr CategoryPair kPairs[] = {
    {1, 4, false}, {3, 5, false}, {4, 4, false}, {5, 5, false}, {5, 8, false}, {2, 2, false}, {2, 3, false},
    {3, 8, false}, {2, 8, false}, {7, 8, false}, {8, 8, false}, {6, 6, false}, {2, 6, false}, {3, 6, false},
    {4, 6, false}, {5, 6, false}, {6, 8, false}, {1, 2, true},  {2, 4, true},  {2, 5, true},  {3, 4, true},
    {4, 8, true},  {4, 5, true},  {1, 5, true},  {1, 3, true},  {1, 6, true},  {1, 8, true},  {3, 3, true},
    {1, 7, true},  {2, 7, true},  {3, 7, true},  {4, 7, true},  {5, 7, true},  {6, 7, true},  {7, 7, false},
};

const D3DXVECTOR3 kWhite{1.0f, 1.0f, 1.0f};
constexpr float kHitSoundCooldown = 0.05f;
constexpr float kPointsSoundCooldown = 0.1f;

DFEntity* EntityOf(PhysicsObject* object)
{
    return object ? static_cast<DFEntity*>(*object->GetUserDataSlot(0)) : nullptr;
}

bool Indestructible(const DFEntity* entity) { return entity->health == kIndestructible; }

// health - damage, held inside the int32 range (a huge damage must not wrap
// a health round to a large positive value).
int32_t Damaged(int32_t health, int32_t damage)
{
    const int64_t result = int64_t(health) - int64_t(damage);
    return int32_t(std::clamp<int64_t>(result, INT32_MIN, INT32_MAX));
}

// Whether the entity is still one of the world's.
bool Listed(const DFWorld& world, const DFEntity* entity)
{
    const auto is = [entity](const DFEntity* listed) { return listed == entity; };
    return std::any_of(world.entities.begin(), world.entities.end(), is) ||
        std::any_of(world.playerBullets.begin(), world.playerBullets.end(), is);
}

// One side of a contact: the entity, its body, the other's, and where they meet.
struct Side {
    DFEntity* self;
    DFEntity* other;
    PhysicsObject* selfBody;
    PhysicsObject* otherBody;
};

// What one contact does, side by side; the world's effects at the contact.
class ContactRules {
public:
    ContactRules(DFWorld& world_, const dContact& contact)
        : world(world_), at(GetContactPosition(contact)), heading(-YawFromDirection(GetContactNormal(contact)))
    {}

    // The hit rules of a live side; returns whether its health bar flashes.
    bool Hit(const Side& s, bool& accept, bool& remove);
    // The death rules of a dead side; returns whether it is removed.
    bool Die(const Side& s, bool& accept);

private:
    void Spark(const HitSpark& spark) { world.Emit(spark.particle, at, &spark.colour, &heading); }
    void EmitAtSelf(int particle, const DFEntity* self, const D3DXVECTOR3* colour)
    {
        D3DXVECTOR3 p = at;
        if (self->mesh) self->mesh->GetPosition(&p, false);
        world.Emit(particle, p, colour, nullptr);
    }
    void Sound(int sound, float cooldown = 0.0f)
    {
        if (world.game) world.game->PlaySound(sound, cooldown, false, std::clamp(at.x / 150.0f, -1.0f, 1.0f), nullptr);
    }
    // The other side's momentum at the contact, unless it cannot be destroyed.
    void Push(const Side& s)
    {
        if (!s.selfBody || !s.otherBody || Indestructible(s.other)) return;
        s.selfBody->AddForceAtPosition(s.otherBody->GetLinearVelocity() * s.otherBody->GetDensity(), at);
    }
    void Collect(const DFEntity* pickup);
    // An explosion at the contact: shake and push everything near.
    void Blast()
    {
        world.StartShake(1.0f, 1.0f);
        world.RadialForce(at, 50.0f, 200.0f, false);
    }

    DFWorld& world;
    D3DXVECTOR3 at;
    float heading;
};

void ContactRules::Collect(const DFEntity* pickup)
{
    if (pickup->type == kEntityMultiplier) {
        ++world.multiplier;
        world.multiplierDirty = true;
        world.Emit(kParticleCollisionBig, at, &kWhite, nullptr);
        Sound(kSoundShipUpdate);
    } else {
        world.score += world.multiplier;
        world.scoreDirty = true;
        Sound(kSoundShipPoints, kPointsSoundCooldown);
    }
}

bool ContactRules::Hit(const Side& s, bool& accept, bool& remove)
{
    const EntityTypeInfo* info = FindEntityType(s.self->type);
    const bool shotHit = s.other->type == kEntityBullet && s.selfBody && s.otherBody && !Indestructible(s.other);
    switch (info ? info->contact : kContactInert) {
    case kContactShip: return false;
    case kContactPickup:
        remove = true;
        Collect(s.self);
        return false;
    case kContactDebris:
        if (shotHit) {
            Push(s);
            Spark(info->spark);
            Sound(kSoundHit, kHitSoundCooldown);
        }
        return true;
    case kContactCraft: {
        if (s.other->type == kEntityBullet) Spark(info->spark);
        Push(s);
        auto* enemy = static_cast<DFEnemy*>(s.self);
        if (enemy->state == 0) enemy->state = 1;
        Sound(kSoundHit, kHitSoundCooldown);
        return !(s.selfBody && s.otherBody && s.selfBody->GetCategory() == s.otherBody->GetCategory());
    }
    case kContactArmour:
        Spark(info->spark);
        Sound(kSoundHit, kHitSoundCooldown);
        return true;
    case kContactBeam:
        if (Indestructible(s.self)) accept = false;
        Spark(info->spark);
        Sound(kSoundHit, kHitSoundCooldown);
        return false;
    case kContactShot:
        // A bomb or the spawn blast flies on through; any other shot is spent.
        if (Indestructible(s.self))
            accept = false;
        else
            remove = true;
        return true;
    case kContactInert: return true;
    }
    return true;
}

bool ContactRules::Die(const Side& s, bool& accept)
{
    DFEntity* self = s.self;
    const EntityTypeInfo* info = FindEntityType(self->type);
    if (!info) return true;
    if (info->contact == kContactShip && world.invulnerableTime != 0.0f) {
        self->health = std::max(self->health, 1);
        accept = false;
        return false;
    }
    if (info->contact == kContactPickup) Collect(self);
    if (!info->removedOnDeath) return false;
    const DeathEffects& death = info->death;
    if (death.onlyAgainstShots && s.other->type != kEntityBullet) return true;
    if (death.particle >= 0) {
        const D3DXVECTOR3* tint = death.tinted ? &death.colour : nullptr;
        if (death.atContact)
            world.Emit(death.particle, at, tint, nullptr);
        else
            EmitAtSelf(death.particle, self, tint);
    }
    if (death.sound >= 0) Sound(death.sound);
    if (death.blast) Blast();
    if (death.secondSound >= 0) Sound(death.secondSound);
    if (info->contact == kContactShip) {
        if (world.lives == 0) world.GameOver();
        return true;
    }
    // Rocks break up in their destructor; craft here.
    if (info->entityClass == kClassAsteroid) return true;
    for (const DeathEffects::Pieces& pieces : death.pieces)
        if (pieces.count) world.SplitAsteroid(pieces.type, s.selfBody, pieces.count, pieces.speed);
    for (const DeathEffects::Drop& drop : death.drops)
        if (drop.count) world.DropCurrency(self, drop.type, drop.count);
    return true;
}
}  // namespace

void DFWorld::RegisterContactPairs()
{
    for (const CategoryPair& pair : kPairs)
        PhysicsWorld::SetPairCallback(pair.a, pair.b, pair.meet ? &DFWorld::OnContact : &NoContact);
}

bool DFWorld::WasKilledInStep(const DFEntity* entity) const
{
    return std::find(killedInStep.begin(), killedInStep.end(), entity) != killedInStep.end();
}

bool DFWorld::OnContact(PhysicsObject* a, PhysicsObject* b, dContact& contact)
{
    const TestDriftfold* running = GetRunningGame();
    DFWorld* world = running ? running->GetWorld() : nullptr;
    DFEntity* entityA = EntityOf(a);
    DFEntity* entityB = EntityOf(b);
    // A template, or any body that carries no entity, is not part of the
    // game; nor is an entity an earlier contact of this step deleted (its
    // pointer is only compared, never followed).
    if (!world || !entityA || !entityB) return false;
    if (world->WasKilledInStep(entityA) || world->WasKilledInStep(entityB)) return false;

    // Both subtractions use the damage values, so two entities can kill each other.
    if (a->GetCategory() != b->GetCategory()) {
        const int32_t damageToA = entityB->contactDamage, damageToB = entityA->contactDamage;
        if (!Indestructible(entityA)) entityA->health = Damaged(entityA->health, damageToA);
        if (!Indestructible(entityB)) entityB->health = Damaged(entityB->health, damageToB);
    }

    ContactRules rules(*world, contact);
    bool accept = true;
    bool remove[2] = {false, false};
    const Side sides[2] = {{entityA, entityB, a, b}, {entityB, entityA, b, a}};
    for (int i = 0; i < 2; ++i) {
        const Side& s = sides[i];
        if (s.self->health > 0) {
            if (rules.Hit(s, accept, remove[i]) && !Indestructible(s.self)) {
                s.self->healthBarAlpha = 1.0f;
                s.self->healthBarHold = 0.5f;
            }
        } else {
            remove[i] = rules.Die(s, accept);
        }
    }
    for (int i = 0; i < 2; ++i) {
        if (!remove[i]) continue;
        // A destructor that took the other side along (a ship its pods)
        // leaves nothing to delete.
        if (i == 1 && remove[0] && !Listed(*world, sides[1].self)) continue;
        // Noted before the delete: the destructor may make entities whose
        // memory takes the old address, but their bodies join the
        // simulation only after this step, so no later contact names them.
        world->killedInStep.push_back(sides[i].self);
        delete sides[i].self;
    }
    if (!accept || remove[0] || remove[1]) return false;
    return DefaultContactSurface(a, b, contact);
}
