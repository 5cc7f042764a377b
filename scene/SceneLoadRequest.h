// SceneLoadRequest: the background loader's request for one scene file. On
// the worker it reads the file, parses it into a plan and reads the media the
// plan names into memory (images and the meshes' textures decoded), a short
// part at a time; then, in the slices the main thread hands the worker, it
// builds the scene and its objects from the plan and the fetched media,
// counting each node as it is built. Textures and buffers made there wait
// for the main thread (platform/DeviceThread.h), which makes them a few
// milliseconds per frame before the scene is handed over. A node whose file
// is missing stays in the scene as a MissingNode, and an effect or cut-scene
// line whose file is missing is kept on the scene as read, so that the
// editor, which opens scenes this way, writes them back when it saves. The result is a
// new Scene the callback's owner takes; it has no file name when the file
// could not be read or was no scene file (no section of one, and not cut
// inside its first key). A file cut short is logged as damaged and built up
// to the cut; its scene's file path does not count as loaded.
#pragma once

#include <memory>
#include <string>

#include "core/AsyncLoader.h"
#include "core/FilePath.h"

class MediaPrefetch;
class MemoryFile;
class Scene;
class SceneBuilder;
class SceneMediaFetch;
struct SceneFilePlan;

class SceneLoadRequest : public LoadRequest {
public:
    SceneLoadRequest(const char* fileName, const char* folder);
    ~SceneLoadRequest() override;
    bool ReadStep() override;
    bool BuildsOnWorker() const override { return true; }
    bool BuildStep(std::chrono::steady_clock::duration budget) override;
    bool CompleteStep() override;
    void* Complete() override;

private:
    std::string fileName;
    std::string folder;
    bool opened = false;
    std::unique_ptr<SceneFilePlan> plan;
    std::unique_ptr<MediaPrefetch> media;
    std::unique_ptr<SceneMediaFetch> fetch;
    FilePath where;
    // The scene being built, until Complete hands it over.
    std::unique_ptr<Scene> scene;
    std::unique_ptr<SceneBuilder> builder;
};

// The loader's request builder for scene files (CoreImports.makeLoadRequest).
std::unique_ptr<LoadRequest> MakeSceneLoadRequest(const char* fileName, const char* folder);
