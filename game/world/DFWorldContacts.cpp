// The world's contacts: which pairs of collision categories meet in the
// game and which pass through each other, and what a meeting does. Every
// hit, pickup and death by collision goes through DFWorld::OnContact, which
// the physics world calls from inside its step: the two sides exchange
// contact damage, then each side (first, then second) runs its hit rules
// (alive) or its death rules (dead) by its type's row, and the touch becomes
// a bouncing contact only when nobody died and nobody refused it. What
// moves bodies or keeps the score happens at once: damage, pushes, the
// blast of a death, pickups. The sparks, sounds and deaths wait, in the
// order the contacts decided them, for the step's end (SweepContacts); a
// dying entity takes part in no later contact of the step.
//
// Categories: 1 the ship and pods, 2 enemy shots, 3 asteroids and debris,
// 4 player shots, 5 enemies, 6 pickups, 7 bombs and the spawn blast,
// 8 bosses, turrets and beams.
#include <algorithm>
#include <cstdint>

#include "core/Math.h"
#include "game/entities/DFBullet.h"
#include "game/entities/DFEnemy.h"
#include "game/entities/DFEntity.h"
#include "game/entities/EntityTypes.h"
#include "game/entities/WorldTemplates.h"
#include "game/shell/DFGame.h"
#include "game/shell/ShellMedia.h"
#include "game/world/DFWorld.h"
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

// One side of a contact: the entity, its body, the other's, and where they meet.
struct Side {
    DFEntity* self;
    DFEntity* other;
    PhysicsObject* selfBody;
    PhysicsObject* otherBody;
};

}  // namespace

// What one contact does, side by side: the world's immediate rules, and the
// effects it leaves for the step's end.
class DFWorld::ContactRules {
public:
    ContactRules(DFWorld& world_, const dContact& contact)
        : world(world_), at(GetContactPosition(contact)), heading(-YawFromDirection(GetContactNormal(contact)))
    {}

    // The hit rules of a live side; returns whether its health bar flashes.
    bool Hit(const Side& s, bool& accept, bool& remove);
    // The death rules of a dead side; returns whether it is removed.
    bool Die(const Side& s, bool& accept);
    // A removed side passes by the rest of the step's contacts; at the
    // step's end it goes.
    void Ends(DFEntity* entity)
    {
        entity->dying = true;
        Record(ContactEffect::kEnd, entity, false);
    }

private:
    void Spark(const HitSpark& spark) { Burst(spark.particle, &spark.colour, true); }
    void Burst(int particle, const D3DXVECTOR3* colour, bool turned)
    {
        ContactEffect effect;
        effect.kind = ContactEffect::kBurst;
        effect.index = particle;
        effect.at = at;
        effect.tinted = colour != nullptr;
        if (colour) effect.colour = *colour;
        effect.turned = turned;
        effect.heading = heading;
        world.contactEffects.push_back(effect);
    }
    void Sound(int sound, float cooldown = 0.0f)
    {
        ContactEffect effect;
        effect.kind = ContactEffect::kSound;
        effect.index = sound;
        effect.at = at;
        effect.cooldown = cooldown;
        world.contactEffects.push_back(effect);
    }
    // The other side's momentum at the contact, unless it cannot be destroyed.
    void Push(const Side& s)
    {
        if (!s.selfBody || !s.otherBody || Indestructible(s.other)) return;
        s.selfBody->AddForceAtPosition(s.otherBody->GetLinearVelocity() * s.otherBody->GetDensity(), at);
    }
    void Collect(const DFEntity* pickup);
    void Record(ContactEffect::Kind kind, DFEntity* entity, bool byShot)
    {
        ContactEffect effect;
        effect.kind = kind;
        effect.at = at;
        effect.entity = entity;
        effect.byShot = byShot;
        world.contactEffects.push_back(effect);
    }

    DFWorld& world;
    D3DXVECTOR3 at;
    float heading;
};

void DFWorld::ContactRules::Collect(const DFEntity* pickup)
{
    if (pickup->type == kEntityMultiplier) {
        ++world.multiplier;
        world.multiplierDirty = true;
        Burst(kParticleCollisionBig, &kWhite, false);
        Sound(kSoundShipUpdate);
    } else {
        world.score += world.multiplier;
        world.scoreDirty = true;
        Sound(kSoundShipPoints, kPointsSoundCooldown);
    }
}

bool DFWorld::ContactRules::Hit(const Side& s, bool& accept, bool& remove)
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

bool DFWorld::ContactRules::Die(const Side& s, bool& accept)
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
    // The death's effects wait in their place among the step's; its blast
    // pushes the bodies of this step.
    const bool byShot = s.other->type == kEntityBullet;
    Record(ContactEffect::kDeath, self, byShot);
    if (info->death.blast && (byShot || !info->death.onlyAgainstShots)) world.Blast(at);
    return true;
}

void DFWorld::RegisterContactPairs()
{
    for (const CategoryPair& pair : kPairs)
        PhysicsWorld::SetPairCallback(pair.a, pair.b, pair.meet ? &DFWorld::OnContact : &NoContact);
}

bool DFWorld::OnContact(PhysicsObject* a, PhysicsObject* b, dContact& contact)
{
    DFEntity* entityA = EntityOf(a);
    DFEntity* entityB = EntityOf(b);
    // A template, or any body that carries no entity, is not part of the
    // game; nor is an entity an earlier contact of this step killed.
    if (!entityA || !entityB || !entityA->world) return false;
    if (entityA->dying || entityB->dying) return false;
    // The entities' world is the one world there is.
    DFWorld& world = static_cast<DFWorld&>(*entityA->world);

    // Both subtractions use the damage values, so two entities can kill each other.
    if (a->GetCategory() != b->GetCategory()) {
        const int32_t damageToA = entityB->contactDamage, damageToB = entityA->contactDamage;
        if (!Indestructible(entityA)) entityA->health = Damaged(entityA->health, damageToA);
        if (!Indestructible(entityB)) entityB->health = Damaged(entityB->health, damageToB);
    }

    ContactRules rules(world, contact);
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
    for (int i = 0; i < 2; ++i)
        if (remove[i]) rules.Ends(sides[i].self);
    if (!accept || remove[0] || remove[1]) return false;
    return DefaultContactSurface(a, b, contact);
}
