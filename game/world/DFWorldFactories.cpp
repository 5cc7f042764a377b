// The world's entity factories: every entity of a game is a clone of one of
// the world's mesh templates, placed in the play scene with its body and
// filed in one of the world's lists under a fresh id. Random draws are one
// per statement: their order is the game's.
#include <algorithm>
#include <string>

#include "core/Math.h"
#include "core/Random.h"
#include "effects/Particles.h"
#include "game/entities/DFAsteroid.h"
#include "game/entities/DFBullet.h"
#include "game/entities/DFCurrency.h"
#include "game/entities/DFEnemy.h"
#include "game/entities/EntityTypes.h"
#include "game/entities/ShipLoadout.h"
#include "game/entities/WorldTemplates.h"
#include "game/shell/DFGame.h"
#include "game/shell/ShellMedia.h"
#include "game/world/DFWorld.h"
#include "physics/PhysicsObject.h"
#include "render/RenderTexture.h"
#include "scene/MeshKV.h"
#include "scene/MeshTagPoints.h"
#include "scene/Scene.h"
#include "scene/SceneHost.h"
#include "ui/UIForm.h"

namespace {
// One row of kBulletKinds, found by weapon kind through FindBulletKind; CreateBullet reads the
// player or the enemy column by its fromEnemy flag.
struct BulletKind {
    int kind;
    int playerTemplate, enemyTemplate;
    float playerLife, enemyLife;  // seconds, times the caller's factor
    float playerSpeed, enemySpeed;
    float turn;  // bound of the random turn of the launch direction
};
// The laser uses the player's template on both sides. A turn of zero makes no random draw, and the
// missile's bound of kPi lets it launch along any heading in the plane.
constexpr BulletKind kBulletKinds[] = {
    {kWeaponBullet, kMeshWeaponBullet, kMeshEnemyBullet, 0.75f, 2.0f, 45.0f, 15.0f, 0.0f},
    {kWeaponMissile, kMeshWeaponBullet + 1, kMeshEnemyBullet + 1, 1.0f, 2.5f, 4.5f, 4.5f, kPi},
    {kWeaponSidewinder, kMeshWeaponBullet + 2, kMeshEnemyBullet + 2, 1.5f, 3.25f, 1.0f, 1.0f, 0.4f},
    {kWeaponLaser, kMeshWeaponBullet + 3, kMeshWeaponBullet + 3, 0.4f, 0.4f, 85.0f, 85.0f, 0.0f},
};

// A linear search over the table. An unknown kind gives nullptr, and CreateBullet then makes
// nothing; kWeaponBomb has no row, so FireBomb builds its DFBullet directly.
const BulletKind* FindBulletKind(int kind)
{
    for (const BulletKind& entry : kBulletKinds)
        if (entry.kind == kind) return &entry;
    return nullptr;
}

// A rotation about the yaw axis alone, with no pitch or roll.
D3DXQUATERNION Yaw(float angle) { return QuaternionFromYawPitchRoll(angle, 0.0f, 0.0f); }

// Null when the entity has no mesh or its mesh has no body. Every factory checks this, so a
// template without a body still yields an entity.
PhysicsObject* BodyOf(const DFEntity* entity) { return entity->mesh ? entity->mesh->GetPhysicsObject() : nullptr; }

// Sound pan of a game sound at x.
float PanAt(float x) { return std::clamp(x / 150.0f, -1.0f, 1.0f); }
}  // namespace

// A negative index, an index past the end or an empty slot gives nullptr. Otherwise it returns a
// new heap copy of the template, which the callers hand to the scene and to the entity.
MeshKV* DFWorld::CloneTemplate(int index)
{
    const MeshKV* source =
        index >= 0 && size_t(index) < meshTemplates.size() ? meshTemplates[size_t(index)].get() : nullptr;
    return source ? new MeshKV(*source) : nullptr;
}

