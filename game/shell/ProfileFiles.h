// ProfileFiles: the player's two files and the mission map. The payload of
// "profiles.bin" (a count, the profile records, the current index, then a
// saved game to the end), its reading that keeps every record read cleanly,
// the mission adjacency text, and the careful file access around them: a
// file that cannot be read is never written over, and a damaged one is
// copied aside before anything replaces it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class DFProfile;
class MemoryFile;

// What reading a payload found.
struct ProfilesPayload {
    std::vector<std::unique_ptr<DFProfile>> profiles;
    int32_t current = 0;
    // The saved game's bytes when the payload holds one (has-snapshot 1).
    std::vector<uint8_t> snapshot;
    bool hasSnapshot = false;
    // The data ended inside a record or before the saved-game flag, or the
    // flag was neither 0 nor 1: the profiles read before that point stand.
    bool damaged = false;
};
ProfilesPayload ReadProfilesPayload(const uint8_t* data, size_t size);
// The payload: every profile's record, the current index, and the saved
// game's bytes after has-snapshot 1 when there are any, else 0.
void WriteProfilesPayload(MemoryFile& file, const std::vector<DFProfile*>& profiles, int32_t current,
                          const uint8_t* snapshot, size_t snapshotSize);

// "MissionAdjacency.txt": per mission, in file order, the 0-based missions
// next to it. Stops at "end_file" or the end of the data; a number outside
// 1..256 is skipped, and a count larger than the data could hold reads only
// what is there.
std::vector<std::vector<uint8_t>> ReadMissionAdjacency(MemoryFile& file);

// One of the player's files as found at start-up.
enum class PlayerFileState {
    kMissing,  // the first run
    kRead,  // bytes holds the whole file
    kUnreadable,  // there, but not to be read: never written over
};
// Reads at most maxSize bytes of the file; a larger file is unreadable. A
// file whose owner took the read permission away counts as unreadable even
// where the process could read it anyway (root): the player's choice stands.
PlayerFileState ReadPlayerFile(const std::string& path, size_t maxSize, std::vector<uint8_t>& bytes);
// Copies the bytes beside the file as "<path>.damaged", or ".damaged.N" with
// the first N from 1 that is free; the name used, or "" when none could be
// written.
std::string KeepDamagedCopy(const std::string& path, const std::vector<uint8_t>& bytes);
// Removes what an interrupted save left beside the file.
void RemoveStaleTemporary(const std::string& path);
