/*
 * Reads a level text of keyed values, builds one DFScript per listed name and plays them through
 * playOrder, a list of indices into scripts that Update walks by orderIndex. Every writer first
 * gathers one name per script, then checks the level name and those names with TextQuotedFault
 * before anything is written. SaveState writes the clock, position, running flag and order, then
 * each script's block in file order. LoadState reads the level file again before those blocks,
 * because they are matched to scripts only by position. The editing methods keep every playOrder
 * entry a valid index into scripts.
 */
#include "game/levels/DFLevel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "core/MemoryFile.h"
#include "core/PathResolver.h"
#include "core/Random.h"
#include "game/levels/DFScript.h"
#include "game/levels/LevelHost.h"
#include "game/levels/LevelText.h"

namespace {
// Seconds passed to AnnounceLastWave when, in campaign play, the script last in file order ends.
constexpr float kLastWaveSeconds = 7.0f;
// The hardest difficulty a script has.
constexpr int kTopDifficulty = 6;
// A saved level name is read into 268 bytes with its terminator.
constexpr int32_t kMaxSavedName = 267;
}  // namespace

DFLevel::DFLevel(const char* fileName, const char* folder, MediaArchive* archive)
{
    // The result is dropped here; readWhole records whether a text was found.
    ReadFile(fileName, folder, archive);
}

DFLevel::DFLevel() = default;
DFLevel::~DFLevel() = default;

bool DFLevel::ReadFile(const char* fileName, const char* folder, MediaArchive* archive)
{
    // When no text opens, Load does not run, so nothing is reset here; LoadState clears the
    // scripts and file beforehand.
    std::unique_ptr<MemoryFile> text = OpenLevelText(fileName, folder, archive, file);
    readWhole = text != nullptr;
    if (!text) return false;
    Load(*text, folder, archive);
    return true;
}

bool DFLevel::Load(MemoryFile& text, const char* folder, MediaArchive* archive)
{
    // Progress and scripts go before reading; duration is zeroed so a file without "$dur" leaves
    // 0, while name, hiScore and background keep their values.
    elapsed = 0.0f;
    duration = 0.0f;
    scripts.clear();
    playOrder.clear();
    orderIndex = 0;
    LevelTextReader in(text);
    while (in.HasData()) {
        const std::string_view token = in.Token();
        // Taken right after the token and before its value is read, so it tells where the token
        // itself stands.
        const bool inPassedValue = in.InPassedValue();
        bool known = true;
        if (token == "$bg") {
            background = in.Int();
        } else if (token == "$sn") {
            name = EngineString(in.Quoted().c_str());
        } else if (token == "$hi") {
            hiScore = in.Int();
        } else if (token == "$dur") {
            duration = in.Float();
        } else if (token == "$scripts") {
            // At most the count written, and never past the block or the
            // data: a count is no reason to make anything.
            const int count = in.Int();
            in.OpenBlock();
            int k = 0;
            for (; k < count && in.AtQuoted(); ++k) {
                const std::string scriptName = in.Quoted();
                // Each script goes to the end of both scripts and playOrder, so a fresh load plays
                // in file order; a script whose file is missing is still added.
                playOrder.push_back(int32_t(scripts.size()));
                scripts.push_back(std::make_unique<DFScript>(scriptName.c_str(), folder, archive));
            }
            // Fewer names than the count, for example two names under "$scripts 3", marks the text
            // not whole but keeps both scripts.
            if (k < count) in.NotWhole();
            in.CloseBlock();
        } else if (token == "$hin") {
            // A key of level files this reader passes over: the value is
            // checked, and its token then read and skipped as before.
            in.PassOver(false);
        } else {
            known = false;
        }
        // A key inside the value passed over, or a token that is no key.
        if (!token.empty() && known == inPassedValue) in.NotWhole();
    }
    // Only the level's own text decides this; each script keeps its own flag.
    readWhole = in.IsWhole();
    return readWhole;
}

void DFLevel::Write(std::FILE* out) const
{
    std::vector<std::string> names;
    // GetLevelName keeps the asked-for name of a script whose file was not found.
    for (const auto& script : scripts) names.emplace_back(script->GetLevelName());
    WriteNamed(out, names);
}