// A failed clone passes through as nullptr, unpositioned.
MeshKV* DFWorld::CloneTemplate(int index, const D3DXVECTOR3& position)
{
    MeshKV* clone = CloneTemplate(index);
    if (clone) clone->SetPosition(position);
    return clone;
}

// Copies the mesh's pose onto the body, so the clone's position and orientation must be set before
// this call. Slot 0 of the body's user data gets the entity, which is how a contact finds the
// entity behind the body.
void DFWorld::PlaceBody(DFEntity* entity, const D3DXVECTOR3& velocity)
{
    PhysicsObject* body = BodyOf(entity);
    if (!body) return;
    D3DXVECTOR3 position;
    D3DXQUATERNION orientation;
    entity->mesh->GetPosition(&position, false);
    entity->mesh->GetOrientation(&orientation, false);
    body->SetPosition(position);
    body->SetOrientation(orientation);
    body->SetLinearVelocity(velocity);
    body->SetUserData(0, entity);
}

// The size_t cast turns a negative index into a huge one, so it fails the same bound check as an
// index past the end.
void DFWorld::Emit(int particleTemplate, const D3DXVECTOR3& position, const D3DXVECTOR3* colour, const float* rotation)
{
    if (size_t(particleTemplate) < particleTemplates.size())
        particleTemplates[size_t(particleTemplate)]->Emit(&position, nullptr, colour, nullptr, -1, rotation);
}

// A health_ of -1 takes the type's default health and leaves the wrap flags as the constructor set
// them. Any other health also applies wrap to both axes. It returns nullptr for a non-asteroid
// type or a missing template.
DFAsteroid* DFWorld::CreateAsteroid(int type, const D3DXVECTOR3& position, const D3DXVECTOR3& velocity, int health_,
                                    bool wrap)
{
    const EntityTypeInfo* info = FindEntityType(type);
    if (!info || info->entityClass != kClassAsteroid) return nullptr;
    int index = info->meshTemplate;
    // The five kinds with three looks share one counter: a big, a medium and
    // a big asteroid made in a row take looks 0, 1 and 2.
    if (info->looks == 3) {
        index += asteroidVariant;
        // The counter moves on before the clone is made, so a failed clone still uses up a look.
        asteroidVariant = (asteroidVariant + 1) % 3;
    }
    MeshKV* clone = CloneTemplate(index, position);
    if (!clone) return nullptr;
    const int health = health_ == -1 ? info->health : health_;
    // The first draw of each asteroid is its orientation, and its spin is the second.
    clone->SetOrientation(Yaw(RandomFloat(-kPi, kPi)));
    scene->AddRenderObject(clone);
    auto* asteroid = new DFAsteroid(game, this, NextId(), type, health, clone, 0);
    asteroid->healthBarOffset = info->healthBarOffset;
    entities.emplace_back(asteroid);
    if (health_ != -1) asteroid->wrapX = asteroid->wrapZ = wrap;
    // Drawn whether or not the mesh has a body, so that the game's sequence
    // of draws does not depend on the media.
    const D3DXVECTOR3 spin{0.0f, RandomFloat(-info->spin, info->spin), 0.0f};
    PlaceBody(asteroid, velocity);
    if (PhysicsObject* body = BodyOf(asteroid)) {
        body->SetAngularVelocity(spin);
        // With no damping, an asteroid keeps its drift and spin until something pushes it.
        body->SetAngularDamping(0.0f);
        body->SetLinearDamping(0.0f);
    }
    return asteroid;
}

// Unlike DropCurrency, this sets only the damping and the user data. The mesh keeps the template's
// position and the body its own pose and velocity.
DFCurrency* DFWorld::CreateCurrency(int type)
{
    const EntityTypeInfo* info = FindEntityType(type);
    if (!info || info->entityClass != kClassCurrency) return nullptr;
    MeshKV* clone = CloneTemplate(info->meshTemplate);
    if (!clone) return nullptr;
    scene->AddRenderObject(clone);
    auto* pickup = new DFCurrency(game, this, type, NextId(), clone, 1);
    entities.emplace_back(pickup);
    if (PhysicsObject* body = BodyOf(pickup)) {
        body->SetLinearDamping(0.0f);
        body->SetUserData(0, pickup);
    }
    return pickup;
}

