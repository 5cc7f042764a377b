// DFAsteroid: the rocks of the play field in their three sizes, the ambient
// wrecks and the metal debris (types 3 to 9, 29 and 30). It drifts with its
// body and carries its hostile weight in the world's total while it lives.
#pragma once

#include "game/entities/DFEntity.h"

class DFAsteroid final : public DFEntity {
public:
    // Contact damage 1; adds the type's hostile weight to the world's.
    DFAsteroid(DFGame* game_, DFWorld* world_, int id_, int type_, int health_, MeshKV* mesh_, int extra_);
    // Leaves the world's list, deletes its mesh and takes its weight away
    // (also while the world clears, never below 0).
    ~DFAsteroid() override;

    bool Update(float dt) override;
    void WriteSnapshot(MemoryFile& file) override;
    void ReadSnapshot(const DFEntitySnapshot& record, MemoryFile& file, std::vector<EntityLinkFixup>& fixups) override;
};
