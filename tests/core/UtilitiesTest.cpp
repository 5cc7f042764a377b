/*
 * Tests the core utilities: the seeded random generator and the float and int ranges drawn from
 * it, clamping and power-of-two rounding, and in-place path editing in fixed buffers and in
 * EngineString. It also covers the settings store, which keeps named keys as sections of a text
 * file in the config folder, and the message box hook, the current-folder helpers and the
 * base-directory folder lookup. Each settings test points XDG_CONFIG_HOME at a temporary folder of
 * its own. The cases that depend on a missing permission or a pipe run their checks in a child
 * process, so the parent can restore the modes and inspect the files afterwards.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/Random.h"
#include "core/Numbers.h"
#include "core/FileNames.h"
#include "core/Messages.h"
#include "core/RegistrySettings.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "tests/core/ChildProcess.h"

namespace {

TEST(Random, FloatAndIntFollowTheFixedFormulas)
{
    for (float a : {0.0f, -3.5f, 10.0f}) {
        for (float b : {1.0f, 7.25f, -20.0f}) {
            // Reseeding replays the same draws, so each RandomFloat can be checked against the raw
            // draw r as a + r/32768 * (b - a); with a = 0, b = 1 and r = 16384 the result is 0.5.
            SetRandomSeed(1234);
            int draws[8];
            for (int& d : draws) d = RandomNext();
            SetRandomSeed(1234);
            for (int r : draws) EXPECT_EQ(RandomFloat(a, b), a + (float(r) / 32768.0f) * (b - a));
        }
    }
    SetRandomSeed(99);
    int draws[64];
    for (int& d : draws) d = RandomNext();
    SetRandomSeed(99);
    // RandomInt stretches to 9.99 rather than 9 so that truncation can reach the top: r = 32767
    // gives 3 + 0.99997 * 6.99 ≈ 9.99, truncated to 9, while r = 0 gives 3.
    for (int r : draws) EXPECT_EQ(RandomInt(3, 9), int(3.0f + (float(r) / 32768.0f) * (9.99f - 3.0f)));
}

TEST(Random, EqualBoundsDrawNothing)
{
    SetRandomSeed(7);
    const int first = RandomNext();
    SetRandomSeed(7);
    EXPECT_EQ(RandomFloat(2.0f, 2.0f), 2.0f);
    EXPECT_EQ(RandomInt(5, 5), 5);
    // Equal bounds return the bound without taking a draw, so the next RandomNext still yields the
    // seed's first value.
    EXPECT_EQ(RandomNext(), first);
}

TEST(Random, StaysInFifteenBitsAndCoversTheRange)
{
    SetRandomSeed(42);
    // lowest starts at the top of the range and highest at zero, so the first draw moves both.
    int lowest = kRandomMax, highest = 0;
    int seen[3] = {};
    float highestUnit = 0.0f;
    // The test expects 200000 draws from seed 42 to reach both 0 and kRandomMax and to give each
    // of the three RandomInt results at least once.
    for (int i = 0; i < 200000; ++i) {
        const int r = RandomNext();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, kRandomMax);
        lowest = std::min(lowest, r);
        highest = std::max(highest, r);
        const int k = RandomInt(0, 2);
        ASSERT_GE(k, 0);
        ASSERT_LE(k, 2);
        ++seen[k];
        highestUnit = std::max(highestUnit, RandomFloat(0.0f, 1.0f));
    }
    EXPECT_EQ(lowest, 0);
    EXPECT_EQ(highest, kRandomMax);
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    EXPECT_GT(seen[2], 0);
    // The unit range is open at the top: no draw, not even kRandomMax, brings RandomFloat(0, 1) to
    // 1.0.
    EXPECT_LT(highestUnit, 1.0f);
}

TEST(Random, SameSeedReplaysTheSameSequence)
{
    SetRandomSeed(2024);
    int a[16];
    for (int& v : a) v = RandomNext();
    SetRandomSeed(2024);
    for (int v : a) EXPECT_EQ(RandomNext(), v);
}

TEST(Clamp, TestsMinimumFirst)
{
    // ClampInt compares with the minimum before the maximum, which only matters when the bounds
    // are reversed.
    EXPECT_EQ(ClampInt(5, 0, 10), 5);
    EXPECT_EQ(ClampInt(-1, 0, 10), 0);
    EXPECT_EQ(ClampInt(11, 0, 10), 10);
    // min above max: below min gives min, above it max.
    EXPECT_EQ(ClampInt(3, 10, 0), 10);
    EXPECT_EQ(ClampInt(12, 10, 0), 0);
    EXPECT_EQ(ClampFloat(-0.5f, 0.0f, 1.0f), 0.0f);
    EXPECT_EQ(ClampFloat(1.5f, 0.0f, 1.0f), 1.0f);
    // 100 rounds up to 128 with a second argument of 0 and to 192 with 3; a value above the
    // highest 32-bit power of two gives 0x80000000 rather than zero.
    EXPECT_EQ(NextPowerOfTwo(100, 0), 128u);
    EXPECT_EQ(NextPowerOfTwo(100, 3), 192u);
    EXPECT_EQ(NextPowerOfTwo(0xF0000000u, 1), 0x80000000u);
}

struct PathCase {
    const char* input;
    const char* expected;
};

// Copies each input into a kPathBufferSize buffer, edits it in place and compares the result; the
// input is streamed into the failure message so a failure names its case.
template <size_t N, typename Edit>
void ExpectEdits(const PathCase (&cases)[N], Edit edit)
{
    for (const PathCase& c : cases) {
        char buffer[kPathBufferSize];
        std::strcpy(buffer, c.input);
        edit(buffer);
        EXPECT_STREQ(buffer, c.expected) << c.input;
    }
}

TEST(Paths, SetExtension)
{
    const PathCase cases[] = {
        {"file", "file.ext"},
        {"file.txt", "file.ext"},
        {"file.tar.gz", "file.tar.ext"},
        {".hidden", ".hidden.ext"},  // the first character is no extension dot
        {"a.b\\file", "a.b\\file.ext"},  // a folder's dot is not the extension
        {"dir/x.y/name", "dir/x.y/name.ext"},
        {"a.b\\file.kmf", "a.b\\file.ext"},
        {"dir\\.profile", "dir\\.profile.ext"},
        {"name.", "name.ext"},
    };
    ExpectEdits(cases, [](char* path) { SetExtension(path, "ext"); });
    // The EngineString variant must give the same result as the buffer variant on every case.
    for (const PathCase& c : cases) {
        EngineString s = c.input;
        SetExtensionString(s, "ext");
        EXPECT_EQ(s, c.expected) << c.input;
    }
}

TEST(Paths, ForceExtension)
{
    const PathCase cases[] = {
        {"scene.KSF", "scene.KSF"},  // already there in other letter case
        {"scene", "scene.ksf"},
        {"scene.ab", "scene.ksf"},
        {"scene.a", "scene.ksf"},
        {"scene.abc", "scene.abc.ksf"},  // the dot lies four characters before the end
        {"a.\\b", "a.\\b.ksf"},  // no dot of the file name itself
        {"x", "x.ksf"},
    };
    // Here the extension is given with its dot. An extension of one or two characters is replaced,
    // one that matches apart from letter case is kept, and a three-character one that differs
    // stays and gets .ksf appended.
    ExpectEdits(cases, [](char* path) { ForceExtension(path, ".ksf"); });
}

TEST(Paths, DirectoryAndFileNameParts)
{
    const struct {
        const char* path;
        const char* directory;
        const char* fileName;
    } cases[] = {
        {"file.kmf", "", "file.kmf"},
        {"Media\\Scenes\\DF.ksf", "Media\\Scenes", "DF.ksf"},
        {"Media/Scenes/", "Media/Scenes", ""},
        {"a\\b/c", "a\\b", "c"},
        {"\\root", "", "root"},
    };
    for (const auto& c : cases) {
        // Both buffers start as "old" so the test can tell an empty result that was written from
        // one that was never touched.
        char directory[kPathBufferSize] = "old";
        char fileName[kPathBufferSize] = "old";
        GetDirectoryPart(directory, c.path);
        GetFileNamePart(fileName, c.path);
        EXPECT_STREQ(directory, c.directory) << c.path;
        EXPECT_STREQ(fileName, c.fileName) << c.path;
        EngineString s = "old";
        GetFileNamePartString(s, c.path);
        EXPECT_EQ(s, c.fileName) << c.path;
    }
    // An empty path leaves the output as it was, whereas a path whose file name part is empty
    // ("Media/Scenes/") writes an empty string.
    char untouched[kPathBufferSize] = "keep";
    GetFileNamePart(untouched, "");
    EXPECT_STREQ(untouched, "keep");
    EngineString keep = "keep";
    GetFileNamePartString(keep, "");
    EXPECT_EQ(keep, "keep");
}

TEST(Paths, LongResultsAreCutToTheBuffer)
{
    // A name three characters short of the buffer leaves no room for the extension, so each edit
    // must stop at kPathBufferSize - 1 characters plus the terminator.
    const std::string longName(kPathBufferSize - 3, 'n');
    char buffer[kPathBufferSize];
    std::strcpy(buffer, longName.c_str());
    SetExtension(buffer, "longext");
    EXPECT_EQ(std::strlen(buffer), size_t(kPathBufferSize - 1));
    std::strcpy(buffer, longName.c_str());
    ForceExtension(buffer, ".longext");
    EXPECT_EQ(std::strlen(buffer), size_t(kPathBufferSize - 1));
}

// Each test gets a settings folder of its own: tests run in parallel processes.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X's in place with a unique name and creates the folder, so pattern
        // then names it; XDG_CONFIG_HOME set to it puts the config folder, and with it
        // SettingsFilePath, inside.
        char pattern[] = "/tmp/vantrel-settings-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    }
    // remove_all also takes the Vantrel folder with it, along with any .bad copy and the files a
    // test has made there.
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string folder;
};

// The key every settings test reads; in the file it becomes a bracketed line that heads its
// values.
constexpr const char* kKey = "Software\\Quenmire\\Vantrel";

TEST_F(SettingsTest, MissingKeyIsCreatedAndDefaultsStay)
{
    DWORD layout = 1;
    int missing = 0;
    // RegistryReadDword opens the key, creating it if needed, and returns a handle that must be
    // passed to RegistryClose; a value it cannot find sets missing to 1 and leaves the caller's
    // default in place.
    RegistryKey key = RegistryReadDword(kKey, "LayoutSize", layout, missing);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(missing, 1);
    EXPECT_EQ(layout, 1u);
    RegistryClose(key);
    // Opening a key that does not exist is enough to write the settings file.
    EXPECT_TRUE(std::filesystem::exists(SettingsFilePath()));

    // The key exists now, but the value still does not.
    key = RegistryReadDword(kKey, "LayoutSize", layout, missing);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(missing, 1);
    EXPECT_EQ(layout, 1u);
    RegistryClose(key);
}

TEST_F(SettingsTest, WrittenValuesReadBack)
{
    DWORD value = 0;
    int missing = 0;
    RegistryKey key = RegistryReadDword(kKey, "LayoutSize", value, missing);
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(RegistryWriteDword(key, "LayoutSize", 3));
    EXPECT_TRUE(RegistryWriteDword(key, "Fullscreen", 0));
    // The second write of LayoutSize replaces the first, so only the last value reads back.
    EXPECT_TRUE(RegistryWriteDword(key, "LayoutSize", 0xDEADBEEF));
    RegistryClose(key);

    // The name is asked for in other letter case: value names match without regard to case.
    key = RegistryReadDword(kKey, "layoutsize", value, missing);
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(value, 0xDEADBEEFu);
    RegistryClose(key);
    // value is set to 7 first, so a read that failed to store the 0 would show.
    value = 7;
    key = RegistryReadDword(kKey, "Fullscreen", value, missing);
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(value, 0u);
    RegistryClose(key);
    // Another key does not see them.
    key = RegistryReadDword("Software\\Other", "Fullscreen", value, missing);
    EXPECT_EQ(missing, 1);
    RegistryClose(key);
}

TEST_F(SettingsTest, ValueOfAnotherKindCountsAsMissing)
{
    std::filesystem::create_directories(folder + "/Vantrel");
    // Each value line is name=kind:value under its bracketed key, with the dword kind written in
    // hexadecimal, so 0000000A reads as 10. An sz value, or a dword of three digits such as 123,
    // is not taken.
    std::ofstream(SettingsFilePath()) << "[" << kKey << "]\r\nLayoutSize=sz:3\r\nFullscreen=dword:123\r\n"
                                      << "Ok=dword:0000000A\r\n";
    DWORD value = 5;
    int missing = 0;
    // Both unaccepted lines count as missing and leave the caller's 5 in place.
    for (const char* name : {"LayoutSize", "Fullscreen"}) {
        RegistryKey key = RegistryReadDword(kKey, name, value, missing);
        EXPECT_EQ(missing, 1) << name;
        EXPECT_EQ(value, 5u) << name;
        RegistryClose(key);
    }
    RegistryKey key = RegistryReadDword(kKey, "Ok", value, missing);
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(value, 10u);
    // Writing keeps the values it did not touch.
    RegistryWriteDword(key, "Fullscreen", 1);
    RegistryClose(key);
    key = RegistryReadDword(kKey, "Ok", value, missing);
    EXPECT_EQ(value, 10u);
    RegistryClose(key);
}

// The player's settings file exists but cannot be read (permissions, a
// transient fault): it is neither taken as empty nor written over, and the
// program runs on its defaults.
TEST_F(SettingsTest, UnreadableFileIsLeftAloneAndDefaultsApply)
{
    std::filesystem::create_directories(folder + "/Vantrel");
    const std::string saved = std::string("[") + kKey + "]\nLayoutSize=dword:00000003\nFullscreen=dword:00000000\n";
    std::ofstream(SettingsFilePath()) << saved;
    ::chmod(folder.c_str(), 0755);
    // The folder stays writable, so only the file itself is out of reach.
    ::chmod((folder + "/Vantrel").c_str(), 0777);
    ::chmod(SettingsFilePath().c_str(), 0);
    // The checks run through RunUnprivileged and report by return code: 11 if the read did not
    // report the value missing with the default kept, 12 if a write through the returned key
    // succeeded, and 0 when all held.
    EXPECT_EQ(RunUnprivileged([] {
                  DWORD value = 1;
                  int missing = 0;
                  RegistryKey key = RegistryReadDword(kKey, "LayoutSize", value, missing);
                  if (!missing || value != 1) return 11;
                  // A key may come back null here; if one is returned, writing through it must
                  // fail, since that would replace the file that could not be read.
                  if (key && RegistryWriteDword(key, "LayoutSize", 4)) return 12;
                  if (key) RegistryClose(key);
                  return 0;
              }),
              0);
    ::chmod(SettingsFilePath().c_str(), 0644);
    // With read permission given back, the parent checks that the bytes are unchanged and that no
    // .tmp file was left beside the file.
    std::ifstream in(SettingsFilePath(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), saved);
    EXPECT_FALSE(std::filesystem::exists(SettingsFilePath() + ".tmp"));
}

// Returns the file's bytes unchanged, or an empty string when it cannot be opened.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Some editors begin a text file with a UTF-8 byte-order mark: the key after
// it is still the player's, values and all, and opening it writes nothing.
TEST_F(SettingsTest, AByteOrderMarkInFrontIsDropped)
{
    std::filesystem::create_directories(folder + "/Vantrel");
    const std::string saved = std::string("\xEF\xBB\xBF[") + kKey + "]\r\nLayoutSize=dword:00000003\r\n";
    std::ofstream(SettingsFilePath(), std::ios::binary) << saved;
    DWORD value = 0;
    int missing = 1;
    RegistryKey key = RegistryReadDword(kKey, "LayoutSize", value, missing);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(value, 3u);
    RegistryClose(key);
    // The file is compared byte for byte, mark included, so opening and closing the key must not
    // have rewritten it.
    EXPECT_EQ(ReadAll(SettingsFilePath()), saved);
    EXPECT_FALSE(std::filesystem::exists(SettingsFilePath() + ".bad"));
}

// A file the reader cannot make sense of is not replaced without a trace:
// the first rewrite keeps it as "registry.cfg.bad" (replacing an older one)
// and says so; the new file reads cleanly and is not kept again. A value
// line cut inside its value is such a line: its value is not taken, and the
// values around it stay.
TEST_F(SettingsTest, AFileOfUnreadableLinesIsKeptBesideTheNewOne)
{
    std::filesystem::create_directories(folder + "/Vantrel");
    const std::string bad = SettingsFilePath() + ".bad";
    const std::string key = std::string("[") + kKey + "]\r\n";
    // Each text is a file the reader rejects: binary bytes, a value with no key line above it, a
    // value cut off at the end of the file, a dword one digit short, a cut kind name and an empty
    // value. The first string is given its length of 18 so that its embedded zero bytes are kept.
    for (const std::string& junk : {std::string("\x89PNG\r\n\x1a\n\0\0\xff\xfe junk", 18),
                                    std::string("LayoutSize=dword:00000003\r\nno key above\r\n"),
                                    key + "Fullscreen=dword:00000001\r\nLayoutSize=dword:000",
                                    key + "LayoutSize=dword:0000000\r\nFullscreen=dword:00000001\r\n",
                                    key + "LayoutSize=dwo\r\nFullscreen=dword:00000001\r\n",
                                    key + "LayoutSize=\r\nFullscreen=dword:00000001\r\n"}) {
        SCOPED_TRACE(junk);
        std::filesystem::remove(bad);
        std::ofstream(SettingsFilePath(), std::ios::binary) << junk;
        DWORD value = 7;
        int missing = 0;
        // stderr is captured across the open, the write and the close, so the message naming the
        // .bad copy can be looked for.
        testing::internal::CaptureStderr();
        RegistryKey opened = RegistryReadDword(kKey, "LayoutSize", value, missing);
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(missing, 1);
        EXPECT_EQ(value, 7u);
        EXPECT_TRUE(RegistryWriteDword(opened, "LayoutSize", 2));
        RegistryClose(opened);
        const std::string said = testing::internal::GetCapturedStderr();
        // The .bad copy must hold the rejected text exactly, and the captured message must contain
        // its path.
        EXPECT_EQ(ReadAll(bad), junk);
        EXPECT_NE(said.find(bad), std::string::npos) << said;
        opened = RegistryReadDword(kKey, "LayoutSize", value, missing);
        EXPECT_EQ(missing, 0);
        EXPECT_EQ(value, 2u);
        RegistryClose(opened);
        // Only the texts that start with a valid key line carry a Fullscreen value; it must
        // survive the rewrite next to the new LayoutSize.
        if (junk.starts_with(key)) {
            opened = RegistryReadDword(kKey, "Fullscreen", value, missing);
            EXPECT_EQ(missing, 0);
            EXPECT_EQ(value, 1u);
            RegistryClose(opened);
        }
        // The new file reads cleanly: a further write keeps nothing aside.
        std::filesystem::remove(bad);
        opened = RegistryReadDword(kKey, "LayoutSize", value, missing);
        EXPECT_TRUE(RegistryWriteDword(opened, "LayoutSize", 3));
        RegistryClose(opened);
        EXPECT_FALSE(std::filesystem::exists(bad));
    }
}

// A pipe (or any file that is not a regular one) in the file's place is not
// waited on: the defaults apply at once and the pipe stays as it is.
TEST_F(SettingsTest, APipeInTheFilesPlaceIsNotWaitedOn)
{
    std::filesystem::create_directories(folder + "/Vantrel");
    // A named pipe takes the file's place; opening it for reading would wait for a writer, so the
    // read runs through RunInChild and must come back with a null key, missing set and the default
    // kept.
    ASSERT_EQ(::mkfifo(SettingsFilePath().c_str(), 0600), 0);
    EXPECT_EQ(RunInChild([] {
                  DWORD value = 1;
                  int missing = 0;
                  RegistryKey key = RegistryReadDword(kKey, "LayoutSize", value, missing);
                  return key == nullptr && missing == 1 && value == 1 ? 0 : 1;
              }),
              0);
    // Afterwards the pipe is still a pipe: nothing was written in its place.
    EXPECT_TRUE(std::filesystem::is_fifo(SettingsFilePath()));
}

// A settings folder that cannot be read or written is named on stderr, once
// however often the program tries.
TEST_F(SettingsTest, ATroubledSettingsFolderIsNamedOnceOnStderr)
{
    ::chmod(folder.c_str(), 0755);
    // 0555 leaves the folder readable but not writable, and 0000 neither; each mode expects its
    // own message, followed by the config folder's path.
    for (const auto& [mode, said] :
         {std::pair{0555, "cannot save the settings in "}, std::pair{0000, "cannot read the settings in "}}) {
        SCOPED_TRACE(mode);
        std::filesystem::create_directories(folder + "/Vantrel");
        std::ofstream(folder + "/Vantrel/other.cfg") << "the folder is not empty";
        ::chmod((folder + "/Vantrel").c_str(), mode_t(mode));
        const std::string expected = said + PlatformConfigFolder();
        EXPECT_EQ(RunUnprivileged([&] {
                      testing::internal::CaptureStderr();
                      for (int i = 0; i < 3; ++i) {
                          DWORD value = 0;
                          int missing = 0;
                          // Three tries, each of which must fail to open the key (return code 11
                          // otherwise).
                          if (RegistryReadDword(kKey, "LayoutSize", value, missing)) return 11;
                      }
                      const std::string text = testing::internal::GetCapturedStderr();
                      const size_t first = text.find(expected);
                      if (first == std::string::npos) return 12;
                      // Code 12 means the message never appeared; after the first full message the
                      // folder's path must not appear again (13 otherwise), so the message is
                      // printed once however many tries are made.
                      return text.find(PlatformConfigFolder(), first + expected.size()) == std::string::npos ? 0 : 13;
                  }),
                  0);
        ::chmod((folder + "/Vantrel").c_str(), 0755);
    }
}

std::string g_lastText, g_lastCaption;
unsigned g_lastType = 0;
// Records the text, caption and type of the last box and answers IDOK, so the tests can read what
// the message functions would have shown.
int RecordBox(const char* text, const char* caption, unsigned type)
{
    g_lastText = text;
    g_lastCaption = caption;
    g_lastType = type;
    return IDOK;
}

TEST(Messages, LoadErrorIsCutTo127Characters)
{
    SetMessageBoxHandler(RecordBox);
    ShowLoadError("font.kft");
    EXPECT_EQ(g_lastText, "Error opening file: font.kft");
    EXPECT_EQ(g_lastCaption, "Load Error");
    EXPECT_EQ(g_lastType, unsigned(MB_OK | MB_ICONEXCLAMATION));
    ShowLoadError(std::string(300, 'x').c_str());
    // A 300-character name after the prefix is cut so that the whole text is 127 characters.
    EXPECT_EQ(g_lastText.size(), 127u);
    ShowError("Error Baking Texture!");
    EXPECT_EQ(g_lastText, "Error Baking Texture!");
    EXPECT_EQ(g_lastCaption, "Error");
    // Clearing the handler keeps later code from writing into these globals.
    SetMessageBoxHandler(nullptr);
}

TEST(Folders, CurrentFolderRoundTrip)
{
    char start[kPathBufferSize];
    // GetCurrentFolder fills a kPathBufferSize buffer; the FolderExists calls that follow only
    // look and must leave the current folder as it was.
    ASSERT_TRUE(GetCurrentFolder(start));
    EXPECT_TRUE(FolderExists("/"));
    EXPECT_FALSE(FolderExists("/no/such/folder/here"));
    char after[kPathBufferSize];
    GetCurrentFolder(after);
    EXPECT_STREQ(after, start);
    EXPECT_FALSE(SetCurrentFolder("/no/such/folder/here"));
}

}  // namespace

#include "platform/Paths.h"

namespace {

TEST(UserFolders, FollowTheBaseDirectories)
{
    setenv("HOME", "/home/player", 1);
    // A trailing slash on the base folder is not doubled: "/data/" gives "/data/Vantrel".
    setenv("XDG_DATA_HOME", "/data/", 1);
    setenv("XDG_CONFIG_HOME", "/config", 1);
    EXPECT_EQ(PlatformUserDataFolder(), "/data/Vantrel");
    EXPECT_EQ(PlatformConfigFolder(), "/config/Vantrel");
    // Unset or relative values fall back to the home folder's defaults.
    unsetenv("XDG_DATA_HOME");
    setenv("XDG_CONFIG_HOME", "relative", 1);
    EXPECT_EQ(PlatformUserDataFolder(), "/home/player/.local/share/Vantrel");
    EXPECT_EQ(PlatformConfigFolder(), "/home/player/.config/Vantrel");
}

}  // namespace
