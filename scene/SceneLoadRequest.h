// SceneLoadRequest: the background loader's request for one scene file. Its
// worker half reads the file, parses it into a plan, and reads the media the
// plan names into memory (images and the meshes' textures decoded), counting
// each node as read once its media are in. Its main-thread half builds the
// scene from the plan and the fetched media, making only the device objects
// (textures, buffers) and linking the nodes, a few milliseconds' worth per
// frame. The result is a new Scene the callback's owner takes.
#pragma once

#include <memory>
#include <string>

#include "core/AsyncLoader.h"
#include "core/FilePath.h"

class MediaPrefetch;
class MemoryFile;
class Scene;
class SceneBuilder;
struct SceneFilePlan;

class SceneLoadRequest : public LoadRequest {
public:
    SceneLoadRequest(const char* fileName, const char* folder);
    ~SceneLoadRequest() override;
    void Read() override;
    bool CompleteStep() override;
    void* Complete() override;

private:
    std::string fileName;
    std::string folder;
    std::unique_ptr<SceneFilePlan> plan;
    std::unique_ptr<MediaPrefetch> media;
    FilePath where;
    // The scene being built on the main thread, until Complete hands it over.
    std::unique_ptr<Scene> scene;
    std::unique_ptr<SceneBuilder> builder;
};

// The loader's request builder for scene files (CoreImports.makeLoadRequest).
std::unique_ptr<LoadRequest> MakeSceneLoadRequest(const char* fileName, const char* folder);
