// DFEntity: the base of everything that lives in the game world (ship and
// pods, asteroids, enemies, shots, pickups): the scene node, health and
// contact damage, type code and id, health-bar timers and wrap flags, and
// the 96-byte record the saved game state keeps of every entity. The world
// owns every entity in its lists and decides when one dies or leaves; an
// entity's destructor only frees what the entity holds. The world and its
// services read and write the fields directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/MathTypes.h"

class DFEntity;
class DFGame;
class EntityWorld;
class MemoryFile;
class MeshKV;
class Particles;

// A raw little-endian record written and read as one block.
#pragma pack(push, 1)
struct DFEntitySnapshot {
    D3DXVECTOR3 position;  // of the mesh, local to its parent
    D3DXQUATERNION orientation;
    D3DXVECTOR3 linearVelocity;  // zero without a physics object
    D3DXVECTOR3 angularVelocity;
    int32_t health = 0;
    int32_t contactDamage = 0;
    uint8_t bodyFlag = 0;
    uint8_t reserved[3] = {};
    int32_t type = 0;
    int32_t id = 0;
    int32_t extra = 0;
    int32_t maxHealth = 0;
    float healthBarOffset = 0;
    float healthBarAlpha = 0;
    float healthBarHold = 0;
    uint8_t wrapX = 0;
    uint8_t wrapZ = 0;
    uint8_t insideX = 0;
    uint8_t insideZ = 0;
};
#pragma pack(pop)
static_assert(sizeof(DFEntitySnapshot) == 96, "the entity record is 96 bytes on disk");
static_assert(offsetof(DFEntitySnapshot, linearVelocity) == 28 && offsetof(DFEntitySnapshot, angularVelocity) == 40 &&
              offsetof(DFEntitySnapshot, health) == 52 && offsetof(DFEntitySnapshot, bodyFlag) == 60 &&
              offsetof(DFEntitySnapshot, type) == 64 && offsetof(DFEntitySnapshot, maxHealth) == 76 &&
              offsetof(DFEntitySnapshot, healthBarOffset) == 80 && offsetof(DFEntitySnapshot, wrapX) == 92 &&
              offsetof(DFEntitySnapshot, insideZ) == 95);

// A vector to and from the three floats at an offset of a packed record,
// copied bytewise: a packed record puts them off their alignment.
template <class Record>
void PutVector(Record& record, size_t offset, const D3DXVECTOR3& v)
{
    std::memcpy(reinterpret_cast<unsigned char*>(&record) + offset, &v, sizeof v);
}
template <class Record>
D3DXVECTOR3 GetVector(const Record& record, size_t offset)
{
    D3DXVECTOR3 v;
    std::memcpy(&v, reinterpret_cast<const unsigned char*>(&record) + offset, sizeof v);
    return v;
}

// A link of a restored entity to another one by id, resolved by the world
// once every entity of a saved state exists.
struct EntityLinkFixup {
    DFEntity* entity = nullptr;
    int32_t link = 0;
    int32_t targetId = -1;
};

class DFEntity {
public:
    DFEntity(DFGame* game_, EntityWorld* world_, int type_, int id_, int health_, int contactDamage_, int extra_);
    DFEntity(const DFEntity&) = delete;
    DFEntity& operator=(const DFEntity&) = delete;
    // Entities of every class live in a pool of their own
    // (platform/SlabPool), so that one made in play takes nothing from the
    // heap and the dead ones' blocks serve the next.
    static void* operator new(size_t size);
    static void operator delete(void* block);
    // Frees what the entity holds: its mesh leaves the world's play scene and
    // is deleted (the classes free their own trails and flames first).
    virtual ~DFEntity();

    // One tick; true asks the world to delete the entity after the pass.
    virtual bool Update(float dt) = 0;
    // The 96-byte record (this base version), then the class's own fields.
    virtual void WriteSnapshot(MemoryFile& file) = 0;
    // A freshly made entity takes a record the world has read: the record
    // (ApplySnapshot), then the class's own fields from the file.
    virtual void ReadSnapshot(const DFEntitySnapshot& record, MemoryFile& file,
                              std::vector<EntityLinkFixup>& fixups) = 0;

    // The next 96 bytes of the file; false, with the record untouched, when
    // fewer remain or a value of its pose, velocities or health bar is not a
    // finite number.
    static bool ReadSnapshot(DFEntitySnapshot& record, MemoryFile& file);
    // Pose and velocities of the mesh and its body, then every field; the
    // saved type and id replace the ones the entity was made with.
    void ApplySnapshot(const DFEntitySnapshot& record);

    int GetType() const { return type; }
    int GetId() const { return id; }
    bool IsAsteroid() const { return type >= 3 && type <= 5; }
    // After a hit the bar stays fully visible while the hold runs, then fades
    // at twice the step.
    void TickHealthBar(float dt);

    MeshKV* mesh = nullptr;
    int32_t health;
    int32_t contactDamage;
    bool bodyFlag = false;
    DFGame* game;
    EntityWorld* world;
    int32_t type;
    int32_t id;
    int32_t extra;
    int32_t maxHealth;
    float healthBarOffset = 0.0f;
    float healthBarAlpha = 0.0f;
    float healthBarHold = 0.0f;
    bool wrapX = true;
    bool wrapZ = true;
    bool insideX = false;
    bool insideZ = false;
    // A contact of the physics step now running killed it: later contacts
    // of the step pass it by, and the step's end runs its death.
    bool dying = false;

protected:
    // A particle system the entity owns (a trail, a flame) leaves the play
    // scene's transparent list and is deleted; the pointer becomes null.
    void DeleteOwnedParticles(Particles*& system);
};