void DFLevel::WriteNamed(std::FILE* out, const std::vector<std::string>& names) const
{
    // "$dur" is the stored duration, not a fresh sum of the scripts.
    std::fprintf(out, "$bg %d\r\n$sn \"%s\"\r\n$hi %d\r\n$dur %f\r\n", background, name.c_str(), hiScore,
                 double(duration));
    // With no scripts the whole "$scripts" block is left out, and a later Load then finds no
    // scripts.
    if (names.empty()) return;
    std::fprintf(out, "$scripts %d {\r\n", int(names.size()));
    for (const std::string& script : names) std::fprintf(out, "\t\"%s\"\r\n", script.c_str());
    std::fprintf(out, "}\r\n");
}

bool DFLevel::Save(const char* path, TextFault* fault)
{
    std::vector<std::string> names;
    for (const auto& script : scripts) names.emplace_back(script->GetLevelName());
    return WriteNamedTo(path, names, fault);
}

bool DFLevel::WriteNamedTo(const char* path, const std::vector<std::string>& names, TextFault* fault)
{
    // A name written between quotes as it stands would read back as another
    // (a quote ends it early, a blank in front is dropped) and leave the
    // rest of the file to be read in part.
    TextFault found;
    // The level name is checked first and flagged with levelName; the script names follow in
    // order, and the loop stops at the first fault.
    if ((found.fault = TextQuotedFault(name.c_str()))) {
        found.text = name.c_str();
        found.levelName = true;
    }
    for (size_t i = 0; !found.fault && i < names.size(); ++i)
        if ((found.fault = TextQuotedFault(names[i]))) found.text = names[i];
    if (found.fault) {
        if (fault) *fault = found;
        return false;
    }
    // A failed write returns false without filling fault.
    if (!WriteLevelText(path, [&](std::FILE* out) { WriteNamed(out, names); })) return false;
    Written(path);
    return true;
}

void DFLevel::Written(const char* path)
{
    // Only a level not read from an archive, written over its own file, counts as whole again.
    if (!file.GetArchive() && WriteReplacesFile(path, file.GetFullPath())) readWhole = true;
}

bool DFLevel::SaveFor(const char* path, const char* folder, MediaArchive* archive, std::vector<std::string>& notFound,
                      TextFault* fault)
{
    std::vector<std::string> names;
    for (const auto& script : scripts) {
        const FilePath& file = script->GetFile();
        // A script with a path is named through LevelTextName; an empty result falls back to the
        // script's level name.
        std::string named = *file.GetFullPath() ? LevelTextName(file, folder, archive) : std::string();
        if (named.empty()) {
            // Kept by its name; a missing script's is found once its file is back.
            named = script->GetLevelName();
            // Only a script with no path can be found by name; one whose path gave no name is
            // always listed as not found unless its name is empty, and each name is listed once,
            // in file order.
            const bool found = !*file.GetFullPath() && LevelTextFinds(named.c_str(), folder, archive, file);
            if (!found && !named.empty() && std::find(notFound.begin(), notFound.end(), named) == notFound.end())
                notFound.push_back(named);
        }
        names.push_back(named);
    }
    return WriteNamedTo(path, names, fault);
}

void DFLevel::Rewind()
{
    orderIndex = 0;
    elapsed = 0.0f;
    for (const auto& script : scripts) {
        // The stopped flag is left as it is.
        script->elapsed = 0.0f;
        script->nextKey = 0;
    }
}

void DFLevel::Restart()
{
    Rewind();
    running = true;
}

void DFLevel::Update(LevelHost* world, float dt)
{
    const int i = GetCurrentScriptIndex();
    if (i >= 0) {
        DFScript& script = *scripts[size_t(i)];
        script.Update(world, dt);
        // The level moves on at most one position per tick, and script.elapsed is not reset here.
        if (script.elapsed >= script.duration) {
            const bool campaign = !world || world->IsCampaignPlay();
            // The test is the last index in file order, not the last position: with the order [2,
            // 0, 1] over three scripts, the announcement comes when script 2 ends at the first
            // position.
            if (campaign && size_t(i) + 1 == scripts.size() && world) world->AnnounceLastWave(kLastWaveSeconds);
            ++orderIndex;
        }
    }
    // Past the end of the order, GetCurrentScriptIndex gives -1 and only this clock runs.
    elapsed += dt;
}

