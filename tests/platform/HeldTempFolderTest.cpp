// A run's private temp folder: held while it lives, removed with it, and a
// killed run's folder removed by the next run, never one a live run holds.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/HeldTempFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kPrefix = "vantrel-replay-";

// Each case's temp folder is a folder of its own working folder
// (tests/run_test.sh), named by TMPDIR for the case.
class HeldTempFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* old = std::getenv("TMPDIR")) oldTemp = old, hadTemp = true;
        temp = fs::absolute("temp");
        fs::create_directories(temp);
        setenv("TMPDIR", temp.c_str(), 1);
    }
    void TearDown() override
    {
        if (hadTemp)
            setenv("TMPDIR", oldTemp.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }

    // A folder as a killed run leaves it: its lock file held by nobody.
    fs::path LeftByAKilledRun(const char* name)
    {
        const fs::path folder = temp / name;
        fs::create_directories(folder / "data/Vantrel");
        std::ofstream(folder / "held").put('\n');
        std::ofstream(folder / "data/Vantrel/profiles.bin") << "x";
        return folder;
    }

    fs::path temp;
    std::string oldTemp;
    bool hadTemp = false;
};

}  // namespace

TEST_F(HeldTempFolderTest, AFolderLivesWithItsObjectAndIsHeldMeanwhile)
{
    std::string path;
    {
        HeldTempFolder folder(kPrefix);
        path = folder.GetPath();
        ASSERT_FALSE(path.empty()) << folder.GetError();
        EXPECT_EQ(fs::path(path).parent_path(), temp);
        EXPECT_EQ(fs::path(path).filename().string().size(), std::string(kPrefix).size() + 6);
        std::ofstream(fs::path(path) / "written") << "x";
        // Another process's cleaning (the same lock from another open file)
        // leaves it, and so does a second folder's making.
        EXPECT_EQ(RemoveUnheldTempFolders(kPrefix), 0);
        HeldTempFolder second(kPrefix);
        ASSERT_FALSE(second.GetPath().empty());
        EXPECT_NE(second.GetPath(), path);
        EXPECT_TRUE(fs::exists(fs::path(path) / "written"));
    }
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(HeldTempFolderTest, TheNextRunRemovesKilledRunsFoldersAndNothingElse)
{
    const fs::path killed = LeftByAKilledRun("vantrel-replay-Ab3xQ9");
    // A run of a build that took no lock left no lock file.
    const fs::path older = temp / "vantrel-replay-k2Lm0P";
    fs::create_directories(older / "config");
    // What must stay: a file of the prefix, names outside the pattern, a link
    // of the pattern's name to a folder elsewhere, and what a link inside a
    // removed folder points to.
    const fs::path outside = temp / "outside";
    fs::create_directories(outside);
    std::ofstream(outside / "keep") << "x";
    fs::create_directory_symlink(outside, temp / "vantrel-replay-L1nk00");
    fs::create_directory_symlink(outside, killed / "link");
    std::ofstream(temp / "vantrel-replay-played.bin") << "x";
    const fs::path longer = LeftByAKilledRun("vantrel-replay-Ab3xQ9z");
    const fs::path other = LeftByAKilledRun("other-replay-Ab3xQ9");

    HeldTempFolder next(kPrefix);
    ASSERT_FALSE(next.GetPath().empty());
    EXPECT_FALSE(fs::exists(killed));
    EXPECT_FALSE(fs::exists(older));
    EXPECT_TRUE(fs::exists(outside / "keep"));
    EXPECT_TRUE(fs::is_symlink(temp / "vantrel-replay-L1nk00"));
    EXPECT_TRUE(fs::exists(temp / "vantrel-replay-played.bin"));
    EXPECT_TRUE(fs::exists(longer / "held"));
    EXPECT_TRUE(fs::exists(other / "held"));
    EXPECT_TRUE(fs::exists(next.GetPath()));
}

// A folder another live process holds stays however often others clean;
// once that process is killed, the next cleaning removes it.
TEST_F(HeldTempFolderTest, AFolderOfALiveProcessStaysUntilTheProcessIsKilled)
{
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        HeldTempFolder folder(kPrefix);
        const std::string path = folder.GetPath() + "\n";
        if (write(ready[1], path.data(), path.size()) != ssize_t(path.size())) _exit(1);
        for (;;) pause();
    }
    close(ready[1]);
    std::string path;
    char c;
    while (read(ready[0], &c, 1) == 1 && c != '\n') path += c;
    close(ready[0]);
    ASSERT_FALSE(path.empty());

    EXPECT_EQ(RemoveUnheldTempFolders(kPrefix), 0);
    {
        HeldTempFolder mine(kPrefix);
        EXPECT_TRUE(fs::exists(path));
    }
    EXPECT_TRUE(fs::exists(path));

    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(RemoveUnheldTempFolders(kPrefix), 1);
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(HeldTempFolderTest, WithoutATempFolderTheReasonIsGiven)
{
    setenv("TMPDIR", (temp / "missing").c_str(), 1);
    HeldTempFolder folder(kPrefix);
    EXPECT_TRUE(folder.GetPath().empty());
    EXPECT_NE(folder.GetError(), 0);
}
