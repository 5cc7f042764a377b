/*
 * Keeps the registered scenes numbered and finds them, either by index or by the file-name part of
 * a path.
 */
#include "scene/SceneManager.h"

#include "core/FileNames.h"
#include "scene/Scene.h"

SceneManager* g_SceneManager = nullptr;

SceneManager::~SceneManager() { DeleteAll(); }

void SceneManager::DeleteAll() { scenes.DeleteAll(); }

void SceneManager::RenumberAfter(uint32_t index)
{
    // Used when the scene at index leaves: with indexes 0, 1, 2 and 3, and index 1, scenes 2 and 3
    // become 1 and 2.
    for (Scene* s : scenes.GetAll())
        if (s->GetIndex() > index) s->SetIndexRaw(s->GetIndex() - 1);
}

Scene* SceneManager::FindByIndex(uint32_t index) const
{
    return scenes.FindFirst([index](const Scene& s) { return s.GetIndex() == index; });
}

Scene* SceneManager::FindByFileName(const char* name) const
{
    char part[kPathBufferSize] = {};
    // A null name is searched for as an empty one, and only the name part of either path is
    // compared.
    GetFileNamePart(part, name ? name : "");
    return scenes.FindFirst([&part](const Scene& s) { return s.GetFilePath().IsNamed(part); });
}
