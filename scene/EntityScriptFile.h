// EntityScriptFile: the engine's offline text format for scripted entities of
// a scene: the scene it refers to, the entities (camera, mesh, particle
// system or sound) and, per entity, tracks of keys. The whole file can be
// written; reading checks the file and keeps only its header flag.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/FilePath.h"

class MemoryFile;
class Scene;

struct ScriptKey {
    float a = 0, b = 0, c = 0, d = 0, e = 0;
    uint8_t f = 0;

    // One key line; which values it holds depends on the track's key type.
    void Write(std::FILE* file, int32_t keyType) const;
};

enum ScriptedEntityKind : int32_t {
    kScriptCamera = 0,
    kScriptMesh = 1,
    kScriptParticles = 2,
    kScriptSound = 3,
};

struct ScriptedEntity {
    ScriptedEntity() = default;
    // Owns its keys.
    ~ScriptedEntity();
    ScriptedEntity(const ScriptedEntity&) = delete;
    ScriptedEntity& operator=(const ScriptedEntity&) = delete;

    void WriteLine(std::FILE* file, int index) const;
    void WriteScript(std::FILE* file, int index) const;

    int32_t kind = kScriptCamera;
    // The mesh node, particle system or 2-D sound; not owned.
    void* object = nullptr;
    // The file reference of that object's asset, whose name the file stores.
    const FilePath* assetFile = nullptr;
    std::vector<std::vector<ScriptKey*>> tracks;
    std::vector<int32_t> keyTypes;  // one per track
};

class EntityScriptFile {
public:
    // Reads the file (name, folder\name, then the data archive) when found.
    EntityScriptFile(const char* file, const char* folder);
    // For a scene; reads nothing.
    explicit EntityScriptFile(Scene* scene);
    // The entities are the caller's: only the list goes.
    ~EntityScriptFile() = default;
    EntityScriptFile(const EntityScriptFile&) = delete;
    EntityScriptFile& operator=(const EntityScriptFile&) = delete;

    // False when the header is not a number or the data end before "end_file".
    bool Read(MemoryFile& file);
    // Both report whether the file was written.
    bool SaveAs(const char* file, bool keepName, bool headerFlag);
    bool Save();

    void AddEntity(ScriptedEntity* entity) { entities.push_back(entity); }
    int GetEntityCount() const { return int(entities.size()); }
    bool GetHeaderFlag() const { return headerFlag; }
    const FilePath& GetFilePath() const { return filePath; }

private:
    std::vector<ScriptedEntity*> entities;
    [[maybe_unused]] int32_t reserved = 0;
    float sceneValues[2] = {0.0f, 1.0f};
    Scene* scene = nullptr;
    FilePath filePath;
    bool headerFlag = false;
};