void DFLevel::SkipCurrentScript()
{
    const int i = GetCurrentScriptIndex();
    if (i < 0) return;
    const DFScript& script = *scripts[size_t(i)];
    // A clock of exactly 0 means the script has not begun, so nothing is skipped.
    if (script.elapsed == 0.0f) return;
    // With duration 30 and 12 seconds played, the level clock gains 18; the script's own clock is
    // left unchanged.
    elapsed += script.duration - script.elapsed;
    ++orderIndex;
}

int DFLevel::DifficultyAt(size_t position) const { return scripts[size_t(playOrder[position])]->difficulty; }

void DFLevel::ShuffleByDifficulty(unsigned d)
{
    // A d above kTopDifficulty shuffles nothing.
    for (unsigned v = d; v <= unsigned(kTopDifficulty); ++v) {
        std::vector<size_t> same;
        for (size_t j = 0; j < playOrder.size(); ++j)
            if (DifficultyAt(j) == int(v)) same.push_back(j);
        if (same.size() < 2) continue;
        for (const size_t a : same) {
            // The partner may be the position itself; positions of other difficulties are never
            // touched.
            const size_t b = same[size_t(RandomInt(0, int(same.size()) - 1))];
            if (b != a) std::swap(playOrder[a], playOrder[b]);
        }
    }
}

void DFLevel::StartAtDifficulty(unsigned d, bool shuffle)
{
    if (shuffle) ShuffleByDifficulty(d);
    float passed = 0.0f;
    size_t position = 0;
    // The comparison is widened so a negative difficulty stays below any unsigned d.
    while (position < playOrder.size() && int64_t(DifficultyAt(position)) < int64_t(d)) {
        passed += scripts[size_t(playOrder[position])]->duration;
        ++position;
    }
    // None qualifies: the last position, the clock past every script.
    if (position == playOrder.size() && position > 0) --position;
    orderIndex = int32_t(position);
    elapsed = passed;
    for (const auto& script : scripts) {
        script->elapsed = 0.0f;
        script->nextKey = 0;
    }
}

void DFLevel::LimitDifficulty(int d, unsigned keep)
{
    std::vector<size_t> positions;
    for (size_t j = 0; j < playOrder.size(); ++j)
        if (DifficultyAt(j) == d) positions.push_back(j);
    // Highest position first, so the ones still to go keep their places.
    for (size_t k = positions.size(); k > keep; --k) playOrder.erase(playOrder.begin() + ptrdiff_t(positions[k - 1]));
    // This sums the play order, unlike AddScript and RemoveScript, which sum every script.
    duration = ComputeDuration(true);
}

float DFLevel::ComputeDuration(bool inPlayOrder) const
{
    float sum = 0.0f;
    if (inPlayOrder)
        for (const int32_t i : playOrder) sum += scripts[size_t(i)]->duration;
    else
        for (const auto& script : scripts) sum += script->duration;
    return sum;
}

int DFLevel::GetCurrentScriptIndex() const { return GetOrderEntry(orderIndex); }

int DFLevel::GetOrderEntry(int i) const { return i >= 0 && size_t(i) < playOrder.size() ? playOrder[size_t(i)] : -1; }

DFScript* DFLevel::GetScript(int i) const
{
    return i >= 0 && size_t(i) < scripts.size() ? scripts[size_t(i)].get() : nullptr;
}

void DFLevel::SaveState(MemoryFile& out) const
{
    const char* fileName = file.GetFileName();
    // The length goes first and the name without its terminator; LoadState refuses lengths above
    // kMaxSavedName.
    const int32_t n = int32_t(std::strlen(fileName));
    out.Write(&n, 4);
    out.Write(fileName, n);
    out.Write(&elapsed, 4);
    out.Write(&orderIndex, 4);
    const uint8_t flag = running ? 1 : 0;
    out.Write(&flag, 1);
    const int32_t m = int32_t(playOrder.size());
    out.Write(&m, 4);
    if (m > 0) out.Write(playOrder.data(), 4 * m);
    // There is no count for the script blocks; the reader knows how many from the reloaded level
    // file.
    for (const auto& script : scripts) script->SaveState(out);
}

