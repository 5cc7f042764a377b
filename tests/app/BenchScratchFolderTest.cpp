// The benchmarks' scratch folder: two runs side by side, here two folders
// of one name at once, each get their own, and the one that ends first
// removes only its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "bench/support/ScratchFolder.h"

namespace fs = std::filesystem;

TEST(BenchScratchFolder, RunsSideBySideNeverShareOrRemoveEachOthersFolder)
{
    std::optional<ScratchFolder> first(std::in_place, "vantrel-bench-scratch");
    ScratchFolder second("vantrel-bench-scratch");
    ASSERT_TRUE(fs::is_directory(first->path));
    ASSERT_TRUE(fs::is_directory(second.path));
    EXPECT_NE(first->path, second.path);
    EXPECT_EQ(first->path.parent_path(), fs::temp_directory_path());
    EXPECT_EQ(first->path.filename().string().rfind("vantrel-bench-scratch-", 0), 0u);
    std::ofstream(first->path / "bench.kft") << "first";
    std::ofstream(second.path / "bench.kft") << "second";
    const fs::path gone = first->path;
    first.reset();
    EXPECT_FALSE(fs::exists(gone));
    std::ifstream in(second.path / "bench.kft");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "second");
}
