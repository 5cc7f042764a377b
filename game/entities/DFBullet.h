// DFBullet: every projectile (type 28): the shots of the ship, its pods and
// the enemies, the bombs and the spawn body. One class serves the weapon
// kinds 0 bullet, 1 missile, 2 sidewinder, 4 laser and 5 bomb; the factories
// choose the mesh, the launch velocity and the life. A player's projectile
// lives in the world's player-bullet list, an enemy's in the entity list.
// Here the projectile is made, aimed and taken down; its flight belongs to
// its update.
#pragma once

#include <cfloat>

#include "game/entities/DFEntity.h"

class Particles;

class DFBullet : public DFEntity {
public:
    // Health 1 (a bomb is indestructible); faces its direction (a player's
    // bullet keeps the clone's pose); a missile takes a seek point 8 ahead
    // and a launch delay, a sidewinder its turn rate, target and seek point;
    // an enemy's missile or sidewinder trails smoke.
    DFBullet(DFGame* game_, DFWorld* world_, int id_, MeshKV* mesh_, int kind_, bool fromEnemy_, int damage,
             const D3DXVECTOR3& direction_, float life_, int ownerId_);
    // Leaves its list, deletes its mesh and its trail.
    ~DFBullet() override;

    bool Update(float dt) override;
    void WriteSnapshot(MemoryFile& file) override;
    void ReadSnapshot(const DFEntitySnapshot& record, MemoryFile& file, std::vector<EntityLinkFixup>& fixups) override;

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
};
