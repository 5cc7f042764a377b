#include "ui/UIEffectSets.h"

UIEffectSet* GetUIEffectSet(const char*, const char*, MediaArchive*) { return nullptr; }
const FilePath* GetUIEffectSetPath(const UIEffectSet*) { return nullptr; }
