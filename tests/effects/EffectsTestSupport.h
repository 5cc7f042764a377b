// Shared set-up of the effect tests: the effect library with its hooks into
// the scene graph, a missing-file log, a private folder, and builders of
// effects and key tracks.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/MissingFileLog.h"
#include "core/ScopedSingleton.h"
#include "effects/Effect.h"
#include "effects/EffectInstance.h"
#include "effects/EffectLibrary.h"
#include "effects/EffectsExports.h"
#include "effects/KeyTrack.h"
#include "tests/effects/EffectsTestImports.h"

namespace fxtest {

inline KeyTrackKey Key(float time, float value, int mode = kTangentFree)
{
    KeyTrackKey k;
    k.time = time;
    k.value = value;
    k.mode = mode;
    return k;
}

// A track from (0, from) to (end, to), stored as those two samples.
inline KeyTrack* Ramp(int channel, float from, float to, float end)
{
    return new KeyTrack(channel, {Key(0, from), Key(end, to)}, 0, end);
}

// An effect file body with the tracks given, each a ramp.
inline std::string EffectText(float end, const std::vector<KeyTrack*>& tracks, const std::string& triggers = "")
{
    char head[64];
    std::snprintf(head, sizeof head, "$end %f\n$flags 0\n", double(end));
    std::string body = head;
    for (KeyTrack* t : tracks) {
        t->Write(body);
        delete t;
    }
    return body + triggers + "}\nend_file\n";
}

class EffectsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = std::filesystem::temp_directory_path() /
            ("kv_fx_" + std::to_string(getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        missingFileLog.emplace(g_MissingFileLog);
        effectLibrary.emplace(g_EffectLibrary);
        FillEffectsTestImports();
    }
    void TearDown() override
    {
        // Here rather than with the fixture: a derived fixture's tear-down
        // puts back the set hooks the library's destructor calls.
        effectLibrary.reset();
        missingFileLog.reset();
        std::filesystem::remove_all(dir);
    }

    std::string Path(const std::string& name) const { return (dir / name).string(); }
    std::string Folder() const { return dir.string(); }
    void WriteText(const std::string& name, const std::string& text) const
    {
        std::filesystem::create_directories((dir / name).parent_path());
        std::ofstream(Path(name), std::ios::binary) << text;
    }
    static std::string ReadText(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    int MissingCount(int kind) const
    {
        int n = 0;
        for (int i = 0; i < g_MissingFileLog->GetCount(); ++i) n += g_MissingFileLog->GetRecord(i).kind == kind;
        return n;
    }

    std::filesystem::path dir;
    std::optional<ScopedSingleton<MissingFileLog>> missingFileLog;
    std::optional<ScopedSingleton<EffectLibrary>> effectLibrary;
};

}  // namespace fxtest
