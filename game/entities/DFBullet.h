// DFBullet: every projectile (type 28): the shots of the ship, its pods and
// the enemies, the bombs and the spawn body. One class serves the weapon
// kinds 0 bullet, 1 missile, 2 sidewinder, 4 laser and 5 bomb; the factories
// choose the mesh, the launch velocity and the life. A player's projectile
// lives in the world's player-bullet list, an enemy's in the entity list.
// Bullets and lasers fly straight, missiles burst out and then converge on
// a point ahead of the shooter, sidewinders home on a target, and bombs rise
// through the field and cannot be destroyed.
#pragma once

#include <cfloat>
#include <cstddef>

#include "game/entities/DFEntity.h"

class Particles;

// The projectile's own fields as saved game states keep them after the
// entity record: 65 bytes, packed, little-endian. Vectors are plain floats:
// a packed record puts them off their alignment.
#pragma pack(push, 1)
struct DFBulletSnapshot {
    int32_t kind;
    uint8_t fromEnemy;
    int32_t ownerId;
    float life;
    float direction[3];
    int32_t atSpeed;
    float seekDistance;
    int32_t targetId;
    float seekPoint[3];
    float launchDelay;
    float homingRate;
    float retargetTimer;
    float smokeTimer;
};
#pragma pack(pop)
static_assert(sizeof(DFBulletSnapshot) == 65, "the projectile's block is 65 bytes in saved game states");
static_assert(offsetof(DFBulletSnapshot, ownerId) == 5 && offsetof(DFBulletSnapshot, life) == 9 &&
              offsetof(DFBulletSnapshot, atSpeed) == 25 && offsetof(DFBulletSnapshot, seekPoint) == 37 &&
              offsetof(DFBulletSnapshot, smokeTimer) == 61);
// What the saved-state loader reads itself to make the projectile.
inline constexpr size_t kBulletSnapshotHead = offsetof(DFBulletSnapshot, life);

class DFBullet : public DFEntity {
public:
    // Health 1 (a bomb is indestructible); faces its direction (a player's
    // bullet keeps the clone's pose); a missile takes a seek point 8 ahead
    // and a launch delay, a sidewinder its turn rate, target and seek point;
    // an enemy's missile or sidewinder trails smoke.
    DFBullet(DFGame* game_, EntityWorld* world_, int id_, MeshKV* mesh_, int kind_, bool fromEnemy_, int damage,
             const D3DXVECTOR3& direction_, float life_, int ownerId_);
    // Frees its smoke trail.
    ~DFBullet() override;

    // True when the projectile asks to go: its life is over, or a
    // sidewinder left the play area.
    bool Update(float dt) override;
    // The entity record, then the whole block.
    void WriteSnapshot(MemoryFile& file) override;
    // The record, then the block from the life on (the loader read the
    // head to make the projectile).
    void ReadSnapshot(const DFEntitySnapshot& record, MemoryFile& file, std::vector<EntityLinkFixup>& fixups) override;

    // The steps of each kind.
    bool UpdateBullet(float dt);
    bool UpdateMissile(float dt);
    bool UpdateHoming(float dt);
    bool UpdateLaser(float dt);
    bool UpdateBomb(float dt);

    int32_t kind;
    bool fromEnemy;
    float life;  // seconds left
    D3DXVECTOR3 direction;  // unit flight direction
    int32_t atSpeed = 0;
    float seekDistance = FLT_MAX;
    int32_t targetId = 0;
    int32_t ownerId;  // never chosen as a target
    D3DXVECTOR3 seekPoint{0.0f, 0.0f, 0.0f};
    float launchDelay = 0.0f;
    float homingRate = 0.0f;
    float retargetTimer = 0.0f;
    float smokeTimer = 0.0f;
    Particles* smokeTrail = nullptr;  // owned

private:
    // The yaw of the direction, on the body and the mesh.
    void Face(const D3DXVECTOR3& towards);
    // An enemy's homing shot hunts the player ship when there is one; else
    // the entity nearest ahead other than the shooter, for the player's
    // only among those it may hunt (-1 when none).
    int ChooseTarget(const D3DXVECTOR3& position) const;
    // life -= the scaled step; true at 0 or below.
    bool Expire(float scaled);
    // The same, and at the end an enemy's shot bursts plain, the player's
    // small and tinted.
    bool ExpireWithBurst(float scaled, const D3DXVECTOR3& playerTint);
    // A burst of template at the projectile, optionally tinted.
    void Burst(int particleTemplate, const D3DXVECTOR3* colour);
    // Missile and sidewinder smoke in the colour of the side.
    void Smoke(float scaled, const D3DXVECTOR3& enemyColour, const D3DXVECTOR3& playerColour);
    D3DXVECTOR3 Position() const;
};
