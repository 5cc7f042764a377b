/*
 * Holds an effect set's effects in one list per kind, each list owning its effects through
 * unique_ptr. Read parses the keyed blocks of a set file, Text renders them back in kind order,
 * and Write drops flat tracks before saving that text. The file constructor registers with the
 * global effect library only when the data read whole, while the default constructor registers
 * whenever a library exists; the destructor calls RemoveUIEffectSet in every case. Count, Get and
 * Remove treat out-of-range kinds and indices as empty.
 */
#include "ui/UIEffectSet.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core/MemoryFile.h"
#include "core/MissingFileLog.h"
#include "effects/Effect.h"
#include "effects/EffectLibrary.h"
#include "effects/KeyTrack.h"
#include "ui/UIFileText.h"

namespace {
constexpr const char* kKindKeys[kUIEffectKindCount] = {"$intro",  "$outro", "$fstay",  "$floop",
                                                       "$menter", "$mexit", "$action", "$cust"};

// A linear match against the eight keys; any other token gives -1, which Read skips.
int KindOfKey(const char* token)
{
    for (int kind = 0; kind < kUIEffectKindCount; ++kind)
        if (!std::strcmp(token, kKindKeys[kind])) return kind;
    return -1;
}
}  // namespace

// Out-of-range kinds give an empty string rather than null.
const char* UIEffectSet::KindKey(int kind) { return kind >= 0 && kind < kUIEffectKindCount ? kKindKeys[kind] : ""; }

UIEffectSet::UIEffectSet()
{
    if (g_EffectLibrary) g_EffectLibrary->AddUIEffectSet(this);
}

UIEffectSet::UIEffectSet(const char* fileName, const char* folder, MediaArchive* archive)
{
    // OpenMediaFile fills file with the path found; kMissingParticles is passed as the log kind
    // for a file found nowhere.
    std::unique_ptr<MemoryFile> data = OpenMediaFile(fileName, folder, archive, kMissingParticles, &file);
    if (!data) {
        // Kept under the name asked for, so the library finds it again
        // instead of logging the same missing file once per form.
        file.Set(fileName, nullptr);
        return;
    }
    if (!Read(*data, folder, archive)) {
        // Damaged (cut short): as good as missing, and nothing of it kept.
        kinds.clear();
        file.Set(fileName, nullptr);
        if (g_MissingFileLog) g_MissingFileLog->Add(kMissingParticles, fileName);
        return;
    }
    // Only a set that read whole is registered and marked loaded; both early returns leave it out
    // of the library.
    if (g_EffectLibrary) g_EffectLibrary->AddUIEffectSet(this);
    file.SetLoaded(1);
}

UIEffectSet::~UIEffectSet()
{
    if (g_EffectLibrary) g_EffectLibrary->RemoveUIEffectSet(this);
}

int UIEffectSet::Count(int kind) const
{
    // Lists are grown lazily by Add, so a kind never added reads as 0 even below
    // kUIEffectKindCount.
    return kind >= 0 && kind < int(kinds.size()) ? int(kinds[size_t(kind)].size()) : 0;
}

Effect* UIEffectSet::Get(int kind, int i) const
{
    return i >= 0 && i < Count(kind) ? kinds[size_t(kind)][size_t(i)].get() : nullptr;
}

void UIEffectSet::Add(int kind, Effect* effect)
{
    // The set takes ownership of the effect. Kinds at or above kUIEffectKindCount are accepted
    // here, but Text writes only the first eight.
    if (kind < 0 || !effect) return;
    // Example: Add(3, e) on an empty set resizes to 4 lists, with kinds 0..2 left empty.
    if (int(kinds.size()) <= kind) kinds.resize(size_t(kind) + 1);
    kinds[size_t(kind)].emplace_back(effect);
}

void UIEffectSet::Remove(int kind, int i, bool deleteIt)
{
    if (i < 0 || i >= Count(kind)) return;
    std::vector<std::unique_ptr<Effect>>& list = kinds[size_t(kind)];
    // release() before erase stops the unique_ptr from deleting the effect, so ownership passes
    // back to the caller.
    if (!deleteIt) list[size_t(i)].release();  // its caller keeps it
    list.erase(list.begin() + i);
}

bool UIEffectSet::Read(MemoryFile& data, const char* folder, MediaArchive* archive)
{
    UIFileReader in(data);
    while (in.HasData()) {
        const int kind = KindOfKey(in.Token());
        // Any token that is not a kind key is skipped on its own, and reading goes on with the
        // next token.
        if (kind < 0) continue;
        const int32_t count = in.Int();
        data.SkipPast('{', false);
        // Every effect consumes data, so the count is bounded by the bytes.
        int32_t read = 0;
        for (; read < count && data.HasData(); ++read) {
            // The effect is added before the closed check, so a half-parsed effect stays in the
            // set and is freed with it.
            auto* effect = new Effect(1.0f, in.Quoted());
            const bool closed = effect->Parse(data, folder, archive);
            Add(kind, effect);
            if (!closed) return false;
        }
        // A file cut short ends before the block's last effect is whole.
        if (read < count) return false;
    }
    return true;
}

bool UIEffectSet::Write(const char* path)
{
    // Tracks are walked from the end so that the index shift of RemoveTrack skips none. This
    // changes the set even when the write then fails.
    for (std::vector<std::unique_ptr<Effect>>& list : kinds)
        for (const std::unique_ptr<Effect>& effect : list)
            for (int t = effect->GetTrackCount() - 1; t >= 0; --t)
                if (effect->GetTrack(t)->IsFlat(0.0f, 0.01f)) effect->RemoveTrack(t, true);

    const std::string out = Text();
    // Through the atomic writer: a failed save leaves the old file whole.
    if (!WriteWholeFile(path, out.data(), out.size())) return false;
    // The path is recorded only after a successful write.
    file.Set(path, nullptr);
    return true;
}

std::string UIEffectSet::Text() const
{
    std::string out;
    for (int kind = 0; kind < kUIEffectKindCount; ++kind) {
        if (!Count(kind)) continue;
        // Example: two intro effects give the header "$intro 2 {"; empty kinds write nothing at
        // all.
        out += std::string(kKindKeys[kind]) + " " + std::to_string(Count(kind)) + " {\n";
        for (const std::unique_ptr<Effect>& effect : kinds[size_t(kind)]) {
            out += std::string("\"") + effect->GetFileName() + "\" ";
            effect->Write(out);
        }
        out += "}\n";
    }
    return out;
}
