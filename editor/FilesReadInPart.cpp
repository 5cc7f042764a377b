/*
 * Finds the files beside a scene that were read only in part and that a save of given objects
 * would write, and words the notices and the replace question about them. FilesReadInPartOf walks
 * the objects, collects each file through OwnFileReadInPart and EffectFileReadInPart, and passes
 * each through AddOnce, which drops empty paths and repeats.
 */
#include "editor/FilesReadInPart.h"

#include <algorithm>

#include "core/FilePath.h"
#include "core/PathResolver.h"
#include "effects/Effect.h"
#include "effects/EffectInstance.h"
#include "effects/Particles.h"
#include "scene/RenderObject.h"

namespace {

// The full path is what a save writes; the bare file name is what messages show.
FileReadInPart FileOf(const FilePath& path) { return {path.GetFullPath(), path.GetFileName()}; }

// The file of the object's effect, when the effect holds less than it.
FileReadInPart EffectFileReadInPart(const RenderObject& object)
{
    const EffectInstance* instance = object.GetEffect();
    const Effect* effect = instance ? instance->GetEffect() : nullptr;
    // No effect, an unloaded effect or one read whole all give an empty path, which AddOnce skips.
    if (!effect || !effect->IsLoaded() || effect->IsReadWhole()) return {};
    return FileOf(effect->GetName());
}

void AddOnce(std::vector<FileReadInPart>& files, FileReadInPart file)
{
    if (file.path.empty()) return;
    // Repeats are matched by path alone, and the first entry keeps its name.
    if (std::ranges::any_of(files, [&](const FileReadInPart& f) { return f.path == file.path; })) return;
    files.push_back(std::move(file));
}

}  // namespace

FileReadInPart OwnFileReadInPart(const RenderObject& object)
{
    // Only particle systems have an own file here; every other type gives an empty path.
    if (object.GetType() != kTypeParticles) return {};
    const auto& particles = static_cast<const Particles&>(object);
    // A system without settings was not read at all: nothing of it is saved.
    if (!particles.HasSettings() || particles.IsReadWhole()) return {};
    return FileOf(particles.GetAssetName());
}

std::vector<FileReadInPart> FilesReadInPartOf(const std::vector<RenderObject*>& objects, bool effects)
{
    std::vector<FileReadInPart> files;
    for (RenderObject* object : objects) {
        if (!object) continue;
        AddOnce(files, OwnFileReadInPart(*object));
        if (effects) AddOnce(files, EffectFileReadInPart(*object));
        // A mesh's save writes its modified descendants too, each over its
        // own file.
        if (object->GetType() != kTypeMesh) continue;
        std::vector<RenderObject*> descendants;
        object->GetHierarchy(descendants, false);
        for (const RenderObject* descendant : descendants)
            if (descendant->IsModified()) AddOnce(files, OwnFileReadInPart(*descendant));
    }
    return files;
}

std::string FilesReadInPartNotice(const std::vector<std::string>& names, size_t room)
{
    // No names give an empty string; one name gives the single-file wording.
    if (names.size() < 2) return names.empty() ? std::string() : ReadInPartNotice(names.front());
    const std::string tail = " were read only in part: a save replaces them with what was read";
    std::string list;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string next = (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
        // The first name always goes in; a later one goes in only while the list, the name, the
        // tail and 5 more characters (the length of ", ...") fit in room. Otherwise ", ..." ends
        // the list.
        if (i > 0 && list.size() + next.size() + tail.size() + 5 > room) {
            list += ", ...";
            break;
        }
        list += next;
    }
    return list + tail;
}

bool MayWriteOverFileReadInPart(const std::string& path, const FileReadInPart& file, const AskQuestion& ask)
{
    // Nothing is asked when the write goes to another file.
    if (!WriteReplacesFile(path.c_str(), file.path.c_str())) return true;
    return MayReplaceFileReadInPart(file.name, ask);
}

std::string KeptFileNotice(const char* what, const FileReadInPart& file)
{
    return std::string(what) + " not saved: " + file.name + " was read only in part and stays as it was";
}
