// DFCurrency: a pickup left by a wreck: currency (type 2), the only source
// of score, or a score multiplier (type 31). It lives ten seconds and is
// collected by the contact handler. Here the pickup is made and taken down;
// its fade and its pull toward the ship belong to its update.
#pragma once

#include "game/entities/DFEntity.h"

class DFCurrency final : public DFEntity {
public:
    // Health 1, contact damage 0.
    DFCurrency(DFGame* game_, DFWorld* world_, int type_, int id_, MeshKV* mesh_, int value_);
    // Leaves the world's list and deletes its mesh.
    ~DFCurrency() override;

    bool Update(float dt) override;
    void WriteSnapshot(MemoryFile& file) override;
    void ReadSnapshot(const DFEntitySnapshot& record, MemoryFile& file, std::vector<EntityLinkFixup>& fixups) override;

    int32_t value;  // saved and restored
    float life = 10.0f;  // seconds left
};
