// ShipLoadout: the weapons the world keeps for the next ship, a 40-byte
// record stored raw in saved game states: a fire-rate factor and a weapon
// kind per slot, the autopilot's turn rate and the autopilot flag.
#pragma once

#include <cstddef>
#include <cstdint>

enum WeaponKind : int32_t {
    kWeaponBullet = 0,
    kWeaponMissile = 1,
    kWeaponSidewinder = 2,
    kWeaponRepulse = 3,
    kWeaponLaser = 4,
    kWeaponBomb = 5,  // projectiles only
    kWeaponEmpty = 6,
};

#pragma pack(push, 1)
struct ShipLoadout {
    float cooldownFactors[4];  // larger fires slower
    int32_t weapons[4];  // WeaponKind per slot
    float turnRate;
    uint8_t autopilot;
    uint8_t reserved[3];

    // Full: laser, missile, sidewinder and the autopilot on; else the bullet
    // alone. Factors 1, turn rate 2.
    static ShipLoadout Init(bool full);
};
#pragma pack(pop)
static_assert(sizeof(ShipLoadout) == 40, "the loadout is 40 bytes in saved game states");
static_assert(offsetof(ShipLoadout, weapons) == 16 && offsetof(ShipLoadout, turnRate) == 32 &&
              offsetof(ShipLoadout, autopilot) == 36);

inline ShipLoadout ShipLoadout::Init(bool full)
{
    ShipLoadout l{};
    for (float& f : l.cooldownFactors) f = 1.0f;
    const int32_t fullSet[4] = {kWeaponLaser, kWeaponMissile, kWeaponSidewinder, kWeaponEmpty};
    const int32_t bulletOnly[4] = {kWeaponBullet, kWeaponEmpty, kWeaponEmpty, kWeaponEmpty};
    for (int i = 0; i < 4; ++i) l.weapons[i] = full ? fullSet[i] : bulletOnly[i];
    l.turnRate = 2.0f;
    l.autopilot = full ? 1 : 0;
    return l;
}
