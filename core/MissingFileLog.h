// MissingFileLog: the record of media that failed to load, as {kind, name
// requested}. A missing medium is never an error shown to the user; loaders
// log it here and go on with an empty object. The editor shows the log.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Kind codes of the log.
enum MissingFileKind : int {
    kMissingMesh = 1,
    kMissingRenderTexture = 2,
    kMissingCubeTexture = 3,
    kMissingParticles = 4,  // particle systems and user-interface effect sets
    kMissingSpline = 5,
    kMissingTexture = 6,  // textures and sprite images
    kMissingMusic = 7,
    kMissingSound = 8,
    kMissingEffect = 9,
    kMissingCutScene = 10,
    // A scene file that is missing or cut short (no end marker), or the
    // program's start scene holding nothing to show (the program shell logs
    // that).
    kMissingScene = 11,
    kMissingCollisionData = 12,  // a mesh whose collision section was damaged
    kMissingForm = 13,
    kMissingFont = 14,
};

struct MissingFileRecord {
    int kind;
    char name[260];
};

class MissingFileLog {
public:
    // Names longer than 259 characters keep their first 259.
    void Add(int kind, const char* name);
    int GetCount() const { return int(records.size()); }
    const MissingFileRecord& GetRecord(int i) const { return records[size_t(i)]; }
    // Each file once, in the order of its first record: a file that several
    // objects asked for (a picture of three forms), by any letter case of its
    // name as the lookup takes it, failed once for the reader.
    std::vector<MissingFileRecord> GetFiles() const;
    // One "<kind>\t<name>" line per file of GetFiles, CR LF line ends.
    std::string ToText() const;

private:
    std::vector<MissingFileRecord> records;
};

// Created and deleted with the engine singletons; loaders log nothing while
// it does not exist (tools, tests of single loaders).
extern MissingFileLog* g_MissingFileLog;

// "MissingFiles.txt" in the user's data folder, where the log is written for
// whoever wonders why something does not show.
std::string MissingFileLogPath();
// Writes the log there when it holds anything (a previous run's file is
// replaced); an empty log writes nothing. False when the write failed.
bool SaveMissingFileLog(const MissingFileLog& log);
// For a program that found none of the media it starts with: says on stderr
// where it looked (the archive and the media folder given, in the program's
// media folder, and the data archive) and where the log of what was missing
// goes.
void ReportMediaNotFound(const char* archive, const char* mediaFolder);
