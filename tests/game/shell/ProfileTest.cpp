// Profiles and settings: the records and the payload against fixtures, the
// mission map, the current player through deletes, and the player's two
// files through start-up and shutdown: what is written, what a damaged or
// unreadable file keeps, and what an interrupted save leaves.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tests/game/GameTestSupport.h"
#include "core/Compress33.h"
#include "core/MemoryFile.h"
#include "game/levels/DFLevel.h"
#include "game/shell/DFGame.h"
#include "game/shell/DFProfile.h"
#include "game/shell/ProfileFiles.h"
#include "game/world/DFWorld.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "ui/UIForm.h"

namespace {

namespace fs = std::filesystem;

std::string Fixture(const std::string& name)
{
    std::ifstream in(std::string(VANTREL_SOURCE_DIR) + "/tests/game/fixtures/profiles/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

ProfilesPayload ReadPayload(const std::string& bytes)
{
    return ReadProfilesPayload(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::string WritePayload(const ProfilesPayload& read)
{
    std::vector<DFProfile*> list;
    for (const auto& p : read.profiles) list.push_back(p.get());
    MemoryFile out(64);
    WriteProfilesPayload(out, list, read.current, read.snapshot.data(), read.snapshot.size());
    return std::string(reinterpret_cast<const char*>(out.GetData()), size_t(out.GetCursor() - out.GetData()));
}

// The payload inside a "profiles.bin" as the game writes it.
std::string Unwrap(const std::string& file)
{
    int length = 0;
    std::unique_ptr<uint8_t[]> data(
        UnwrapCompress33(reinterpret_cast<const uint8_t*>(file.data()), file.size(), &length));
    return data ? std::string(reinterpret_cast<const char*>(data.get()), size_t(length)) : std::string();
}

}  // namespace

TEST(ProfileRecords, PayloadFixturesReadAndWriteBackIdentically)
{
    for (const char* name : {"empty.payload", "full.payload", "empty_record.payload"}) {
        SCOPED_TRACE(name);
        const std::string bytes = Fixture(name);
        const ProfilesPayload read = ReadPayload(bytes);
        EXPECT_FALSE(read.damaged);
        EXPECT_EQ(WritePayload(read), bytes);
    }
    EXPECT_EQ(Fixture("empty.payload").size(), 12u);
    const ProfilesPayload full = ReadPayload(Fixture("full.payload"));
    ASSERT_EQ(full.profiles.size(), 3u);
    const DFProfile& ann = *full.profiles[0];
    EXPECT_STREQ(ann.GetName(), "Ann");
    EXPECT_EQ(ann.GetChallengeBest(), 12000);
    EXPECT_EQ(ann.GetNextTip(), 3);
    EXPECT_FALSE(ann.IsStoryPending());
    EXPECT_EQ(ann.GetAchievements(), 0x15u);
    EXPECT_EQ(ann.GetSavedMode(), 1);
    ASSERT_EQ(ann.GetMissionCount(), 4);
    EXPECT_TRUE(ann.IsMissionCompleted(1));
    EXPECT_EQ(ann.GetMission(1).extra1, 4);
    EXPECT_EQ(ann.GetMission(1).extra2, 9);
    EXPECT_FALSE(ann.IsMissionUnlocked(3));
    EXPECT_TRUE(full.hasSnapshot);
    EXPECT_FALSE(full.profiles[2]->GetShowControls());
}

TEST(ProfileRecords, ShortRecordsReadBackWithTheResetDefaults)
{
    // An empty slot is its flag and name, 14 bytes.
    const ProfilesPayload empty = ReadPayload(Fixture("empty_record.payload"));
    ASSERT_EQ(empty.profiles.size(), 1u);
    EXPECT_EQ(Fixture("empty_record.payload").size(), 12u + DFProfile::kEmptyRecordSize);
    const DFProfile& slot = *empty.profiles[0];
    EXPECT_TRUE(slot.IsEmpty());
    EXPECT_STREQ(slot.GetName(), "Empty");
    EXPECT_TRUE(slot.IsMissionUnlocked(0));
    EXPECT_EQ(slot.GetMissionCount(), 1);
    EXPECT_TRUE(slot.GetShowControls());
    EXPECT_TRUE(slot.AreTipsEnabled());
    // No nodes in the file: mission 1 stays open.
    const ProfilesPayload none = ReadPayload(Fixture("no_nodes.payload"));
    ASSERT_EQ(none.profiles.size(), 1u);
    EXPECT_EQ(none.profiles[0]->GetMissionCount(), 1);
    EXPECT_TRUE(none.profiles[0]->IsMissionUnlocked(0));
    // Thirteen name bytes and no terminator read as twelve characters.
    const ProfilesPayload unterminated = ReadPayload(Fixture("unterminated.payload"));
    ASSERT_EQ(unterminated.profiles.size(), 1u);
    EXPECT_STREQ(unterminated.profiles[0]->GetName(), "ABCDEFGHIJKL");
}

TEST(ProfileRecords, DataEndingInsideARecordKeepTheRecordsBeforeIt)
{
    const std::string full = Fixture("full.payload");
    // Every cut of the payload: never more profiles than whole records, and
    // anything short of the whole is damaged.
    for (size_t cut = 0; cut < full.size(); ++cut) {
        const ProfilesPayload read = ReadPayload(full.substr(0, cut));
        EXPECT_LE(read.profiles.size(), 3u);
        // Short of a byte of the saved game (55 bytes) the cut shows.
        if (cut <= full.size() - 55) {
            EXPECT_TRUE(read.damaged) << cut;
        }
    }
    // A count of four billion with no records behind it makes none.
    std::string huge = full;
    huge[0] = huge[1] = huge[2] = huge[3] = '\xff';
    const ProfilesPayload read = ReadPayload(huge);
    EXPECT_TRUE(read.damaged);
    EXPECT_GE(read.profiles.size(), 3u);
    EXPECT_LE(read.profiles.size(), 4u);
}

TEST(ProfileRecords, UnlockingAMissionBeyondTheListAddsLockedDefaultNodes)
{
    DFProfile profile;
    profile.SetMissionUnlocked(5, true);
    ASSERT_EQ(profile.GetMissionCount(), 6);
    EXPECT_TRUE(profile.IsMissionUnlocked(0));
    for (int i = 1; i <= 4; ++i) {
        const MissionNode& node = profile.GetMission(i);
        EXPECT_EQ(node.unlocked, 0);
        EXPECT_EQ(node.flags, 0);
        EXPECT_EQ(node.extra1, 0);
        EXPECT_EQ(node.extra2, -1);
    }
    EXPECT_TRUE(profile.IsMissionUnlocked(5));
    EXPECT_FALSE(profile.IsMissionUnlocked(6));
    EXPECT_FALSE(profile.IsMissionCompleted(-1));
}

// "settings.bin" as the game writes it: fullscreen, layout, music and sound volume.
std::string SettingsBytes(int32_t fullscreen, int32_t layout, float music, float sound)
{
    std::string bytes(16, '\0');
    std::memcpy(&bytes[0], &fullscreen, 4);
    std::memcpy(&bytes[4], &layout, 4);
    std::memcpy(&bytes[8], &music, 4);
    std::memcpy(&bytes[12], &sound, 4);
    return bytes;
}

// Sixteen random bytes, the same on every run.
std::string RandomSettingsBytes(uint32_t seed)
{
    std::mt19937 random(seed);
    std::string bytes(16, '\0');
    for (char& b : bytes) b = char(random());
    return bytes;
}

bool TakeSettings(DFSettings& settings, const std::string& bytes)
{
    return settings.FromBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Whatever the game has written reads back; bytes holding values it never
// writes are refused and leave the settings as they were.
TEST(ProfileRecords, SettingsTakeSixteenBytesOfValuesTheGameWritesAndNothingElse)
{
    struct Written {
        const char* what;
        std::string bytes;
        int32_t layout;  // as read
    };
    const Written written[] = {
        {"the defaults", SettingsBytes(0, 1, 0.717f, 0.865f), 1},
        {"full screen on the desktop, silent", SettingsBytes(1, 5, 0.0f, 0.0f), 5},
        {"the smallest layouts, full volume", SettingsBytes(0, 7, 1.0f, 1.0f), 7},
        {"the first layout", SettingsBytes(1, 0, 0.25f, 0.5f), 0},
        {"a window of a size no layout lists", SettingsBytes(0, 6, 0.5f, 0.75f), DFSettings::kDefaultLayout},
    };
    for (const Written& w : written) {
        SCOPED_TRACE(w.what);
        DFSettings settings;
        ASSERT_TRUE(TakeSettings(settings, w.bytes));
        EXPECT_EQ(settings.layoutSize, w.layout);
        uint8_t back[DFSettings::kFileSize];
        settings.ToBytes(back);
        // Everything but an unlisted layout comes back as it was written.
        std::string expected = w.bytes;
        std::memcpy(&expected[4], &w.layout, 4);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(back), sizeof back), expected);
    }

    const std::string refused[] = {
        Fixture("settings_short.bin"),
        Fixture("settings_out_of_range.bin"),
        RandomSettingsBytes(1),
        RandomSettingsBytes(2),
        RandomSettingsBytes(3),
        SettingsBytes(2, 1, 0.5f, 0.5f),
        SettingsBytes(-1, 1, 0.5f, 0.5f),
        SettingsBytes(0, 8, 0.5f, 0.5f),
        SettingsBytes(0, -1, 0.5f, 0.5f),
        SettingsBytes(0, 1, 1.5f, 0.5f),
        SettingsBytes(0, 1, 0.5f, -0.25f),
        SettingsBytes(0, 1, std::nanf(""), 0.5f),
        SettingsBytes(0, 1, 0.5f, INFINITY),
        SettingsBytes(0, 1, 0.5f, 0.5f) + "x",
    };
    for (const std::string& bytes : refused) {
        DFSettings settings;
        settings.layoutSize = 3;
        settings.musicVolume = 0.125f;
        EXPECT_FALSE(TakeSettings(settings, bytes)) << testing::PrintToString(bytes);
        EXPECT_EQ(settings.fullscreen, 0);
        EXPECT_EQ(settings.layoutSize, 3);
        EXPECT_EQ(settings.musicVolume, 0.125f);
        EXPECT_EQ(settings.soundVolume, DFSettings().soundVolume);
    }
    for (int layout : {0, 5, 7}) EXPECT_TRUE(IsListedLayout(layout)) << layout;
    for (int layout : {-1, 6, 8}) EXPECT_FALSE(IsListedLayout(layout)) << layout;
}

TEST(ProfileRecords, MissionAdjacencyRecordsFollowTheFileAndTheMediaMapReachesEveryMission)
{
    std::string text = "1 2 2 3 end_file 2 1 1";
    auto* bytes = new uint8_t[text.size()];
    std::memcpy(bytes, text.data(), text.size());
    MemoryFile file(bytes, int(text.size()));
    const auto records = ReadMissionAdjacency(file);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0], (std::vector<uint8_t>{1, 2}));

    std::ifstream in(std::string(VANTREL_SOURCE_DIR) + "/media/text/MissionAdjacency.txt", std::ios::binary);
    const std::string media((std::istreambuf_iterator<char>(in)), {});
    auto* mediaBytes = new uint8_t[media.size()];
    std::memcpy(mediaBytes, media.data(), media.size());
    MemoryFile mediaFile(mediaBytes, int(media.size()));
    const auto map = ReadMissionAdjacency(mediaFile);
    ASSERT_EQ(map.size(), 30u);
    std::vector<bool> reached(30, false);
    std::vector<int> todo = {0};
    reached[0] = true;
    while (!todo.empty()) {
        const int m = todo.back();
        todo.pop_back();
        for (uint8_t next : map[size_t(m)])
            if (next < 30 && !reached[next]) reached[next] = true, todo.push_back(next);
    }
    for (int m = 0; m < 30; ++m) EXPECT_TRUE(reached[size_t(m)]) << "mission " << m + 1;
}

namespace {
class ProfileFileTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        WriteShellForms();
        folder = PlatformUserDataFolder();
        ASSERT_TRUE(PlatformCreateFolders(folder));
    }
    void TearDown() override
    {
        SetAtomicWriteCheckpoint(nullptr);
        GameTest::TearDown();
    }
    std::string ProfilesFile() const { return folder + "/profiles.bin"; }
    std::string SettingsFile() const { return folder + "/settings.bin"; }
    void Put(const std::string& path, const std::string& bytes) { WriteFile(path, bytes); }
    // A wrapped payload as the game writes it.
    void PutPayload(const std::string& payload)
    {
        MemoryFile out(64);
        out.Write(payload.data(), int(payload.size()));
        ASSERT_TRUE(out.SaveCompressed(ProfilesFile().c_str()));
    }
    ProfilesPayload Written() { return ReadPayload(Unwrap(Slurp(ProfilesFile()))); }

