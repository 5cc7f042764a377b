#include "game/shell/DFProfile.h"

#include <cstring>

#include "core/MemoryFile.h"

namespace {
// The node a reset profile holds: mission 1 open.
constexpr MissionNode kResetNode{1, 0, 0, -1};
}  // namespace

DFProfile::DFProfile() { Reset(); }

DFProfile::~DFProfile() = default;

void DFProfile::Reset()
{
    nodes.assign(1, kResetNode);
    noNodesRead = false;
    showControls = 1;
    tipsEnabled = 1;
    nextTip = 0;
    challengeBest = 0;
    spare = 0;
    achievements = 0;
}

namespace {
// A name as the name box gives it: one character at least, none of them a
// control character (any byte from 128 up: typed Latin-1 letters, pasted
// text).
bool IsTypedName(const char* name)
{
    if (!*name) return false;
    for (const char* c = name; *c; ++c)
        if (static_cast<unsigned char>(*c) < 32) return false;
    return true;
}

bool IsFlag(uint8_t value) { return value <= 1; }

// Locked or open, completed or not: the flags hold bit 0 alone. The two
// further values are the node's own, stored as they are.
bool IsNode(const MissionNode& node) { return IsFlag(node.unlocked) && (node.flags == 0 || node.flags == 1); }
}  // namespace

DFProfile::RecordCheck DFProfile::Read(MemoryFile& file)
{
    const bool named = file.ReadExact(&empty, 1) && file.ReadExact(name, kNameSize);
    // The game's names end within the field; whatever the file holds, this
    // one ends at byte 12.
    const bool terminated = named && std::memchr(name, 0, kNameSize) != nullptr;
    name[kNameSize - 1] = '\0';
    if (!named) return RecordCheck::kUnreadable;
    Reset();
    // Every record begins with a flag and a name as the game writes them;
    // bytes that do not are taken for no record's beginning, so that the
    // reading has lost its place (a length misread before them) and what
    // follows is not read as records.
    if (!IsFlag(empty) || !terminated || !IsTypedName(name)) return RecordCheck::kUnreadable;
    if (empty) return RecordCheck::kAsWritten;
    if (!(file.ReadExact(&showControls, 1) && file.ReadExact(&tipsEnabled, 1) && file.ReadExact(&nextTip, 4) &&
          file.ReadExact(&storyPending, 1) && file.ReadExact(&challengeBest, 4) && file.ReadExact(&spare, 4) &&
          file.ReadExact(&achievements, 4) && file.ReadExact(&savedMode, 4)))
        return RecordCheck::kUnreadable;
    bool written = true;
    uint32_t count = 0;
    if (!file.ReadExact(&count, 4) || count > uint32_t(kMaxMissions)) return RecordCheck::kUnreadable;
    noNodesRead = count == 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t bytes[kNodeSize];
        if (!file.ReadExact(bytes, kNodeSize)) return RecordCheck::kUnreadable;
        MissionNode node;
        node.unlocked = bytes[0];
        std::memcpy(&node.flags, bytes + 4, 4);
        std::memcpy(&node.extra1, bytes + 8, 4);
        std::memcpy(&node.extra2, bytes + 12, 4);
        written = written && IsNode(node);
        if (i == 0)
            nodes[0] = node;
        else
            nodes.push_back(node);
    }
    const uint32_t achievementBits = (1u << kAchievementCount) - 1;
    written = written && IsFlag(showControls) && IsFlag(tipsEnabled) && IsFlag(storyPending) && nextTip >= 0 &&
        (uint32_t(achievements) & ~achievementBits) == 0 && (savedMode == 0 || savedMode == 1);
    return written ? RecordCheck::kAsWritten : RecordCheck::kRejected;
}

bool DFProfile::IsEmpty() const
{
    // Exactly what Read leaves of an empty record in a new profile.
    return empty && showControls == 1 && tipsEnabled == 1 && nextTip == 0 && storyPending == 1 && challengeBest == 0 &&
        spare == 0 && achievements == 0 && savedMode == 0 && nodes.size() == 1 && nodes[0] == kResetNode;
}