bool DFLevel::LoadState(MemoryFile& in, const char* folder, MediaArchive* archive)
{
    // The old scripts are deleted and duration goes to 0.
    ClearScripts(true);
    file = FilePath();
    Rewind();
    running = false;
    int32_t n = 0;
    // The name must fit the zeroed buffer and lie within the data, so the next read cannot come up
    // short.
    if (!in.ReadExact(&n, 4) || n < 0 || n > kMaxSavedName || n > in.GetRemaining()) return false;
    char fileName[kMaxSavedName + 1] = {};
    in.ReadExact(fileName, n);
    // A file found nowhere gives no scripts, so no script blocks are read.
    ReadFile(fileName, folder, archive);

    float savedElapsed = 0.0f;
    int32_t savedIndex = 0, m = 0;
    uint8_t savedRunning = 0;
    bool whole = in.ReadExact(&savedElapsed, 4) && in.ReadExact(&savedIndex, 4) && in.ReadExact(&savedRunning, 1) &&
        in.ReadExact(&m, 4) && m >= 0 && m <= in.GetRemaining() / 4;
    std::vector<int32_t> order(whole ? size_t(m) : 0);
    if (whole && m > 0) whole = in.ReadExact(order.data(), 4 * m);
    // The script blocks follow the order: without it they cannot be found.
    for (const auto& script : scripts) whole = whole && script->LoadState(in);
    // The scripts are matched by position: a level file that changed since,
    // or a damaged block, must not leave the order naming scripts that are
    // not there.
    bool valid = whole && std::isfinite(savedElapsed) && savedIndex >= 0 && savedIndex <= m;
    for (const int32_t entry : order) valid = valid && entry >= 0 && size_t(entry) < scripts.size();
    if (!valid) {
        IdentityOrder();
        Rewind();
        // Rewind leaves stopped alone, so it is cleared here.
        for (const auto& script : scripts) script->stopped = false;
        return false;
    }
    playOrder = std::move(order);
    elapsed = savedElapsed;
    orderIndex = savedIndex;
    running = savedRunning != 0;
    return true;
}

void DFLevel::IdentityOrder()
{
    playOrder.clear();
    for (size_t i = 0; i < scripts.size(); ++i) playOrder.push_back(int32_t(i));
}

void DFLevel::AddScript(DFScript* script)
{
    if (!script) return;
    // The new index equals the old script count.
    playOrder.push_back(int32_t(scripts.size()));
    scripts.emplace_back(script);
    duration = ComputeDuration(false);
}

void DFLevel::RemoveScript(unsigned i, bool deleteIt)
{
    if (i < scripts.size()) {
        // Released first so the erase does not delete a script the caller keeps.
        if (!deleteIt) (void)scripts[i].release();
        scripts.erase(scripts.begin() + ptrdiff_t(i));
        // The order keeps its own sequence (shuffled or trimmed) without the
        // script; later indices move down by one, and the position stays on
        // the script it was on.
        std::vector<int32_t> order;
        int32_t passed = 0;
        for (size_t p = 0; p < playOrder.size(); ++p) {
            const int32_t entry = playOrder[p];
            if (entry == int32_t(i)) {
                // Each removed entry before the current position moves it down one: with order [2,
                // 0, 1] at position 2, removing 0 gives [1, 0] at position 1, still the same
                // script.
                if (int32_t(p) < orderIndex) ++passed;
                continue;
            }
            order.push_back(entry > int32_t(i) ? entry - 1 : entry);
        }
        playOrder = std::move(order);
        orderIndex -= passed;
    }
    duration = ComputeDuration(false);
}

void DFLevel::ClearScripts(bool deleteThem)
{
    if (!deleteThem)
        for (auto& script : scripts) (void)script.release();
    scripts.clear();
    playOrder.clear();
    duration = 0.0f;
}

void DFLevel::MoveScriptUp(unsigned i)
{
    // The play order holds indices, so after the swap its positions play the swapped scripts.
    if (i > 0 && i < scripts.size()) std::swap(scripts[i], scripts[i - 1]);
}

void DFLevel::MoveScriptDown(unsigned i)
{
    // Adding one in size_t keeps the test from wrapping for the largest i.
    if (size_t(i) + 1 < scripts.size()) std::swap(scripts[i], scripts[i + 1]);
}