    std::string folder;
};
}  // namespace

TEST_F(ProfileFileTest, TheCurrentPlayerSurvivesEveryDeleteAndTheIndexStaysInTheList)
{
    struct Case {
        const char* what;
        int current;
        int deleted;
        const char* currentAfter;  // null: no profile left
    };
    const Case cases[] = {
        {"one before the current", 2, 0, "C"},
        {"the current", 1, 1, "C"},
        {"the current at the last index", 2, 2, "B"},
        {"one after the current", 0, 2, "A"},
        {"out of range", 1, 7, "B"},
    };
    StartGame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        while (Shell().GetProfileCount()) Shell().DeleteProfile(0);
        for (const char* name : {"A", "B", "C"}) Shell().AddProfile(name);
        Shell().SetCurrentProfileIndex(c.current);
        Shell().DeleteProfile(c.deleted);
        ASSERT_NE(Shell().GetCurrentProfile(), nullptr);
        EXPECT_STREQ(Shell().GetCurrentProfile()->GetName(), c.currentAfter);
        EXPECT_LT(Shell().GetCurrentProfileIndex(), Shell().GetProfileCount());
    }
    // The last one gone, then a new one made and left unused: the index
    // names a profile or none, never one past the list.
    while (Shell().GetProfileCount()) Shell().DeleteProfile(Shell().GetCurrentProfileIndex());
    EXPECT_EQ(Shell().GetCurrentProfile(), nullptr);
    Shell().AddProfile("D");
    EXPECT_STREQ(Shell().GetCurrentProfile()->GetName(), "D");
    Shell().DeleteProfile(0);
    EXPECT_EQ(Shell().GetCurrentProfile(), nullptr);
    EXPECT_EQ(Shell().GetCurrentProfileIndex(), 0);
}

