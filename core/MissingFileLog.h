// MissingFileLog: the record of media that failed to load, as {kind, name
// requested}. A missing medium is never an error shown to the user; loaders
// log it here and go on with an empty object. The editor shows the log.
#pragma once

#include <cstddef>
#include <vector>

// Kind codes of the log.
enum MissingFileKind : int {
    kMissingMesh = 1,
    kMissingRenderTexture = 2,
    kMissingCubeTexture = 3,
    kMissingParticles = 4,  // particle systems and user-interface effect sets
    kMissingSpline = 5,
    kMissingTexture = 6,    // textures and sprite images
    kMissingMusic = 7,
    kMissingSound = 8,
    kMissingEffect = 9,
    kMissingCutScene = 10,
    kMissingCollisionData = 11,  // a mesh whose collision section was damaged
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

private:
    std::vector<MissingFileRecord> records;
};

// Created and deleted with the engine singletons; loaders log nothing while
// it does not exist (tools, tests of single loaders).
extern MissingFileLog* g_MissingFileLog;
