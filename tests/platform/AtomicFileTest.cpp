#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/AtomicFile.h"

namespace {

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

}  // namespace

// Each case runs in a working folder of its own (tests/run_test.sh).
TEST(AtomicFile, ReplacesTheWholeFileAndLeavesNoTemporaryFile)
{
    const std::string path = "saved.dat";
    Write(path, "an older and longer version of the file");
    // A temporary file left behind by a save that crashed half way.
    Write(AtomicTempPath(path), "half a save");
    ASSERT_TRUE(WriteFileAtomically(path, "new", 3));
    EXPECT_EQ(Read(path), "new");
    EXPECT_FALSE(std::filesystem::exists(AtomicTempPath(path)));
    // The old file's permissions carry over.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    ASSERT_TRUE(WriteFileAtomically(path, "private", 7));
    EXPECT_EQ(std::filesystem::status(path).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // An empty save is a real, empty file.
    ASSERT_TRUE(WriteFileAtomically(path, nullptr, 0));
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
}

TEST(AtomicFile, FailureReportsAndLeavesTheTargetAsItWas)
{
    // The target is a folder with something in it: the rename cannot replace it.
    std::filesystem::create_directories("occupied/inside");
    EXPECT_FALSE(WriteFileAtomically("occupied", "data", 4));
    EXPECT_TRUE(std::filesystem::is_directory("occupied/inside"));
    EXPECT_FALSE(std::filesystem::exists(AtomicTempPath("occupied")));
    // The folder does not exist: nothing is created anywhere.
    EXPECT_FALSE(WriteFileAtomically("no-such-folder/file.dat", "data", 4));
    EXPECT_FALSE(std::filesystem::exists("no-such-folder"));
    EXPECT_FALSE(WriteFileAtomically("", "data", 4));
}
