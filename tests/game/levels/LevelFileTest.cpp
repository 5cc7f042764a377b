// The level and script files and the level's progress block: the writer's
// exact bytes and round trips, what the readers take from small and broken
// files and whether they read them whole, where a level finds its files, the
// saved progress restored and damaged blocks refused, and saves that fail
// keeping the old file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/MediaArchive.h"
#include "core/MemoryFile.h"
#include "core/Random.h"
#include "core/ScopedSingleton.h"
#include "game/levels/DFLevel.h"
#include "game/levels/DFScript.h"
#include "tests/core/ChildProcess.h"
#include "tests/core/MediaFixture.h"

namespace {
constexpr const char* kFolder = "Levels";

// A memory file holding the bytes, for the readers.
std::unique_ptr<MemoryFile> Text(const std::string& bytes)
{
    auto* data = new uint8_t[bytes.size() + 1];
    std::memcpy(data, bytes.data(), bytes.size());
    return std::make_unique<MemoryFile>(data, int(bytes.size()));
}

// The level's progress block as SaveState writes it.
std::string SavedState(const DFLevel& level)
{
    MemoryFile file(64);
    level.SaveState(file);
    return std::string(reinterpret_cast<const char*>(file.GetData()), size_t(file.GetCursor() - file.GetData()));
}

// A challenge-like game part-way: shuffled, trimmed, 37.5 seconds played.
void PlayPartWay(DFLevel& level)
{
    SetRandomSeed(7);
    level.ShuffleByDifficulty(0);
    level.LimitDifficulty(5, 2);
    level.Restart();
    for (int tick = 0; tick < 150; ++tick) level.Update(nullptr, 0.25f);
}

std::vector<int> Difficulties(const DFLevel& level)
{
    std::vector<int> d;
    for (int i = 0; i < level.GetScriptCount(); ++i) d.push_back(level.GetScript(i)->difficulty);
    return d;
}

std::vector<int> Order(const DFLevel& level)
{
    std::vector<int> order;
    for (int i = 0; i < level.GetOrderCount(); ++i) order.push_back(level.GetOrderEntry(i));
    return order;
}

bool SameKeys(const std::vector<ScriptKey>& a, const std::vector<ScriptKey>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(ScriptKey)) == 0);
}

// The fixtures of tests/game/fixtures/levels in the folder "Levels".
class LevelFileTest : public MediaFolderTest {
protected:
    void SetUp() override
    {
        MediaFolderTest::SetUp();
        const std::filesystem::path fixtures = std::filesystem::path(VANTREL_SOURCE_DIR) / "tests/game/fixtures/levels";
        std::filesystem::create_directories(kFolder);
        for (const auto& entry : std::filesystem::directory_iterator(fixtures))
            std::filesystem::copy_file(entry.path(), std::filesystem::path(kFolder) / entry.path().filename());
    }
    static std::string Fixture(const std::string& name) { return ReadFile(std::string(kFolder) + "/" + name); }
};
}  // namespace

