/*
 * Tests the byte-buffer reader and the media lookup. MemoryFile is driven straight over copied
 * text to check token, quoted-string, brace-skip and raw reads, plus bounds and write growth. The
 * lookup tests run inside a fresh temporary folder from MediaFolderTest. They write real files and
 * an archive there, then check FindMediaFile's search order, MediaFileExists, and the
 * case-insensitive path resolver.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "MediaFixture.h"
#include "core/MediaArchive.h"
#include "core/MemoryFile.h"

#include "core/FilePath.h"
#include "core/PathResolver.h"

namespace {

// A reader over a copy of text.
MemoryFile Over(const std::string& text)
{
    auto* data = new unsigned char[text.size() + 1];
    std::memcpy(data, text.data(), text.size());
    return MemoryFile(data, int(text.size()));
}

std::string Rest(const MemoryFile& f)
{
    // Remaining bytes are the size minus the cursor's offset: 9 bytes with the cursor at offset 6
    // give the last 3; a file with no data left gives "".
    return f.HasData() ? Bytes(f.GetCursor(), int(f.GetSize() - (f.GetCursor() - f.GetData()))) : "";
}

}  // namespace

TEST(MemoryFileText, TokensStopAtWhitespaceAndLeaveTheDelimiter)
{
    // Leading space and tab are skipped, the token stops at the first space after "key", and that
    // space stays unread, so a second read yields "{" and a third yields "" at the end.
    MemoryFile f = Over(" \t key  {");
    char out[256];
    f.ReadToken(out, 256);
    EXPECT_STREQ(out, "key");
    EXPECT_EQ(Rest(f), "  {");
    f.ReadToken(out, 256);
    EXPECT_STREQ(out, "{");
    f.ReadToken(out, 256);
    EXPECT_STREQ(out, "");
    EXPECT_FALSE(f.HasData());
}

TEST(MemoryFileText, TokensTreatControlBytesAsSpaceAndCutAtTheLimit)
{
    // The NUL is added as its own string because a literal would end there; \x01, NUL, \r and \n
    // all separate tokens.
    std::string text = std::string("a\x01") + std::string(1, '\0') + "b\r\nend_file";
    MemoryFile f = Over(text);
    char out[256];
    for (const char* want : {"a", "b", "end_file", ""}) {
        f.ReadToken(out, 256);
        EXPECT_STREQ(out, want);
    }
    // A 300-byte token comes out as 255 bytes, then the rest.
    std::string longToken(300, 'x');
    MemoryFile g = Over(longToken + " y");
    // Filling with '#' makes a missing terminator visible: std::string(out) would then run past
    // 255 bytes. The 300 x's split as 255 + 45.
    std::memset(out, '#', sizeof out);
    g.ReadToken(out, 256);
    EXPECT_EQ(std::string(out), std::string(255, 'x'));
    g.ReadToken(out, 256);
    EXPECT_EQ(std::string(out), std::string(45, 'x'));
    // Leading whitespace counts toward the limit: 4 spaces and a limit of 8 leave 3 letters.
    MemoryFile h = Over("    abcdefgh");
    char small[8];
    // The limit of 8 holds 4 spaces, 3 letters and the terminator.
    h.ReadToken(small, 8);
    EXPECT_STREQ(small, "abc");
    // Bytes above 0x7F are token bytes, not whitespace.
    MemoryFile u = Over("\xE9t\xE9 x");
    u.ReadToken(out, 256);
    EXPECT_STREQ(out, "\xE9t\xE9");
}

TEST(MemoryFileText, QuotedStrings)
{
    struct Case {
        const char* text;
        const char* want;
        const char* rest;
    };
    // A word before the quote yields "" and moves nothing; \r\n inside quotes becomes \n; a tab
    // ends the string and stays unread; spaces just inside the opening quote are dropped; an
    // unclosed quote reads to the end.
    const Case cases[] = {
        {"\"two words\" x", "two words", " x"},
        {"\"\"next", "", "next"},
        {"word \"x\"", "", "word \"x\""},
        {"\"line\r\nbreak\"", "line\nbreak", ""},
        {"\"tab\there\"", "tab", "\there\""},
        {"  \"   padded\"", "padded", ""},
        {"\"open to the end", "open to the end", ""},
        {"\r\n\"after lines\"", "after lines", ""},
    };
    for (const Case& c : cases) {
        MemoryFile f = Over(c.text);
        char out[256];
        f.ReadQuoted(out, 256);
        EXPECT_STREQ(out, c.want) << c.text;
        EXPECT_EQ(Rest(f), c.rest) << c.text;
    }
    // Beyond the limit the characters are dropped up to the closing quote.
    MemoryFile f = Over("\"" + std::string(400, 'q') + "\" tail");
    char out[256];
    // Setting the last byte to '#' checks that the terminator is written at index 255.
    out[255] = '#';
    f.ReadQuoted(out, 256);
    EXPECT_EQ(std::string(out), std::string(255, 'q'));
    EXPECT_EQ(Rest(f), " tail");
}

TEST(MemoryFileText, SkipPastBraceAndLineEnd)
{
    struct Case {
        const char* text;
        const char* rest;
    };
    const Case cases[] = {
        {"ab{\r\nkey", "key"}, {"{\nkey", "\nkey"}, {"{\rkey", "\rkey"}, {"{\r", "\r"}, {"no brace", ""},
    };
    for (const Case& c : cases) {
        MemoryFile f = Over(c.text);
        f.SkipPast('{', true);
        EXPECT_EQ(Rest(f), c.rest) << c.text;
    }
}

TEST(MemoryFileRaw, ReadsStayInsideTheData)
{
    MemoryFile f = Over(std::string("\x01\x02\x03\x04\x05\x06", 6));
    int v = 0;
    // Bytes are assembled low first, so 01 02 03 04 read as 0x04030201.
    f.ReadInt32(&v);
    EXPECT_EQ(v, 0x04030201);
    unsigned char tail[8];
    std::memset(tail, 0xAA, sizeof tail);
    f.Read(tail, 8);  // only two bytes remain
    // The two bytes that remain are copied and the other six slots are zeroed, not left as 0xAA.
    EXPECT_EQ(tail[0], 5);
    EXPECT_EQ(tail[1], 6);
    EXPECT_EQ(tail[2], 0);
    EXPECT_EQ(tail[7], 0);
    EXPECT_FALSE(f.HasData());
    f.Skip(-1000);  // cannot move before the start
    EXPECT_EQ(f.GetCursor(), f.GetData());
    f.Skip(1000);  // nor past the end
    EXPECT_EQ(f.GetCursor(), f.GetData() + 6);
    EXPECT_FALSE(f.HasData());
}

TEST(MemoryFileRaw, AnExactReadPastTheEndReadsNothingAndMarksTheFile)
{
    MemoryFile f = Over(std::string("\x01\x02\x03\x04\x05\x06", 6));
    int v = 0;
    // ReadExact is all or nothing: a short read leaves the value and cursor untouched and sets the
    // failed mark, which only Rewind clears.
    EXPECT_TRUE(f.ReadExact(&v, 4));
    EXPECT_EQ(v, 0x04030201);
    EXPECT_FALSE(f.HasFailed());
    v = 0x7777;
    EXPECT_FALSE(f.ReadExact(&v, 4));  // two bytes left
    EXPECT_EQ(v, 0x7777);
    EXPECT_TRUE(f.HasFailed());
    EXPECT_EQ(f.GetRemaining(), 2);
    short tail = 0;
    EXPECT_TRUE(f.ReadExact(&tail, 2));  // what fits still reads; the mark stays
    EXPECT_EQ(tail, 0x0605);
    EXPECT_TRUE(f.HasFailed());
    f.Rewind();
    EXPECT_FALSE(f.HasFailed());
}

TEST(MemoryFileWrite, GrowsByDoublingAndRewinds)
{
    MemoryFile w(100);
    // A requested size of 100, 0 or -5 still gives a 512-byte buffer. It doubles once written
    // bytes fill it: 511 bytes keep 512, the 512th makes 1024.
    EXPECT_EQ(w.GetSize(), 512);
    std::string data(511, 'a');
    for (size_t i = 0; i < data.size(); ++i) data[i] = char('a' + i % 26);
    w.Write(data.data(), 511);
    EXPECT_EQ(w.GetSize(), 512);
    w.Write("!", 1);
    EXPECT_EQ(w.GetSize(), 1024);
    EXPECT_EQ(Bytes(w.GetData(), 512), data + "!");

    MemoryFile s(0);
    s.WriteString("0123456789abcdefghij");
    s.Rewind();
    char out[256];
    s.ReadToken(out, 256);
    EXPECT_STREQ(out, "0123456789abcdefghij");
    // After the rewind the reader stops at the 20 written bytes, not at the 512-byte buffer end.
    EXPECT_FALSE(s.HasData());

    // Writing over the same bytes twice counts them twice; a rewind still
    // reads no further than the buffer.
    MemoryFile o(-5);
    EXPECT_EQ(o.GetSize(), 512);
    o.Write(data.data(), 500);
    o.Rewind();
    o.Write(data.data(), 500);
    o.Rewind();
    // 500 + 500 written bytes count as 1000, yet Skip stops at the 512-byte buffer end.
    o.Skip(100000);
    EXPECT_EQ(o.GetCursor(), o.GetData() + 512);
    EXPECT_FALSE(o.HasData());
}

class MemoryFileLookup : public MediaFolderTest {};

TEST_F(MemoryFileLookup, OrderIsNameCallerFolderKindFolderThenDataArchive)
{
    WriteFile("Caller/Thing.txt", "caller");
    WriteFile("KVMeshes/Thing.txt", "kind");
    WriteFile("KVMeshes/Other.txt", "kind other");
    // The archive also holds Thing.txt, so the first case shows the caller folder winning over the
    // archive.
    ASSERT_TRUE(WriteArchive("Data.kzf", {{"Thing.txt", {'a', 'r', 'c'}}, {"Archived.txt.long", {'z'}}}));

    struct Case {
        const char* name;
        const char* want;
        const char* storedName;
    };
    // Matching ignores case in folders and archive names. An archive entry is matched by a leading
    // part of its name, as "ARCH" finds Archived.txt.long. The stored name is the folder as
    // passed, a backslash, then the name as asked, or just the name for archive hits.
    const Case cases[] = {
        {"thing.TXT", "caller", "caller\\thing.TXT"},
        {"OTHER.txt", "kind other", "kvmeshes\\OTHER.txt"},
        {"archived.TXT", "z", "archived.TXT"},
        {"ARCH", "z", "ARCH"},
    };
    for (const Case& c : cases) {
        const auto fFound = FindMediaFile(c.name, "caller", "kvmeshes", "data.kzf");
        MemoryFile& f = *fFound;
        ASSERT_TRUE(f.HasData()) << c.name;
        EXPECT_EQ(Bytes(f.GetData(), f.GetSize()), c.want) << c.name;
        EXPECT_STREQ(f.GetName(), c.storedName);
        EXPECT_TRUE(MediaFileExists(c.name, "caller", "kvmeshes", "data.kzf")) << c.name;
    }
    // The name as given wins over every folder.
    WriteFile("Thing.txt", "bare");
    const auto bareFound = FindMediaFile("Thing.txt", "Caller", "KVMeshes", "Data.kzf");
    MemoryFile& bare = *bareFound;
    EXPECT_EQ(Bytes(bare.GetData(), bare.GetSize()), "bare");

    const auto noneFound = FindMediaFile("Nowhere.txt", "Caller", "KVMeshes", "Data.kzf");
    MemoryFile& none = *noneFound;
    // A miss gives null data, an empty name, and no existence.
    EXPECT_FALSE(none.HasData());
    EXPECT_EQ(none.GetData(), nullptr);
    EXPECT_STREQ(none.GetName(), "");
    EXPECT_FALSE(MediaFileExists("Nowhere.txt", "Caller", "KVMeshes", "Data.kzf"));
}

TEST_F(MemoryFileLookup, EmptyFileEndsTheSearchAndFoldersAreNotFiles)
{
    WriteFile("Empty.txt", "");
    WriteFile("KVMeshes/Empty.txt", "full");
    // The empty file in the current folder is found first and stops the search, so the full copy
    // under KVMeshes is never read.
    const auto fFound = FindMediaFile("Empty.txt", nullptr, "KVMeshes", nullptr);
    MemoryFile& f = *fFound;
    EXPECT_FALSE(f.HasData());
    EXPECT_STREQ(f.GetName(), "Empty.txt");

    // A folder of the requested name is not a file: the search goes on.
    std::filesystem::create_directories("Sub/Dir.txt");
    WriteFile("KVMeshes/Dir.txt", "file");
    const auto dFound = FindMediaFile("Sub\\Dir.txt", nullptr, nullptr, nullptr);
    MemoryFile& d = *dFound;
    EXPECT_FALSE(d.HasData());
    EXPECT_FALSE(MediaFileExists("Sub\\Dir.txt", nullptr, nullptr, nullptr));
    // Sub\Dir.txt is a folder too, so the search goes on to KVMeshes.
    const auto kFound = FindMediaFile("Dir.txt", "Sub", "KVMeshes", nullptr);
    MemoryFile& k = *kFound;
    EXPECT_EQ(Bytes(k.GetData(), k.GetSize()), "file");
}

TEST_F(MemoryFileLookup, NamesTooLongForThePathLimitAreNotTried)
{
    // "Folder\" plus the name is 7 + 250 = 257 characters; "AFolderNameThatIsLonger\" plus the
    // name is 24 + 250 = 274.
    const std::string name(250, 'n');
    WriteFile("Folder/" + name, "x");
    const auto fFound = FindMediaFile(name.c_str(), "Folder", nullptr, nullptr);
    MemoryFile& f = *fFound;  // "Folder\" + 250 fits
    EXPECT_TRUE(f.HasData());
    const auto gFound = FindMediaFile(name.c_str(), "AFolderNameThatIsLonger", nullptr, nullptr);
    MemoryFile& g = *gFound;  // would exceed 259
    EXPECT_FALSE(g.HasData());
}

TEST_F(MemoryFileLookup, PathResolverMatchesEachPartInAnyCase)
{
    // Backslashes become '/', and each part is matched to the existing entry in any case.
    WriteFile("Testing/Vantrel/Media/Scenes/DFScene30.KSF", "scene");
    EXPECT_EQ(ResolvePathForReading("testing\\VANTREL\\media\\scenes\\dfscene30.ksf"),
              "Testing/Vantrel/Media/Scenes/DFScene30.KSF");
    // Writers keep the file name as asked, inside the existing folders.
    EXPECT_EQ(ResolvePathForWriting("TESTING\\vantrel\\Media\\Scenes\\New.Dat"),
              "Testing/Vantrel/Media/Scenes/New.Dat");
    // An exact match wins over a case-insensitive one.
    WriteFile("Testing/Vantrel/Media/Scenes/dfscene30.ksf", "lower");
    EXPECT_EQ(ResolvePathForReading("Testing\\Vantrel\\Media\\Scenes\\dfscene30.ksf"),
              "Testing/Vantrel/Media/Scenes/dfscene30.ksf");
    // An absolute prefix is kept as given and only the parts after it are matched.
    EXPECT_EQ(ResolvePathForReading((dir.string() + "/TESTING\\vantrel").c_str()), dir.string() + "/Testing/Vantrel");
    // When a part does not exist, the rest comes back as given with '/' separators.
    EXPECT_EQ(ResolvePathForReading("missing\\Testing"), "missing/Testing");
}
