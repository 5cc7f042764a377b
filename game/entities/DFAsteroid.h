// DFAsteroid: the rocks of the play field in their three sizes, the ambient
// wrecks and the metal debris (types 3 to 9, 29 and 30). It drifts with its
// body, wraps round the play area and carries its hostile weight in the
// world's total while it lives; destroyed, it splits and scatters pickups
// (its type's death row, which the world runs).
#pragma once

#include "game/entities/DFEntity.h"

class DFAsteroid final : public DFEntity {
public:
    // Contact damage 1; adds the type's hostile weight to the world's (the
    // world takes it away again when the rock leaves, never below 0).
    DFAsteroid(DFGame* game_, EntityWorld* world_, int id_, int type_, int health_, MeshKV* mesh_, int extra_);

    // Wrap, the inside flags until wholly inside, the health bar.
    bool Update(float dt) override;
    void WriteSnapshot(MemoryFile& file) override;
    void ReadSnapshot(const DFEntitySnapshot& record, MemoryFile& file, std::vector<EntityLinkFixup>& fixups) override;
};
