// DFLevel: a level, a named sequence of spawn scripts with a sector name, a
// hi-score, a background picture and a total duration. It reads and writes
// its level file (".lvl"), owns its scripts and plays them in its play
// order, one after another, each for its own duration, and keeps its
// progress for the saved game state. The world owns at most one and decides
// when it is over; the play setup screens make it, the level editor edits it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/EngineString.h"
#include "core/FilePath.h"

class DFScript;
class LevelHost;
class MediaArchive;
class MemoryFile;

class DFLevel {
public:
    DFLevel();
    // The level file: the archive's entry of that name when the archive has
    // one, else the media lookup's file in the folder. A file found nowhere
    // leaves an empty level (no scripts, duration 0), not read whole.
    DFLevel(const char* fileName, const char* folder, MediaArchive* archive);
    ~DFLevel();
    DFLevel(const DFLevel&) = delete;
    DFLevel& operator=(const DFLevel&) = delete;

    // The reader: the scripts (deleted) and the progress go; name, hi-score,
    // background and the running flag keep their values unless the file sets
    // them. Keys come in any order ("$hin" is passed over); "$dur" is the
    // duration as written, never recomputed. Each script is read from the
    // same folder and archive, and knows itself whether it read whole.
    // Whether the level's own text read whole (LevelTextReader): what is
    // read of a text that did not is kept all the same.
    bool Load(MemoryFile& file, const char* folder, MediaArchive* archive);
    // Whether the level holds all that its file holds: false after a read
    // that was not whole or found no file, until the level is saved over
    // that file; true for a level made new.
    bool IsReadWhole() const { return readWhole; }
    // A text the level's file would hold that it would not read back as it
    // is: the level's name, or a name a script is written by, and why
    // (TextQuotedFault). The writers write no such text: they write nothing.
    struct TextFault {
        std::string text;
        const char* fault = nullptr;
        bool levelName = false;
    };
    // The writer, CR LF line ends and "C" locale numbers; the level keeps its
    // file name. False, with any older file left whole, when it could not be
    // written, or when a text of it would not read back (said in fault).
    bool Save(const char* path, TextFault* fault = nullptr);
    // The file's text as the writer prints it.
    void Write(std::FILE* out) const;
    // The writer, for a read of the file with that folder and archive (as
    // the game and the level editor read levels): a script is named by its
    // file name where that read finds it so, else by its path from the
    // folder where that does (LevelText.h); one found by neither keeps its
    // file name and goes into notFound (each once, in file order), as does a
    // script whose file is missing and found nowhere by its name. Like Save,
    // it writes nothing when a text would not read back.
    bool SaveFor(const char* path, const char* folder, MediaArchive* archive, std::vector<std::string>& notFound,
                 TextFault* fault = nullptr);

    // Play from the first position of the order, every script rewound.
    void Restart();
    // One tick of play (unscaled): the current script runs; when it has
    // lasted its duration the level moves on, and in the campaign the last
    // script of the file ending plays "igShipUpdate.wav" and announces that
    // no more waves come. The level clock runs on, also after the last one.
    void Update(LevelHost* world, float dt);
    // A respawn skips the rest of the current script, when it has begun: the
    // level clock takes the unplayed rest and the order moves on.
    void SkipCurrentScript();
    // Scripts trade places in the play order only with scripts of the same
    // difficulty, for each difficulty from d to 6.
    void ShuffleByDifficulty(unsigned d);
    // Moves to the first position of the order whose script has at least
    // that difficulty (the last position when none has), the level clock to
    // the durations passed over; every script rewound. The running flag stays.
    void StartAtDifficulty(unsigned d, bool shuffle);
    // Keeps only the first keep positions of the order whose script has that
    // difficulty, then takes the play order's duration.
    void LimitDifficulty(int d, unsigned keep);
    // The sum of the scripts' durations, of the play order or of every script.
    float ComputeDuration(bool inPlayOrder) const;
    // The script index at the current position; -1 past the end.
    int GetCurrentScriptIndex() const;

    // The progress block of the saved game state: the level file's name, the
    // clock, the position, the running flag, the play order, then each
    // script's block.
    void SaveState(MemoryFile& file) const;
    // Reads the level file of the saved name again, then the progress. A
    // name that is too long or runs past the data leaves an empty level; a
    // play order or position the reloaded scripts cannot have, or data that
    // end early, leaves the level at its first position in file order with
    // every script rewound and not running. Both return false.
    bool LoadState(MemoryFile& file, const char* folder, MediaArchive* archive);

    // Editing. Appends the script (owned from here on) at the end of the
    // order; the duration becomes the sum of every script.
    void AddScript(DFScript* script);
    // Script i leaves the level (deleted when asked, else handed back to the
    // caller); the play order keeps its own order without it. An index past
    // the end changes nothing. Either way the duration becomes the sum of
    // every script.
    void RemoveScript(unsigned i, bool deleteIt);
    // Every script goes (deleted when asked); no order, duration 0.
    void ClearScripts(bool deleteThem);
    // Swap a script with its neighbour in file order; the play order stays.
    void MoveScriptUp(unsigned i);
    void MoveScriptDown(unsigned i);

    int GetBackground() const { return background; }
    void SetBackground(int index) { background = index; }
    void SetName(const char* text) { name = EngineString(text); }
    int GetHiScore() const { return hiScore; }
    void SetHiScore(int value) { hiScore = value; }
    int GetScriptCount() const { return int(scripts.size()); }
    int GetOrderCount() const { return int(playOrder.size()); }
    // Script i in file order; null out of range.
    DFScript* GetScript(int i) const;
    // The script index at position i of the play order; -1 out of range.
    int GetOrderEntry(int i) const;
    bool IsRunning() const { return running; }
    void SetRunning(bool on) { running = on; }
    float GetDuration() const { return duration; }
    float GetElapsed() const { return elapsed; }
    int GetPosition() const { return orderIndex; }
    const FilePath& GetFile() const { return file; }

    EngineString name{"Level Name"};  // the sector name ($sn)
    int32_t hiScore = 1000;  // $hi
    int32_t background = 0;  // picture index 0-9 ($bg)
    float elapsed = 0.0f;  // seconds of the level played
    float duration = 0.0f;  // $dur, or the scripts' sum after editing
    int32_t orderIndex = 0;  // current position in the play order
    bool running = false;

private:
    // The order 0, 1, 2, ... over every script.
    void IdentityOrder();
    // Position 0, clock 0, every script rewound.
    void Rewind();
    bool ReadFile(const char* fileName, const char* folder, MediaArchive* archive);
    // A write to path that succeeded: over the level's own file, the file
    // holds all of the level again.
    void Written(const char* path);
    // The text with the scripts named as given, one name each; written to
    // path only when every text of it reads back, else false with the first
    // that does not in fault.
    bool WriteNamedTo(const char* path, const std::vector<std::string>& names, TextFault* fault);
    void WriteNamed(std::FILE* out, const std::vector<std::string>& names) const;
    int DifficultyAt(size_t position) const;

    std::vector<std::unique_ptr<DFScript>> scripts;  // file order
    std::vector<int32_t> playOrder;  // indices into scripts, each valid
    FilePath file;
    bool readWhole = true;
};
