/*
 * Tests the media archive readers: by-name and by-index reads from a file path, MediaArchive
 * objects that open entries as MemoryFiles, readers over archive bytes in memory, the folder
 * packer and command-line tool, and the background read-ahead that inflates and decodes entries.
 * HandArchive builds archive bytes directly, so a test can forge counts, sizes and offsets. AskAll
 * writes such bytes to a file and collects every reader's answer, so each damage case checks that
 * all of them agree. The fixture deletes the global archive list after each test, because archives
 * register in it when constructed.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "MediaFixture.h"
#include "core/ArchiveReadAhead.h"
#include "core/MediaArchive.h"
#include "core/FilePath.h"
#include "core/MemoryFile.h"
#include "platform/ImageFile.h"

namespace {

// One directory entry of a hand-made archive; stream holds the bytes stored
// for it, and start/end/size can be made to lie.
struct HandEntry {
    std::string name;
    std::string stream;
    // The uncompressed size written into the header; a case can set it above or below what the
    // stream really inflates to.
    uint32_t size;
    int64_t start = -1, end = -1;  // -1: where the stream really lies
};

// Lays out a 4-byte entry count, one 268-byte directory slot per entry, then the streams one after
// another in entry order. A negative count writes the real number of entries; any other is written
// as given, so a directory can claim more or fewer entries than it holds.
std::string HandArchive(const std::vector<HandEntry>& entries, int64_t count = -1)
{
    std::string out(4 + 268 * entries.size(), '\0');
    const uint32_t n = count < 0 ? uint32_t(entries.size()) : uint32_t(count);
    std::memcpy(out.data(), &n, 4);
    for (size_t i = 0; i < entries.size(); ++i) {
        MediaArchiveHeader h{};
        // strncpy stops one byte short of the field and the header was zero-initialised, so the
        // stored name ends in a NUL unless a test overwrites it.
        std::strncpy(h.name, entries[i].name.c_str(), sizeof h.name - 1);
        // Unless overridden, start is the current length of out, just past the directory and
        // earlier streams: one entry with a 5-byte stream gets start = 4 + 268 = 272 and end =
        // 277.
        h.start = uint32_t(entries[i].start >= 0 ? entries[i].start : int64_t(out.size()));
        h.end = uint32_t(entries[i].end >= 0 ? entries[i].end : int64_t(out.size() + entries[i].stream.size()));
        h.uncompressed = entries[i].size;
        std::memcpy(out.data() + 4 + 268 * i, &h, sizeof h);
        out += entries[i].stream;
    }
    return out;
}

// Stores the data compressed with Zlib and records their real length as the uncompressed size.
HandEntry Entry(const std::string& name, const std::string& data) { return {name, Zlib(data), uint32_t(data.size())}; }

// Every reader's answer for one archive, so each case can check them all.
struct Answers {
    // disk and memory hold the by-name reads; the three Index0 strings hold entry 0 read from the
    // file, from the bytes in memory, and through the copying image reader.
    std::string disk, memory, diskIndex0, imageIndex0, imageCopyIndex0;
    bool diskFound = false, memoryFound = false, index0Found = false, imageFound = false, copyFound = false;
};

// Adds to MediaFolderTest the cleanup of the archive list and a helper that asks every reader at
// once.
class ArchiveTest : public MediaFolderTest {
protected:
    void TearDown() override
    {
        // Deleting the list before the base teardown takes any archives still registered with it,
        // so none carry over into the next test.
        delete g_MediaArchiveList;  // archives register themselves
        g_MediaArchiveList = nullptr;
        MediaFolderTest::TearDown();
    }

    // Writes the bytes to a.kzf and asks all five readers: the by-name ones for name, the by-index
    // ones for entry 0. Each returned buffer is owned by a unique_ptr<uint8_t[]>, and data are
    // kept only when a reader returns something.
    Answers AskAll(const std::string& bytes, const char* name)
    {
        WriteFile("a.kzf", bytes);
        Answers a;
        int n = 0;
        std::unique_ptr<uint8_t[]> d(ArchiveReadEntry(name, "a.kzf", &n));
        a.diskFound = d != nullptr;
        if (d) a.disk = Bytes(d.get(), n);
        MediaArchive archive("a.kzf");
        std::unique_ptr<MemoryFile> m(archive.OpenEntry(name));
        a.memoryFound = m != nullptr;
        if (m) a.memory = Bytes(m->GetData(), m->GetSize());
        std::unique_ptr<uint8_t[]> i0(ArchiveReadEntryByIndex("a.kzf", 0, &n, nullptr));
        a.index0Found = i0 != nullptr;
        if (i0) a.diskIndex0 = Bytes(i0.get(), n);
        const auto* image = reinterpret_cast<const uint8_t*>(bytes.data());
        std::unique_ptr<uint8_t[]> im(ArchiveImageReadEntryByIndex(image, int(bytes.size()), 0, &n, nullptr));
        a.imageFound = im != nullptr;
        if (im) a.imageIndex0 = Bytes(im.get(), n);
        std::unique_ptr<uint8_t[]> ic(ArchiveImageReadEntryByIndexCopy(image, int(bytes.size()), 0, &n, nullptr));
        a.copyFound = ic != nullptr;
        if (ic) a.imageCopyIndex0 = Bytes(ic.get(), n);
        return a;
    }
};

}  // namespace

TEST_F(ArchiveTest, DiskLooksUpByPrefixMemoryByWholeNameBothIgnoringCase)
{
    // The first entry's name is a prefix of the second's.
    WriteFile("a.kzf", HandArchive({Entry("Media\\Name.txt", "first"), Entry("Media\\Name.txt.bak", "second")}));
    MediaArchive archive("A.KZF");
    struct Case {
        const char* request;
        const char* disk;
        const char* memory;
    };
    // The disk lookup matches the request as a prefix of a stored name, so "MEDIA\\name" and even
    // "" find the first entry; the memory lookup needs the whole name. A request longer than every
    // name finds nothing in either.
    const Case cases[] = {
        {"media\\NAME.TXT", "first", "first"},          {"MEDIA\\name", "first", nullptr},
        {"Media\\Name.txt.BAK", "second", "second"},    {"", "first", nullptr},
        {"Media\\Name.txt.bak.more", nullptr, nullptr}, {"Other", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        int n = -1;
        // The archive is named "A.KZF", "A.kzf" and "a.KZF" though it was written as a.kzf, so its
        // path is matched regardless of case.
        std::unique_ptr<uint8_t[]> d(ArchiveReadEntry(c.request, "A.kzf", &n));
        EXPECT_EQ(d != nullptr, c.disk != nullptr) << c.request;
        if (d && c.disk) {
            EXPECT_EQ(Bytes(d.get(), n), c.disk) << c.request;
        }
        EXPECT_EQ(ArchiveHasEntry(c.request, "a.KZF"), c.disk != nullptr) << c.request;

        std::unique_ptr<MemoryFile> m(archive.OpenEntry(c.request));
        EXPECT_EQ(m != nullptr, c.memory != nullptr) << c.request;
        EXPECT_EQ(archive.HasEntry(c.request), c.memory != nullptr) << c.request;
        if (m && c.memory) {
            EXPECT_EQ(Bytes(m->GetData(), m->GetSize()), c.memory);
            // GetName gives the name as requested, not as stored.
            EXPECT_STREQ(m->GetName(), c.request);
        }
    }
}

// The lookups go through a name index: whatever its order, the first entry
// in directory order that matches wins; and an archive rewritten in place
// (same name, same size) is read anew.
TEST_F(ArchiveTest, LookupsTakeTheFirstMatchInDirectoryOrderAndSeeRewrites)
{
    // The second version renames the last entry: same file size, new directory.
    auto archive = [](const char* last) {
        // Directory order: Zed, Alpha.txt.old, ALPHA.TXT, then the varying last entry. "alpha" and
        // "omega" have the same length, so both versions of the file have the same size.
        return HandArchive({Entry("b\\Zed.txt", "zed"), Entry("b\\Alpha.txt.old", "old"),
                            Entry("B\\ALPHA.TXT", "upper"), Entry(last, "last")});
    };
    struct Case {
        const char* request;
        const char* disk;
        const char* memory;
    };
    // "b\\alpha.txt" shows the split: the disk lookup takes the earlier prefix match
    // Alpha.txt.old, the memory lookup the first exact match ALPHA.TXT, even when the last entry
    // also spells b\alpha.txt.
    const Case cases[] = {
        {"b\\", "zed", nullptr},
        {"B\\al", "old", nullptr},
        {"b\\alpha.txt", "old", "upper"},
        {"b\\zed.TXT", "zed", "zed"},
    };
    // Fresh files, then files written an hour and half an hour ago (whose
    // directory the disk lookups keep between calls).
    int age = 0;
    // The last name alternates, so each round's file differs from the one before. Round 1 writes a
    // fresh file; rounds 2 to 4 backdate it by 3600, 1800 and 900 seconds.
    for (const char* last : {"b\\alpha.txt", "b\\omega.txt", "b\\alpha.txt", "b\\omega.txt"}) {
        WriteFile("a.kzf", archive(last));
        if (age) {
            // Sets both access and modification time to now minus age.
            const timespec written[2] = {{::time(nullptr) - age, 0}, {::time(nullptr) - age, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, "a.kzf", written, 0), 0);
        }
        age = age ? age / 2 : 3600;
        // A new MediaArchive each round reads the file as it now is.
        MediaArchive memory("a.kzf");
        for (const Case& c : cases) {
            int n = -1;
            std::unique_ptr<uint8_t[]> d(ArchiveReadEntry(c.request, "a.kzf", &n));
            ASSERT_NE(d, nullptr) << c.request;
            EXPECT_EQ(Bytes(d.get(), n), c.disk) << c.request;
            std::unique_ptr<MemoryFile> m(memory.OpenEntry(c.request));
            EXPECT_EQ(m != nullptr, c.memory != nullptr) << c.request;
            if (m && c.memory) {
                EXPECT_EQ(Bytes(m->GetData(), m->GetSize()), c.memory) << c.request;
            }
        }
        const bool renamed = std::strcmp(last, "b\\omega.txt") == 0;
        // Omega is found only in the rounds that renamed the last entry, so both kinds of reader
        // saw each rewrite.
        EXPECT_EQ(ArchiveHasEntry("B\\Omega", "a.kzf"), renamed);
        EXPECT_EQ(memory.HasEntry("b\\OMEGA.txt"), renamed);
    }
}

TEST_F(ArchiveTest, ReadsByIndexWithNames)
{
    // The archive is later named "FONT.kft" and "font.kft", differing in case from the file
    // written.
    const std::string bytes = HandArchive({Entry("Glyphs", "table"), Entry("Image.tga", std::string(3000, 'p'))});
    WriteFile("font.kft", bytes);
    const auto* image = reinterpret_cast<const uint8_t*>(bytes.data());
    const char* wantName[] = {"Glyphs", "Image.tga"};
    const std::string wantData[] = {"table", std::string(3000, 'p')};
    for (int i = 0; i < 2; ++i) {
        char name[256];
        int n = 0;
        // The name out-parameter receives the stored entry name into a 256-byte buffer.
        std::unique_ptr<uint8_t[]> disk(ArchiveReadEntryByIndex("FONT.kft", i, &n, name));
        ASSERT_TRUE(disk);
        EXPECT_EQ(Bytes(disk.get(), n), wantData[i]);
        EXPECT_STREQ(name, wantName[i]);
        std::unique_ptr<uint8_t[]> mem(ArchiveImageReadEntryByIndex(image, int(bytes.size()), i, &n, name));
        ASSERT_TRUE(mem);
        EXPECT_EQ(Bytes(mem.get(), n), wantData[i]);
        EXPECT_STREQ(name, wantName[i]);
        // The copying image reader is asked without a name buffer.
        std::unique_ptr<uint8_t[]> copy(ArchiveImageReadEntryByIndexCopy(image, int(bytes.size()), i, &n, nullptr));
        ASSERT_TRUE(copy);
        EXPECT_EQ(Bytes(copy.get(), n), wantData[i]);
    }
    // 2 is one past the end, -1 is negative and 1 << 30 is far beyond; each must give null from
    // the file and from memory.
    for (int bad : {2, -1, 1 << 30}) {
        int n = 0;
        EXPECT_EQ(std::unique_ptr<uint8_t[]>(ArchiveReadEntryByIndex("font.kft", bad, &n, nullptr)), nullptr);
        EXPECT_EQ(std::unique_ptr<uint8_t[]>(ArchiveImageReadEntryByIndex(image, int(bytes.size()), bad, &n, nullptr)),
                  nullptr);
    }
}

TEST_F(ArchiveTest, DamagedArchivesGiveNoDataAndNothingOutsideTheFile)
{
    // "payload" is 7 bytes, the size the forged entries keep when they don't lie about it.
    const HandEntry good = Entry("E", "payload");
    std::string corrupt = good.stream;
    // Flips bits in the middle and last bytes, so the stream no longer inflates to the payload.
    corrupt[corrupt.size() / 2] ^= 0x55;
    corrupt[corrupt.size() - 1] ^= 0x55;
    const std::string two = HandArchive({good, Entry("F", "more")});

    struct Case {
        const char* what;
        std::string bytes;
        bool found;
        std::string data;
    };
    // A stored size above the real one still reads (100 for 7 bytes) but one below fails (3 for
    // 7). Start 280 lies after end 272. Dropping 3 bytes cuts only F's stream, which follows E's.
    // Keeping 4 + 268 + 100 bytes leaves the first slot whole and ends inside the second, before
    // any stream.
    const Case cases[] = {
        {"valid", HandArchive({good}), true, "payload"},
        {"shorter than stored", HandArchive({{"E", good.stream, 100}}), true, "payload"},
        {"corrupt stream", HandArchive({{"E", corrupt, 7}}), false, ""},
        {"longer than stored", HandArchive({{"E", good.stream, 3}}), false, ""},
        {"huge stored size", HandArchive({{"E", good.stream, 0xFFFFFFFFu}}), false, ""},
        {"size beyond deflate's ratio", HandArchive({{"E", good.stream, 1u << 20}}), false, ""},
        {"end beyond the file", HandArchive({{"E", good.stream, 7, -1, 1 << 20}}), false, ""},
        {"start after end", HandArchive({{"E", good.stream, 7, 280, 272}}), false, ""},
        {"start beyond the file", HandArchive({{"E", good.stream, 7, 0x7FFFFFF0, 0x7FFFFFFF}}), false, ""},
        {"count says more than there is", HandArchive({good}, 1000000), true, "payload"},
        {"count of zero", HandArchive({good}, 0), false, ""},
        {"cut inside the directory", two.substr(0, 4 + 268 + 100), true, ""},
        {"cut inside the data", two.substr(0, two.size() - 3), true, "payload"},
        {"only part of the count", std::string("\x01\x00", 2), false, ""},
        {"empty file", std::string(), false, ""},
    };
    for (const Case& c : cases) {
        const Answers a = AskAll(c.bytes, "E");
        const std::string label = c.what;
        // The table's found flag does not hold for this row; the check below replaces it.
        if (label == "cut inside the directory") {
            // The first header is whole, its data are not in the file.
            EXPECT_FALSE(a.diskFound || a.memoryFound || a.index0Found || a.imageFound || a.copyFound) << label;
            continue;
        }
        // Every reader must agree with the row, and on the data with each other.
        EXPECT_EQ(a.diskFound, c.found) << label;
        EXPECT_EQ(a.memoryFound, c.found) << label;
        EXPECT_EQ(a.index0Found, c.found) << label;
        EXPECT_EQ(a.imageFound, c.found) << label;
        EXPECT_EQ(a.copyFound, c.found) << label;
        if (c.found) {
            EXPECT_EQ(a.disk, c.data) << label;
            EXPECT_EQ(a.memory, c.data) << label;
            EXPECT_EQ(a.diskIndex0, c.data) << label;
            EXPECT_EQ(a.imageIndex0, c.data) << label;
            EXPECT_EQ(a.imageCopyIndex0, c.data) << label;
        }
    }
}

TEST_F(ArchiveTest, NamesWithoutTerminatorStayInsideTheirField)
{
    // A 255-character name; strncpy fills name bytes 0 to 254 and leaves byte 255 zero.
    HandEntry e = Entry(std::string(255, 'n'), "x");
    std::string bytes = HandArchive({e});
    // Offset 4 skips the count, so 4 + 255 is the last byte of the first slot's name.
    bytes[4 + 255] = 'n';  // 256 name bytes, no NUL
    WriteFile("a.kzf", bytes);
    MediaArchive archive("a.kzf");
    ASSERT_EQ(archive.GetEntryCount(), 1);
    // 255 characters come back, so the name ends inside its field rather than running on into the
    // rest of the header.
    EXPECT_EQ(std::strlen(archive.GetHeader(0).name), 255u);
    char name[256];
    int n = 0;
    std::unique_ptr<uint8_t[]> d(ArchiveReadEntryByIndex("a.kzf", 0, &n, name));
    EXPECT_EQ(std::strlen(name), 255u);
}

TEST_F(ArchiveTest, WrappedEntryIsUnwrappedByTheLookupOnlyOnDisk)
{
    const std::string inner = "unwrapped text";
    // The marker, then the inner length as 4 raw bytes, then the compressed inner text; Entry then
    // compresses all of that again as the stored entry.
    std::string wrapped = "compress33";
    const uint32_t n = uint32_t(inner.size());
    wrapped.append(reinterpret_cast<const char*>(&n), 4);
    wrapped += Zlib(inner);
    WriteFile("Data.kzf", HandArchive({Entry("Profile.dat", wrapped)}));

    // The lookup, with the archive named in other letter cases, hands back the inner text.
    const auto viaLookup = FindMediaFile("profile.DAT", nullptr, nullptr, "DATA.kzf");
    EXPECT_EQ(Bytes(viaLookup->GetData(), viaLookup->GetSize()), inner);
    MediaArchive archive("Data.kzf");
    std::unique_ptr<MemoryFile> entry(archive.OpenEntry("PROFILE.dat"));
    ASSERT_TRUE(entry);
    // OpenEntry returns the entry as stored, marker and all.
    EXPECT_EQ(Bytes(entry->GetData(), entry->GetSize()), wrapped);
}

TEST_F(ArchiveTest, ToolPackedFolderReadsBackThroughEveryReader)
{
    std::string binary(70000, '\0');
    // Fills the 70000 bytes with a pattern computed from each index, so the data are not one
    // repeated byte.
    for (size_t i = 0; i < binary.size(); ++i) binary[i] = char((i * 7919u) >> 3);
    WriteFile("src/Scenes/DFScene30.KSF", "scene {\r\n}\r\n");
    WriteFile("src/Scenes/DFScene3.KSF", "shorter name");
    WriteFile("src/Meshes/Hull.kmf", binary);
    WriteFile("src/Empty.txt", "");
    std::string error;
    // The folder is named "SRC" though written as "src".
    ASSERT_TRUE(PackFolder("SRC", "out.kzf", &error)) << error;

    // The shorter name comes first, so every full name reaches its own entry.
    MediaArchive archive("out.kzf");
    ASSERT_EQ(archive.GetEntryCount(), 4);
    struct Case {
        const char* name;
        std::string data;
    };
    // Entries are reached by their path below the packed folder, with backslashes and in any
    // letter case.
    const Case cases[] = {
        {"scenes\\dfscene30.ksf", "scene {\r\n}\r\n"},
        {"SCENES\\DFSCENE3.KSF", "shorter name"},
        {"Meshes\\hull.KMF", binary},
        {"empty.txt", ""},
    };
    for (const Case& c : cases) {
        std::unique_ptr<MemoryFile> m(archive.OpenEntry(c.name));
        ASSERT_TRUE(m) << c.name;
        EXPECT_EQ(Bytes(m->GetData(), m->GetSize()), c.data) << c.name;
        int n = 0;
        std::unique_ptr<uint8_t[]> d(ArchiveReadEntry(c.name, "OUT.kzf", &n));
        ASSERT_TRUE(d) << c.name;
        EXPECT_EQ(Bytes(d.get(), n), c.data) << c.name;
    }

    // Packing again into the same folder leaves the old archive out.
    ASSERT_TRUE(PackFolder("src", "src/Data.kzf", &error)) << error;
    // This second pack finds the Data.kzf the first one left inside src.
    ASSERT_TRUE(PackFolder("src", "src/Data.kzf", &error)) << error;
    EXPECT_FALSE(ArchiveHasEntry("data.kzf", "src/Data.kzf"));
    EXPECT_TRUE(ArchiveHasEntry("empty.txt", "src/Data.kzf"));

    // Names that differ only in case cannot both be reached: refused.
    WriteFile("clash/a.txt", "1");
    WriteFile("clash/A.TXT", "2");
    EXPECT_FALSE(PackFolder("clash", "clash.kzf", &error));
    EXPECT_FALSE(PackFolder("no such folder", "x.kzf", &error));
}

// The program's own archive: loaders ask it for bare file names, so a folder
// of media in subfolders is packed by file name. A file laid out in two
// folders, where two loaders look, is packed once; two different files of
// one name are refused, whatever their letter case.
TEST_F(ArchiveTest, PackingByFileNameReachesEveryFileByItsName)
{
    WriteFile("media/Scenes/DFScene30.KSF", "scene");
    WriteFile("media/Scenes/VTHull.kmf", "hull");
    WriteFile("media/ErrorGraphics.txt", "text");
    std::string error;
    // The fourth argument true packs by bare file name, dropping the subfolders.
    ASSERT_TRUE(PackFolder("media", "VTMedia.kzf", &error, true)) << error;
    MediaArchive archive("VTMedia.kzf");
    ASSERT_EQ(archive.GetEntryCount(), 3);
    for (const auto& [name, data] : {std::pair{"dfscene30.ksf", "scene"}, std::pair{"VTHULL.KMF", "hull"},
                                     std::pair{"ErrorGraphics.txt", "text"}}) {
        std::unique_ptr<MemoryFile> m(archive.OpenEntry(name));
        ASSERT_TRUE(m) << name;
        EXPECT_EQ(Bytes(m->GetData(), m->GetSize()), data) << name;
    }
    // The path with its folder no longer reaches the entry.
    EXPECT_FALSE(archive.HasEntry("Scenes\\VTHull.kmf"));
    WriteFile("media/VTHull.kmf", "hull");
    ASSERT_TRUE(PackFolder("media", "VTMedia2.kzf", &error, true)) << error;
    // media/VTHull.kmf holds the same bytes as media/Scenes/VTHull.kmf, so it is packed once and
    // the count stays 3.
    EXPECT_EQ(MediaArchive("VTMedia2.kzf").GetEntryCount(), 3);
    WriteFile("media/VTHull.kmf", "other hull");
    // Same name, different bytes: refused, with an error mentioning "different files".
    EXPECT_FALSE(PackFolder("media", "VTMedia3.kzf", &error, true));
    EXPECT_NE(error.find("different files"), std::string::npos) << error;
    std::filesystem::remove("media/VTHull.kmf");
    WriteFile("media/Meshes/vthull.KMF", "hull");
    // The same bytes under a name differing only in case are still refused, this time for letter
    // case.
    EXPECT_FALSE(PackFolder("media", "VTMedia4.kzf", &error, true));
    EXPECT_NE(error.find("letter case"), std::string::npos) << error;
}

TEST_F(ArchiveTest, ListDeletesWhatIsStillListed)
{
    auto* a = new MediaArchive("missing.kzf");  // missing file: empty but registered
    WriteFile("Also There.kzf", HandArchive({}));
    auto* b = new MediaArchive("Also There.kzf");
    ASSERT_NE(g_MediaArchiveList, nullptr);
    EXPECT_TRUE(g_MediaArchiveList->Contains(a));
    delete a;  // unregisters itself
    EXPECT_FALSE(g_MediaArchiveList->Contains(a));
    EXPECT_TRUE(g_MediaArchiveList->Contains(b));
    // The query's folder part and letter case differ from the path b was opened with, yet b comes
    // back.
    EXPECT_EQ(g_MediaArchiveList->FindByName("folder\\ALSO THERE.KZF"), b);
    // b's archive has no entries, so even the empty name finds nothing.
    EXPECT_FALSE(b->HasEntry(""));
    // The fixture deletes the list, which deletes b (the leak checker sees it).
}

TEST_F(ArchiveTest, CommandLineToolPacksListsAndExtracts)
{
    // VANTREL_BINARY_DIR comes from the build; without the tool the test is skipped rather than
    // failed.
    const std::string tool = VANTREL_BINARY_DIR "/tools/kzftool";
    if (!std::filesystem::exists(tool)) GTEST_SKIP() << "kzftool not built";
    WriteFile("media/KVSounds/Boom.wav", "RIFF....WAVE");
    WriteFile("media/Readme.txt", "hello");
    ASSERT_EQ(std::system((tool + " pack media Pack.kzf").c_str()), 0);
    // The list command opens pack.KZF, written as Pack.kzf; its output goes to a file to be
    // searched.
    ASSERT_EQ(std::system((tool + " list pack.KZF > listing.txt").c_str()), 0);
    const std::string listing = ReadFile("listing.txt");
    EXPECT_NE(listing.find("KVSounds\\Boom.wav"), std::string::npos) << listing;
    EXPECT_NE(listing.find("Readme.txt"), std::string::npos) << listing;
    // The quotes keep the backslash from the shell; the name differs from the stored one in case.
    ASSERT_EQ(std::system((tool + " extract Pack.kzf 'kvsounds\\boom.WAV' out.wav").c_str()), 0);
    EXPECT_EQ(ReadFile("out.wav"), "RIFF....WAVE");
    // Failures must give a non-zero exit status; stderr is discarded to keep the test log quiet.
    EXPECT_NE(std::system((tool + " extract Pack.kzf Missing.wav out2.wav 2>/dev/null").c_str()), 0);
    EXPECT_NE(std::system((tool + " pack no-such-folder x.kzf 2>/dev/null").c_str()), 0);
}

namespace {
// Copies a byte vector into a string, to compare with Bytes results and to pass to Entry.
std::string Str(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }
}  // namespace

// Whichever thread inflates an entry, the archive's reads give what they give
// without the read-ahead: damaged entries included, whether the thread has
// been through everything first or the reads race it.
TEST_F(ArchiveTest, ReadAheadGivesTheSameEntriesWhoeverInflatesThem)
{
    const HandEntry good = Entry("E", "payload");
    std::string corrupt = good.stream;
    corrupt[corrupt.size() / 2] ^= 0x55;
    // Four archives: all good; E corrupt; E stored larger than real, which reads, with F stored
    // too small, which fails; and E's end beyond the file.
    const std::vector<std::vector<HandEntry>> archives = {
        {good, Entry("F.txt", "more"), Entry("g.TGA", "not really a picture")},
        {{"E", corrupt, 7}, Entry("F.txt", "more")},
        {{"E", good.stream, 100}, {"F.txt", good.stream, 3}},
        {{"E", good.stream, 7, -1, 1 << 20}, Entry("F.txt", "more")},
    };
    for (size_t k = 0; k < archives.size(); ++k) {
        WriteFile("a.kzf", HandArchive(archives[k]));
        // The plain archive, without read-ahead, gives the expected answer for each entry, found
        // or not.
        MediaArchive plain("a.kzf");
        std::vector<std::string> expected;
        std::vector<bool> found;
        for (const HandEntry& e : archives[k]) {
            std::unique_ptr<MemoryFile> m(plain.OpenEntry(e.name.c_str()));
            found.push_back(m != nullptr);
            expected.push_back(m ? Bytes(m->GetData(), m->GetSize()) : "");
        }
        // The thread through every entry first: each good one is its copy.
        std::vector<MediaArchiveHeader> headers;
        for (int i = 0; i < plain.GetEntryCount(); ++i) headers.push_back(plain.GetHeader(i));
        // A second copy of the same bytes in memory serves as the read-ahead's image.
        const std::string image = HandArchive(archives[k]);
        {
            // The headers come from the plain archive's directory, so both see the same entries.
            ArchiveReadAhead ahead(reinterpret_cast<const uint8_t*>(image.data()), image.size(), headers);
            ahead.WaitUntilDone();
            for (size_t i = 0; i < archives[k].size(); ++i) {
                // After WaitUntilDone every entry has been tried; Take must hand over bytes
                // exactly for the entries that also read without the read-ahead.
                const ArchiveReadAhead::Taken taken = ahead.Take(int(i));
                EXPECT_EQ(taken.bytes != nullptr, bool(found[i])) << k << " " << i;
                if (taken.bytes) {
                    EXPECT_EQ(Bytes(taken.bytes.get(), taken.size), expected[i]) << k << " " << i;
                }
                // Handed over once: a second read inflates the entry itself.
                EXPECT_EQ(ahead.Take(int(i)).bytes, nullptr) << k << " " << i;
            }
        }
        // Reads racing the thread, last entry first.
        MediaArchive racing("a.kzf");
        // A fresh archive starts its read-ahead and is read at once, so the reads race the thread.
        racing.StartReadAhead();
        // Last entry first, each twice: if the first open took the entry from the read-ahead, the
        // second finds nothing left to take and must inflate for itself.
        for (size_t i = archives[k].size(); i-- > 0;)
            for (int twice = 0; twice < 2; ++twice) {
                std::unique_ptr<MemoryFile> m(racing.OpenEntry(archives[k][i].name.c_str()));
                EXPECT_EQ(m != nullptr, bool(found[i])) << k << " " << i;
                if (m) {
                    EXPECT_EQ(Bytes(m->GetData(), m->GetSize()), expected[i]) << k << " " << i;
                }
            }
    }
}

// The pictures the thread decodes are handed over with their entries' bytes,
// are the decoder's own, and are dropped by a memory file whose data change.
TEST_F(ArchiveTest, ReadAheadDecodesThePicturesAmongTheEntries)
{
    // Six RGBA pixels, 3 by 2, with varied alpha.
    const uint8_t rgba[] = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 9, 8, 7, 6, 1, 2, 3, 4, 250, 251, 252, 253};
    std::vector<uint8_t> png, tga;
    ASSERT_TRUE(EncodePng(rgba, 3, 2, PngOptions{}, png));
    ASSERT_TRUE(EncodeTgaRle(rgba, 3, 2, tga));
    // c.txt holds the PNG's bytes under a name that is no picture's.
    const std::string image =
        HandArchive({Entry("a.png", Str(png)), Entry("B.Tga", Str(tga)), Entry("c.txt", Str(png))});
    WriteFile("a.kzf", image);
    MediaArchive archive("a.kzf");
    std::vector<MediaArchiveHeader> headers;
    for (int i = 0; i < archive.GetEntryCount(); ++i) headers.push_back(archive.GetHeader(i));
    ArchiveReadAhead ahead(reinterpret_cast<const uint8_t*>(image.data()), image.size(), headers);
    ahead.WaitUntilDone();
    const std::vector<uint8_t>* entryBytes[] = {&png, &tga, &png};
    for (int i = 0; i < 3; ++i) {
        ArchiveReadAhead::Taken taken = ahead.Take(i);
        ASSERT_NE(taken.bytes, nullptr) << i;
        EXPECT_EQ(Bytes(taken.bytes.get(), taken.size), Str(*entryBytes[i])) << i;
        // "c.txt" holds the PNG's bytes but is no picture by its name.
        if (i == 2) {
            EXPECT_EQ(taken.picture, nullptr);
            continue;
        }
        DecodedImage own;
        // The test decodes each picture itself to have pixels to compare with.
        ASSERT_TRUE(DecodeImage(entryBytes[i]->data(), int(entryBytes[i]->size()), own));
        ASSERT_NE(taken.picture, nullptr) << i;
        EXPECT_EQ(taken.picture->width, 3);
        EXPECT_EQ(taken.picture->height, 2);
        EXPECT_EQ(taken.picture->rgba, own.rgba);
        // The memory file made of the bytes carries the picture until its data change.
        for (int change = 0; change < 2; ++change) {
            // A MemoryFile over a fresh buffer holding the taken bytes, given its own copy of the
            // decoded picture.
            MemoryFile file(new uint8_t[size_t(taken.size)], taken.size);
            std::memcpy(file.GetData(), taken.bytes.get(), size_t(taken.size));
            file.SetDecodedImage(std::make_unique<DecodedImage>(*taken.picture));
            ASSERT_NE(file.GetDecodedImage(), nullptr);
            EXPECT_EQ(file.GetDecodedImage()->rgba, own.rgba);
            // A write and a Free each change the data, and either must drop the picture.
            if (change == 0) file.Write("x", 1);
            if (change == 1) file.Free();
            EXPECT_EQ(file.GetDecodedImage(), nullptr) << i << " " << change;
        }
    }
}

// What a read took from the read-ahead is its own: it stays whole after the
// read-ahead is stopped or replaced by a new one, and reads on other threads
// may run while that happens, each getting the entry's bytes (and, for a
// picture, its pixels) whoever inflated them.
TEST_F(ArchiveTest, ReadAheadsWorkOutlivesTheReadAheadAndItsReplacement)
{
    // Four RGBA pixels, 2 by 2.
    const uint8_t rgba[] = {10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255, 1, 2, 3, 4};
    std::vector<uint8_t> png;
    ASSERT_TRUE(EncodePng(rgba, 2, 2, PngOptions{}, png));
    // A plain text entry beside the picture, read by the threads below.
    const std::string text(5000, 't');
    WriteFile("a.kzf", HandArchive({Entry("p.png", Str(png)), Entry("t.txt", text)}));
    MediaArchive archive("a.kzf");
    // Each read takes the picture the read-ahead decoded, which then ends.
    archive.StartReadAhead();
    archive.WaitForReadAhead();
    // The first read takes the picture the read-ahead decoded; that read-ahead is then stopped.
    std::unique_ptr<MemoryFile> picture(archive.OpenEntry("p.png"));
    ASSERT_NE(picture, nullptr);
    archive.StopReadAhead();
    // A second read-ahead replaces the first, and the second read takes from it.
    archive.StartReadAhead();
    archive.WaitForReadAhead();
    std::unique_ptr<MemoryFile> again(archive.OpenEntry("p.png"));
    archive.StopReadAhead();
    // Both files must still hold their bytes and pixels after the read-aheads that made them are
    // gone.
    for (const MemoryFile* file : {picture.get(), again.get()}) {
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(Bytes(file->GetData(), file->GetSize()), Str(png));
        ASSERT_NE(file->GetDecodedImage(), nullptr);
        EXPECT_EQ(file->GetDecodedImage()->rgba, std::vector<uint8_t>(rgba, rgba + sizeof rgba));
    }

    std::atomic<bool> done{false};
    std::atomic<int> wrong{0}, reads{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 2; ++t)
        readers.emplace_back([&] {
            while (!done) {
                for (const char* name : {"p.png", "t.txt"}) {
                    std::unique_ptr<MemoryFile> file(archive.OpenEntry(name));
                    const std::string expected = name[0] == 'p' ? Str(png) : text;
                    if (!file || Bytes(file->GetData(), file->GetSize()) != expected) ++wrong;
                    ++reads;
                }
            }
        });
    // Meanwhile the main thread starts and stops the read-ahead 200 times, yielding in between so
    // the readers can run while one is live.
    for (int round = 0; round < 200; ++round) {
        archive.StartReadAhead();
        std::this_thread::yield();
        archive.StopReadAhead();
    }
    done = true;
    for (std::thread& reader : readers) reader.join();
    // No read may come back missing or different, and reads must exceed zero so the loop really
    // ran.
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(reads, 0);
}