// The first pickup sits at the source with its velocity. Each further one is pushed out along a
// random heading by f times 0.6 of the bounding radius and gains f times 5 in speed along that
// heading. For example, r = 2 and f = 0.5 give an offset of 0.6 and an added speed of 2.5. A count
// of 0 still drops one pickup.
void DFWorld::DropCurrency(const DFEntity* source, int type, unsigned count)
{
    if (!source || !source->mesh) return;
    const float r = source->mesh->GetBoundingRadius();
    D3DXVECTOR3 p;
    source->mesh->GetPosition(&p, false);
    const PhysicsObject* sourceBody = BodyOf(source);
    const D3DXVECTOR3 v = sourceBody ? sourceBody->GetLinearVelocity() : D3DXVECTOR3{0.0f, 0.0f, 0.0f};
    // The placements' draws all come before the pickups are made.
    std::vector<DropPlacement>& placements = dropPlacements;
    // dropPlacements is shared across calls and emptied each time.
    placements.clear();
    placements.push_back({p, v});
    for (unsigned i = 1; i < count; ++i) {
        // f scales both the offset and the added speed, so a pickup placed farther out also flies
        // off faster. Per pickup, f is drawn before the heading.
        const float f = RandomFloat(0.0f, 1.0f);
        const D3DXQUATERNION turn = Yaw(RandomFloat(-kPi, kPi));
        placements.push_back({p + RotateVectorByQuaternion({0.0f, 0.0f, 0.6f * r * f}, turn),
                              v + RotateVectorByQuaternion({0.0f, 0.0f, 5.0f * f}, turn)});
    }
    const EntityTypeInfo* info = FindEntityType(type);
    // A type that is not a currency falls back to the kMeshCurrency look, but the pickup still
    // carries the given type.
    const int index = info && info->entityClass == kClassCurrency ? info->meshTemplate : kMeshCurrency;
    for (const DropPlacement& placement : placements) {
        MeshKV* clone = CloneTemplate(index, placement.position);
        // A missing template stops the loop, and the pickups already made stay in the world.
        if (!clone) return;
        scene->AddRenderObject(clone);
        auto* pickup = new DFCurrency(game, this, type, NextId(), clone, 1);
        entities.emplace_back(pickup);
        PlaceBody(pickup, placement.velocity);
        if (PhysicsObject* body = BodyOf(pickup)) body->SetLinearDamping(0.0f);
    }
}

// The life is the table's life times lifeFactor. Enemy shots are filed in entities and player
// shots in playerBullets.
DFBullet* DFWorld::CreateBullet(int kind, float lifeFactor, bool fromEnemy, const D3DXVECTOR3& position,
                                const D3DXVECTOR3& direction, int ownerId)
{
    const BulletKind* entry = FindBulletKind(kind);
    if (!entry) return nullptr;
    MeshKV* clone = CloneTemplate(fromEnemy ? entry->enemyTemplate : entry->playerTemplate, position);
    if (!clone) return nullptr;
    const float life = lifeFactor * (fromEnemy ? entry->enemyLife : entry->playerLife);
    auto* bullet = new DFBullet(game, this, NextId(), clone, kind, fromEnemy, 1, direction, life, ownerId);
    if (fromEnemy)
        entities.emplace_back(bullet);
    else
        playerBullets.emplace_back(bullet);
    scene->AddRenderObject(clone);
    // The launch turn is drawn after the projectile's own draws; the
    // projectile keeps the direction it was given.
    D3DXVECTOR3 flight = direction;
    // With a turn of zero no number is drawn, so bullets and lasers leave the random sequence
    // untouched.
    if (entry->turn != 0.0f) flight = RotateVectorByQuaternion(direction, Yaw(RandomFloat(-entry->turn, entry->turn)));
    if (PhysicsObject* body = BodyOf(bullet)) {
        // Only the position is set here, unlike PlaceBody, so the body keeps its own orientation.
        body->SetPosition(position);
        body->SetLinearVelocity(flight * (fromEnemy ? entry->enemySpeed : entry->playerSpeed));
        body->SetUserData(0, bullet);
    }
    return bullet;
}

