// DFProfile: one player's profile: the name, the front-end flags and the
// in-game tips the player has seen. The shell keeps the list and the
// current one; the file format and the campaign progress belong to the
// profile code.
#pragma once

#include <cstdint>

#include "core/EngineString.h"

class DFProfile {
public:
    EngineString name;
    bool showControls = true;
    bool tipsEnabled = true;
    int32_t nextTip = 0;  // the next in-game tip to show; each is shown once

    bool AreTipsEnabled() const { return tipsEnabled; }
    void SetTipsEnabled(bool on) { tipsEnabled = on; }
    int GetNextTip() const { return nextTip; }
    void SetNextTip(int tip) { nextTip = tip; }
};
