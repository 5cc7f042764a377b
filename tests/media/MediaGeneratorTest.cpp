// The media generators as the build runs them: the same recipes give the
// same bytes, and a mistake in a recipe (of mediagen's or of audiogen's)
// stops them with the file and line.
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
const fs::path kAudioGenerator = fs::path(VANTREL_BINARY_DIR) / "tools" / "audiogen" / "audiogen";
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

    // Runs mediagen; its exit code, and what it printed in `output`.
    int Run(const fs::path& out, const fs::path& source, std::string* output = nullptr)
    {
        return RunTool(kGenerator, out.string() + " " + source.string(), output);
    }
    int RunTool(const fs::path& tool, const std::string& arguments, std::string* output)
    {
        const std::string command = tool.string() + " " + arguments + " 2>&1";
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

// Changes the first `from` in a recipe (the first after `after`, when given)
// into `to`; the line it stands on.
int Edit(const fs::path& recipe, const std::string& from, const std::string& to, const std::string& after = "")
{
    std::ifstream in(recipe, std::ios::binary);
    std::string text(std::istreambuf_iterator<char>(in), {});
    in.close();
    const size_t at = text.find(from, after.empty() ? 0 : text.find(after));
    if (at == std::string::npos) {
        ADD_FAILURE() << from << " is not in " << recipe;
        return 0;
    }
    text.replace(at, from.size(), to);
    std::ofstream(recipe, std::ios::binary) << text;
    return 1 + int(std::count(text.begin(), text.begin() + std::ptrdiff_t(at), '\n'));
}

// The line "file:line: message" of a recipe's mistake.
std::string Mistake(const char* file, int line, const std::string& message)
{
    return std::string(file) + ":" + std::to_string(line) + ": " + message;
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
    // The currency's colour key misspelt, and a value that is no number.
    const int line = Edit(recipe, "$colour", "$colr", "$mesh \"currency.kmf\"");
    const int massLine = Edit(recipe, "$mass box 0.73", "$mass box heavy");

    std::string output;
    EXPECT_NE(Run(folder / "out", folder / "media", &output), 0);
    EXPECT_NE(output.find(Mistake("templates.txt", line, "$part \"gem\": unknown key $colr")), std::string::npos)
        << output;
    EXPECT_NE(output.find(Mistake("templates.txt", massLine, "$mesh \"ship1.kmf\": $mass: \"heavy\" is not a number")),
              std::string::npos)
        << output;
}

TEST_F(MediaGenerator, AMistakeInTheEffectSetsStopsItWithTheFileAndLine)
{
    fs::copy(kSource, folder / "media", fs::copy_options::recursive);
    const fs::path recipe = folder / "media/forms/uiEffectSets.recipe";
    // A misspelt channel, and a copy from a set that is not there.
    const int channel = Edit(recipe, "$x easeOut -400 0", "$xx easeOut -400 0");
    const int copy = Edit(recipe, "$copy \"uiEffects.kfx\"", "$copy \"uiNone.kfx\"");

    std::string output;
    EXPECT_NE(Run(folder / "out", folder / "media", &output), 0);
    for (const std::string& mistake :
         {Mistake("uiEffectSets.recipe", channel, "$intro \"introSlideLeft\": expected a channel, found $xx"),
          Mistake("uiEffectSets.recipe", copy, "$set \"uiFades.kfx\": expected an effect or $copy")})
        EXPECT_NE(output.find(mistake), std::string::npos) << mistake << "\n" << output;
}

TEST_F(MediaGenerator, AMistakeInASoundOrTrackStopsAudiogenWithTheFileAndLine)
{
    fs::copy(kSource, folder / "media", fs::copy_options::recursive);
    const fs::path sounds = folder / "media/sounds/explosions.txt", track = folder / "media/music/music_out.txt";
    // A misspelt layer key, a sound like one that is not there, a block a
    // pattern has no use for, and a part playing a pattern that is not there.
    const int key = Edit(sounds, "$decay 0.5 $seed 11", "$decya 0.5 $seed 11");
    const int like = Edit(sounds, "$like\t\"f-Explosion1.wav\"", "$like\t\"f-Explosion9.wav\"");
    const int block = Edit(track, "$pattern { $name \"pad\"", "$pattern { $swing { } $name \"pad\"");
    const int play = Edit(track, "$play\t\"pad\" \"pad\"", "$play\t\"pad\" \"pads\"");

    std::string output;
    EXPECT_NE(RunTool(kAudioGenerator, "sounds " + (folder / "out").string() + " " + sounds.string(), &output), 0);
    for (const std::string& mistake : {Mistake("explosions.txt", key, "$layer: unknown key $decya"),
                                       Mistake("explosions.txt", like, "$sound: $like names no earlier sound")})
        EXPECT_NE(output.find(mistake), std::string::npos) << mistake << "\n" << output;
    EXPECT_NE(RunTool(kAudioGenerator, "music " + (folder / "out").string() + " " + track.string(), &output), 0);
    for (const std::string& mistake :
         {Mistake("music_out.txt", block, "$pattern: unknown block $swing"),
          Mistake("music_out.txt", play, "$section: $play names an unknown instrument or pattern: pad pads")})
        EXPECT_NE(output.find(mistake), std::string::npos) << mistake << "\n" << output;
    EXPECT_FALSE(fs::exists(folder / "out" / "music_out.ogg"));
}