// Quiet, or a type with no warp-in, makes a bare enemy: no turrets, ripple, sound or blast.
DFEnemy* DFWorld::CreateEnemy(int type, const D3DXVECTOR3& position, const D3DXVECTOR3& velocity, int weaponKind,
                              int health_, bool wrap, bool quiet)
{
    const EntityTypeInfo* info = FindEntityType(type);
    if (!info || info->entityClass != kClassEnemy) return nullptr;
    MeshKV* clone = CloneTemplate(info->meshTemplate, position);
    if (!clone) return nullptr;
    const int health = health_ == -1 ? info->health : health_;
    const WarpIn warpIn = info->warpIn;
    auto* enemy = new DFEnemy(game, this, NextId(), type, health, clone, weaponKind, 0, 1);
    if (health_ != -1) enemy->wrapX = enemy->wrapZ = wrap;
    entities.emplace_back(enemy);
    // Small and large enemies turn and spin at random, a boss faces its
    // velocity, turrets and beams keep the template's pose.
    D3DXQUATERNION orientation{0.0f, 0.0f, 0.0f, 1.0f};
    D3DXVECTOR3 spin{0.0f, 0.0f, 0.0f};
    if (warpIn == kWarpSmall || warpIn == kWarpMedium) {
        orientation = Yaw(RandomFloat(-kPi, kPi));
        spin.y = RandomFloat(-0.5f, 0.5f);
    } else if (warpIn == kWarpBig) {
        // A boss is turned to face along its velocity.
        orientation = Yaw(YawFromDirection(velocity));
    }
    clone->SetOrientation(orientation);
    scene->AddRenderObject(clone);
    PlaceBody(enemy, velocity);
    if (PhysicsObject* body = BodyOf(enemy)) body->SetAngularVelocity(spin);
    // The early return comes before MountTurrets, so a boss created quietly has no turrets.
    if (quiet || warpIn == kWarpNone) return enemy;
    if (info->behaviour == kBehaviourBoss) enemy->MountTurrets();
    const D3DXVECTOR3 red{1.0f, 0.25f, 0.25f};
    // Any warp-in that is neither small nor medium gets the big ripple.
    const int ripple = warpIn == kWarpSmall ? kParticleWarpRippleSml
        : warpIn == kWarpMedium             ? kParticleWarpRippleMed
                                            : kParticleWarpRippleBig;
    Emit(ripple, position, &red);
    if (game)
        game->PlaySound(warpIn == kWarpBig ? kSoundShipRespawnBig : kSoundShipRespawn, 0.0f, false, PanAt(position.x),
                        nullptr);
    // The blast of a big warp-in pushes the nearby bodies straight away.
    if (warpIn == kWarpBig) Blast(position);
    return enemy;
}

