/*
 * Keeps every Font it creates in one owning list and finds them by file name part, so a repeated
 * request returns the existing object instead of loading again. A font whose file did not load is
 * still kept and returned, and its name is also put in a failed list that GetFont checks before
 * loading, so the failure is not repeated. Remove takes a font out of both lists before deleting
 * it.
 */
#include "render/FontManager.h"

#include <algorithm>

#include "core/FileNames.h"

FontManager* g_FontManager = nullptr;

namespace {

EngineString NamePart(const char* file)
{
    EngineString name;
    GetFileNamePartString(name, file);
    return name;
}

}  // namespace

FontManager::~FontManager()
{
    for (Font* f : fonts) delete f;
    fonts.clear();
}

Font* FontManager::GetFont(const char* file, const char* folder, MediaArchive* archive)
{
    // Failed fonts are matched through the name kept in the failed list, not through their stored
    // path.
    if (Font* f = Find(file)) return f;
    // A font that failed once is not looked for (and reported) again on every request.
    const EngineString name = NamePart(file);
    for (const auto& [failedName, font] : failed)
        if (failedName.EqualsNoCase(name)) return font;
    return Load(file, folder, archive);
}

Font* FontManager::Find(const char* file) const
{
    const EngineString name = NamePart(file);
    // An empty name part matches no font and returns null.
    if (name.empty()) return nullptr;
    for (Font* f : fonts)
        if (f->GetFilePath().IsNamed(name.CStr())) return f;
    return nullptr;
}

Font* FontManager::Load(const char* file, const char* folder, MediaArchive* archive)
{
    Font* f = new Font(file, folder, archive);
    fonts.push_back(f);
    // The Font is returned even when it did not load, so callers get a non-null object either way.
    if (!f->IsLoaded()) failed.emplace_back(NamePart(file), f);
    return f;
}

bool FontManager::Remove(const char* file)
{
    Font* f = Find(file);
    if (!f) return false;
    // The failed entry is dropped before the delete, so no entry is left holding the freed
    // pointer.
    std::erase_if(failed, [f](const auto& entry) { return entry.second == f; });
    fonts.erase(std::find(fonts.begin(), fonts.end(), f));
    delete f;
    return true;
}
