// DFProfile: one player's profile: the name, the front-end flags, the next
// in-game tip, the achievements earned, the best challenge score, the state
// of every campaign mission and, for the current player, an unfinished game.
// MissionNode is one mission of one profile; DFSettings the player's audio
// and display choices. Each knows its record in the player's files.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class MemoryFile;

struct MissionNode {
    uint8_t unlocked = 0;
    int32_t flags = 0;  // bit 0: completed
    // Kept and stored unchanged, whatever they hold; a new node has 0, -1.
    int32_t extra1 = 0;
    int32_t extra2 = -1;

    bool operator==(const MissionNode&) const = default;
};

class DFProfile {
public:
    static constexpr int kNameSize = 13;  // 12 characters and the terminator
    static constexpr int kEmptyRecordSize = 14;
    static constexpr int kRecordHeaderSize = 41;  // before the nodes
    static constexpr int kNodeSize = 16;
    // Missions 1 to 30, a scene each: the nodes a profile holds unless the
    // mission map opens more.
    static constexpr int kCampaignMissions = 30;
    // The most nodes a profile holds, whatever mission map it was played
    // with: a map names missions 1 to 256 (a byte each), and only a map
    // opens a mission past the campaign's.
    static constexpr int kMaxMissions = 256;
    // Achievement bits 0 to 9; the game awards bit 4 for every mission won.
    static constexpr int kAchievementCount = 10;
    static constexpr int kAllMissionsAchievement = 4;

    // How a record read from a file stands. The check asks only whether the
    // bytes are a record of the format, never whether play or today's media
    // would lead to it: any mix of flags, tips seen, achievements and
    // mission nodes the fields can hold is a pilot.
    enum class RecordCheck {
        // Every value one the format holds; the values the game only stores
        // (the unused int32, each node's two further values) may hold
        // anything.
        kAsWritten,
        // Whole, but holding a value the format has no place for: a flag
        // other than 0 or 1; a negative next tip; an achievement bit beyond
        // the ten; a saved mode other than campaign or challenge; a node
        // whose unlocked byte or flags are other than 0 or 1. The next
        // record follows it.
        kRejected,
        // The data end inside it, its length cannot be trusted (an empty flag
        // neither 0 nor 1, more nodes than any mission map opens), or it does
        // not begin as a record (a name that does not end within its field,
        // is empty or holds a control character), so that the reading has
        // lost its place: nothing after it can be found.
        kUnreadable,
    };

    // An empty slot holding only a name; Reset has set the rest.
    DFProfile();
    ~DFProfile();
    DFProfile(const DFProfile&) = delete;
    DFProfile& operator=(const DFProfile&) = delete;

    // Mission 1 open, the flags on, the tips from the first, the scores and
    // achievements cleared. Name, empty flag, story flag and the saved game
    // stay.
    void Reset();
    // The record at the file's cursor. A record that is not kAsWritten
    // leaves the profile holding what was read; the name is always
    // terminated, whatever the file holds. One that lists no missions holds
    // the reset's node: mission 1 open.
    RecordCheck Read(MemoryFile& file);
    // The record; the name's field holds zeros after its terminator, as the
    // game always writes it. An empty slot (IsEmpty) is written as its flag
    // and name. A record read with no missions is written with none while
    // the reset's node is all the profile holds.
    void Write(MemoryFile& file) const;

    // An empty slot: a record of the flag and the name only, which reads as
    // the reset's values with the story still to be seen and no saved mode.
    // A profile read from one stays so only while it holds just that: once
    // play stores anything else in it (a flag, a tip seen, a mission, an
    // achievement, a score, a challenge game's mode), it is written whole, no
    // longer empty, so that nothing the pilot did is lost.
    bool IsEmpty() const;
    void SetEmpty(bool on) { empty = on ? 1 : 0; }
    const char* GetName() const { return name; }
    // At most 12 characters are kept.
    void SetName(const char* text);

    // False beyond the node list.
    bool IsMissionUnlocked(int i) const;
    bool IsMissionCompleted(int i) const;
    // Appends locked default nodes until node i exists; an i outside 0 to
    // kMaxMissions - 1 is ignored.
    void SetMissionUnlocked(int i, bool value);
    // 0 beyond the list; a set beyond it appends nodes first, as above.
    int32_t GetMissionFlags(int i) const;
    void SetMissionFlags(int i, int32_t value);
    int GetMissionCount() const { return int(nodes.size()); }
    const MissionNode& GetMission(int i) const { return nodes[size_t(i)]; }

    bool HasAchievement(int i) const { return i >= 0 && i < 32 && (uint32_t(achievements) >> i) & 1u; }
    uint32_t GetAchievements() const { return uint32_t(achievements); }
    void SetAchievements(uint32_t bits) { achievements = int32_t(bits); }

    bool GetShowControls() const { return showControls != 0; }
    void SetShowControls(bool on) { showControls = on ? 1 : 0; }
    bool AreTipsEnabled() const { return tipsEnabled != 0; }
    void SetTipsEnabled(bool on) { tipsEnabled = on ? 1 : 0; }
    int GetNextTip() const { return nextTip; }
    void SetNextTip(int tip) { nextTip = tip; }
    bool IsStoryPending() const { return storyPending != 0; }
    void SetStoryPending(bool on) { storyPending = on ? 1 : 0; }
    int32_t GetChallengeBest() const { return challengeBest; }
    void SetChallengeBest(int32_t best) { challengeBest = best; }
    int32_t GetSavedMode() const { return savedMode; }
    void SetSavedMode(int32_t mode) { savedMode = mode; }

    // The unfinished game, or null.
    MemoryFile* GetSnapshot() const { return snapshot.get(); }
    // The profile owns the file given (null drops the game). With deleteOld
    // false the old one is released to whoever holds it elsewhere.
    void AttachSnapshot(MemoryFile* file, bool deleteOld);

private:
    uint8_t empty = 1;
    char name[kNameSize] = {};
    uint8_t showControls = 1;
    uint8_t tipsEnabled = 1;
    int32_t nextTip = 0;
    uint8_t storyPending = 1;
    int32_t challengeBest = 0;
    int32_t spare = 0;  // stored unchanged, never used
    int32_t achievements = 0;
    std::vector<MissionNode> nodes;
    bool noNodesRead = false;  // the record read listed no missions
    std::unique_ptr<MemoryFile> snapshot;
    int32_t savedMode = 0;
};

// The player's settings; "settings.bin" holds exactly these 16 bytes.
struct DFSettings {
    static constexpr int kFileSize = 16;
    static constexpr int32_t kDefaultLayout = 1;  // 800 x 600
    static constexpr int32_t kLastLayout = 7;  // the highest layout index a window reports

    int32_t fullscreen = 0;
    int32_t layoutSize = kDefaultLayout;
    float musicVolume = 0.717f;
    float soundVolume = 0.865f;

    // False, leaving the settings as they were, unless the data are exactly
    // 16 bytes holding values the game writes: fullscreen 0 or 1, a layout
    // index from 0 to 7 and volumes (numbers) from 0 to 1. A layout that is
    // not one of the listed ones (6: a window of another size) takes the
    // default.
    bool FromBytes(const uint8_t* data, size_t size);
    void ToBytes(uint8_t (&out)[kFileSize]) const;
};

// The window layouts a setting may name: 0-5 and 7.
bool IsListedLayout(int32_t index);