TEST_F(ProfileFileTest, ACurrentIndexBeyondTheListLoadsClamped)
{
    PutPayload(Fixture("current7.payload"));
    StartGame();
    ASSERT_EQ(Shell().GetProfileCount(), 2);
    EXPECT_EQ(Shell().GetCurrentProfileIndex(), 1);
    EXPECT_STREQ(Shell().GetCurrentProfile()->GetName(), "Bo");
    EXPECT_FALSE(Shell().IsProfileDamageNoticePending());
    EXPECT_FALSE(Shell().IsCannotSaveNoticePending());
}

TEST_F(ProfileFileTest, AFullFileLoadsWithItsSavedGameAndWritesBackTheSamePayload)
{
    Put(ProfilesFile(), Fixture("full.bin"));
    StartGame();
    ASSERT_EQ(Shell().GetProfileCount(), 3);
    ASSERT_NE(Shell().GetCurrentProfile()->GetSnapshot(), nullptr);
    StopGame();
    // Not in play: the saved game attached to the current player is kept.
    EXPECT_EQ(Unwrap(Slurp(ProfilesFile())), Fixture("full.payload"));
}

TEST_F(ProfileFileTest, QuittingMidGameSavesTheWorldAndQuittingFromTheMenusKeepsTheSavedGame)
{
    StartGame();
    Shell().AddProfile("Ann");
    Shell().GetForm(kFormInGame)->Show(true, false, true);
    World().GetLevel()->running = true;
    World().GetLevel()->duration = 1000.0f;
    World().lives = 2;
    World().score = 4321;
    ASSERT_TRUE(World().IsGameInProgress());
    MemoryFile expected(64);
    World().SaveState(&expected);
    const std::string state(reinterpret_cast<const char*>(expected.GetData()),
                            size_t(expected.GetCursor() - expected.GetData()));
    StopGame();
    ProfilesPayload written = Written();
    ASSERT_TRUE(written.hasSnapshot);
    EXPECT_EQ(std::string(written.snapshot.begin(), written.snapshot.end()), state);

    // Save and exit leaves the game attached to the player; the menus follow.
    StartGame();
    ASSERT_NE(Shell().GetCurrentProfile()->GetSnapshot(), nullptr);
    Shell().GetCurrentProfile()->AttachSnapshot(nullptr, true);
    auto* saved = new MemoryFile(128);
    saved->WriteString("$gamestate {\nsaved and left\n}\n");
    Shell().GetCurrentProfile()->AttachSnapshot(saved, true);
    EXPECT_FALSE(World().IsGameInProgress());
    StopGame();
    written = Written();
    ASSERT_TRUE(written.hasSnapshot);
    EXPECT_EQ(std::string(written.snapshot.begin(), written.snapshot.end()), "$gamestate {\nsaved and left\n}\n");
    // No saved game anywhere: has-snapshot 0.
    StartGame();
    Shell().GetCurrentProfile()->AttachSnapshot(nullptr, true);
    StopGame();
    EXPECT_FALSE(Written().hasSnapshot);
    EXPECT_FALSE(Written().damaged);
}

