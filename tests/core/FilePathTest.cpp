#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "MediaFixture.h"
#include "core/FilePath.h"
#include "core/MediaArchive.h"
#include "core/MemoryFile.h"
#include "core/MissingFileLog.h"
#include "core/ScopedSingleton.h"

TEST(FilePath, SplitsTheFileNamePart)
{
    struct Case {
        const char* path;
        const char* name;
        const char* folder;
    };
    const Case cases[] = {
        {nullptr, "", ""},
        {"Testing\\Vantrel\\Media\\Hull.kmf", "Hull.kmf", "Testing\\Vantrel\\Media"},
        {"KVTextures/mixed\\Sky.TGA", "Sky.TGA", "KVTextures/mixed"},
        {"Bare.wav", "Bare.wav", ""},
        {"Folder\\", "", "Folder"},
    };
    for (const Case& c : cases) {
        FilePath p(c.path, nullptr);
        EXPECT_STREQ(p.GetFileName(), c.name);
        EXPECT_EQ(p.GetDirectory(), EngineString(c.folder));
        EXPECT_FALSE(p.IsLoaded());
        EXPECT_FALSE(p.IsModified());
    }
    FilePath p("Media\\Sky.TGA", nullptr);
    EXPECT_TRUE(p.IsNamed("sky.tga"));
    EXPECT_FALSE(p.IsNamed("Media\\Sky.TGA"));
}

TEST(MissingFileLog, KeepsKindAndCutsLongNames)
{
    MissingFileLog log;
    log.Add(kMissingTexture, "Sky.tga");
    log.Add(kMissingTexture, "Sky.tga");
    const std::string longName(400, 'L');
    log.Add(kMissingSound, longName.c_str());
    ASSERT_EQ(log.GetCount(), 3);
    EXPECT_EQ(log.GetRecord(1).kind, 6);
    EXPECT_STREQ(log.GetRecord(1).name, "Sky.tga");
    EXPECT_EQ(std::string(log.GetRecord(2).name), longName.substr(0, 259));
}

// The lookup finds a file by any letter case of its name: the list of
// files (and the count said from it) holds it once, under the first
// spelling asked for; another kind of file of that name is another line.
TEST(MissingFileLog, ListsAFileOnceWhateverTheCaseOfItsName)
{
    MissingFileLog log;
    log.Add(kMissingScene, "DFScene30.KSF");
    log.Add(kMissingScene, "DFScene30.ksf");
    log.Add(kMissingTexture, "dfscene30.ksf");
    log.Add(kMissingScene, "DFScene31.ksf");
    EXPECT_EQ(log.GetCount(), 4);
    EXPECT_EQ(log.GetFiles().size(), 3u);
    EXPECT_EQ(log.ToText(), "11\tDFScene30.KSF\r\n6\tdfscene30.ksf\r\n11\tDFScene31.ksf\r\n");
}

namespace {

// The shape of every media loader: an object that stays empty but usable
// when its file is missing.
struct TextAsset {
    TextAsset(const char* name, const char* folder, MediaArchive* archive)
    {
        if (auto file = OpenMediaFile(name, folder, archive, kMissingTexture, &path)) {
            text = Bytes(file->GetData(), file->GetSize());
            path.SetLoaded(1);
        }
    }
    FilePath path;
    std::string text;
};

class MediaLoading : public MediaFolderTest {
protected:
    void SetUp() override
    {
        MediaFolderTest::SetUp();
        missingFileLog.emplace(g_MissingFileLog);
        // Built the way the program entry builds it: start-up folder, backslash, name.
        std::snprintf(DataArchivePath, sizeof DataArchivePath, "%s\\%s", dir.c_str(), "Data.kzf");
    }
    void TearDown() override
    {
        missingFileLog.reset();
        delete g_MediaArchiveList;  // made by the archives the test opened
        g_MediaArchiveList = nullptr;
        DataArchivePath[0] = '\0';
        MediaFolderTest::TearDown();
    }
    std::optional<ScopedSingleton<MissingFileLog>> missingFileLog;
};

}  // namespace

TEST_F(MediaLoading, MissingMediumIsLoggedEachTimeAndLeavesAnEmptyObject)
{
    for (int i = 0; i < 2; ++i) {
        TextAsset t("Sky.tga", "Level1", nullptr);
        EXPECT_FALSE(t.path.IsLoaded());
        EXPECT_STREQ(t.path.GetFileName(), "");
        EXPECT_EQ(t.text, "");
    }
    ASSERT_EQ(g_MissingFileLog->GetCount(), 2);
    EXPECT_EQ(g_MissingFileLog->GetRecord(1).kind, kMissingTexture);
    EXPECT_STREQ(g_MissingFileLog->GetRecord(1).name, "Sky.tga");

    // An empty file counts as missing too.
    WriteFile("Level1/Blank.tga", "");
    TextAsset blank("Blank.tga", "Level1", nullptr);
    EXPECT_FALSE(blank.path.IsLoaded());
    EXPECT_EQ(g_MissingFileLog->GetCount(), 3);
}

TEST_F(MediaLoading, ArchiveFirstThenTheMemoryFileOrder)
{
    WriteFile("pack/Sky.tga", "from archive");
    ASSERT_TRUE(PackFolder("pack", "VTMedia.kzf", nullptr));
    auto* archive = new MediaArchive("VTMedia.kzf");
    WriteFile("KVTextures/Ground.TGA", "from kind folder");
    WriteFile("data/Stars.tga.v2", "from data archive");
    ASSERT_TRUE(PackFolder("data", "Data.kzf", nullptr));

    TextAsset sky("SKY.TGA", "Level1", archive);
    EXPECT_EQ(sky.text, "from archive");
    EXPECT_STREQ(sky.path.GetFullPath(), "SKY.TGA");
    EXPECT_EQ(sky.path.GetArchive(), archive);

    // An archive that lacks the name: the memory-file order, no archive recorded.
    TextAsset ground("ground.tga", "Level1", archive);
    EXPECT_EQ(ground.text, "from kind folder");
    EXPECT_STREQ(ground.path.GetFullPath(), "KVTextures\\ground.tga");
    EXPECT_STREQ(ground.path.GetFileName(), "ground.tga");
    EXPECT_EQ(ground.path.GetArchive(), nullptr);

    TextAsset stars("stars.TGA", nullptr, archive);
    EXPECT_EQ(stars.text, "from data archive");
    EXPECT_STREQ(stars.path.GetFullPath(), "stars.TGA");
    EXPECT_EQ(g_MissingFileLog->GetCount(), 0);

    // Without logging (kind 0) nothing is recorded.
    MediaLookup quiet;
    quiet.folder = "Level1";
    EXPECT_EQ(OpenMediaFile("nothing.ksf", quiet, nullptr), nullptr);
    EXPECT_EQ(g_MissingFileLog->GetCount(), 0);
}
