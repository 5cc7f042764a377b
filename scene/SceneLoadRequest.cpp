#include "scene/SceneLoadRequest.h"

#include <chrono>

#include "core/MediaPrefetch.h"
#include "core/MemoryFile.h"
#include "scene/Scene.h"
#include "scene/SceneFile.h"
#include "scene/SceneFilePlan.h"

SceneLoadRequest::SceneLoadRequest(const char* fileName, const char* folder)
    : fileName(fileName ? fileName : ""), folder(folder ? folder : "")
{}

SceneLoadRequest::~SceneLoadRequest() = default;

void SceneLoadRequest::Read()
{
    std::unique_ptr<MemoryFile> data = OpenSceneFile(fileName.c_str(), folder.c_str(), nullptr, where);
    if (!data) return;
    plan = ParseSceneFile(*data, this);
    media = std::make_unique<MediaPrefetch>();
    FetchSceneMedia(*plan, folder.c_str(), *media, this);
}

namespace {
// The main thread's share of a frame that a background scene may take.
constexpr std::chrono::milliseconds kFrameBudget{4};
}  // namespace

bool SceneLoadRequest::CompleteStep()
{
    if (!scene) {
        // As the scene's loading constructor does: a scene even when its
        // file could not be read.
        scene = std::make_unique<Scene>(nullptr);
        if (!plan) return true;
        scene->GetFilePath().Set(where.GetFullPath(), where.GetArchive());
        scene->SetModified(false, false);
        builder = std::make_unique<SceneBuilder>(scene.get(), *plan, folder.c_str(), nullptr, nullptr);
    }
    if (!builder) return true;
    const ScopedMediaPrefetch fetched(media.get());
    return builder->Build(kFrameBudget);
}

void* SceneLoadRequest::Complete()
{
    if (!scene || (builder && !builder->IsDone())) {
        CompleteStep();
        const ScopedMediaPrefetch fetched(media.get());
        if (builder) builder->Build(std::chrono::steady_clock::duration::max());
    }
    builder.reset();
    plan.reset();
    media.reset();
    return scene.release();
}

std::unique_ptr<LoadRequest> MakeSceneLoadRequest(const char* fileName, const char* folder)
{
    return std::make_unique<SceneLoadRequest>(fileName, folder);
}