TEST_F(ProfileFileTest, SettingsAreSixteenBytesAndADamagedFileIsKeptAside)
{
    StartGame();
    EXPECT_EQ(Shell().GetSettings().layoutSize, 1);
    Shell().GetSettings().musicVolume = 0.25f;
    Shell().GetSettings().soundVolume = 1.0f;
    StopGame();
    const std::string written = Slurp(SettingsFile());
    ASSERT_EQ(written.size(), 16u);
    EXPECT_EQ(ValueAt<float>(reinterpret_cast<const uint8_t*>(written.data()), 8), 0.25f);
    // What the game wrote reads back as it was, with nothing kept aside.
    StartGame();
    EXPECT_EQ(Shell().GetSettings().musicVolume, 0.25f);
    EXPECT_EQ(Shell().GetSettings().soundVolume, 1.0f);
    StopGame();
    EXPECT_EQ(Slurp(SettingsFile()), written);
    // So does a window of a size no layout lists, at the default layout.
    Put(SettingsFile(), SettingsBytes(0, 6, 0.5f, 0.5f));
    StartGame();
    EXPECT_EQ(Shell().GetSettings().layoutSize, DFSettings::kDefaultLayout);
    EXPECT_EQ(Shell().GetSettings().musicVolume, 0.5f);
    StopGame();
    EXPECT_FALSE(fs::exists(SettingsFile() + ".damaged"));

    // Damaged files are kept aside, each under the next free name, and the
    // defaults apply.
    const std::pair<const char*, std::string> damaged[] = {
        {".damaged", Fixture("settings_short.bin")},
        {".damaged.1", RandomSettingsBytes(7)},
        {".damaged.2", Fixture("settings_out_of_range.bin")},
        {".damaged.3", "x"},
    };
    for (const auto& [kept, bytes] : damaged) {
        SCOPED_TRACE(kept);
        Put(SettingsFile(), bytes);
        testing::internal::CaptureStderr();
        StartGame();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(SettingsFile() + " was damaged"), std::string::npos) << said;
        EXPECT_EQ(Slurp(SettingsFile() + kept), bytes);
        EXPECT_EQ(Shell().GetSettings().fullscreen, 0);
        EXPECT_EQ(Shell().GetSettings().layoutSize, 1);
        EXPECT_FLOAT_EQ(Shell().GetSettings().musicVolume, 0.717f);
        EXPECT_FLOAT_EQ(Shell().GetSettings().soundVolume, 0.865f);
        StopGame();
        EXPECT_EQ(Slurp(SettingsFile()), SettingsBytes(0, 1, 0.717f, 0.865f));
    }
}

