// DFShip: the player ship (type 1) and its escort pods (type 32). Here only
// its place in the entity family, which the world's ship pointer names; the
// ship's flight, weapons and autopilot belong to the ship itself.
#pragma once

#include "game/entities/DFEntity.h"

class DFShip : public DFEntity {
public:
    using DFEntity::DFEntity;
};