TEST_F(LevelFileTest, TheWriterPrintsTheFilesLineByLineAndReadingThemBackWritesTheSameBytes)
{
    // A medium asteroid from +x after two seconds in a 30-second wave.
    DFScript example;
    example.difficulty = 1;
    example.duration = 30.0f;
    example.keys = {{11, 2.0f, {1.0f, 0.0f}}};
    ASSERT_TRUE(example.Save("example.txt"));
    EXPECT_EQ(ReadFile("example.txt"),
              "$df 1\r\n$dur 30.000000\r\n$keys 1 {\r\n\t11 2.000000 1.000000 0.000000\r\n}\r\n");
    EXPECT_STREQ(example.GetFile().GetFileName(), "example.txt");
    DFScript again("example.txt", nullptr, nullptr);
    ASSERT_TRUE(again.Save("again.txt"));
    EXPECT_EQ(ReadFile("again.txt"), ReadFile("example.txt"));

    // Without keys there is no key block, and none comes back.
    DFScript empty;
    empty.duration = 12.25f;
    ASSERT_TRUE(empty.Save("empty.txt"));
    EXPECT_EQ(ReadFile("empty.txt"), "$df 0\r\n$dur 12.250000\r\n");
    DFScript emptyRead("empty.txt", nullptr, nullptr);
    EXPECT_TRUE(emptyRead.keys.empty());
    EXPECT_EQ(emptyRead.duration, 12.25f);

    // A level written as it was read, and again; a level without scripts
    // has no script block.
    DFLevel level("Challenge.lvl", kFolder, nullptr);
    ASSERT_EQ(level.GetScriptCount(), 27);
    ASSERT_TRUE(level.Save("Levels/copy.lvl"));
    EXPECT_EQ(Fixture("copy.lvl"), Fixture("Challenge.lvl"));
    EXPECT_STREQ(level.GetFile().GetFileName(), "Challenge.lvl");
    DFLevel copy("copy.lvl", kFolder, nullptr);
    ASSERT_TRUE(copy.Save("Levels/copy2.lvl"));
    EXPECT_EQ(Fixture("copy2.lvl"), Fixture("Challenge.lvl"));
    ASSERT_TRUE(DFLevel().Save("new.lvl"));
    EXPECT_EQ(ReadFile("new.lvl"), "$bg 0\r\n$sn \"Level Name\"\r\n$hi 1000\r\n$dur 0.000000\r\n");
}

