// DFProfile: one player's profile: the name, the front-end flags and the
// in-game tips the player has seen, the achievements earned and the
// missions completed. The shell keeps the list and the
// current one; the file format and the campaign progress belong to the
// profile code.
#pragma once

#include <cstdint>
#include <vector>

#include "core/EngineString.h"

class DFProfile {
public:
    EngineString name;
    bool showControls = true;
    bool tipsEnabled = true;
    int32_t nextTip = 0;  // the next in-game tip to show; each is shown once
    uint32_t achievements = 0;  // bit i: achievement i earned
    std::vector<uint32_t> missionFlags;  // per mission; bit 0 completed

    bool AreTipsEnabled() const { return tipsEnabled; }
    void SetTipsEnabled(bool on) { tipsEnabled = on; }
    int GetNextTip() const { return nextTip; }
    void SetNextTip(int tip) { nextTip = tip; }
    uint32_t GetAchievements() const { return achievements; }
    void SetAchievements(uint32_t bits) { achievements = bits; }
    bool HasAchievement(int i) const { return i >= 0 && i < 32 && (achievements >> i) & 1u; }
    // False beyond the list.
    bool IsMissionCompleted(int i) const
    {
        return i >= 0 && size_t(i) < missionFlags.size() && (missionFlags[size_t(i)] & 1u) != 0;
    }
};
