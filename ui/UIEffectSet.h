// UIEffectSet: the effects a form's controls play, grouped by effect kind
// (intro, outro, focus stay and loop, mouse enter and exit, action, custom),
// read from a UI effect-set file. Controls pick an effect of a kind by its
// 1-based number in their effect bits. The effect library owns every set and
// hands forms that name the same file the same set.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/FilePath.h"

class Effect;
class MediaArchive;
class MemoryFile;

inline constexpr int kUIEffectKindCount = 8;

class UIEffectSet {
public:
    // An empty set, listed with the effect library.
    UIEffectSet();
    // Reads the set from the archive, else the media lookup ("KVParticles"
    // and the data archive). A missing file is logged (kind 4) and gives an
    // empty set that keeps the name it was asked for; so does a damaged one
    // (cut short), which is logged the same way.
    UIEffectSet(const char* file, const char* folder, MediaArchive* archive);
    UIEffectSet(const UIEffectSet&) = delete;
    UIEffectSet& operator=(const UIEffectSet&) = delete;
    ~UIEffectSet();

    int Count(int kind) const;
    Effect* Get(int kind, int i) const;
    void Add(int kind, Effect* effect);
    void Remove(int kind, int i, bool deleteIt);

    // Appends the blocks of a set file; false when the data end before a
    // block's effects are whole (what was read stays).
    bool Read(MemoryFile& file, const char* folder, MediaArchive* archive);
    // Drops the tracks that stay at 0 and writes the set. False, keeping the
    // set's file reference, when the file cannot be created.
    bool Write(const char* path);
    // The set's file text as written.
    std::string Text() const;

    const FilePath& GetFilePath() const { return file; }

    // The block key of each kind ("$intro", ...).
    static const char* KindKey(int kind);

private:
    std::vector<std::vector<std::unique_ptr<Effect>>> kinds;
    FilePath file;
};
