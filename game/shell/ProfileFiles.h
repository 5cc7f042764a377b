// ProfileFiles: the player's two files and the mission map. The payload of
// "profiles.bin" (a count, the profile records, the current index, then a
// saved game to the end), its reading that keeps only the records that pass
// the record check, the mission adjacency text, and the careful file access
// around them: a file that cannot be read is never written over, and a
// damaged one is copied aside before anything replaces it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/shell/DFProfile.h"

class MemoryFile;

// What reading a payload found.
struct ProfilesPayload {
    // The records that pass the record check (DFProfile::RecordCheck), in
    // file order.
    std::vector<std::unique_ptr<DFProfile>> profiles;
    // Records read whole and refused: pilots that were there and are not
    // kept. What could not be read is not counted (see restUnread).
    int dropped = 0;
    // The reading stopped before the payload's end: with the data ending
    // before the count, at a record that could not be read (its place lost,
    // or the data ending inside it), or with the data ending before the
    // saved-game flag. Whatever came after, records and a saved game alike,
    // is not had, and what it held is not known.
    bool restUnread = false;
    // The current index among the profiles kept: as the file says while
    // every record is kept; moved with them when some are dropped, and 0
    // when the current one is, or when the file's index names none of the
    // records read.
    int32_t current = 0;
    // The saved game's bytes when the payload holds one (has-snapshot 1),
    // the player it belongs to (the current one) is kept and, read from a
    // file, the stream's check vouches for its bytes.
    std::vector<uint8_t> snapshot;
    bool hasSnapshot = false;
    // The payload says a saved game follows (has-snapshot 1) and none is
    // kept: its player dropped or named by no index, no player at all, no
    // bytes of it, or its bytes not vouched for. Also set when bytes follow
    // a flag that is damaged (neither 0 nor 1) or a 0: they may be a saved
    // game, and none is kept. Only with no player at all (and the index 0)
    // is it set without damage.
    bool savedGameLost = false;
    // Anything but a payload the game writes: a record dropped, the reading
    // stopped, a current index that names none of the records read (with
    // none, anything but 0), a saved game that no player is named to hold
    // among those read, a flag neither 0 nor 1, bytes after has-snapshot 0,
    // or a saved game of no bytes. No player, the index 0 and a saved game
    // is not damage: earlier builds of the game wrote the file so.
    bool damaged = false;
};
// Reads the payload, each record by the record check (DFProfile::Read).
ProfilesPayload ReadProfilesPayload(const uint8_t* data, size_t size);
// "profiles.bin" as read from disk: the payload unwrapped, or taken raw when
// it was written so (compression failed); a wrapper that does not unwrap
// gives what its stream still inflates to, and its records are read as from
// a payload that ends there. damaged is set for anything but a file the game
// writes or its earlier builds wrote (an empty one too). A saved game is
// kept from such a wrapper only when the stream ends and its check holds, so
// that the damage lay in front of the stream (the tag, the stored size, the
// stream's header): one cut short, or whose check fails, is dropped.
ProfilesPayload ReadProfilesFile(const std::vector<uint8_t>& bytes);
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