TEST_F(LevelFileTest, LevelReadersTakeTheirKeysInAnyOrderAndStopAtTheEndOfABlock)
{
    struct Case {
        const char* what;
        std::string text;
        const char* name;
        int background, hiScore;
        float duration;
        std::vector<int> difficulties;  // of the scripts read, in file order
    };
    const Case cases[] = {
        {"keys in any order, other tokens skipped",
         "$hi 500 $junk 7 $scripts 2 {\r\n\t\"Difficulty3.txt\"\r\n\t\"Difficulty5.txt\"\r\n}\r\n$sn \"Far Reach\" "
         "stray "
         "$bg 3 $dur 12.5",
         "Far Reach",
         3,
         500,
         12.5f,
         {3, 5}},
        {"no duration: 0, however long the scripts",
         "$scripts 1 { \"Difficulty6.txt\" }",
         "Level Name",
         0,
         1000,
         0.0f,
         {6}},
        {"numbers from their leading digits", "$bg 12abc $hi x $dur 7.5s", "Level Name", 12, 0, 7.5f, {}},
        {"a count far beyond its block", Fixture("BrokenCounts.lvl"), "Broken", 0, 77, 0.0f, {1, 2}},
        {"bare CR and LF, tabs and blank runs", Fixture("OddLineEnds.lvl"), "Odd  Ends", 7, 1000, 21.0f, {0, 1}},
        {"a count below its block",
         "$scripts 1 { \"Difficulty1.txt\" \"Difficulty2.txt\" } $hi 5",
         "Level Name",
         0,
         5,
         0.0f,
         {1}},
        {"a missing script: an empty one in its place",
         "$scripts 2 { \"Nowhere.txt\" \"Difficulty4.txt\" }",
         "Level Name",
         0,
         1000,
         0.0f,
         {0, 4}},
        {"a name not in quotes ends the block",
         "$scripts 3 { \"Difficulty1.txt\" Difficulty2.txt } $bg 2",
         "Level Name",
         2,
         1000,
         0.0f,
         {1}},
        {"the data ending inside the block",
         "$scripts 5 { \"Difficulty2.txt\" \"Diffi",
         "Level Name",
         0,
         1000,
         0.0f,
         {2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DFLevel level;
        level.Load(*Text(c.text), kFolder, nullptr);
        EXPECT_STREQ(level.name.c_str(), c.name);
        EXPECT_EQ(level.GetBackground(), c.background);
        EXPECT_EQ(level.GetHiScore(), c.hiScore);
        EXPECT_EQ(level.GetDuration(), c.duration);
        EXPECT_EQ(Difficulties(level), c.difficulties);
        std::vector<int> identity;
        for (size_t i = 0; i < c.difficulties.size(); ++i) identity.push_back(int(i));
        EXPECT_EQ(Order(level), identity);
    }
    // Reading again replaces the scripts and the progress.
    DFLevel level("OneOfEach.lvl", kFolder, nullptr);
    level.Restart();
    level.Update(nullptr, 11.0f);
    level.Load(*Text("$scripts 1 { \"Difficulty2.txt\" }"), kFolder, nullptr);
    EXPECT_EQ(Difficulties(level), std::vector<int>{2});
    EXPECT_EQ(level.GetPosition(), 0);
    EXPECT_EQ(level.GetElapsed(), 0.0f);
    EXPECT_STREQ(level.name.c_str(), "OneOfEach");  // kept: the file does not set it
}

// A level naming a script whose file is missing when it is opened (it plays
// as an empty script) is saved with the name as it held it, in its place;
// once the file is there, the saved level plays it.
TEST_F(LevelFileTest, AScriptWhoseFileIsMissingKeepsItsNameThroughALevelSave)
{
    const std::string text =
        "$bg 2\r\n$sn \"Far Reach\"\r\n$hi 500\r\n$dur 40.000000\r\n$scripts 3 {\r\n\t\"Difficulty3.txt\"\r\n"
        "\t\"Waves\\Storm.txt\"\r\n\t\"Difficulty5.txt\"\r\n}\r\n";
    WriteFile("Levels/Far.lvl", text);
    DFLevel level("Far.lvl", kFolder, nullptr);
    ASSERT_EQ(level.GetScriptCount(), 3);
    EXPECT_EQ(level.GetScript(1)->duration, 0.0f);
    ASSERT_TRUE(level.Save("Levels/saved.lvl"));
    EXPECT_EQ(Fixture("saved.lvl"), text);

    WriteFile("Levels/Waves/Storm.txt", "$df 6\r\n$dur 20.000000\r\n");
    DFLevel saved("saved.lvl", kFolder, nullptr);
    EXPECT_EQ(Difficulties(saved), (std::vector<int>{3, 6, 5}));
    EXPECT_EQ(saved.GetScript(1)->duration, 20.0f);
}

// Saved for a read from the folder and the archive, a level names each
// script so that the read finds it again: by its file name in the archive
// or the folder, else by its path from the folder (below it, or beside it
// through ".."); a script shadowed by another file of its name in the
// archive by its path too. A missing script keeps its name and is said.
// Read again, the level holds every script it was saved with. A script
// whose name the reader would not take back (a quote in it) is never
// written: the save writes nothing and names it.
TEST_F(LevelFileTest, ASaveForTheGamesReadNamesEachScriptWhereThatReadFindsIt)
{
    ScopedSingleton<MediaArchiveList> archives(g_MediaArchiveList);
    WriteFile("Packed/Difficulty6.txt", "$df 6\r\n$dur 6.000000\r\n");
    std::string error;
    ASSERT_TRUE(PackFolder("Packed", "levels.kzf", &error, true)) << error;
    auto* archive = new MediaArchive("levels.kzf");  // the list owns it
    WriteFile("Levels/Waves/Storm.txt", "$df 2\r\n$dur 12.000000\r\n");
    WriteFile("Mine/Wave.txt", "$df 1\r\n$dur 11.000000\r\n");
    WriteFile("Mine/Difficulty6.txt", "$df 4\r\n$dur 14.000000\r\n");
    WriteFile("Mine/Odd\"Name.txt", "$df 5\r\n$dur 15.000000\r\n");
    DFLevel level;
    for (const std::string& script :
         {std::string("Difficulty6.txt"), std::string("Difficulty3.txt"), std::string("Waves/Storm.txt"),
          std::string("../Mine/Wave.txt"), std::string("../Mine/Difficulty6.txt"), std::string("Gone.txt"),
          std::string("../Mine/Odd\"Name.txt")})
        level.AddScript(new DFScript(script.c_str(), kFolder, archive));
    std::vector<std::string> notFound;
    DFLevel::TextFault fault;
    EXPECT_FALSE(level.SaveFor("Levels/saved.lvl", kFolder, archive, notFound, &fault));
    EXPECT_FALSE(std::filesystem::exists("Levels/saved.lvl"));
    EXPECT_EQ(fault.text, "Odd\"Name.txt");
    EXPECT_STREQ(fault.fault, "holds a double quote");
    EXPECT_FALSE(fault.levelName);
    EXPECT_FALSE(level.Save("Levels/plain.lvl"));
    EXPECT_FALSE(std::filesystem::exists("Levels/plain.lvl"));

    level.RemoveScript(6, true);
    notFound.clear();
    ASSERT_TRUE(level.SaveFor("Levels/saved.lvl", kFolder, archive, notFound));
    const std::string text = Fixture("saved.lvl");
    EXPECT_NE(text.find("$scripts 6 {\r\n\t\"Difficulty6.txt\"\r\n\t\"Difficulty3.txt\"\r\n\t\"Waves\\Storm.txt\"\r\n"
                        "\t\"..\\Mine\\Wave.txt\"\r\n\t\"..\\Mine\\Difficulty6.txt\"\r\n\t\"Gone.txt\"\r\n}\r\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(notFound, (std::vector<std::string>{"Gone.txt"}));

    DFLevel again("saved.lvl", kFolder, archive);
    EXPECT_TRUE(again.IsReadWhole());
    EXPECT_EQ(Difficulties(again), (std::vector<int>{6, 3, 2, 1, 4, 0}));
    // The plain writer names every script by its file name, as before.
    ASSERT_TRUE(level.Save("Levels/plain.lvl"));
    EXPECT_NE(Fixture("plain.lvl").find("\t\"Storm.txt\"\r\n\t\"Wave.txt\"\r\n"), std::string::npos);
}

TEST_F(LevelFileTest, ScriptReadersKeepOnlyTheirOwnKeysAndWhatTheBlockHolds)
{
    struct Case {
        const char* what;
        std::string text;
        int difficulty;
        float duration;
        std::vector<ScriptKey> keys;
    };
    const Case cases[] = {
        {"numbers from their leading digits", "$df 12abc $dur x", 12, 0.0f, {}},
        {"a level's keys skipped with their values",
         "$bg 2 $sn \"Sector Nine\" $hi 9 $hin 4 $df 3 $dur 4.5",
         3,
         4.5f,
         {}},
        {"a count far beyond its block",
         Fixture("BrokenCounts.txt"),
         2,
         9.0f,
         {{10, 1.0f, {1.0f, 0.0f}}, {11, 2.0f, {0.0f, 1.0f}}}},
        {"a key cut short by the data", "$df 1 $keys 2 {\r\n\t10 1.5", 1, 0.0f, {{10, 1.5f, {0.0f, 0.0f}}}},
        {"a key cut short by the block",
         "$keys 3 { 20 1 2 3 21 4 } $df 5",
         5,
         0.0f,
         {{20, 1.0f, {2.0f, 3.0f}}, {21, 4.0f, {0.0f, 0.0f}}}},
        {"keys in file order, late before early",
         "$keys 2 { 10 5 0 1 10 1 1 0 }",
         0,
         0.0f,
         {{10, 5.0f, {0.0f, 1.0f}}, {10, 1.0f, {1.0f, 0.0f}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DFScript script;
        script.Load(*Text(c.text));
        EXPECT_EQ(script.difficulty, c.difficulty);
        EXPECT_EQ(script.duration, c.duration);
        EXPECT_TRUE(SameKeys(script.keys, c.keys));
        // Read keys are neither counted nor made room for beyond what is there.
        EXPECT_EQ(script.asteroidKeys + script.enemyKeys + script.bossKeys, 0);
        EXPECT_LE(script.keys.capacity(), 4u);
    }
}

TEST_F(LevelFileTest, ALevelIsReadFromTheArchiveFirstThenTheFolderAndAFileFoundNowhereLeavesItEmpty)
{
    ScopedSingleton<MediaArchiveList> archives(g_MediaArchiveList);
    std::string error;
    ASSERT_TRUE(PackFolder(kFolder, "levels.kzf", &error, true)) << error;
    auto* archive = new MediaArchive("levels.kzf");  // the list owns it
    // The folder's copy differs: the archive's is the one read.
    WriteFile("Levels/Difficulty6.txt", "$df 5\r\n");
    DFLevel packed("OneOfEach.lvl", kFolder, archive);
    EXPECT_EQ(packed.GetFile().GetArchive(), archive);
    EXPECT_EQ(Difficulties(packed), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(packed.GetScript(6)->GetFile().GetArchive(), archive);
    // Not in the archive: from the folder.
    WriteFile("Levels/Later.lvl", "$scripts 1 { \"Difficulty6.txt\" }");
    DFLevel later("Later.lvl", kFolder, archive);
    EXPECT_EQ(Difficulties(later), std::vector<int>{6});
    EXPECT_STREQ(later.GetFile().GetFileName(), "Later.lvl");

    DFLevel missing("Nowhere.lvl", kFolder, archive);
    EXPECT_EQ(missing.GetScriptCount(), 0);
    EXPECT_EQ(missing.GetDuration(), 0.0f);
    EXPECT_STREQ(missing.GetFile().GetFileName(), "");
    DFScript none("Nowhere.txt", kFolder, archive);
    EXPECT_TRUE(none.keys.empty());
    EXPECT_EQ(none.duration, 0.0f);
}

TEST_F(LevelFileTest, TheSavedProgressComesBackWithTheSameFiles)
{
    DFLevel level("Challenge.lvl", kFolder, nullptr);
    PlayPartWay(level);
    level.GetScript(3)->stopped = true;

    DFLevel restored;
    const auto in = Text(SavedState(level));
    ASSERT_TRUE(restored.LoadState(*in, kFolder, nullptr));
    EXPECT_FALSE(in->HasData());
    EXPECT_EQ(restored.GetPosition(), level.GetPosition());
    EXPECT_GT(restored.GetPosition(), 2);
    EXPECT_EQ(restored.GetElapsed(), level.GetElapsed());
    EXPECT_TRUE(restored.IsRunning());
    EXPECT_EQ(Order(restored), Order(level));
    ASSERT_EQ(restored.GetScriptCount(), level.GetScriptCount());
    for (int i = 0; i < level.GetScriptCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(restored.GetScript(i)->nextKey, level.GetScript(i)->nextKey);
        EXPECT_EQ(restored.GetScript(i)->elapsed, level.GetScript(i)->elapsed);
        EXPECT_EQ(restored.GetScript(i)->stopped, level.GetScript(i)->stopped);
    }
    EXPECT_STREQ(restored.GetFile().GetFileName(), "Challenge.lvl");
}

TEST_F(LevelFileTest, ADamagedProgressBlockIsRefusedAndLeavesALevelThatPlaysInBounds)
{
    DFLevel level("Challenge.lvl", kFolder, nullptr);
    PlayPartWay(level);
    const std::string good = SavedState(level);
    const size_t name = 4 + std::strlen("Challenge.lvl");
    const size_t order = name + 4 + 4 + 1 + 4;  // the first entry
    const size_t index = name + 4;
    auto with = [&](size_t at, int32_t value) {
        std::string bytes = good;
        std::memcpy(bytes.data() + at, &value, 4);
        return bytes;
    };
    struct Case {
        const char* what;
        std::string bytes;
        int scripts;  // the level left: its scripts, in file order
    };
    const Case cases[] = {
        {"a name of 300", with(0, 300), 0},
        {"a name of 400", with(0, 400), 0},
        {"a name one beyond the data", with(0, int32_t(good.size() - 4 + 1)), 0},
        {"a negative name", with(0, -5), 0},
        {"an order entry of 99", with(order + 8, 99), 27},
        {"an order entry of -1", with(order, -1), 27},
        {"a position past the end", with(index, level.GetOrderCount() + 1), 27},
        {"a negative position", with(index, -1), 27},
        {"an order count beyond the data", with(order - 4, 1 << 28), 27},
        {"the last script's block cut short", good.substr(0, good.size() - 1), 27},
        {"nothing", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DFLevel restored;
        ASSERT_FALSE(restored.LoadState(*Text(c.bytes), kFolder, nullptr));
        EXPECT_EQ(restored.GetScriptCount(), c.scripts);
        std::vector<int> identity;
        for (int i = 0; i < c.scripts; ++i) identity.push_back(i);
        EXPECT_EQ(Order(restored), identity);
        EXPECT_EQ(restored.GetPosition(), 0);
        EXPECT_EQ(restored.GetElapsed(), 0.0f);
        EXPECT_FALSE(restored.IsRunning());
        for (int i = 0; i < restored.GetScriptCount(); ++i) EXPECT_EQ(restored.GetScript(i)->nextKey, 0);
        // Played on, it stays inside its scripts and keys (the sanitizer
        // watches every read).
        restored.Restart();
        for (int tick = 0; tick < 600; ++tick) restored.Update(nullptr, 1.0f);
        EXPECT_EQ(restored.GetPosition(), restored.GetOrderCount());
    }
}

TEST_F(LevelFileTest, ASaveThatCannotBeWrittenSaysSoKeepsItsNameAndLeavesTheOldFile)
{
    DFLevel level("Easy.lvl", kFolder, nullptr);
    DFScript* script = level.GetScript(0);
    ASSERT_NE(script, nullptr);
    // The child's status: 1 when the script said it saved, 2 when the level
    // did, 4 when the script took the new name anyway.
    auto saveBoth = [&] {
        return (script->Save("old.txt") ? 1 : 0) | (level.Save("old.lvl") ? 2 : 0) |
            (std::strcmp(script->GetFile().GetFileName(), "Difficulty0.txt") != 0 ? 4 : 0);
    };
    WriteFile("old.txt", "the old script\n");
    WriteFile("old.lvl", "the old level\n");
    for (const char* name : {"old.txt", "old.lvl"}) ::chmod(name, 0666);

    // A folder that cannot be written to (the files themselves could be).
    ::chmod(dir.c_str(), 0555);
    EXPECT_EQ(RunUnprivileged(saveBoth), 0);
    ::chmod(dir.c_str(), 0700);
    // A full disk: no file may grow beyond a few bytes.
    EXPECT_EQ(RunInChild([&] {
                  ::signal(SIGXFSZ, SIG_IGN);
                  const rlimit limit{8, 8};
                  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
                  return saveBoth();
              }),
              0);
    EXPECT_EQ(ReadFile("old.txt"), "the old script\n");
    EXPECT_EQ(ReadFile("old.lvl"), "the old level\n");
    // Why the name stays: a level saved after its script failed to save
    // names the script's own file, and reads back with the script's keys.
    const size_t keys = script->keys.size();
    ASSERT_GT(keys, 0u);
    EXPECT_FALSE(script->Save("no/such/folder/Renamed.txt"));
    EXPECT_FALSE(std::filesystem::exists("no/such/folder"));
    EXPECT_STREQ(script->GetFile().GetFileName(), "Difficulty0.txt");
    ASSERT_TRUE(level.Save((std::string(kFolder) + "/After.lvl").c_str()));
    DFLevel after("After.lvl", kFolder, nullptr);
    ASSERT_NE(after.GetScript(0), nullptr);
    EXPECT_EQ(after.GetScript(0)->keys.size(), keys);
    // The same saves with room to write.
    EXPECT_EQ(saveBoth(), 1 | 2 | 4);
    EXPECT_STREQ(script->GetFile().GetFileName(), "old.txt");
    EXPECT_NE(ReadFile("old.txt"), "the old script\n");
}

namespace {
// The game's level files, as the media sources hold them.
const std::filesystem::path kShippedLevels = std::filesystem::path(VANTREL_SOURCE_DIR) / "media/levels";

std::string Shipped(const std::string& name)
{
    std::ifstream in(kShippedLevels / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The text with the first "{" after at changed to "z".
std::string BraceDamaged(std::string text, const std::string& at = "")
{
    const size_t brace = text.find('{', text.find(at));
    if (brace != std::string::npos) text[brace] = 'z';
    return text;
}
}  // namespace

// The readers say whether the text read whole: a file cut short, a brace
// that is not there, a string without its closing quote, a value missing at
// the end, a block of fewer or more entries than its count, an entry cut
// short, or a token that is no key of the file is read only in part; what
// is read of it is kept as before. Whole files stay whole however they are
// laid out, their numbers read leniently, a script holding a level's keys.
TEST_F(LevelFileTest, TheReadersSayWhetherTheyReadTheWholeText)
{
    const std::string level08 = Shipped("Level08.lvl");
    std::string random(300, '\0');
    std::mt19937 bytes(8);
    for (char& c : random) c = char(bytes());
    std::string lf = level08;
    std::erase(lf, '\r');
    struct LevelCase {
        const char* what;
        std::string text;
        bool whole;
        int scripts;  // read all the same
    };
    const LevelCase levels[] = {
        {"as shipped", level08, true, 4},
        {"LF line ends", lf, true, 4},
        {"keys in any order, lenient numbers",
         "$scripts 1 {\"Difficulty2.txt\"}\n$dur 7.5s $hi x\n$sn \"Far\"\t$bg 12abc $hin 3", true, 1},
        {"an empty block", "$sn \"None\"\r\n$scripts 0 {}\r\n", true, 0},
        {"cut at 70 bytes", level08.substr(0, 70), false, 1},
        {"its brace changed", BraceDamaged(level08), false, 0},
        {"300 random bytes", random, false, 0},
        {"no closing quote", "$sn \"Ember Field\r\n$hi 7", false, 0},
        {"a value missing at the end", "$bg 2\r\n$hi", false, 0},
        {"fewer entries than the count", Fixture("BrokenCounts.lvl"), false, 2},
        {"more entries than the count", "$scripts 1 { \"Difficulty1.txt\" \"Difficulty2.txt\" }", false, 1},
        {"no closing brace", "$scripts 1 { \"Difficulty1.txt\" $bg 2", false, 1},
        {"a token that is no key", "$hi 500 stray $bg 1", false, 0},
        {"a name longer than a name is read", "$sn \"" + std::string(300, 'n') + "\"", false, 0},
    };
    for (const LevelCase& c : levels) {
        SCOPED_TRACE(c.what);
        DFLevel level;
        EXPECT_EQ(level.Load(*Text(c.text), kFolder, nullptr), c.whole);
        EXPECT_EQ(level.IsReadWhole(), c.whole);
        EXPECT_EQ(level.GetScriptCount(), c.scripts);
    }

    const std::string script = Shipped("DFScript01_1.txt");
    struct ScriptCase {
        const char* what;
        std::string text;
        bool whole;
        size_t keys;  // read all the same
    };
    const ScriptCase scripts[] = {
        {"as shipped", script, true, 3},
        {"a level's keys among its own", "$bg 2 $sn \"Sector Nine\" $hi 9 $hin 4\n$df 3 $dur 4.5 $keys 1 { 10 1 2 3 }",
         true, 1},
        {"an empty block, lenient numbers", "$df 12abc $dur x $keys 0 {\n}", true, 0},
        {"cut at 75 bytes", script.substr(0, 75), false, 2},
        {"its brace changed", BraceDamaged(script), false, 0},
        {"an entry cut short", "$keys 2 { 20 1 2 3 21 4 } $df 5", false, 2},
        {"a level key's value missing", "$df 3 $hin", false, 0},
        {"a level key without its value", "$bg $df 3", false, 0},
        {"a level key's string unclosed", "$sn \"Far $df 3", false, 0},
        {"a token that is no key", "$df 3 $speed 2", false, 0},
    };
    for (const ScriptCase& c : scripts) {
        SCOPED_TRACE(c.what);
        DFScript read;
        EXPECT_EQ(read.Load(*Text(c.text)), c.whole);
        EXPECT_EQ(read.IsReadWhole(), c.whole);
        EXPECT_EQ(read.keys.size(), c.keys);
    }

    // A level's scripts read whole or not each for itself: a script found
    // nowhere is not, nor one whose file is damaged, and the level naming
    // them reads whole all the same.
    WriteFile("Levels/Damaged.txt", BraceDamaged(script));
    DFLevel level;
    ASSERT_TRUE(
        level.Load(*Text("$scripts 3 { \"Difficulty1.txt\" \"Damaged.txt\" \"Nowhere.txt\" }"), kFolder, nullptr));
    ASSERT_EQ(level.GetScriptCount(), 3);
    EXPECT_TRUE(level.GetScript(0)->IsReadWhole());
    EXPECT_FALSE(level.GetScript(1)->IsReadWhole());
    EXPECT_FALSE(level.GetScript(2)->IsReadWhole());
}

// A level read from a file only in part holds less than the file until a
// save over that very file; a save elsewhere leaves the file as it was.
TEST_F(LevelFileTest, ALevelReadInPartIsWholeOnceSavedOverItsFile)
{
    WriteFile("Levels/Cut.lvl", Shipped("Level08.lvl").substr(0, 70));
    DFLevel level("Cut.lvl", kFolder, nullptr);
    EXPECT_FALSE(level.IsReadWhole());
    ASSERT_TRUE(level.Save("Levels/Elsewhere.lvl"));
    EXPECT_FALSE(level.IsReadWhole());
    ASSERT_TRUE(level.Save("Levels/Cut.lvl"));
    EXPECT_TRUE(level.IsReadWhole());
    EXPECT_TRUE(DFLevel("Cut.lvl", kFolder, nullptr).IsReadWhole());
}

// Every level and script the game ships reads whole, every script a level
// names found and read whole with it; with its first brace damaged, none
// does.
TEST(ShippedLevels, EveryLevelAndScriptReadsWhole)
{
    int levels = 0, scripts = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kShippedLevels)) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        const std::string text = Shipped(name);
        if (entry.path().extension() == ".lvl") {
            ++levels;
            const DFLevel level(name.c_str(), kShippedLevels.c_str(), nullptr);
            EXPECT_TRUE(level.IsReadWhole());
            EXPECT_GT(level.GetScriptCount(), 0);
            for (int i = 0; i < level.GetScriptCount(); ++i)
                EXPECT_TRUE(level.GetScript(i)->IsReadWhole()) << level.GetScript(i)->GetLevelName();
            DFLevel damaged;
            EXPECT_FALSE(damaged.Load(*Text(BraceDamaged(text)), kShippedLevels.c_str(), nullptr));
        } else {
            ++scripts;
            EXPECT_TRUE(DFScript(name.c_str(), kShippedLevels.c_str(), nullptr).IsReadWhole());
            DFScript damaged;
            EXPECT_FALSE(damaged.Load(*Text(BraceDamaged(text))));
        }
    }
    EXPECT_EQ(levels, 32);
    EXPECT_EQ(scripts, 171);
}