TEST_F(ProfileFileTest, AnInterruptedSaveLeavesTheOldFileAndItsLeftoverGoesAtTheNextStart)
{
    PutPayload(Fixture("full.payload"));
    const std::string before = Slurp(ProfilesFile());
    StartGame();
    Shell().AddProfile("New");
    SetAtomicWriteCheckpoint([](const std::string&) { return false; });
    StopGame();
    SetAtomicWriteCheckpoint(nullptr);
    EXPECT_EQ(Slurp(ProfilesFile()), before);
    EXPECT_TRUE(fs::exists(AtomicTempPath(ProfilesFile())));
    StartGame();
    EXPECT_FALSE(fs::exists(AtomicTempPath(ProfilesFile())));
    EXPECT_EQ(Shell().GetProfileCount(), 3);
}

TEST_F(ProfileFileTest, ADamagedFileIsKeptAsideBeforeAnythingIsWrittenAndThePlayerIsTold)
{
    // full.bin: three profiles and a saved game, compressed. Cut anywhere,
    // what can still be inflated is read: every whole profile in it stands.
    const std::string full = Fixture("full.bin");
    struct Case {
        const char* what;
        std::string bytes;
        int profiles;
        bool savedGame;
    };
    const Case cases[] = {
        {"a payload cut inside its third record", Fixture("truncated.bin"), 2, false},
        {"a wrapper around no stream", Fixture("bad_wrapper.bin"), 0, false},
        {"a file one byte short", full.substr(0, full.size() - 1), 3, true},
        {"a file cut inside its stream", full.substr(0, 70), 2, false},
        {"a file cut inside its saved game", full.substr(0, 100), 3, false},
        {"a file of no bytes", "", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(ProfilesFile() + ".damaged");
        Put(ProfilesFile(), c.bytes);
        testing::internal::CaptureStderr();
        StartGame();
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(fs::exists(ProfilesFile() + ".damaged"));
        EXPECT_EQ(Slurp(ProfilesFile() + ".damaged"), c.bytes);
        EXPECT_NE(said.find(ProfilesFile() + " was damaged"), std::string::npos) << said;
        EXPECT_TRUE(Shell().IsProfileDamageNoticePending());
        // The records read cleanly stand; a saved game cut short is dropped.
        ASSERT_EQ(Shell().GetProfileCount(), c.profiles);
        if (c.profiles) {
            EXPECT_STREQ(Shell().GetProfile(0)->GetName(), "Ann");
        }
        EXPECT_EQ(Shell().GetCurrentProfile() && Shell().GetCurrentProfile()->GetSnapshot(), c.savedGame);
        StopGame();
        EXPECT_FALSE(Written().damaged);
        EXPECT_EQ(int(Written().profiles.size()), c.profiles);
    }
}

// One byte flipped in a file the game wrote (three players and a game in
// play): late in the compressed stream, the stream inflates up to the damage
// and every profile before it stands; in the wrapper's tag or the stream's
// header, in front of the deflate data, the data still inflate whole. The
// original is kept aside and the player told, as for any damaged file.
TEST_F(ProfileFileTest, AFlippedByteKeepsTheProfilesBeforeTheDamage)
{
    StartGame();
    for (const char* name : {"Ann", "Bo", "Cyd"}) Shell().AddProfile(name);
    Shell().GetProfile(0)->SetChallengeBest(12000);
    Shell().GetForm(kFormInGame)->Show(true, false, true);
    World().GetLevel()->running = true;
    World().GetLevel()->duration = 1000.0f;
    World().lives = 2;
    ASSERT_TRUE(World().IsGameInProgress());
    StopGame();
    const std::string good = Slurp(ProfilesFile());
    const ProfilesPayload whole = Written();
    ASSERT_EQ(whole.profiles.size(), 3u);
    ASSERT_TRUE(whole.hasSnapshot);
    // The saved game fills most of the stream; the records come first.
    ASSERT_GT(good.size(), 200u);
    const size_t size = good.size();
    for (const size_t at : {size_t(3), size_t(14), size_t(15), size / 2, size * 3 / 4, size - 5, size - 1}) {
        SCOPED_TRACE(at);
        std::string bytes = good;
        bytes[at] ^= 0x5A;
        fs::remove(ProfilesFile() + ".damaged");
        Put(ProfilesFile(), bytes);
        testing::internal::CaptureStderr();
        StartGame();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(ProfilesFile() + " was damaged"), std::string::npos) << said;
        EXPECT_EQ(Slurp(ProfilesFile() + ".damaged"), bytes);
        EXPECT_TRUE(Shell().IsProfileDamageNoticePending());
        ASSERT_EQ(Shell().GetProfileCount(), 3);
        EXPECT_STREQ(Shell().GetProfile(0)->GetName(), "Ann");
        EXPECT_EQ(Shell().GetProfile(0)->GetChallengeBest(), 12000);
        EXPECT_STREQ(Shell().GetProfile(2)->GetName(), "Cyd");
        StopGame();
        // The live file holds them again, whole.
        EXPECT_FALSE(Written().damaged);
        EXPECT_EQ(Written().profiles.size(), 3u);
    }
}

