#include "scene/SceneLoadRequest.h"

#include "core/MediaPrefetch.h"
#include "core/MemoryFile.h"
#include "platform/DeviceThread.h"
#include "scene/Scene.h"
#include "scene/SceneFile.h"
#include "scene/SceneFilePlan.h"

SceneLoadRequest::SceneLoadRequest(const char* fileName, const char* folder)
    : fileName(fileName ? fileName : ""), folder(folder ? folder : "")
{}

// The scene, with what is left of its objects, goes with the request when the
// load is dropped.
SceneLoadRequest::~SceneLoadRequest() = default;

bool SceneLoadRequest::ReadStep()
{
    if (!opened) {
        opened = true;
        std::unique_ptr<MemoryFile> data = OpenSceneFile(fileName.c_str(), folder.c_str(), nullptr, where);
        if (!data) return true;
        plan = ParseSceneFile(*data, this, &where);
        media = std::make_unique<MediaPrefetch>();
        fetch = std::make_unique<SceneMediaFetch>(*plan, folder.c_str());
        return false;
    }
    if (!fetch) return true;
    return fetch->Fetch(*media, AsyncLoader::kSliceBudget);
}

bool SceneLoadRequest::BuildStep(std::chrono::steady_clock::duration budget)
{
    if (!scene) {
        // As the scene's loading constructor does: a scene even when its
        // file could not be read. A file in which the reader found no section
        // it knows, and that was no scene file cut short, was not a scene
        // file: the scene stays nameless, as one whose file could not be read.
        scene = std::make_unique<Scene>(nullptr);
        if (!plan || (plan->sections.empty() && !plan->cut)) return true;
        scene->GetFilePath().Set(where.GetFullPath(), where.GetArchive());
        scene->GetFilePath().SetLoaded(plan->whole);
        scene->SetModified(false, false);
        // The editor opens scenes this way and saves them again: a node
        // whose file is missing keeps its place, so a save does not drop it.
        builder = std::make_unique<SceneBuilder>(scene.get(), *plan, folder.c_str(), nullptr, this, true);
    }
    if (!builder) return true;
    const ScopedMediaPrefetch fetched(media.get());
    return builder->Build(budget);
}

bool SceneLoadRequest::CompleteStep()
{
    // The textures and buffers the worker made get their GL objects here.
    return MakeDeferredResourcesResident(AsyncLoader::kSliceBudget);
}

void* SceneLoadRequest::Complete()
{
    // A request that was not built on a worker (LoadNow) is built here.
    while (!BuildStep(std::chrono::steady_clock::duration::max())) {
    }
    MakeDeferredResourcesResident(std::chrono::steady_clock::duration::max());
    builder.reset();
    plan.reset();
    fetch.reset();
    media.reset();
    return scene.release();
}

std::unique_ptr<LoadRequest> MakeSceneLoadRequest(const char* fileName, const char* folder)
{
    return std::make_unique<SceneLoadRequest>(fileName, folder);
}
