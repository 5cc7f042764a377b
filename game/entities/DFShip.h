// DFShip: the player ship (type 1) and its escort pods (type 32), with the
// fields its flight, weapons, charge and autopilot keep between ticks. The
// world owns it through its entity list and names the player ship in its
// ship pointer. Here the ship is made, placed and taken down; its flight
// and weapons belong to the ship's own update.
#pragma once

#include <vector>

#include "game/entities/DFEntity.h"

class Particles;

class DFShip : public DFEntity {
public:
    // Contact damage 0; a body, already inside along both axes (it wraps at
    // once). A mesh with a "thrust" tag gets its own flame there, not
    // emitting until the ship boosts.
    DFShip(DFGame* game_, DFWorld* world_, int type_, int id_, int health_, MeshKV* mesh_);
    // Leaves the world's list (and its ship pointer), deletes its mesh and
    // its flame.
    ~DFShip() override;

    bool Update(float dt) override;
    void WriteSnapshot(MemoryFile& file) override;
    void ReadSnapshot(const DFEntitySnapshot& record, MemoryFile& file, std::vector<EntityLinkFixup>& fixups) override;

    D3DXVECTOR3 aimDir{0.0f, 0.0f, 1.0f};
    int32_t weapons[4] = {0, 6, 6, 6};
    float cooldownFactors[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float cooldowns[4] = {};
    bool charging = false;
    bool wasCharging = false;
    float charge = 0.0f;
    float pressWindow = 0.0f;
    bool autopilot = false;
    float turnRate = 1.0f;
    int32_t pilotMode = 0;
    float decisionTimer = 0.0f;
    int32_t modeRepeats = 0;
    D3DXVECTOR3 destination{0.0f, 0.0f, 0.0f};
    int32_t targetId = -1;
    float bombTimer = 0.0f;  // seconds before the next bomb may drop
    bool thrusting = false;
    bool wasThrusting = false;
    float exhaustTimer = 0.0f;
    std::vector<DFShip*> pods;  // owned by the world's entity list
    Particles* thrustFlame = nullptr;  // owned
};
