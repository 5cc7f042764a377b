#include "scene/SceneLoadRequest.h"

#include "core/MemoryFile.h"
#include "scene/Scene.h"
#include "scene/SceneFile.h"

SceneLoadRequest::SceneLoadRequest(const char* fileName, const char* folder)
    : fileName(fileName ? fileName : ""), folder(folder ? folder : "")
{}

SceneLoadRequest::~SceneLoadRequest() = default;

void SceneLoadRequest::Read() { data = OpenSceneFile(fileName.c_str(), folder.c_str(), nullptr, where); }

void* SceneLoadRequest::Complete()
{
    // As the scene's loading constructor does: a scene even when its file
    // could not be read.
    auto* scene = new Scene(nullptr);
    ReadOpenedSceneFile(scene, data.get(), where, folder.c_str(), nullptr, this);
    data.reset();
    return scene;
}

std::unique_ptr<LoadRequest> MakeSceneLoadRequest(const char* fileName, const char* folder)
{
    return std::make_unique<SceneLoadRequest>(fileName, folder);
}
