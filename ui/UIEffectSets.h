// The forms' way to the shared UI effect sets of the effect library: the set
// named by a form's "$effects" key, and the file a set was read from.
#pragma once

class FilePath;
class MediaArchive;
class UIEffectSet;

UIEffectSet* GetUIEffectSet(const char* file, const char* folder, MediaArchive* archive);
const FilePath* GetUIEffectSetPath(const UIEffectSet* set);
