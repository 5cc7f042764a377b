// DFBullet: every projectile (type 28): shots of the ship, its pods and the
// enemies, bombs and the spawn blast. Here only its place in the entity
// family, which the world's player-bullet list holds.
#pragma once

#include "game/entities/DFEntity.h"

class DFBullet : public DFEntity {
public:
    using DFEntity::DFEntity;
};
