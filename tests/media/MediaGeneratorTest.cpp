// The media generator as the build runs it: the same recipes give the same
// bytes, and a mistake in a recipe stops it with the file and line.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace fs = std::filesystem;

namespace {

const fs::path kGenerator = fs::path(VANTREL_BINARY_DIR) / "tools" / "mediagen";
const fs::path kSource = fs::path(VANTREL_SOURCE_DIR) / "media";

class MediaGenerator : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("vantrel-mediagen-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Runs the generator; its exit code, and what it printed in `output`.
    int Run(const fs::path& out, const fs::path& source, std::string* output = nullptr)
    {
        const std::string command = kGenerator.string() + " " + out.string() + " " + source.string() + " 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return -1;
        std::string text;
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
        const int status = pclose(pipe);
        if (output) *output = text;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path folder;
};

std::map<std::string, std::string> Files(const fs::path& root)
{
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) {
            std::ifstream in(e.path(), std::ios::binary);
            files[fs::relative(e.path(), root).string()] = std::string(std::istreambuf_iterator<char>(in), {});
        }
    return files;
}

}  // namespace

TEST_F(MediaGenerator, TheSameRecipesGiveTheSameBytes)
{
    ASSERT_EQ(Run(folder / "a", kSource), 0);
    ASSERT_EQ(Run(folder / "b", kSource), 0);
    const std::map<std::string, std::string> a = Files(folder / "a"), b = Files(folder / "b");
    EXPECT_GT(a.size(), 100u);
    ASSERT_EQ(a.size(), b.size());
    for (const auto& [name, bytes] : a) {
        ASSERT_TRUE(b.count(name)) << name;
        EXPECT_TRUE(b.at(name) == bytes) << name << " differs between two runs";
    }
}

TEST_F(MediaGenerator, AMistakeInARecipeStopsItWithTheFileAndLine)
{
    fs::copy(kSource, folder / "media", fs::copy_options::recursive);
    const fs::path recipe = folder / "media/meshes/templates.txt";
    std::ifstream in(recipe, std::ios::binary);
    std::string text(std::istreambuf_iterator<char>(in), {});
    in.close();
    // The currency's colour key misspelt, and a value that is no number.
    const size_t currency = text.find("$mesh \"currency.kmf\"");
    ASSERT_NE(currency, std::string::npos);
    const size_t colour = text.find("$colour", currency);
    text.replace(colour, 7, "$colr");
    const int line = 1 + int(std::count(text.begin(), text.begin() + std::ptrdiff_t(colour), '\n'));
    const size_t mass = text.find("$mass box 0.73");
    text.replace(mass, 14, "$mass box heavy");
    const int massLine = 1 + int(std::count(text.begin(), text.begin() + std::ptrdiff_t(mass), '\n'));
    std::ofstream(recipe, std::ios::binary) << text;

    std::string output;
    EXPECT_NE(Run(folder / "out", folder / "media", &output), 0);
    EXPECT_NE(output.find("templates.txt:" + std::to_string(line) + ": $part \"gem\": unknown key $colr"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("templates.txt:" + std::to_string(massLine) +
                          ": $mesh \"ship1.kmf\": $mass: \"heavy\" is not a number"),
              std::string::npos)
        << output;
}