// The spawn blast (kind 1) starts at y = -19 rising at 19, and every other kind starts at -34
// rising at 34. Both reach y = 0 after one second, the 1.0 life passed to DFBullet. Every kind
// sets invulnerableTime to 1, and while it is nonzero the contact rules keep the ship alive at
// health 1 or more.
void DFWorld::FireBomb(const D3DXVECTOR3& position, int kind, bool loud, bool ring)
{
    D3DXVECTOR3 start{position.x, -34.0f, position.z};
    D3DXVECTOR3 velocity{0.0f, 34.0f, 0.0f};
    int index = kMeshBombBody;
    invulnerableTime = 1.0f;
    if (kind == 1) {
        start.y = -19.0f;
        velocity.y = 19.0f;
        index = kMeshSpawnBody;
        if (loud && game) game->PlaySound(kSoundExplosion, 0.0f, false, PanAt(position.x), nullptr);
    } else if (kind == 2) {
        // The stock never goes below zero, yet a bomb is still fired when the stock is already
        // empty.
        if (bombs != 0) --bombs;
        Announce(kEventBombs);
        if (loud) {
            if (game) game->PlaySound(kSoundExplosion, 0.0f, false, PanAt(position.x), nullptr);
            Blast(position);
        }
    }
    if (MeshKV* clone = CloneTemplate(index, start)) {
        auto* bomb = new DFBullet(game, this, NextId(), clone, kWeaponBomb, false, 1, velocity, 1.0f, -1);
        playerBullets.emplace_back(bomb);
        scene->AddRenderObject(clone);
        if (PhysicsObject* body = BodyOf(bomb)) {
            body->SetPosition(start);
            body->SetLinearVelocity(velocity);
            body->SetUserData(0, bomb);
        }
    }
    // Only kind 2 gets the ripple and the optional ring, and it gets them after the bomb is made.
    if (kind != 2) return;
    Emit(kParticleWarpRippleBig, position, nullptr);
    if (ring) Emit(kParticleWarpRingBig, position, nullptr);
}

// Spreads count big asteroids evenly round the origin, starting from a random base angle. Each one
// is shifted by up to one radian and placed 10 to 23 out. With a count of 4 the slots are a
// quarter turn apart. The draws for each asteroid come in this order: jitter, distance, vz, vx,
// then CreateAsteroid's own two draws.
void DFWorld::SpawnAsteroidRing(unsigned count)
{
    if (count == 0) return;
    const float base = RandomFloat(0.0f, kPi);
    for (unsigned i = 0; i < count; ++i) {
        const float jitter = RandomFloat(-1.0f, 1.0f);
        const float yaw = float(i) * 2.0f * kPi / float(count) + base + jitter;
        const float distance = RandomFloat(10.0f, 23.0f);
        const D3DXVECTOR3 position = RotateVectorByQuaternion({distance, 0.0f, 0.0f}, Yaw(yaw));
        const float vz = RandomFloat(-1.0f, 1.0f);
        const float vx = RandomFloat(-1.0f, 1.0f);
        CreateAsteroid(kEntityAsteroidBig, position, {vx, 0.0f, vz}, -1, false);
    }
}

// Looks up the backdrop node in the current scene. The index is recorded before the range check,
// so an index outside 0 to 9 is remembered but loads nothing. Index 0 loads background1.jpg and
// index 9 loads background10.jpg.
void DFWorld::SetBackground(int index, MediaArchive* archive)
{
    Scene* current = g_SceneHost ? g_SceneHost->GetScene() : nullptr;
    RenderObject* node = current ? current->FindRenderObject("back.kmf", -1) : nullptr;
    auto* back = node && node->GetType() == kTypeMesh ? static_cast<MeshKV*>(node) : nullptr;
    // The same index again: nothing, unless this scene's backdrop lacks the
    // picture (a scene shown since, a restored snapshot's index).
    if (index == backgroundIndex && (!back || backgroundLoan.IsOutOn(*back))) return;
    backgroundIndex = index;
    if (index < 0 || index > 9) return;
    const std::string file = "background" + std::to_string(index + 1) + ".jpg";
    auto picture = std::make_unique<RenderTexture>(file.c_str(), kGameMediaFolder, archive, 0, 0, 0);
    // Without the backdrop node the picture is released again.
    if (back) backgroundLoan.Lend(*back, 0, picture.release());
}

// Does nothing unless a picture is on loan. Setting the index to 10, outside the loadable range,
// makes the next SetBackground with any valid index load its picture again.
void DFWorld::TakeDownBackground()
{
    if (!backgroundLoan.IsOut()) return;
    backgroundLoan.End();
    backgroundIndex = 10;
}
