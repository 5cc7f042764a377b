// The environment the build gives every test case: headless drivers, the
// sanitizer options, and settings, data and lock folders of the case's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// An unset variable reads as an empty string, so the comparison reports it instead of building a
// string from null.
std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string CaseFolder()
{
    // Only valid inside a running test body; outside one, gtest gives no current test info.
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    // The folder is VANTREL_TEST_HOME/cases/Suite.Name, so each case gets its own by its full
    // name.
    return std::string(VANTREL_TEST_HOME) + "/cases/" + info->test_suite_name() + "." + info->name();
}

}  // namespace

TEST(TestEnvironment, EveryVariableTheBuildSetsReachesTheTest)
{
    EXPECT_EQ(Env("SDL_VIDEODRIVER"), "offscreen");
    EXPECT_EQ(Env("SDL_AUDIODRIVER"), "dummy");
    EXPECT_EQ(Env("ALSOFT_DRIVERS"), "null");
    EXPECT_EQ(Env("ASAN_OPTIONS"), "detect_leaks=1");
    // The expected value is joined to VANTREL_SOURCE_DIR at compile time by literal concatenation.
    EXPECT_EQ(Env("LSAN_OPTIONS"), "suppressions=" VANTREL_SOURCE_DIR "/tests/lsan.supp:print_suppressions=0");
}

TEST(TestEnvironment, EachCaseHasFreshFoldersOfItsOwn)
{
    const std::string folder = CaseFolder();
    EXPECT_EQ(Env("XDG_CONFIG_HOME"), folder + "/config");
    EXPECT_EQ(Env("XDG_DATA_HOME"), folder + "/data");
    EXPECT_EQ(Env("XDG_RUNTIME_DIR"), folder + "/runtime");
    // The working directory is the case folder itself, not a subfolder of it.
    EXPECT_EQ(std::filesystem::current_path().string(), folder);
    // Only config and data must start empty; the runtime folder is not checked.
    for (const char* sub : {"config", "data"})
        EXPECT_TRUE(std::filesystem::is_empty(folder + "/" + sub)) << sub << " holds files of an earlier run";
}
