// DFEnemy: every hostile craft: the eight enemy kinds (the gunship, rammer,
// strafer, dodger, twin, wing, catamaran and lancer), the six bosses, the
// turret and the two laser-beam entities. Its type's row names its behaviour
// and tuning (EntityTypes.h). The constructor applies the tuning, finds the weapon
// mounts and the thrust trail on the mesh and adds the type's hostile weight
// to the world's; the destructor takes it all down again. The behaviours
// belong to the enemy's update.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "game/entities/DFEntity.h"
#include "game/entities/EntityTypes.h"

class Particles;
class PhysicsObject;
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

// The fixed head of an enemy's extras in saved game states, after the
// 96-byte entity record; the mounts, the turret ids, the side and the side
// timer follow it (118 + 20 N + 4 M bytes in all).
#pragma pack(push, 1)
struct DFEnemySnapshot {
    int32_t state;
    int32_t previousState;
    float stateTimer;
    int32_t weaponKind;
    float shotLifeFactor;
    float spareFactor;
    float fireTimer;
    float laserTimer;
    float explosionTimer;
    int32_t explosionCount;
    float alpha;
    float wanderPoint[3];
    float heldOrientation[4];
    int32_t laserVoice;
    float thrust;
    float maxSpeed;
    float turnRate;
    int32_t hostileWeight;
    uint8_t thrusting;
    uint8_t wasThrusting;
    float puffDistance;
    int32_t laserBeamId;  // -1 without a beam
};
#pragma pack(pop)
static_assert(sizeof(DFEnemySnapshot) == 102 && offsetof(DFEnemySnapshot, wanderPoint) == 44 &&
              offsetof(DFEnemySnapshot, laserVoice) == 72 && offsetof(DFEnemySnapshot, thrusting) == 92 &&
              offsetof(DFEnemySnapshot, puffDistance) == 94 && offsetof(DFEnemySnapshot, laserBeamId) == 98);

class DFEnemy final : public DFEntity {
public:
    // A body, not wrapped; the tuning of its type; a wander point drawn in
    // the play area (z first).
    DFEnemy(DFGame* game_, EntityWorld* world_, int id_, int type_, int health_, MeshKV* mesh_, int weaponKind_,
            int extra_, int contactDamage_);
    // Frees its trail and thrust sound. When it leaves the world, the world
    // stops its laser voice, takes its beam along and its hostile weight
    // away; when a boss dies its turrets go with it.
    ~DFEnemy() override;

    bool Update(float dt) override;
    void WriteSnapshot(MemoryFile& file) override;
    // The extras are bounded by the data left and by sane list sizes; a
    // mount whose tag point is not on the mesh is dropped and a voice the
    // laser sound does not have becomes -1. Damaged extras mark the file
    // failed.
    void ReadSnapshot(const DFEntitySnapshot& record, MemoryFile& file, std::vector<EntityLinkFixup>& fixups) override;
    // Reads past the extras of an enemy record for which no enemy could be
    // made; false (and the file failed) when they are damaged.
    static bool SkipSnapshotExtras(MemoryFile& file);
    // Lists longer than these are damage, not data.
    static constexpr int32_t kMaxSavedMounts = 64;
    static constexpr int32_t kMaxSavedTurrets = 64;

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
    DFEntity* laserBeam = nullptr;  // its own beam, in the world's list; goes with it
    std::vector<WeaponMount> mounts;
    std::vector<int32_t> turretIds;  // bosses: the turrets riding on them, -1 gone
    // The boss mesh's tag point each turret rides, beside its id; -1 none.
    std::vector<int32_t> turretTags;
    int32_t side = 0;
    float sideTimer = 0.0f;

    // Steering and firing (all on the body, forces times its density).
    bool IsFacing(const D3DXVECTOR3& point) const;  // within the 0.9 cone
    float DistanceTo(const D3DXVECTOR3& point) const;
    D3DXVECTOR3 GetForward() const;
    bool IsInsidePlayArea() const;  // strictly inside
    // A yaw torque of constant size toward the point, its side chosen by the
    // heading lookahead seconds ahead.
    void TurnToward(const D3DXVECTOR3& target, float lookahead);
    // Along the heading turned by angle; a puff every 0.5 units flown
    // (dt 0, as side thrusts pass, leaves none).
    void Thrust(float force, float dt, float angle);
    void ClampSpeed(float max);
    void ChaseShip(float dt, float lead);
    void Wander(float dt, float lead, float arrive);
    void MoveToWanderPoint(float dt);
    // Every mount whose cooldown ran out fires once; the overshoot carries.
    void FireWeapons(float dt);

    // The behaviours; only a boss whose fade ended returns true.
    bool UpdateGunship(float dt);
    bool UpdateBoss(float dt);
    bool UpdateLaserTurret(float dt);
    bool UpdateLaserBeam(float dt);
    // Behaviours no type is dispatched to.
    bool UpdateSkittish(float dt);
    bool UpdateGravityWell(float dt);
    bool PulseToWanderPoint(float dt);
    // A boss's turrets, one per weapon-named tag point, made by the world's
    // factory and listed with the tag point each rides.
    void MountTurrets();
    // The turret weapon of a tag point's name (exact): 0, 1, 2, 4; else -1.
    static int TurretKindOf(const char* name);
    // A sound's stereo pan at a point of the field.
    static float PanAt(float x);

private:
    PhysicsObject* Body() const;
    float Density() const;
    D3DXVECTOR3 Position() const;
    D3DXQUATERNION Orientation() const;
    D3DXVECTOR3 Velocity() const;
    bool ShipPosition(D3DXVECTOR3& out) const;
    void DrawWanderPoint();  // z first, then x, in the play area
    // The state decision of every kind but the gunship, then attack or wander.
    void Decide(float dt);
    bool UpdateKind(float dt, void (DFEnemy::*attack)(float));
    // Trail heading, the gunship's thrust loop, last tick's state and thrust.
    void CommonTail();
    void AttackRammer(float dt);
    void AttackStrafer(float dt);
    void AttackDodger(float dt);
    void AttackTwin(float dt);
    void AttackGunline(float dt);  // the wing and the catamaran
    void AttackLancer(float dt);
    // The wing, catamaran and lancer: the 25..28 band, the guns and the strafe.
    void HoldBand(const D3DXVECTOR3& target, float dt);
    void TickStrafeSide(float dt);
    // Its beam at this enemy's pose; the beam taken out of the world.
    void PlaceBeam(DFEntity* beam) const;
    void DropBeam();
    void ApplyTuning();
    // The behaviour its type's row names.
    EnemyBehaviour Behaviour() const;
    // Trail, thrust sound and weapon mounts from the mesh's tag points.
    void FindMounts();
};
