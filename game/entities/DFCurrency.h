// DFCurrency: a pickup left by a wreck: currency (type 2), the only source
// of score, or a score multiplier (type 31). It lives ten seconds and is
// collected by the contact handler. It fades over its last second and is
// pulled toward the player ship when that comes near.
#pragma once

#include "game/entities/DFEntity.h"

class DFCurrency final : public DFEntity {
public:
    // Health 1, contact damage 0.
    DFCurrency(DFGame* game_, EntityWorld* world_, int type_, int id_, MeshKV* mesh_, int value_);

    // Wrap, then the life and the pull; true when its life is over.
    bool Update(float dt) override;
    // Life and fade, then the pull toward a ship within range (20; 50 while
    // it charges) with 30 / d (70 / d); true when the life has run out.
    bool UpdatePull(float dt);
    // The record, then value and life (8 bytes).
    void WriteSnapshot(MemoryFile& file) override;
    void ReadSnapshot(const DFEntitySnapshot& record, MemoryFile& file, std::vector<EntityLinkFixup>& fixups) override;

    int32_t value;  // saved and restored
    float life = 10.0f;  // seconds left
};