// A folder for the player's files that cannot be made (here a file stands
// in its place, as a read-only disk would refuse it): the start says so on
// stderr with the folder and the reason and marks the player's notice, and
// every save that cannot be made says so again. Nothing is written.
TEST_F(ProfileFileTest, AFolderThatCannotBeMadeIsToldAtTheStartAndAtEverySave)
{
    fs::remove_all(folder);
    Put(folder, "not a folder");
    testing::internal::CaptureStderr();
    StartGame();
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("the folder " + folder + " cannot be made: Not a directory"), std::string::npos) << said;
    EXPECT_TRUE(Shell().IsCannotSaveNoticePending());
    EXPECT_FALSE(Shell().IsProfileDamageNoticePending());
    Shell().AddProfile("Ann");
    testing::internal::CaptureStderr();
    Shell().SaveProgress();
    StopGame();
    said = testing::internal::GetCapturedStderr();
    for (const std::string& file : {ProfilesFile(), SettingsFile()})
        EXPECT_NE(said.find(file + " could not be saved: the folder " + folder + " cannot be made: Not a directory"),
                  std::string::npos)
            << said;
    // The progress saved in play, then the shutdown's two files.
    size_t failures = 0;
    for (size_t at = said.find("could not be saved"); at != std::string::npos;
         at = said.find("could not be saved", at + 1))
        ++failures;
    EXPECT_EQ(failures, 3u) << said;
    EXPECT_EQ(Slurp(folder), "not a folder");
}