void DFProfile::Write(MemoryFile& file) const
{
    char field[kNameSize] = {};
    std::memcpy(field, name, std::strlen(name));
    // A slot read empty and played since is written whole, with the flag
    // off: its name alone would read back without what play stored.
    const uint8_t emptyFlag = IsEmpty() ? 1 : 0;
    file.Write(&emptyFlag, 1);
    file.Write(field, kNameSize);
    if (emptyFlag) return;
    file.Write(&showControls, 1);
    file.Write(&tipsEnabled, 1);
    file.Write(&nextTip, 4);
    file.Write(&storyPending, 1);
    file.Write(&challengeBest, 4);
    file.Write(&spare, 4);
    file.Write(&achievements, 4);
    file.Write(&savedMode, 4);
    // A record that listed no missions is written back so until play
    // changes what the reset gave it.
    const bool asRead = noNodesRead && nodes.size() == 1 && nodes[0] == kResetNode;
    const uint32_t count = asRead ? 0 : uint32_t(nodes.size());
    file.Write(&count, 4);
    for (uint32_t i = 0; i < count; ++i) {
        const MissionNode& node = nodes[i];
        uint8_t bytes[kNodeSize] = {};
        bytes[0] = node.unlocked;
        std::memcpy(bytes + 4, &node.flags, 4);
        std::memcpy(bytes + 8, &node.extra1, 4);
        std::memcpy(bytes + 12, &node.extra2, 4);
        file.Write(bytes, kNodeSize);
    }
}

void DFProfile::SetName(const char* text)
{
    std::memset(name, 0, sizeof name);
    if (text) std::strncpy(name, text, kNameSize - 1);
}

bool DFProfile::IsMissionUnlocked(int i) const
{
    return i >= 0 && size_t(i) < nodes.size() && nodes[size_t(i)].unlocked;
}

bool DFProfile::IsMissionCompleted(int i) const
{
    return i >= 0 && size_t(i) < nodes.size() && (nodes[size_t(i)].flags & 1) != 0;
}

void DFProfile::SetMissionUnlocked(int i, bool value)
{
    if (i < 0 || i >= kMaxMissions) return;
    while (nodes.size() <= size_t(i)) nodes.push_back(MissionNode{});
    nodes[size_t(i)].unlocked = value ? 1 : 0;
}

int32_t DFProfile::GetMissionFlags(int i) const
{
    return i >= 0 && size_t(i) < nodes.size() ? nodes[size_t(i)].flags : 0;
}

void DFProfile::SetMissionFlags(int i, int32_t value)
{
    if (i < 0 || i >= kMaxMissions) return;
    while (nodes.size() <= size_t(i)) nodes.push_back(MissionNode{});
    nodes[size_t(i)].flags = value;
}

void DFProfile::AttachSnapshot(MemoryFile* file, bool deleteOld)
{
    if (!deleteOld) (void)snapshot.release();
    snapshot.reset(file);
}

bool IsListedLayout(int32_t index) { return (index >= 0 && index <= 5) || index == 7; }

bool DFSettings::FromBytes(const uint8_t* data, size_t size)
{
    if (!data || size != size_t(kFileSize)) return false;
    DFSettings read;
    std::memcpy(&read.fullscreen, data, 4);
    std::memcpy(&read.layoutSize, data + 4, 4);
    std::memcpy(&read.musicVolume, data + 8, 4);
    std::memcpy(&read.soundVolume, data + 12, 4);
    // Values the game never writes mean the bytes are not its settings.
    auto volume = [](float v) { return v >= 0.0f && v <= 1.0f; };
    if ((read.fullscreen != 0 && read.fullscreen != 1) || read.layoutSize < 0 || read.layoutSize > kLastLayout ||
        !volume(read.musicVolume) || !volume(read.soundVolume))
        return false;
    // A window of a size no layout lists was saved as such; it opens at the default.
    if (!IsListedLayout(read.layoutSize)) read.layoutSize = kDefaultLayout;
    *this = read;
    return true;
}

void DFSettings::ToBytes(uint8_t (&out)[kFileSize]) const
{
    std::memcpy(out, &fullscreen, 4);
    std::memcpy(out + 4, &layoutSize, 4);
    std::memcpy(out + 8, &musicVolume, 4);
    std::memcpy(out + 12, &soundVolume, 4);
}
