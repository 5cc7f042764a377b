// EntityWorld: the world as its entities see it: the state they read and
// keep (the play scene, the ship, the entity list, the particle templates,
// the game speed, the play area, the play time and the achievement progress,
// the bombs, the hostile weight) and what they ask of it (shots, enemies,
// asteroids, pickups and bombs made, forces, shakes, wrapping, look-ups,
// removal). The world implements it, so that the entities sit below it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/MathTypes.h"

class DFAsteroid;
class DFBullet;
class DFEnemy;
class DFEntity;
class DFShip;
class Particles;
class PhysicsObject;
class RenderObject;
class Scene;

// Maintained by the entities, read by the achievement check: the second of
// play of the first shot, boost and loss (-1 until then), a counter no event
// raises yet (saved with the game all the same), and the bosses destroyed.
enum AchievementProgressEntry : int {
    kProgressFirstShot = 0,
    kProgressFirstBoost,
    kProgressFirstLoss,
    kProgressSpare,
    kProgressBosses,
};
struct AchievementProgress {
    int32_t values[5] = {-1, -1, -1, 0, 0};
};

// The yaw that turns +z onto the horizontal part of the direction, in
// (-pi, pi]: 0 for +z, pi/2 for +x, pi for -z; 0 when that part is zero.
float YawFromDirection(const D3DXVECTOR3& direction);

class EntityWorld {
public:
    // The factories, forces and look-ups; DFWorld describes each.
    virtual DFAsteroid* CreateAsteroid(int type, const D3DXVECTOR3& position, const D3DXVECTOR3& velocity, int health_,
                                       bool wrap) = 0;
    virtual void DropCurrency(const DFEntity* source, int type, unsigned count) = 0;
    virtual DFBullet* CreateBullet(int kind, float lifeFactor, bool fromEnemy, const D3DXVECTOR3& position,
                                   const D3DXVECTOR3& direction, int ownerId) = 0;
    virtual DFEnemy* CreateEnemy(int type, const D3DXVECTOR3& position, const D3DXVECTOR3& velocity, int weaponKind,
                                 int health_, bool wrap, bool quiet) = 0;
    virtual void FireBomb(const D3DXVECTOR3& position, int kind, bool loud, bool ring) = 0;
    virtual bool WrapPosition(DFEntity* entity, bool wrapX_, bool wrapZ_) = 0;
    virtual void UpdateInsideFlags(DFEntity* entity) = 0;
    virtual bool IsOutsidePlayArea(const RenderObject* node, bool checkX, bool checkZ) const = 0;
    virtual void RadialForce(const D3DXVECTOR3& centre, float radius, float strength, bool velocityBias) = 0;
    virtual void StartShake(float duration, float magnitude) = 0;
    virtual void SplitAsteroid(int pieceType, PhysicsObject* body, unsigned count, float speed) = 0;
    virtual DFEntity* FindEntity(int entityId) const = 0;
    virtual bool GetEntityPosition(int entityId, D3DXVECTOR3& out) const = 0;
    virtual int FindNearestToSegment(const D3DXVECTOR3& start, const D3DXVECTOR3& end, int excludedId,
                                     bool hostileOnly = false) const = 0;
    virtual void RemoveEntity(DFEntity* entity) = 0;

    DFShip* GetShip() const { return ship; }

    std::unique_ptr<Scene> scene;  // the play scene
    DFShip* ship = nullptr;  // also in entities; cleared when it leaves
    float timeScale = 1.0f;  // the game speed
    // Owning, in creation order: every entity but the player's shots.
    std::vector<std::unique_ptr<DFEntity>> entities;
    std::vector<Particles*> particleTemplates;  // owned by the play scene
    float areaMinX = 0.0f;
    float areaMaxX = 0.0f;
    float areaMinZ = 0.0f;
    float areaMaxZ = 0.0f;
    int32_t secondsPlayed = 0;
    AchievementProgress achievementProgress;
    int32_t bombs = 0;
    int32_t hostileWeight = 0;

protected:
    EntityWorld() = default;
    ~EntityWorld() = default;
    EntityWorld(const EntityWorld&) = delete;
    EntityWorld& operator=(const EntityWorld&) = delete;
};