TEST_F(ProfileFileTest, AFileThatCannotBeReadIsNeverWrittenOver)
{
    PutPayload(Fixture("full.payload"));
    const std::string before = Slurp(ProfilesFile());
    ASSERT_EQ(::chmod(ProfilesFile().c_str(), 0), 0);
    StartGame();
    EXPECT_EQ(Shell().GetProfileCount(), 0);
    EXPECT_FALSE(Shell().AreProfilesWritable());
    // The player is told at the start, and only then: a save left undone
    // adds no notice of a failed save.
    EXPECT_TRUE(Shell().IsProfilesUnreadableNoticePending());
    EXPECT_FALSE(Shell().IsProgressSaved());
    Shell().AddProfile("Intruder");
    Shell().SaveProgress();
    EXPECT_FALSE(Shell().IsSaveFailedNoticePending());
    StopGame();
    ::chmod(ProfilesFile().c_str(), 0644);
    EXPECT_EQ(Slurp(ProfilesFile()), before);
    EXPECT_FALSE(fs::exists(ProfilesFile() + ".damaged"));
    // A folder in the file's place is not overwritten either.
    fs::remove(ProfilesFile());
    fs::create_directory(ProfilesFile());
    StartGame();
    StopGame();
    EXPECT_TRUE(fs::is_directory(ProfilesFile()));
}
