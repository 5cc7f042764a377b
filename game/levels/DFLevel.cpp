#include "game/levels/DFLevel.h"

void DFLevel::Update(DFWorld*, float dt) { elapsed += dt; }

void DFLevel::StartAtDifficulty(unsigned, bool) { orderIndex = 0; }
