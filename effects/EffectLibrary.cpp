/*
 * Looks up and keeps effects and user-interface effect sets by the file-name part of their path,
 * so each file is loaded once, and keeps plain pointer lists of live instances and players. Effect
 * sets are made, named and destroyed only through the hooks in g_EffectsImports; without them no
 * set is found or made. While the destructor runs, clearing makes RemoveUIEffectSet return at
 * once, so a set that removes itself while being destroyed does not erase from the list being
 * walked.
 */
#include "effects/EffectLibrary.h"

#include <algorithm>

#include "core/EngineString.h"
#include "core/Utilities.h"
#include "effects/Effect.h"
#include "effects/EffectInstance.h"
#include "effects/EffectsImports.h"

// Starts null; callers check it before use, as KeyframeEffectOps does.
EffectLibrary* g_EffectLibrary = nullptr;

namespace {

// Erases the entry; the latest registrations are the likeliest to go first.
template <class T>
void EraseEntry(std::vector<T*>& list, T* item)
{
    // Searches from the back; std::next(it).base() is the forward iterator at the same element, so
    // only the last matching entry goes, and an absent item changes nothing.
    auto it = std::find(list.rbegin(), list.rend(), item);
    if (it != list.rend()) list.erase(std::next(it).base());
}

EngineString NamePart(const char* file)
{
    EngineString part;
    // A null file gives an empty part.
    if (file) GetFileNamePartString(part, file);
    return part;
}

}  // namespace

EffectLibrary::~EffectLibrary()
{
    clearing = true;
    for (Effect*& e : effects) {
        // Each slot is nulled after its delete, and ForgetTrack skips null slots.
        delete e;
        e = nullptr;
    }
    for (UIEffectSet*& s : effectSets) {
        // Without a destroy hook the set is only dropped from the list, not freed.
        if (s && g_EffectsImports.uiEffectSets.destroy) g_EffectsImports.uiEffectSets.destroy(s);
        s = nullptr;
    }
    clearing = false;
}

Effect* EffectLibrary::FindEffect(const char* file) const
{
    const EngineString part = NamePart(file);
    for (Effect* e : effects)
        if (e->GetName().IsNamed(part.CStr())) return e;
    return nullptr;
}

Effect* EffectLibrary::GetEffect(const char* file, const char* folder, MediaArchive* archive)
{
    if (Effect* found = FindEffect(file)) return found;
    // A file that fails to load still gets an entry, so later calls for it return that same
    // unloaded effect.
    effects.push_back(new Effect(file, folder, archive));
    return effects.back();
}

Effect* EffectLibrary::CreateEffect(float endTime, const char* file)
{
    // No lookup: two calls with one file make two effects.
    effects.push_back(new Effect(endTime, file));
    return effects.back();
}

UIEffectSet* EffectLibrary::FindUIEffectSet(const char* file) const
{
    if (!g_EffectsImports.uiEffectSets.fileName) return nullptr;
    const EngineString part = NamePart(file);
    for (UIEffectSet* s : effectSets) {
        // Null slots, which only the destructor leaves, are skipped.
        const char* name = s ? g_EffectsImports.uiEffectSets.fileName(s) : nullptr;
        if (name && EqualsNoCase(NamePart(name).CStr(), part.CStr())) return s;
    }
    return nullptr;
}

UIEffectSet* EffectLibrary::GetUIEffectSet(const char* file, const char* folder, MediaArchive* archive)
{
    if (UIEffectSet* found = FindUIEffectSet(file)) return found;
    if (!g_EffectsImports.uiEffectSets.load) return nullptr;
    UIEffectSet* set = g_EffectsImports.uiEffectSets.load(file, folder, archive);
    // load may return null, which AddUIEffectSet ignores; a set that added itself while loading is
    // not listed twice.
    AddUIEffectSet(set);
    return set;
}

void EffectLibrary::AddUIEffectSet(UIEffectSet* set)
{
    if (set && std::find(effectSets.begin(), effectSets.end(), set) == effectSets.end()) effectSets.push_back(set);
}

void EffectLibrary::RemoveUIEffectSet(UIEffectSet* set)
{
    if (clearing) return;
    auto it = std::find(effectSets.begin(), effectSets.end(), set);
    if (it != effectSets.end()) effectSets.erase(it);
}

void EffectLibrary::RemoveInstance(EffectInstance* instance) { EraseEntry(instances, instance); }

void EffectLibrary::RemovePlayer(TrackPlayer* player) { EraseEntry(players, player); }

void EffectLibrary::ForgetTrack(KeyTrack* track)
{
    for (Effect* e : effects)
        if (e) e->ForgetTrack(track);
    // With restore false the targets keep their current values instead of going back to their
    // bases.
    for (EffectInstance* in : instances) in->DetachTrack(track, false);
}
