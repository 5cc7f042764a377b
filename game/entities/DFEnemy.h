// DFEnemy: every hostile craft: the eight enemy kinds (types 11 to 18), the
// six bosses (19 to 24), the turret (25) and the two laser-beam entities
// (26, 27). The constructor applies the type's tuning, finds the weapon
// mounts and the thrust trail on the mesh and adds the type's hostile weight
// to the world's; the destructor takes it all down again. The behaviours
// belong to the enemy's update.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "game/entities/DFEntity.h"

class Particles;
class SoundEffect;

// A weapon mount of an enemy, found on a tag point of its mesh (20 bytes,
// also the layout in saved game states).
#pragma pack(push, 1)
struct WeaponMount {
    int32_t tagIndex;
    int32_t kind;  // 0 bullet, 1 missile, 2 sidewinder
    float lifeFactor;
    float spare;  // read by nothing
    float cooldown;  // seconds until it fires again
};
#pragma pack(pop)
static_assert(sizeof(WeaponMount) == 20, "a mount is 20 bytes in saved game states");

class DFEnemy final : public DFEntity {
public:
    // A body, not wrapped; the tuning of its type; a wander point drawn in
    // the play area (z first).
    DFEnemy(DFGame* game_, DFWorld* world_, int id_, int type_, int health_, MeshKV* mesh_, int weaponKind_, int extra_,
            int contactDamage_);
    // Stops its laser voice, counts a boss, leaves the world's list, deletes
    // its mesh, sound, trail and beam; a boss takes its turrets with it
    // unless the world is clearing; its hostile weight goes.
    ~DFEnemy() override;

    bool Update(float dt) override;
    void WriteSnapshot(MemoryFile& file) override;
    void ReadSnapshot(const DFEntitySnapshot& record, MemoryFile& file, std::vector<EntityLinkFixup>& fixups) override;

    int32_t state = 0;  // 1 attack, 2 wander, 4 flee
    int32_t previousState = 0;
    float stateTimer = 0.0f;
    int32_t weaponKind;
    float shotLifeFactor = 1.0f;
    float spareFactor = 1.0f;  // saved; read by nothing
    float fireTimer = 1.0f;
    float laserTimer = 0.0f;
    float explosionTimer = 0.0f;
    int32_t explosionCount = 0;
    float alpha = 1.0f;
    D3DXVECTOR3 wanderPoint{0.0f, 0.0f, 0.0f};
    D3DXQUATERNION heldOrientation{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t laserVoice = -1;
    float thrust = 5.0f;  // per unit of body density
    float maxSpeed = 20.0f;
    float turnRate = 3.0f;
    int32_t hostileWeight = 0;  // this enemy's share of the world's
    bool thrusting = false;
    bool wasThrusting = false;
    float puffDistance = 0.0f;
    std::unique_ptr<SoundEffect> thrustSound;
    Particles* trail = nullptr;  // owned; a child of the mesh in the play scene
    DFEntity* laserBeam = nullptr;  // owned
    std::vector<WeaponMount> mounts;
    std::vector<int32_t> turretIds;  // bosses: the turrets riding on them, -1 gone
    int32_t side = 0;
    float sideTimer = 0.0f;

private:
    void ApplyTuning();
    // Trail, thrust sound and weapon mounts from the mesh's tag points.
    void FindMounts();
};
