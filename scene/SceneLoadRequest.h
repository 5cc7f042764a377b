// SceneLoadRequest: the background loader's request for one scene file. Its
// worker half reads the file into memory; its main-thread half builds the
// scene from that memory, making meshes, textures and buffers where the
// device lives. The result is a new Scene the callback's owner takes.
#pragma once

#include <memory>
#include <string>

#include "core/AsyncLoader.h"
#include "core/FilePath.h"

class MemoryFile;
class MediaArchive;

class SceneLoadRequest : public LoadRequest {
public:
    SceneLoadRequest(const char* fileName, const char* folder);
    ~SceneLoadRequest() override;
    void Read() override;
    void* Complete() override;

private:
    std::string fileName;
    std::string folder;
    std::unique_ptr<MemoryFile> data;
    FilePath where;
};

// The loader's request builder for scene files (CoreImports.makeLoadRequest).
std::unique_ptr<LoadRequest> MakeSceneLoadRequest(const char* fileName, const char* folder);
