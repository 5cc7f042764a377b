// Profiles and settings: the records and the payload against fixtures, the
// mission map, the current player through deletes, and the player's two
// files through start-up and shutdown: what is written, what a damaged or
// unreadable file keeps, and what an interrupted save leaves.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/game/GameTestSupport.h"
#include "tests/game/shell/ProfilesFileBytes.h"
#include "tests/game/shell/SettingsFileBytes.h"
#include "core/Compress33.h"
#include "core/MemoryFile.h"
#include "game/levels/DFLevel.h"
#include "game/entities/PlayerCommand.h"
#include "game/entities/ShipLoadout.h"
#include "game/screens/MainMenuScreens.h"
#include "game/screens/PlaySetupScreens.h"
#include "game/screens/PostGameScreens.h"
#include "game/screens/SplashAndDialogs.h"
#include "game/shell/DFGame.h"
#include "game/shell/DFProfile.h"
#include "game/shell/ProfileFiles.h"
#include "game/world/DFWorld.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "ui/UIForm.h"
#include "ui/UIListBox.h"
#include "ui/UITextBox.h"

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

}  // namespace

TEST(ProfileRecords, PayloadFixturesReadAndWriteBackIdentically)
{
    for (const char* name : {"empty.payload", "full.payload", "empty_record.payload", "no_nodes.payload"}) {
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
    EXPECT_EQ(ann.GetAchievements(), 0x27u);
    EXPECT_EQ(ann.GetSavedMode(), 1);
    ASSERT_EQ(ann.GetMissionCount(), 4);
    EXPECT_TRUE(ann.IsMissionCompleted(1));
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
    // No nodes in the file: mission 1 stays open. The record is written
    // back with none (PayloadFixturesReadAndWriteBackIdentically) until
    // play changes mission 1: won, it is written with its node.
    const ProfilesPayload none = ReadPayload(Fixture("no_nodes.payload"));
    ASSERT_EQ(none.profiles.size(), 1u);
    EXPECT_EQ(none.profiles[0]->GetMissionCount(), 1);
    EXPECT_TRUE(none.profiles[0]->IsMissionUnlocked(0));
    none.profiles[0]->SetMissionFlags(0, 1);
    const ProfilesPayload won = ReadPayload(WritePayload(none));
    ASSERT_EQ(won.profiles.size(), 1u);
    EXPECT_FALSE(won.damaged);
    EXPECT_EQ(won.profiles[0]->GetMissionCount(), 1);
    EXPECT_TRUE(won.profiles[0]->IsMissionCompleted(0));
    // Thirteen name bytes and no terminator: no record's beginning, so the
    // reading stops there.
    const ProfilesPayload unterminated = ReadPayload(Fixture("unterminated.payload"));
    EXPECT_TRUE(unterminated.profiles.empty());
    EXPECT_EQ(unterminated.dropped, 0);
    EXPECT_TRUE(unterminated.restUnread);
    EXPECT_TRUE(unterminated.damaged);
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

namespace {
// A player as the game makes one: named, real, reset.
std::unique_ptr<DFProfile> Pilot(const char* name)
{
    auto pilot = std::make_unique<DFProfile>();
    pilot->SetName(name);
    pilot->SetEmpty(false);
    pilot->Reset();
    return pilot;
}

std::string PayloadOf(const std::vector<DFProfile*>& list, int32_t current, const std::string& savedGame)
{
    MemoryFile out(64);
    WriteProfilesPayload(out, list, current, reinterpret_cast<const uint8_t*>(savedGame.data()), savedGame.size());
    return std::string(reinterpret_cast<const char*>(out.GetData()), size_t(out.GetCursor() - out.GetData()));
}

template <class T>
std::string BytesOf(T value)
{
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

std::vector<std::string> Names(const ProfilesPayload& read)
{
    std::vector<std::string> names;
    for (const auto& profile : read.profiles) names.push_back(profile->GetName());
    return names;
}
}  // namespace

// Ann, Bo and Cyd as the game writes them, Cyd current with a saved game;
// Bo has won missions 1 and 3, and mission 2 is open. The record check asks
// only whether the bytes are a record of the format, not whether play or
// the game's media lead to it: every state of play its fields hold keeps
// Bo, and the payload is written back byte for byte (the name's field with
// zeros after its end, as the game writes it). A value the format has no
// place for drops Bo alone, counted; the current player and the saved game
// stay with Cyd. A record whose length cannot be trusted, or that does not
// begin with a name the game writes, stops the reading: what follows it, the
// saved game too, is not read, and none of it is counted as dropped.
TEST(ProfileRecords, OnlyAValueTheFormatHasNoPlaceForDropsARecord)
{
    const auto ann = Pilot("Ann"), bo = Pilot("Bo"), cyd = Pilot("Cyd");
    bo->SetMissionFlags(0, 1);
    bo->SetMissionUnlocked(1, true);
    bo->SetMissionUnlocked(2, true);
    bo->SetMissionFlags(2, 1);
    const std::string good = PayloadOf({ann.get(), bo.get(), cyd.get()}, 2, "saved game");
    const size_t at = 4 + 41 + 16;  // Bo's record: after the count and Ann's one-node record
    struct Patch {
        size_t offset;  // in Bo's record
        std::string bytes;
    };
    enum Outcome { kKept, kDropped, kStops };
    struct Case {
        const char* what;
        std::vector<Patch> patches;
        Outcome outcome;
    };
    const std::string locked(1, '\0');
    const size_t node2 = 41 + 16, node3 = 41 + 32;
    const Case cases[] = {
        {"as written", {}, kKept},
        {"score achievements 0, 2 and 5, not earned together",
         {{29, BytesOf<int32_t>(1 << 0 | 1 << 2 | 1 << 5)}},
         kKept},
        {"over 25000 alone", {{29, BytesOf<int32_t>(1 << 0)}}, kKept},
        {"every mission done, with one done", {{29, BytesOf<int32_t>(1 << 4)}}, kKept},
        {"the tips unticked, two tips seen", {{15, locked}, {16, BytesOf<int32_t>(2)}}, kKept},
        {"more tips seen than any tip list holds", {{16, BytesOf<int32_t>(1000)}}, kKept},
        {"a locked last node", {{node3, locked}, {node3 + 4, BytesOf<int32_t>(0)}}, kKept},
        {"mission 3 open, not won and next to no won one", {{node3 + 4, BytesOf<int32_t>(0)}}, kKept},
        {"mission 2 locked, next to won mission 1", {{node2, locked}}, kKept},
        {"mission 1 locked", {{41, locked}, {45, BytesOf<int32_t>(0)}}, kKept},
        {"mission 1 won but locked", {{41, locked}}, kKept},
        {"bytes after the name's end", {{3, std::string("\0\x7f\x01zz", 5)}}, kKept},
        {"show-controls 2", {{14, "\x02"}}, kDropped},
        {"tips-enabled 255", {{15, "\xff"}}, kDropped},
        {"story-pending 3", {{20, "\x03"}}, kDropped},
        {"a negative next tip", {{16, BytesOf<int32_t>(-1)}}, kDropped},
        {"an achievement beyond the ten", {{29, BytesOf<int32_t>(1 << 10)}}, kDropped},
        {"saved mode 2", {{33, BytesOf<int32_t>(2)}}, kDropped},
        {"an unlocked byte of 2", {{41, "\x02"}}, kDropped},
        {"mission flags beyond completed", {{45, BytesOf<int32_t>(3)}}, kDropped},
        {"mission flags of another bit alone", {{node2 + 4, BytesOf<int32_t>(2)}}, kDropped},
        {"a name that does not end within its field", {{1, "ABCDEFGHIJKLM"}}, kStops},
        {"an empty name", {{1, std::string(1, '\0')}}, kStops},
        {"a control character in the name", {{2, "\x07"}}, kStops},
        {"an empty flag neither 0 nor 1", {{0, "\x02"}}, kStops},
        {"more nodes than any mission map opens", {{37, BytesOf<uint32_t>(257)}}, kStops},
    };
    const std::vector<std::string> all = {"Ann", "Bo", "Cyd"}, annAndCyd = {"Ann", "Cyd"}, annAlone = {"Ann"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = good;
        for (const Patch& patch : c.patches) bytes.replace(at + patch.offset, patch.bytes.size(), patch.bytes);
        const ProfilesPayload payload = ReadPayload(bytes);
        EXPECT_EQ(Names(payload), c.outcome == kKept ? all : c.outcome == kDropped ? annAndCyd : annAlone);
        EXPECT_EQ(payload.damaged, c.outcome != kKept);
        EXPECT_EQ(payload.dropped, c.outcome == kDropped ? 1 : 0);
        EXPECT_EQ(payload.restUnread, c.outcome == kStops);
        EXPECT_FALSE(payload.savedGameLost);
        // Cyd stays current with the saved game while Cyd is kept.
        EXPECT_EQ(payload.current, int(Names(payload).size()) - 1);
        EXPECT_EQ(payload.hasSnapshot, c.outcome != kStops);
        if (c.outcome == kKept) {
            // Written back as read, the name's field ending in zeros.
            std::string asWritten = bytes;
            const size_t end = asWritten.find('\0', at + 1);
            std::fill(asWritten.begin() + long(end), asWritten.begin() + long(at) + 14, '\0');
            EXPECT_EQ(WritePayload(payload), asWritten);
        }
        // What is kept writes back as a payload read whole.
        const ProfilesPayload again = ReadPayload(WritePayload(payload));
        EXPECT_FALSE(again.damaged);
        EXPECT_EQ(Names(again), Names(payload));
    }

    // The saved game belongs to the current player: dropped with them.
    std::string boCurrent = PayloadOf({ann.get(), bo.get(), cyd.get()}, 1, "saved game");
    boCurrent[at + 14] = 2;
    const ProfilesPayload read = ReadPayload(boCurrent);
    EXPECT_EQ(Names(read), annAndCyd);
    EXPECT_EQ(read.current, 0);
    EXPECT_FALSE(read.hasSnapshot);
    EXPECT_TRUE(read.damaged);

    // The saved-game flag: 0 with nothing after it and 1 with a saved game
    // are what the game writes. Any other value, or bytes after a 0, are
    // damage; bytes after such a flag may be a saved game, which is dropped
    // and told as lost. The players are kept either way.
    struct Flag {
        int32_t value;
        std::string after;
        bool damaged;
        bool kept;
        bool lost;
    };
    const std::string annRecord = PayloadOf({ann.get()}, 0, "").substr(0, 4 + 41 + 16 + 4);
    for (const Flag& f : {Flag{0, "", false, false, false}, Flag{1, "saved game", false, true, false},
                          Flag{0, "saved game", true, false, true}, Flag{2, "saved game", true, false, true},
                          Flag{255, "saved game", true, false, true}, Flag{2, "", true, false, false}}) {
        SCOPED_TRACE(std::to_string(f.value) + " then \"" + f.after + "\"");
        const ProfilesPayload flagged = ReadPayload(annRecord + BytesOf(f.value) + f.after);
        EXPECT_EQ(Names(flagged), annAlone);
        EXPECT_EQ(flagged.dropped, 0);
        EXPECT_EQ(flagged.damaged, f.damaged);
        EXPECT_EQ(flagged.hasSnapshot, f.kept);
        EXPECT_EQ(std::string(flagged.snapshot.begin(), flagged.snapshot.end()), f.kept ? f.after : "");
        EXPECT_EQ(flagged.savedGameLost, f.lost);
    }

    // Up to 256 nodes, the most any mission map can open, whatever map the
    // game has: mission 36, past the campaign, won and mission 256 open, as
    // a designer's map and a level tried out from the editor leave them.
    // One node more stops the reading.
    const auto far = Pilot("Far");
    far->SetMissionFlags(0, 1);
    far->SetMissionUnlocked(35, true);
    far->SetMissionFlags(35, 1);
    far->SetMissionUnlocked(255, true);
    ASSERT_EQ(far->GetMissionCount(), 256);
    const std::string farPayload = PayloadOf({far.get()}, 0, "");
    const ProfilesPayload opened = ReadPayload(farPayload);
    EXPECT_EQ(Names(opened), std::vector<std::string>{"Far"});
    EXPECT_FALSE(opened.damaged);
    EXPECT_EQ(WritePayload(opened), farPayload);
    std::string past = farPayload;
    past.replace(4 + 37, 4, BytesOf<uint32_t>(257));
    past.insert(4 + 41 + 256 * 16, std::string(1, '\1') + std::string(15, '\0'));
    const ProfilesPayload beyond = ReadPayload(past);
    EXPECT_TRUE(beyond.profiles.empty());
    EXPECT_TRUE(beyond.restUnread);
    EXPECT_EQ(beyond.dropped, 0);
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
    // No node past the 256 a mission map can name: a profile holds none the
    // reader would not take back.
    profile.SetMissionUnlocked(256, true);
    profile.SetMissionFlags(300, 1);
    EXPECT_EQ(profile.GetMissionCount(), 6);
    profile.SetMissionFlags(255, 1);
    EXPECT_EQ(profile.GetMissionCount(), 256);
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
    // A pilot's game in play, as a launch leaves it: the display up and a
    // long level running. The shutdown saves it.
    void LeaveAPilotsGameInPlay()
    {
        Shell().SetGameInPlay(GameInPlay::kPilots);
        Shell().GetForm(kFormInGame)->Show(true, false, true);
        World().GetLevel()->running = true;
        World().GetLevel()->duration = 1000.0f;
    }
    // The game started on a "profiles.bin" of these bytes, with no copy of
    // an earlier one kept aside; what it said on stderr.
    std::string StartOn(const std::string& bytes)
    {
        fs::remove(ProfilesFile() + ".damaged");
        Put(ProfilesFile(), bytes);
        testing::internal::CaptureStderr();
        StartGame();
        return testing::internal::GetCapturedStderr();
    }

    std::string folder;
};
}  // namespace

namespace {
// A record as DFProfile::Write gives it.
std::string RecordOf(const DFProfile& profile)
{
    MemoryFile out(64);
    profile.Write(out);
    return std::string(reinterpret_cast<const char*>(out.GetData()), size_t(out.GetCursor() - out.GetData()));
}

// The record the reader makes of the bytes at offset in the payload.
std::string RecordReadAt(const std::string& payload, size_t offset)
{
    auto* copy = new uint8_t[payload.size()];
    std::memcpy(copy, payload.data(), payload.size());
    MemoryFile file(copy, int(payload.size()));
    file.Skip(int(offset));
    DFProfile profile;
    profile.Read(file);
    return RecordOf(profile);
}

std::vector<uint8_t> BytesOf(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Profiles remade through the game's own ways, on the kit's forms (the
// creation screen, the main menu, the campaign screen, the tips box), its
// mission map and its tips, with a ship to play them.
class ProfileRemakeTest : public ProfileFileTest {
protected:
    void SetUp() override
    {
        ProfileFileTest::SetUp();
        for (const char* form : {"uiProfileCreate", "uiMainMenu", "uiCampaignMenu", "uiJITT"})
            WriteMedia(std::string(form) + ".kfr",
                       ReadFile(std::string(VANTREL_SOURCE_DIR) + "/media/forms/" + form + ".kfr"));
        for (const char* text : {"MissionAdjacency.txt", "igJITT.txt"})
            WriteMedia(text, Slurp(std::string(VANTREL_SOURCE_DIR) + "/media/text/" + text));
        WriteMesh("ship1.kmf", 1, 1.0f);
    }

    // The current pilot's challenge ends at that score, as its report
    // records it: a pilot's game.
    void EndChallengeAt(uint32_t score)
    {
        World().score = score;
        const GameInPlay whose = Shell().GetGameInPlay();
        Shell().SetGameInPlay(GameInPlay::kPilots);
        RecordChallengeBest(Context());
        Shell().SetGameInPlay(whose);
    }

    // The current pilot wins the mission as a mission report awards it.
    void WinMission(int mission)
    {
        Shell().SetSelectedMission(mission);
        AwardMissionComplete(Context());
    }

    // Plays tens of seconds of a game, as many as given: the world shows the
    // current pilot's next tip as each ends, and the player closes it.
    void PlayTipsTime(int tens)
    {
        DFWorld& world = World();
        const bool attract = world.attractMode, playing = Shell().IsPlaying();
        world.attractMode = false;
        world.Reset(false);
        world.SpawnShip(false, false);
        Shell().SetPlaying(true);
        UIForm* tips = Shell().GetForm(kFormJITT);
        for (int i = 0; i < tens; ++i) {
            world.tipCounter = 9;
            world.tipClock = 0.99f;
            world.Update(kTick, PlayerCommand());
            tips->Show(false, false, true);
            world.SetPaused(false);
        }
        Shell().SetPlaying(playing);
        world.Reset(false);
        world.attractMode = attract;
    }

    // The world earns achievement i as a game ends, through its own check:
    // the values of a game that meets the achievement's condition and no
    // other (a score earns the lower score achievements with it).
    void EarnAchievement(DFProfile& pilot, int i)
    {
        DFWorld& world = World();
        world.score = 0;
        world.secondsPlayed = 0;
        world.achievementProgress = AchievementProgress();
        world.loadout = ShipLoadout::Init(false);
        Shell().SetGameMode(kGameChallenge);
        int32_t* progress = world.achievementProgress.values;
        switch (i) {
        case 0: world.score = 25000; break;
        case 1: world.score = 10000; break;
        case 2: world.score = 5000; break;
        case 3: progress[kProgressBosses] = 5; break;
        case 4: Shell().SetGameMode(kGameCampaign); break;
        case 5: progress[kProgressSpare] = 7; break;
        case 6: progress[kProgressFirstShot] = 3 * 60; break;
        case 7: progress[kProgressFirstLoss] = 10 * 60; break;
        case 8:
            world.loadout.weapons[3] = kWeaponRepulse;
            world.loadout.cooldownFactors[3] = 1.0f;
            break;
        case 9: progress[kProgressFirstBoost] = 5 * 60; break;
        }
        std::vector<int> earned;
        world.EvaluateAchievements(&pilot, earned);
    }

    // The record of a pilot showing what the profile shows, made by what the
    // game does: a new pilot named through the creation screen (what its
    // name box takes of the name, as much as the screen keeps, and no pilot
    // at all when it refuses), its tips box unticked there when the tips are
    // off; each mission won as a mission report awards it; as many tips seen
    // as the world shows in play; each achievement through the world's
    // check; the campaign opened from the main menu once the story was seen;
    // the controls screen turned off by the setup screens' tick; the best
    // score as the challenge records it; the saved game's mode as
    // save-and-exit keeps it. Only what the game stores and never makes is
    // copied: the unused int32 and each node's two further values. Empty
    // when the game makes no such pilot. The shell must hold no profile of
    // the same name.
    std::string RemadeByTheGame(const DFProfile& profile) { return Remade(profile, true); }
    // The same pilot where play need not lead: named and its tips box ticked
    // through the creation screen as above, and every other value set
    // through the profile's own setters from what the format has room for:
    // the flags as ticks, the tips seen as a count from none, the best score
    // as the challenge records it, the ten achievements, the saved game's
    // mode as the game's own, and each node, up to the most any mission map
    // opens, locked or open and won or not (a record listing none holds
    // mission 1 open alone). What the game only stores is copied. Empty when
    // no such pilot can be made.
    std::string RemadeByTheFormat(const DFProfile& profile) { return Remade(profile, false); }

    std::string Remade(const DFProfile& profile, bool byPlay)
    {
        UIForm* create = Shell().GetForm(kFormProfileCreate);
        ProfileCreateShow(create);
        auto* box = static_cast<UITextBox*>(create->FindControl("tbName"));
        box->SetText(box->FilterPasted(profile.GetName()).c_str(), false);
        if (!profile.IsEmpty() && !profile.AreTipsEnabled()) ToggleTipsCheckBox(create, nullptr);
        const int at = Shell().GetProfileCount();
        ProfileCreateOK(create, nullptr);
        create->Show(false, false, true);
        if (Shell().GetProfileCount() == at) return "";
        DFProfile& made = *Shell().GetProfile(at);
        std::string record;
        if (profile.IsEmpty()) {
            // A slot holding only the name, as every profile starts.
            DFProfile slot;
            slot.SetName(made.GetName());
            record = RecordOf(slot);
        } else {
            if (byPlay) {
                // The new pilot is the current one.
                for (int i = 0; i < profile.GetMissionCount(); ++i)
                    if (profile.IsMissionCompleted(i)) WinMission(i);
                // Past the last tip the world shows no more: playing longer
                // changes nothing.
                PlayTipsTime(std::min(profile.GetNextTip(), Shell().GetTipCount() + 1));
                for (int i = 0; i < DFProfile::kAchievementCount; ++i)
                    if (profile.HasAchievement(i)) EarnAchievement(made, i);
                if (!profile.IsStoryPending())
                    Shell().GetForm(kFormMainMenu)->FindControl("bnCampaign")->RaiseCallback(kUIAction);
                if (!profile.GetShowControls()) ToggleShowControls(Shell().GetForm(kFormCampaignMenu), nullptr);
            } else {
                made.SetStoryPending(profile.IsStoryPending());
                made.SetShowControls(profile.GetShowControls());
                if (profile.GetNextTip() > 0) made.SetNextTip(profile.GetNextTip());
                made.SetAchievements(profile.GetAchievements() & ((1u << DFProfile::kAchievementCount) - 1));
                for (int i = 0; i < std::min(profile.GetMissionCount(), DFProfile::kMaxMissions); ++i) {
                    made.SetMissionUnlocked(i, profile.IsMissionUnlocked(i));
                    made.SetMissionFlags(i, profile.IsMissionCompleted(i) ? 1 : 0);
                }
            }
            EndChallengeAt(uint32_t(profile.GetChallengeBest()));
            if (profile.GetSavedMode() == kGameChallenge) {
                // A challenge launched, then saved and left.
                Shell().SetGameMode(kGameChallenge);
                Shell().SetGameInPlay(GameInPlay::kPilots);
                SaveGameAndExit(Shell().GetForm(kFormDlgOK));
            }
            for (int form = 0; form < Shell().GetFormCount(); ++form) Shell().GetForm(form)->Show(false, false, true);
            record = RecordOf(made);
            const std::string read = RecordOf(profile);
            // A record may list no missions: it reads as mission 1 open
            // alone, and is written back listing none.
            const size_t count = DFProfile::kRecordHeaderSize - 4;
            if (!byPlay && read.size() == count + 4 && made.GetMissionCount() == 1 &&
                made.GetMission(0) == MissionNode{1, 0, 0, -1})
                record = record.substr(0, count) + BytesOf<uint32_t>(0);
            // The unused int32 and each node's two further values, as read.
            if (read.size() == record.size()) {
                record.replace(25, 4, read, 25, 4);
                for (size_t node = 41; node < record.size(); node += 16) record.replace(node + 8, 8, read, node + 8, 8);
            }
        }
        Shell().DeleteProfile(at);
        return record;
    }
    // Remakes each profile in a shell that holds none.
    std::vector<std::string> RemakeEach(const ProfilesPayload& read)
    {
        while (Shell().GetProfileCount()) Shell().DeleteProfile(0);
        std::vector<std::string> out;
        for (const auto& profile : read.profiles) out.push_back(RemadeByTheGame(*profile));
        return out;
    }
};
}  // namespace

// Every kind of profile the game writes reads back whole from the file it
// wrote: the longest names, names pasted with bytes beyond ASCII, the whole
// campaign completed with every achievement, the highest challenge score,
// every flag off (the tips unticked on a pilot of their own: one who has
// seen a tip had them on), every tip shown, and a challenge game saved in
// play.
// Nothing is dropped, no copy is made, and the file is written back as it
// was read. Each of them the game's own ways remake byte for byte.
TEST_F(ProfileRemakeTest, EveryProfileTheGameWritesReadsBackWhole)
{
    StartGame();
    for (const char* name : {"Ann", "Abcdefghijklmnop", "Zo\xc3\xab \x7f~", "   ", "Bo"}) Shell().AddProfile(name);
    DFProfile& ann = *Shell().GetProfile(0);
    Shell().SetCurrentProfileIndex(0);
    for (int mission = 0; mission < DFGame::kMissionSceneCount; ++mission) WinMission(mission);
    ASSERT_EQ(ann.GetMissionCount(), 30);
    for (int i = 0; i < DFProfile::kAchievementCount; ++i) EarnAchievement(ann, i);
    ASSERT_EQ(ann.GetAchievements(), (1u << DFProfile::kAchievementCount) - 1);
    EndChallengeAt(4000000000u);
    ann.SetShowControls(false);
    ann.SetStoryPending(false);
    PlayTipsTime(Shell().GetTipCount());
    ASSERT_EQ(ann.GetNextTip(), 10);
    Shell().GetProfile(3)->SetTipsEnabled(false);
    // Bo has played mission 1 once, without a save.
    DFProfile& bo = *Shell().GetProfile(4);
    Shell().SetCurrentProfileIndex(4);
    WinMission(0);
    ASSERT_GT(bo.GetMissionCount(), 1);
    // Ann leaves a challenge game in play.
    Shell().SetCurrentProfileIndex(0);
    Shell().SetGameMode(kGameChallenge);
    LeaveAPilotsGameInPlay();
    ASSERT_TRUE(World().IsGameInProgress());
    StopGame();
    const std::string written = Slurp(ProfilesFile());
    ASSERT_TRUE(Written().hasSnapshot);

    testing::internal::CaptureStderr();
    StartGame();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find("damaged"), std::string::npos) << said;
    EXPECT_EQ(Shell().GetProfilesNotice(), ProfilesNotice::kNone);
    ASSERT_EQ(Shell().GetProfileCount(), 5);
    EXPECT_STREQ(Shell().GetProfile(1)->GetName(), "Abcdefghijkl");
    EXPECT_STREQ(Shell().GetProfile(2)->GetName(), "Zo\xc3\xab \x7f~");
    EXPECT_EQ(Shell().GetCurrentProfile(), Shell().GetProfile(0));
    EXPECT_EQ(uint32_t(Shell().GetProfile(0)->GetChallengeBest()), 4000000000u);
    EXPECT_NE(Shell().GetCurrentProfile()->GetSnapshot(), nullptr);
    StopGame();
    EXPECT_FALSE(fs::exists(ProfilesFile() + ".damaged"));
    EXPECT_EQ(Unwrap(Slurp(ProfilesFile())), Unwrap(written));

    const ProfilesPayload back = Written();
    StartGame();
    const std::vector<std::string> remade = RemakeEach(back);
    for (size_t i = 0; i < back.profiles.size(); ++i) EXPECT_EQ(remade[i], RecordOf(*back.profiles[i])) << i;
}

// The game keeps every pilot the format holds, whatever mission map and
// tips it has. Far won mission 1 under a designer's map that opens mission
// 40 with it; Ann won mission 1 under the kit's map, which opened missions 2
// and 7, and saw every tip; Bits holds score achievements 0, 2 and 5 (not
// earned together), Tips has two tips seen with the tips unticked, and Last
// a locked last node. At a start with the kit's map and tips, with the map
// edited so that mission 1's win opens mission 3 as well, with the
// designer's map, with a list of three tips, and with neither map nor tips,
// every pilot is kept, nobody is told of damage, nothing is kept aside, and
// the file is written back byte for byte.
TEST_F(ProfileRemakeTest, EveryPilotIsKeptWhateverTheGamesMapAndTips)
{
    const std::string kitMap = Slurp(kMedia + std::string("MissionAdjacency.txt"));
    const std::string kitTips = Slurp(kMedia + std::string("igJITT.txt"));
    ASSERT_EQ(kitMap.substr(0, 9), "1 2 2 7\r\n");
    const std::string editedMap = "1 3 2 7 3" + kitMap.substr(7);
    const std::string designersMap = "1 3 2 7 40" + kitMap.substr(7);
    size_t fourth = 0;
    for (int line = 0; line < 4; ++line) fourth = kitTips.find('\n', fourth) + 1;
    const std::string threeTips = "3" + kitTips.substr(kitTips.find('\r'), fourth - kitTips.find('\r'));

    WriteMedia("MissionAdjacency.txt", designersMap);
    StartGame();
    DFProfile& far = *Shell().AddProfile("Far");
    WinMission(0);
    ASSERT_EQ(far.GetMissionCount(), 40);
    ASSERT_TRUE(far.IsMissionUnlocked(39));
    StopGame();
    WriteMedia("MissionAdjacency.txt", kitMap);
    StartGame();
    // Far stands under the kit's map, which opens no mission past 30.
    ASSERT_EQ(Shell().GetProfileCount(), 1);
    for (const char* name : {"Ann", "Bits", "Tips", "Last"}) Shell().AddProfile(name);
    Shell().SetCurrentProfileIndex(1);
    WinMission(0);
    PlayTipsTime(Shell().GetTipCount());
    ASSERT_EQ(Shell().GetProfile(1)->GetNextTip(), 10);
    Shell().GetProfile(2)->SetAchievements(1u << 0 | 1u << 2 | 1u << 5);
    Shell().GetProfile(3)->SetTipsEnabled(false);
    Shell().GetProfile(3)->SetNextTip(2);
    Shell().GetProfile(4)->SetMissionUnlocked(3, false);
    Shell().SetCurrentProfileIndex(0);
    StopGame();
    const std::string file = Slurp(ProfilesFile());
    const std::vector<std::string> pilots = {"Far", "Ann", "Bits", "Tips", "Last"};
    ASSERT_EQ(Names(Written()), pilots);

    struct Media {
        const char* what;
        std::string map, tips;  // "" for none
    };
    const Media media[] = {
        {"the kit's map and tips", kitMap, kitTips},
        {"mission 1's win opening mission 3 as well", editedMap, kitTips},
        {"the designer's map", designersMap, kitTips},
        {"three tips", kitMap, threeTips},
        {"neither map nor tips", "", ""},
    };
    for (const Media& m : media) {
        SCOPED_TRACE(m.what);
        for (const auto& [name, text] : {std::pair{"MissionAdjacency.txt", m.map}, std::pair{"igJITT.txt", m.tips}}) {
            if (text.empty())
                fs::remove(kMedia + std::string(name));
            else
                WriteMedia(name, text);
        }
        Put(ProfilesFile(), file);
        testing::internal::CaptureStderr();
        StartGame();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.find("damaged"), std::string::npos) << said;
        EXPECT_EQ(Shell().GetProfilesNotice(), ProfilesNotice::kNone);
        std::vector<std::string> names;
        for (int i = 0; i < Shell().GetProfileCount(); ++i) names.push_back(Shell().GetProfile(i)->GetName());
        EXPECT_EQ(names, pilots);
        EXPECT_EQ(Shell().GetTipCount(), m.tips.empty() ? 0 : m.tips == threeTips ? 3 : 10);
        StopGame();
        EXPECT_FALSE(fs::exists(ProfilesFile() + ".damaged"));
        EXPECT_EQ(Slurp(ProfilesFile()), file);
    }
}

// Damaged profile files of every kind the disk can leave: each byte of a
// file the game wrote flipped (one bit, or all eight), the file cut at every
// length, both as written compressed and as written raw (compression
// failed), and random bytes, bare or wrapped as the game wraps its payload.
// Every player they give is one the game wrote into the file, or one made
// of values the format holds (RemadeByTheFormat): never a value it has no
// place for, nor bytes the game would not write; a raw payload, whose bytes
// move nowhere, gives besides the game's records only the one its damaged
// byte lies in, as the reader makes it.
TEST_F(ProfileRemakeTest, DamagedFilesNeverGiveAPlayerOutsideTheFormat)
{
    StartGame();
    for (const char* name : {"Ann", "Bo", "Cyd"}) Shell().AddProfile(name);
    StopGame();
    const std::string pilots = Slurp(ProfilesFile());
    // Ann has won three missions, which opened their neighbours on the map,
    // she holds a challenge score and the achievements of a game over 25000
    // whose first shot came after two minutes, and leaves a campaign game in
    // play. Bo turned the controls screen off, has seen the story and a tip;
    // Cyd unticked the tips.
    StartGame();
    DFProfile& ann = *Shell().GetProfile(0);
    Shell().SetCurrentProfileIndex(0);
    for (int mission = 0; mission < 3; ++mission) WinMission(mission);
    EndChallengeAt(12000);
    for (int achievement : {0, 6}) EarnAchievement(ann, achievement);
    ASSERT_EQ(ann.GetAchievements(), 0x47u);
    DFProfile& bo = *Shell().GetProfile(1);
    bo.SetShowControls(false);
    bo.SetStoryPending(false);
    Shell().SetCurrentProfileIndex(1);
    PlayTipsTime(1);
    ASSERT_EQ(bo.GetNextTip(), 1);
    Shell().SetCurrentProfileIndex(0);
    Shell().GetProfile(2)->SetTipsEnabled(false);
    Shell().SetGameMode(kGameCampaign);
    LeaveAPilotsGameInPlay();
    StopGame();
    // Cyd's node and unused int32 hold values of another writer, which the
    // game keeps.
    std::string further = Unwrap(Slurp(ProfilesFile()));
    const ProfilesPayload made = ReadPayload(further);
    const size_t cyd = 4 + RecordOf(*made.profiles[0]).size() + RecordOf(*made.profiles[1]).size();
    ASSERT_EQ(RecordOf(*made.profiles[2]).size(), 41u + 16);
    further.replace(cyd + 25, 4, BytesOf<int32_t>(5));
    further.replace(cyd + 41 + 8, 8, BytesOf<int32_t>(7) + BytesOf<int32_t>(9));
    PutPayload(further);
    StartGame();
    StopGame();
    const std::string progress = Slurp(ProfilesFile());
    ASSERT_EQ(Unwrap(progress), further);

    std::set<std::string> records;  // every record the game wrote
    for (const std::string& file : {pilots, progress})
        for (const auto& profile : ReadPayload(Unwrap(file)).profiles) records.insert(RecordOf(*profile));
    ASSERT_EQ(records.size(), 6u);

    StartGame();
    while (Shell().GetProfileCount()) Shell().DeleteProfile(0);
    std::vector<std::string> junk;
    size_t files = 0;  // for the failure message
    // damagedRecord, where the file's bytes stand where the game wrote them:
    // the record the damage lies in, as read ("" for none).
    auto check = [&](const std::string& what, const std::string& bytes, const std::string* damagedRecord) {
        ++files;
        const ProfilesPayload read = ReadProfilesFile(BytesOf(bytes));
        for (const auto& profile : read.profiles) {
            const std::string record = RecordOf(*profile);
            if (records.count(record)) continue;
            const char* wrong = nullptr;
            if (damagedRecord && record != *damagedRecord)
                wrong = "not the record written there";
            else if (RemadeByTheFormat(*profile) != record)
                wrong = "not made of the format's values";
            if (wrong) junk.push_back(what + ": " + wrong + ": \"" + profile->GetName() + "\"");
        }
    };
    const std::string none;
    for (const std::string& file : {pilots, progress}) {
        const std::string raw = Unwrap(file);
        ASSERT_FALSE(raw.empty());
        // Where each record begins in the raw payload, and where they end.
        std::vector<size_t> starts = {4};
        for (const auto& profile : ReadPayload(raw).profiles)
            starts.push_back(starts.back() + RecordOf(*profile).size());
        for (size_t at = 0; at < file.size(); ++at) {
            for (int mask : {1, 2, 4, 8, 16, 32, 64, 128, 255}) {
                std::string flipped = file;
                flipped[at] = char(flipped[at] ^ mask);
                check("compressed flip " + std::to_string(mask) + " at " + std::to_string(at), flipped, nullptr);
            }
            check("compressed cut at " + std::to_string(at), file.substr(0, at), nullptr);
        }
        for (size_t at = 0; at < raw.size(); ++at) {
            size_t record = 0;
            while (record + 1 < starts.size() && starts[record + 1] <= at) ++record;
            const bool inRecord = at >= starts.front() && at < starts.back();
            for (int mask : {1, 2, 4, 8, 16, 32, 64, 128, 255}) {
                std::string flipped = raw;
                flipped[at] = char(flipped[at] ^ mask);
                const std::string damaged = inRecord ? RecordReadAt(flipped, starts[record]) : none;
                check("raw flip " + std::to_string(mask) + " at " + std::to_string(at), flipped, &damaged);
            }
            check("raw cut at " + std::to_string(at), raw.substr(0, at), &none);
        }
    }
    std::mt19937 random(2024);
    for (int i = 0; i < 600; ++i) {
        std::string bytes(i < 200 ? 57 : 14 + random() % 400, '\0');
        for (char& b : bytes) b = char(random());
        check("random " + std::to_string(i), bytes, nullptr);
        if (i % 3) continue;
        PutPayload(bytes);
        check("random wrapped " + std::to_string(i), Slurp(ProfilesFile()), nullptr);
    }
    EXPECT_TRUE(junk.empty()) << junk.size() << " of " << files << ", first: " << junk.front();
}

// Ann, Bo and Cyd, Bo an empty slot (the flag and the name only, as the
// format allows): Bo made current in Choose Pilot, or current as the file was
// read, then played through the game's own ways, one value of the record at
// a time. Each reaches the file, Bo's record written whole, and Bo has it
// after a restart; Ann and Cyd are written as read. With nothing played the
// file is written back byte for byte, Bo still the name only.
TEST_F(ProfileRemakeTest, WhatAPilotFromAnEmptySlotDoesIsKept)
{
    WriteMedia("uiProfileSelect.kfr", ReadFile(std::string(VANTREL_SOURCE_DIR) + "/media/forms/uiProfileSelect.kfr"));
    const std::string annCurrent = Unwrap(Fixture("empty_slot.bin"));
    // The same file with Bo current: the index stands before the saved-game
    // flag that ends it.
    std::string boCurrent = annCurrent;
    boCurrent.replace(boCurrent.size() - 8, 4, BytesOf<int32_t>(1));
    const ProfilesPayload read = ReadPayload(annCurrent);
    ASSERT_FALSE(read.damaged);
    ASSERT_EQ(Names(read), (std::vector<std::string>{"Ann", "Bo", "Cyd"}));
    ASSERT_TRUE(read.profiles[1]->IsEmpty());
    ASSERT_EQ(ReadPayload(boCurrent).current, 1);
    // A challenge game left in play: the shutdown saves it. (The main menu
    // that Choose Pilot gave way to runs the attract mode, which no game in
    // play has.)
    auto leaveChallengeInPlay = [this] {
        World().attractMode = false;
        Shell().SetGameMode(kGameChallenge);
        LeaveAPilotsGameInPlay();
        ASSERT_TRUE(World().IsGameInProgress());
    };
    struct Case {
        const char* what;
        std::function<void(DFProfile& bo)> play;  // null: nothing played
        std::function<bool(const DFProfile& bo)> kept;
    };
    const Case cases[] = {
        {"nothing played", nullptr, [](const DFProfile& bo) { return bo.IsEmpty(); }},
        {"the story seen",
         [this](DFProfile&) { Shell().GetForm(kFormMainMenu)->FindControl("bnCampaign")->RaiseCallback(kUIAction); },
         [](const DFProfile& bo) { return !bo.IsStoryPending(); }},
        {"the controls screen skipped",
         [this](DFProfile&) { ToggleShowControls(Shell().GetForm(kFormCampaignMenu), nullptr); },
         [](const DFProfile& bo) { return !bo.GetShowControls(); }},
        {"mission 1 won", [this](DFProfile&) { WinMission(0); },
         [](const DFProfile& bo) { return bo.IsMissionCompleted(0) && bo.IsMissionUnlocked(1); }},
        {"an achievement earned", [this](DFProfile& bo) { EarnAchievement(bo, 3); },
         [](const DFProfile& bo) { return bo.GetAchievements() == 1u << 3; }},
        {"a challenge best", [this](DFProfile&) { EndChallengeAt(5000); },
         [](const DFProfile& bo) { return bo.GetChallengeBest() == 5000; }},
        {"a tip seen", [this](DFProfile&) { PlayTipsTime(1); },
         [](const DFProfile& bo) { return bo.GetNextTip() == 1; }},
        {"the tips turned off", [](DFProfile& bo) { bo.SetTipsEnabled(false); },
         [](const DFProfile& bo) { return !bo.AreTipsEnabled(); }},
        {"a challenge game saved and left",
         [this](DFProfile&) {
             Shell().SetGameMode(kGameChallenge);
             Shell().SetGameInPlay(GameInPlay::kPilots);
             SaveGameAndExit(Shell().GetForm(kFormDlgOK));
         },
         [](const DFProfile& bo) { return bo.GetSnapshot() && bo.GetSavedMode() == kGameChallenge; }},
        {"a challenge game in play at shutdown", [&](DFProfile&) { leaveChallengeInPlay(); },
         [](const DFProfile& bo) { return bo.GetSnapshot() && bo.GetSavedMode() == kGameChallenge; }},
    };
    for (const Case& c : cases)
        for (const bool chosen : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (chosen ? ", Bo chosen" : ", Bo current in the file"));
            PutPayload(chosen ? annCurrent : boCurrent);
            StartGame();
            if (chosen) {
                UIForm* select = Shell().GetForm(kFormProfileSelect);
                ProfileSelectShow(select);
                auto* list = static_cast<UIListBox*>(select->FindControl("lsNames"));
                ASSERT_NE(list, nullptr);
                ASSERT_EQ(list->GetItemCount(), 3);
                EngineString listed;
                list->GetItemText(1, listed);
                EXPECT_STREQ(listed.c_str(), "Bo");
                list->SetSelected(1);
                ProfileSelectChoose(select, nullptr);
            }
            ASSERT_EQ(Shell().GetCurrentProfileIndex(), 1);
            if (c.play) c.play(*Shell().GetCurrentProfile());
            StopGame();
            const ProfilesPayload written = Written();
            EXPECT_FALSE(written.damaged);
            ASSERT_EQ(Names(written), Names(read));
            EXPECT_EQ(RecordOf(*written.profiles[0]), RecordOf(*read.profiles[0]));
            EXPECT_EQ(RecordOf(*written.profiles[2]), RecordOf(*read.profiles[2]));
            // Nothing played: as read, Bo now current.
            if (!c.play) {
                EXPECT_EQ(Unwrap(Slurp(ProfilesFile())), boCurrent);
            }
            // A restart reads back what Bo did.
            StartGame();
            EXPECT_EQ(Shell().GetCurrentProfileIndex(), 1);
            EXPECT_TRUE(c.kept(*Shell().GetProfile(1)));
            StopGame();
        }
}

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

// The saved game is the current pilot's. Ann, Bo and Cyd with Bo's game
// saved: a current index that names none of them (5, 129, -1), in the file
// written compressed and raw alike, is damage. The original is kept aside,
// the player told that the saved game could not be kept, and no pilot gets
// it; Ann becomes current, as when the current pilot is dropped, and the
// file is written back so. An index naming a pilot keeps the game with them,
// an empty slot too (the player can choose one, and the game writes the file
// so). With no pilot at all the game writes 0: any other index is damage
// (NoPilotAndASavedGameAsEarlierBuildsWroteItIsNoDamage has such a file with
// a saved game).
TEST_F(ProfileFileTest, ACurrentIndexThatNamesNoPilotIsDamageAndTheSavedGameGoesToNone)
{
    const std::string game = "$gamestate {\nBo's\n}\n";
    const auto ann = Pilot("Ann"), bo = Pilot("Bo"), cyd = Pilot("Cyd");
    bo->SetEmpty(true);
    // A payload wrapped as the game writes it.
    auto wrapped = [&](const std::string& payload) {
        PutPayload(payload);
        return Slurp(ProfilesFile());
    };
    const std::string current5 = Fixture("current_5.bin"), current129 = Fixture("current_129.bin"),
                      currentMinus1 = Fixture("current_minus1.bin");
    // The same file with Bo current, as the game wrote it: the index stands
    // before the saved-game flag and the game.
    std::string boCurrent = Unwrap(current5);
    ASSERT_NE(boCurrent.find("$gamestate"), std::string::npos);
    boCurrent.replace(boCurrent.find("$gamestate") - 8, 4, BytesOf<int32_t>(1));
    ASSERT_EQ(ReadPayload(boCurrent).current, 1);
    struct Case {
        const char* what;
        std::string bytes;  // the file
        int current;  // -1: no pilot
        bool damaged;
        bool lost;
    };
    const Case cases[] = {
        {"index 5", current5, 0, true, true},
        {"index 129", current129, 0, true, true},
        {"index -1", currentMinus1, 0, true, true},
        {"index 5, raw", Unwrap(current5), 0, true, true},
        {"index 129, raw", Unwrap(current129), 0, true, true},
        {"index -1, raw", Unwrap(currentMinus1), 0, true, true},
        {"index 7 of two, no saved game", wrapped(Fixture("current7.payload")), 0, true, false},
        {"Bo's index", wrapped(boCurrent), 1, false, false},
        {"Bo's index, raw", boCurrent, 1, false, false},
        {"an empty slot's index", wrapped(PayloadOf({ann.get(), bo.get(), cyd.get()}, 1, game)), 1, false, false},
        {"no pilot, index 0", wrapped(Fixture("empty.payload")), -1, false, false},
        {"no pilot, index 3", wrapped(PayloadOf({}, 3, "")), -1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(ProfilesFile() + ".damaged");
        Put(ProfilesFile(), c.bytes);
        const bool raw = c.bytes.substr(0, 10) != "compress33";
        const std::string payload = raw ? c.bytes : Unwrap(c.bytes);
        ASSERT_FALSE(payload.empty());
        const ProfilesPayload before = ReadPayload(payload);
        testing::internal::CaptureStderr();
        StartGame();
        const std::string said = testing::internal::GetCapturedStderr();
        const int pilots = Shell().GetProfileCount();
        ASSERT_EQ(pilots, int(before.profiles.size()));
        if (c.damaged) {
            EXPECT_NE(said.find(ProfilesFile() + " was damaged; the original is kept as " + ProfilesFile() +
                                ".damaged (profiles: kept " + std::to_string(pilots) + ", dropped 0" +
                                (c.lost ? "; its saved game could not be kept)" : ")")),
                      std::string::npos)
                << said;
            EXPECT_EQ(Slurp(ProfilesFile() + ".damaged"), c.bytes);
            EXPECT_EQ(Shell().GetProfilesNotice(),
                      pilots ? ProfilesNotice::kDamagedKeptAside : ProfilesNotice::kDamagedNoneRead);
        } else {
            EXPECT_EQ(said.find("damaged"), std::string::npos) << said;
            EXPECT_FALSE(fs::exists(ProfilesFile() + ".damaged"));
            EXPECT_EQ(Shell().GetProfilesNotice(), ProfilesNotice::kNone);
        }
        EXPECT_EQ(Shell().IsDamagedSavedGameLost(), c.lost);
        // The saved game stays with the pilot named, and goes to no other.
        if (c.current >= 0) {
            EXPECT_EQ(Shell().GetCurrentProfileIndex(), c.current);
        } else {
            EXPECT_EQ(Shell().GetCurrentProfile(), nullptr);
        }
        const bool held = !c.damaged && payload.find("$gamestate") != std::string::npos;
        for (int i = 0; i < pilots; ++i)
            EXPECT_EQ(Shell().GetProfile(i)->GetSnapshot() != nullptr, held && i == c.current) << i;
        StopGame();
        const ProfilesPayload written = Written();
        EXPECT_FALSE(written.damaged);
        EXPECT_EQ(Names(written), Names(before));
        EXPECT_EQ(written.current, std::max(c.current, 0));
        if (!c.damaged) {
            EXPECT_EQ(Unwrap(Slurp(ProfilesFile())), payload);
        } else {
            EXPECT_FALSE(written.hasSnapshot);
        }
    }
}

// No pilot, the index 0 and a saved game: earlier builds of the game wrote
// the file so, wrapped or raw. It is no damage: nothing is kept aside and the
// player is told nothing; stderr says in one line what becomes of the game,
// which nobody can continue: it is not offered, and the next save leaves it
// out. With no pilot, an index other than 0, or a saved game of no bytes,
// stays damage.
TEST_F(ProfileFileTest, NoPilotAndASavedGameAsEarlierBuildsWroteItIsNoDamage)
{
    const std::string earlier = Fixture("no_pilot_saved_game.bin");
    auto wrapped = [&](const std::string& payload) {
        PutPayload(payload);
        return Slurp(ProfilesFile());
    };
    std::string noBytes = PayloadOf({}, 0, "");
    noBytes.replace(8, 4, BytesOf<int32_t>(1));
    struct Case {
        const char* what;
        std::string bytes;
        bool damaged;
    };
    const Case cases[] = {
        {"as earlier builds wrote it", earlier, false},
        {"the same, raw", Unwrap(earlier), false},
        {"the index 3", wrapped(PayloadOf({}, 3, "$gamestate {\n}\n")), true},
        {"a saved game of no bytes", wrapped(noBytes), true},
    };
    const std::string told = ProfilesFile() +
        " holds a saved game and no profile to continue it: the game is not offered, and the next save of the "
        "profiles does not keep it\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string said = StartOn(c.bytes);
        EXPECT_EQ(Shell().GetProfileCount(), 0);
        EXPECT_EQ(Shell().GetCurrentProfile(), nullptr);
        if (c.damaged) {
            EXPECT_NE(said.find(ProfilesFile() + " was damaged"), std::string::npos) << said;
            EXPECT_EQ(said.find(told), std::string::npos) << said;
            EXPECT_EQ(Slurp(ProfilesFile() + ".damaged"), c.bytes);
            EXPECT_EQ(Shell().GetProfilesNotice(), ProfilesNotice::kDamagedNoneRead);
            EXPECT_TRUE(Shell().IsDamagedSavedGameLost());
        } else {
            EXPECT_EQ(said.find("damaged"), std::string::npos) << said;
            const size_t at = said.find(told);
            EXPECT_NE(at, std::string::npos) << said;
            EXPECT_EQ(said.find(told, at + 1), std::string::npos) << said;
            EXPECT_FALSE(fs::exists(ProfilesFile() + ".damaged"));
            EXPECT_EQ(Shell().GetProfilesNotice(), ProfilesNotice::kNone);
            EXPECT_FALSE(Shell().IsDamagedSavedGameLost());
        }
        StopGame();
        // Written back with no pilot and no saved game.
        EXPECT_EQ(Unwrap(Slurp(ProfilesFile())), Fixture("empty.payload"));
    }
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

// A saved game is the current pilot's: a game ended with no pilot to hold
// it (the game inside the editor before one was made) is written as none,
// so that the file holds nothing the game cannot give back.
TEST_F(ProfileFileTest, WithNoPilotAGameInPlayIsNotWrittenAsASavedGame)
{
    StartGame();
    ASSERT_EQ(Shell().GetProfileCount(), 0);
    LeaveAPilotsGameInPlay();
    World().lives = 2;
    ASSERT_TRUE(World().IsGameInProgress());
    StopGame();
    const ProfilesPayload written = Written();
    EXPECT_FALSE(written.damaged);
    EXPECT_TRUE(written.profiles.empty());
    EXPECT_FALSE(written.hasSnapshot);
    EXPECT_EQ(Unwrap(Slurp(ProfilesFile())).size(), 12u) << "no pilot, index 0, no saved game";
}

TEST_F(ProfileFileTest, QuittingMidGameSavesTheWorldAndQuittingFromTheMenusKeepsTheSavedGame)
{
    StartGame();
    Shell().AddProfile("Ann");
    LeaveAPilotsGameInPlay();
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
    // Cut inside the records, or before the count is whole, the reading
    // stops there: what came after, the saved game too, is told as not
    // read, and nothing as dropped.
    const std::string full = Fixture("full.bin");
    PutPayload(Fixture("full.payload").substr(0, 3));
    const std::string shortCount = Slurp(ProfilesFile());
    enum Lost { kNothing, kSavedGame, kTheRest };
    struct Case {
        const char* what;
        std::string bytes;
        int profiles;
        Lost lost;
    };
    const Case cases[] = {
        {"a payload cut inside its third record", Fixture("truncated.bin"), 2, kTheRest},
        {"a wrapper around no stream", Fixture("bad_wrapper.bin"), 0, kTheRest},
        {"a file one byte short", full.substr(0, full.size() - 1), 3, kSavedGame},
        {"a file cut inside its stream", full.substr(0, 70), 2, kTheRest},
        {"a file cut inside its saved game", full.substr(0, 100), 3, kSavedGame},
        {"a file of no bytes", "", 0, kTheRest},
        {"a stream of three bytes", shortCount, 0, kTheRest},
        {"a payload of three bytes, raw", Fixture("full.payload").substr(0, 3), 0, kTheRest},
    };
    // What stderr says after the counts, per Lost.
    const std::string theRest =
        "; whatever came after the damage, a saved game too if there was one, could not be read";
    const std::string told[] = {")", "; its saved game could not be kept)", theRest + ")"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string said = StartOn(c.bytes);
        ASSERT_TRUE(fs::exists(ProfilesFile() + ".damaged"));
        EXPECT_EQ(Slurp(ProfilesFile() + ".damaged"), c.bytes);
        EXPECT_NE(said.find(ProfilesFile() + " was damaged"), std::string::npos) << said;
        EXPECT_NE(said.find("(profiles: kept " + std::to_string(c.profiles) + ", dropped 0" + told[c.lost]),
                  std::string::npos)
            << said;
        EXPECT_EQ(Shell().GetProfilesNotice(),
                  c.profiles ? ProfilesNotice::kDamagedKeptAside : ProfilesNotice::kDamagedNoneRead);
        EXPECT_EQ(Shell().IsDamagedSavedGameLost(), c.lost == kSavedGame);
        EXPECT_EQ(Shell().IsDamagedRestUnread(), c.lost == kTheRest);
        // The records read cleanly stand; the saved game, which the stream's
        // check cannot vouch for, is dropped.
        ASSERT_EQ(Shell().GetProfileCount(), c.profiles);
        if (c.profiles) {
            EXPECT_STREQ(Shell().GetProfile(0)->GetName(), "Ann");
            EXPECT_EQ(Shell().GetCurrentProfile()->GetSnapshot(), nullptr);
        }
        StopGame();
        EXPECT_FALSE(Written().damaged);
        EXPECT_EQ(int(Written().profiles.size()), c.profiles);
    }
}

// One byte flipped in a file the game wrote (three players and a game in
// play): late in the compressed stream, the stream inflates up to the damage
// and every profile before it stands, but not the saved game; in the
// wrapper's tag, its stored size or the stream's header, in front of the
// deflate data, the data still inflate whole and the stream's check holds:
// the saved game stays. The original is kept aside and the player told, as for any damaged
// file.
TEST_F(ProfileFileTest, AFlippedByteKeepsTheProfilesBeforeTheDamage)
{
    StartGame();
    for (const char* name : {"Ann", "Bo", "Cyd"}) Shell().AddProfile(name);
    Shell().GetProfile(0)->SetChallengeBest(12000);
    LeaveAPilotsGameInPlay();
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
    for (const size_t at : {size_t(3), size_t(10), size_t(11), size_t(12), size_t(14), size_t(15), size / 2,
                            size * 3 / 4, size - 5, size - 1}) {
        SCOPED_TRACE(at);
        std::string bytes = good;
        bytes[at] ^= 0x5A;
        const std::string said = StartOn(bytes);
        EXPECT_NE(said.find(ProfilesFile() + " was damaged"), std::string::npos) << said;
        EXPECT_EQ(Slurp(ProfilesFile() + ".damaged"), bytes);
        EXPECT_EQ(Shell().GetProfilesNotice(), ProfilesNotice::kDamagedKeptAside);
        ASSERT_EQ(Shell().GetProfileCount(), 3);
        EXPECT_STREQ(Shell().GetProfile(0)->GetName(), "Ann");
        EXPECT_EQ(Shell().GetProfile(0)->GetChallengeBest(), 12000);
        EXPECT_STREQ(Shell().GetProfile(2)->GetName(), "Cyd");
        // The saved game stays only where the stream's check holds.
        EXPECT_EQ(Shell().GetCurrentProfile()->GetSnapshot() != nullptr, at < kCompressHeaderLength + 2);
        StopGame();
        // The live file holds them again, whole.
        EXPECT_FALSE(Written().damaged);
        EXPECT_EQ(Written().profiles.size(), 3u);
    }
}

// Each mission node's two further values and the record's unused int32 are
// the game's to keep, not to judge: a file holding others than the game
// makes (another writer's) keeps every pilot, is not damaged, and is written
// back with them as they were.
TEST_F(ProfileFileTest, ValuesTheGameOnlyStoresAreKeptAsRead)
{
    StartGame();
    for (const char* name : {"Ann", "Bo", "Cyd"}) Shell().AddProfile(name);
    Shell().SetCurrentProfileIndex(0);
    for (int mission = 0; mission < 2; ++mission) {
        Shell().SetSelectedMission(mission);
        AwardMissionComplete(Context());
    }
    StopGame();
    std::string payload = Unwrap(Slurp(ProfilesFile()));
    ASSERT_EQ(ReadPayload(payload).profiles[0]->GetMissionCount(), 2);
    // Ann's: the unused int32 5, her two nodes 7 and 9.
    payload.replace(4 + 25, 4, BytesOf<int32_t>(5));
    for (size_t node = 0; node < 2; ++node)
        payload.replace(4 + 41 + 16 * node + 8, 8, BytesOf<int32_t>(7) + BytesOf<int32_t>(9));
    PutPayload(payload);

    testing::internal::CaptureStderr();
    StartGame();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find("damaged"), std::string::npos) << said;
    EXPECT_EQ(Shell().GetProfilesNotice(), ProfilesNotice::kNone);
    ASSERT_EQ(Shell().GetProfileCount(), 3);
    const DFProfile& ann = *Shell().GetProfile(0);
    EXPECT_STREQ(ann.GetName(), "Ann");
    EXPECT_TRUE(ann.IsMissionCompleted(1));
    EXPECT_EQ(ann.GetMission(1).extra1, 7);
    EXPECT_EQ(ann.GetMission(1).extra2, 9);
    StopGame();
    EXPECT_FALSE(fs::exists(ProfilesFile() + ".damaged"));
    EXPECT_EQ(Unwrap(Slurp(ProfilesFile())), payload);
}

// A saved game cannot be checked value by value, so only the stream's check
// vouches for its bytes. One byte of a campaign game saved in play changed,
// the stream made anew around it and its old check kept: the pilots stand,
// no saved game is offered nor written back, the file is kept aside and the
// player is told that the saved game could not be kept.
TEST_F(ProfileFileTest, ASavedGameTheStreamsCheckDoesNotVouchForIsDropped)
{
    StartGame();
    for (const char* name : {"Ann", "Bo", "Cyd"}) Shell().AddProfile(name);
    Shell().SetCurrentProfileIndex(1);
    Shell().SetGameMode(kGameCampaign);
    Shell().SetSelectedMission(DFGame::kMissionSceneCount - 1);
    LeaveAPilotsGameInPlay();
    ASSERT_TRUE(World().IsGameInProgress());
    StopGame();
    const std::string good = Slurp(ProfilesFile());
    const ProfilesPayload whole = Written();
    ASSERT_TRUE(whole.hasSnapshot);
    ASSERT_GT(whole.snapshot.size(), 100u);
    std::string payload = Unwrap(good);
    payload[payload.size() - whole.snapshot.size() / 2] ^= 0x04;
    PutPayload(payload);
    std::string bytes = Slurp(ProfilesFile());
    ASSERT_NE(bytes.substr(bytes.size() - 4), good.substr(good.size() - 4));
    bytes.replace(bytes.size() - 4, 4, good.substr(good.size() - 4));
    Put(ProfilesFile(), bytes);

    testing::internal::CaptureStderr();
    StartGame();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("(profiles: kept 3, dropped 0; its saved game could not be kept)"), std::string::npos) << said;
    EXPECT_EQ(Slurp(ProfilesFile() + ".damaged"), bytes);
    EXPECT_EQ(Shell().GetProfilesNotice(), ProfilesNotice::kDamagedKeptAside);
    EXPECT_TRUE(Shell().IsDamagedSavedGameLost());
    ASSERT_EQ(Shell().GetProfileCount(), 3);
    ASSERT_STREQ(Shell().GetCurrentProfile()->GetName(), "Bo");
    EXPECT_EQ(Shell().GetCurrentProfile()->GetSnapshot(), nullptr);
    StopGame();
    EXPECT_EQ(Written().profiles.size(), 3u);
    EXPECT_FALSE(Written().hasSnapshot);
    EXPECT_FALSE(Written().damaged);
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
    EXPECT_EQ(Shell().GetProfilesNotice(), ProfilesNotice::kNone);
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
    EXPECT_EQ(Shell().GetProfilesNotice(), ProfilesNotice::kUnreadable);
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

// The shell's lines on stderr go by the name the program gave the platform,
// the game's or the editor's, each line of them: here those of a damaged
// "settings.bin" and "profiles.bin" at start-up.
TEST_F(ProfileFileTest, TheShellsMessagesGoByTheProgramsName)
{
    for (const char* name : {"Vantrel", "Kestrav Editor"}) {
        SCOPED_TRACE(name);
        PlatformSetProgramName(name);
        for (const std::string& file : {SettingsFile(), ProfilesFile()}) {
            fs::remove(file + ".damaged");
            Put(file, "damaged");
        }
        testing::internal::CaptureStderr();
        StartGame();
        const std::string said = testing::internal::GetCapturedStderr();
        StopGame();
        EXPECT_NE(said.find(SettingsFile() + " was damaged"), std::string::npos) << said;
        EXPECT_NE(said.find(ProfilesFile()), std::string::npos) << said;
        std::istringstream lines(said);
        for (std::string line; std::getline(lines, line);)
            EXPECT_EQ(line.rfind(std::string(name) + ": ", 0), 0u) << line;
    }
    PlatformSetProgramName(nullptr);
}
