/*
 * Forwards to the global effect library, giving null when there is no library, no name or an empty
 * name, and gives a set's file path or null.
 */
#include "ui/UIEffectSets.h"

#include "effects/EffectLibrary.h"
#include "ui/UIEffectSet.h"

UIEffectSet* GetUIEffectSet(const char* file, const char* folder, MediaArchive* archive)
{
    return g_EffectLibrary && file && *file ? g_EffectLibrary->GetUIEffectSet(file, folder, archive) : nullptr;
}

const FilePath* GetUIEffectSetPath(const UIEffectSet* set) { return set ? &set->GetFilePath() : nullptr; }
