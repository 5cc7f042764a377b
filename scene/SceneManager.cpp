#include "scene/SceneManager.h"

#include <algorithm>

#include "core/FileNames.h"
#include "scene/Scene.h"

SceneManager* g_SceneManager = nullptr;

SceneManager::~SceneManager() { DeleteAll(); }

bool SceneManager::Remove(Scene* scene)
{
    auto it = std::find(scenes.begin(), scenes.end(), scene);
    if (it == scenes.end()) return false;
    scenes.erase(it);
    return true;
}

void SceneManager::RenumberAfter(uint32_t index)
{
    for (Scene* s : scenes)
        if (s->GetIndex() > index) s->SetIndexRaw(s->GetIndex() - 1);
}

Scene* SceneManager::FindByIndex(uint32_t index) const
{
    for (Scene* s : scenes)
        if (s->GetIndex() == index) return s;
    return nullptr;
}

Scene* SceneManager::FindByFileName(const char* name) const
{
    char part[kPathBufferSize] = {};
    GetFileNamePart(part, name ? name : "");
    for (Scene* s : scenes)
        if (s->GetFilePath().IsNamed(part)) return s;
    return nullptr;
}

void SceneManager::DeleteAll()
{
    // While busy the scenes do not unregister, so each is deleted exactly once.
    busy = 1;
    std::vector<Scene*> list;
    list.swap(scenes);
    for (Scene* s : list) delete s;
    busy = 0;
}
