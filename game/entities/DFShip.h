// DFShip: the player ship (type 1) and its escort pods (type 32). It turns to
// the aim (the cursor's point on the play plane, or the pad's left stick),
// fires up to four weapon slots on their own cooldowns, builds a charge on a
// double press and lets it go as a volley, boosts along its aim with a flame
// and exhaust puffs, and plays its thrust and charge sounds. A ship whose
// loadout says so is flown by the autopilot instead. The world owns it
// through its entity list and names the player ship in its ship pointer.
#pragma once

#include <cstddef>
#include <vector>

#include "game/entities/DFEntity.h"
#include "game/entities/PlayerCommand.h"

class Particles;

// The ship's own fields as saved game states keep them after the entity
// record: 113 bytes, packed, little-endian.
#pragma pack(push, 1)
// Vectors are plain floats: a packed record puts them off their alignment.
struct DFShipSnapshot {
    float aimDir[3];
    int32_t weapons[4];
    float cooldownFactors[4];
    float cooldowns[4];
    uint8_t charging;
    uint8_t wasCharging;
    float charge;
    float pressWindow;
    uint8_t autopilot;
    float turnRate;
    int32_t pilotMode;
    float decisionTimer;
    int32_t modeRepeats;
    float destination[3];
    int32_t targetId;
    float bombTimer;
    uint8_t thrusting;
    uint8_t wasThrusting;
    float exhaustTimer;
};
#pragma pack(pop)
static_assert(sizeof(DFShipSnapshot) == 113, "the ship's block is 113 bytes in saved game states");
static_assert(offsetof(DFShipSnapshot, charging) == 60 && offsetof(DFShipSnapshot, charge) == 62 &&
              offsetof(DFShipSnapshot, autopilot) == 70 && offsetof(DFShipSnapshot, turnRate) == 71 &&
              offsetof(DFShipSnapshot, destination) == 87 && offsetof(DFShipSnapshot, targetId) == 99 &&
              offsetof(DFShipSnapshot, thrusting) == 107 && offsetof(DFShipSnapshot, exhaustTimer) == 109);

// The autopilot's modes, kept in pilotMode.
enum PilotMode : int32_t { kPilotAttack = 0, kPilotEvade, kPilotReturn, kPilotChase, kPilotIdle };

class DFShip : public DFEntity {
public:
    // Contact damage 0; a body, already inside along both axes (it wraps at
    // once). A mesh with a "thrust" tag gets its own flame there, not
    // emitting until the ship boosts.
    DFShip(DFGame* game_, EntityWorld* world_, int type_, int id_, int health_, MeshKV* mesh_);
    // Frees its flame. The world stops its sounds and the charge glow when
    // it leaves, and takes its pods along when it dies.
    ~DFShip() override;

    // One tick: wrap, bomb timer, the pilot's command (the autopilot's, or
    // the player's the world handed it), sounds, exhaust, the charge glow,
    // the flame's heading. Never asks to go.
    bool Update(float dt) override;
    // The player's command of this tick, which the world hands the player's
    // ship as its tick begins; the autopilot flies by its own.
    void SetPlayerCommand(const PlayerCommand& command) { playerCommand = command; }
    const PlayerCommand& GetPlayerCommand() const { return playerCommand; }
    void WriteSnapshot(MemoryFile& file) override;
    void ReadSnapshot(const DFEntitySnapshot& record, MemoryFile& file, std::vector<EntityLinkFixup>& fixups) override;

    // Does what the command asks: points the ship, then for the player the
    // trigger (HandleButtons) and the boost, for the autopilot the boost, its
    // bomb and its shots.
    void Fly(const PlayerCommand& command, float dt);
    // The player's trigger: cooldowns, fire, charge and release, then the
    // boost and the speed limit.
    void HandleButtons(const PlayerCommand& command, float dt);
    // Every slot whose cooldown ran out fires; with a charge, every slot
    // fires it as a volley and the charge goes.
    void FireReady();
    // One slot's weapon: its cooldown restarts, its sound plays, then a
    // repulse blast, a volley (while charged) or one shot.
    void FireWeapon(int slot);
    // A push along the aim; the flame lights for this tick.
    void Boost(float strength);
    // Local +z turned by the mesh's orientation.
    void GetForward(D3DXVECTOR3& out) const;
    // Whether the unit direction to the point, dotted with the forward one,
    // reaches the threshold; with a command, the forward it will turn to.
    bool IsFacing(const D3DXVECTOR3& point, float threshold) const;
    bool WillFace(const PlayerCommand& command, const D3DXVECTOR3& point, float threshold) const;
    // The autopilot (DFShipAutopilot.cpp). One tick: a new decision when
    // its timer runs out, then the mode's command; the player ship charges
    // while it chases.
    PlayerCommand UpdateAutopilot(float dt);
    // Evade a threat on a collision course, else return to the centre when
    // every target is far, else attack the nearest target (nearer than 30)
    // or chase it; writes the target's id (-1 none).
    int ChoosePilotMode(int& chosenTarget);
    // The modes' commands. Cooldowns, then the target (none: decide again
    // next tick): the aim point led by the weapons, a bomb when close
    // (player ship), the turn, and fire; a charged volley waits until the
    // ship will face the aim.
    void PilotAttack(float dt, bool turn, PlayerCommand& command);
    // Evade and return: to the destination corrected for drift, boosting
    // when the ship will face it; on to the attack once it will be passed.
    void PilotGoTo(float dt, PlayerCommand& command);
    // After a far target, boosting after more than ten repeated decisions,
    // while the charge builds.
    void PilotChase(float dt, PlayerCommand& command);
    void PilotIdle(float dt, PlayerCommand& command);
    // The command's heading: at most a tenth of maxStep of yaw toward the
    // point, seen from where the ship will be after lead seconds; none for
    // the point the ship stands on.
    void TurnToward(const D3DXVECTOR3& point, float maxStep, float lead, PlayerCommand& command) const;
    // The valid target whose guessed position is nearest to the point and
    // nearer than maxDistance; -1 when none.
    int FindNearestTarget(const D3DXVECTOR3& point, float maxDistance) const;
    float DistanceTo(const D3DXVECTOR3& point) const;

    D3DXVECTOR3 GetPosition() const;
    // The body's linear velocity; zero without one.
    D3DXVECTOR3 GetVelocity() const;

    D3DXVECTOR3 aimDir{0.0f, 0.0f, 1.0f};
    int32_t weapons[4] = {0, 6, 6, 6};
    float cooldownFactors[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float cooldowns[4] = {};
    bool charging = false;
    bool wasCharging = false;
    float charge = 0.0f;
    float pressWindow = 0.0f;  // seconds in which a second press starts a charge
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
    float exhaustTimer = 0.0f;  // distance left until the next exhaust puff
    std::vector<DFShip*> pods;  // in the world's entity list
    Particles* thrustFlame = nullptr;  // owned

private:
    // The steps of a tick that follow the pilot: charge and thrust sounds.
    void UpdateSounds();
    void UpdateExhaust(float dt);
    // The flame's sprites turn with the ship.
    void TurnFlame();
    void Face(const D3DXVECTOR3& direction);
    float Pan() const;

    PlayerCommand playerCommand;
};

// Each weapon kind's cooldown base, its sound (-1 none) and that sound's
// cooldown.
struct WeaponInfo {
    float cooldown;
    int sound;
    float soundCooldown;
};
// The row of a kind 0..6; the empty slot's for any other.
const WeaponInfo& WeaponInfoOf(int kind);
