// DFScript: one timed wave of a level, a spawn script. A difficulty (0 to 6),
// a duration and a list of keys, each spawning an asteroid, a wreck, an enemy
// or a boss at its time. It reads and writes its text file, runs against the
// world on the level's unscaled clock, and keeps its progress for the saved
// game state. Levels own their scripts; the level editor builds them key by
// key. Fields are plain data the level and the editor read and set.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/FilePath.h"

class LevelHost;
class MediaArchive;
class MemoryFile;

// Key types: 10-12 asteroids (big, medium, small) and 13-15 ambient wrecks,
// all from 55 units out moving inward; 20-27 enemy1..enemy8 at rest where the
// key says; 30-35 boss1..boss6 from 60 units out, inward at speed 3. Any
// other type spawns nothing.
inline constexpr int32_t kKeyRockFirst = 10, kKeyRockLast = 15;
inline constexpr int32_t kKeyEnemyFirst = 20, kKeyEnemyLast = 27;
inline constexpr int32_t kKeyBossFirst = 30, kKeyBossLast = 35;

// One key: what, when (seconds after the script's start) and where (world x
// and z). The default constructor leaves the fields unset, as the editor
// fills them.
struct ScriptKey {
    int32_t type;
    float time;
    float position[2];
};
static_assert(sizeof(ScriptKey) == 16, "a key is four 32-bit fields");

class DFScript {
public:
    DFScript() = default;
    // An empty script, then the file: the archive's entry of that name when
    // the archive has one, else the media lookup's file in the folder. A file
    // found nowhere leaves the script empty, not read whole, keeping the name
    // as given for the level's writer.
    DFScript(const char* name, const char* folder, MediaArchive* archive);
    DFScript(const DFScript&) = delete;
    DFScript& operator=(const DFScript&) = delete;

    // Difficulty, duration, the key counts and the progress to zero; the
    // keys stay.
    void Clear();
    // The reader: the keys are replaced, the progress rewound; the
    // difficulty and duration keep their values unless the file sets them.
    // The keys are read in file order, neither sorted nor counted. The keys
    // of a level file ("$bg", "$sn", "$hi", "$hin") are passed over. Whether
    // the text read whole (LevelTextReader): what is read of a text that did
    // not is kept all the same.
    bool Load(MemoryFile& file);
    // Whether the script holds all that its file holds: false after a read
    // that was not whole or found no file, until the script is saved; true
    // for a script made new.
    bool IsReadWhole() const { return readWhole; }
    // The writer, CR LF line ends and "C" locale numbers. The script takes
    // the path as its file name only when the file was written; a failed
    // save leaves what was at the path as it was, keeps the name and
    // returns false.
    bool Save(const char* path);
    // The file's text as the writer prints it.
    void Write(std::FILE* out) const;

    // One tick: unless stopped, the clock runs on and every key whose time it
    // has passed (strictly), from the next one in vector order, spawns; the
    // first key not yet due holds back the ones behind it.
    void Update(LevelHost* world, float dt);
    // The editor's insert: counted by kind, placed after every key of the
    // same or an earlier time.
    void InsertKey(const ScriptKey& key);
    // The three counts made those of the keys held, by the kinds InsertKey
    // counts: the editor's, for a script it read (reading counts none).
    void CountKeys();
    // Spawns what the key says (nothing for a type outside the table). Rock
    // and wreck speeds scale with the difficulty: (d + 1) / 4 of a speed
    // drawn in [5, 10).
    void ExecuteKey(LevelHost* world, const ScriptKey& key);

    // The 9-byte state block: next key, clock, stopped.
    void SaveState(MemoryFile& file) const;
    // Reads the block; false (and the script idle) when the data end first
    // or the block names a key the script does not have or a clock that is
    // not a number of seconds.
    bool LoadState(MemoryFile& file);

    const FilePath& GetFile() const { return file; }
    // The name a level names the script by: its file's, else the name it was
    // asked for when no file was found (a level saved meanwhile names the
    // file again, to be found once it is back).
    const char* GetLevelName() const { return *file.GetFileName() ? file.GetFileName() : missingName.c_str(); }

    int32_t difficulty = 0;
    float duration = 0.0f;
    int32_t asteroidKeys = 0;  // keys of types 10-19 inserted
    int32_t enemyKeys = 0;  // 20-29
    int32_t bossKeys = 0;  // 30 and above
    std::vector<ScriptKey> keys;
    int32_t nextKey = 0;
    float elapsed = 0.0f;
    bool stopped = false;  // the clock stands still while set

private:
    // The key added to the count of its kind (none below type 10).
    void Count(const ScriptKey& key);

    FilePath file;
    std::string missingName;
    bool readWhole = true;
};
