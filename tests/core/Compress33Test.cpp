#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "MediaFixture.h"
#include "core/Compress33.h"
#include "core/MemoryFile.h"

namespace {

std::string Wrapped(uint32_t storedSize, const std::string& stream)
{
    std::string out = "compress33";
    out.append(reinterpret_cast<const char*>(&storedSize), 4);
    return out + stream;
}

std::string Loaded(const char* name)
{
    MemoryFile f(name);
    return f.GetData() ? Bytes(f.GetData(), f.GetSize()) : "<none>";
}

std::string Mixed(size_t n)
{
    std::string s(n, '\0');
    uint32_t x = 12345;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        s[i] = i % 3 ? char(x >> 24) : 'k';
    }
    return s;
}

std::string Salvage(const std::string& bytes, bool* whole, bool* checked = nullptr)
{
    const std::vector<uint8_t> out =
        SalvageCompress33(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), whole, checked);
    return std::string(out.begin(), out.end());
}

}  // namespace

class Compress33Test : public MediaFolderTest {};

TEST_F(Compress33Test, RawAndCompressedSavesReadBackIdentical)
{
    const std::string contents[] = {std::string(), "short", Mixed(100000), "compress33 and then some text",
                                    std::string("compress33\0\0\0\0", 14)};
    for (const std::string& data : contents) {
        MemoryFile w(0);
        w.Write(data.data(), int(data.size()));
        w.SaveCompressed("Packed.Dat");
        w.SaveRaw("Plain.dat");
        EXPECT_EQ(Loaded("PACKED.DAT"), data);
        const std::string file = ReadFile("Packed.Dat");
        ASSERT_GE(file.size(), 14u);
        EXPECT_EQ(file.substr(0, 10), "compress33");
        uint32_t stored;
        std::memcpy(&stored, file.data() + 10, 4);
        EXPECT_EQ(stored, data.size());
        EXPECT_EQ(ReadFile("Plain.dat"), data);
    }
    // Only the bytes before the cursor are saved.
    MemoryFile w(0);
    w.WriteString("0123456789");
    w.Rewind();
    w.Skip(4);
    w.SaveRaw("part.dat");
    w.SaveCompressed("part.z");
    EXPECT_EQ(ReadFile("part.dat"), "0123");
    EXPECT_EQ(Loaded("part.z"), "0123");
}

TEST_F(Compress33Test, SavesThatCannotBeWrittenReportItAndKeepTheOldFile)
{
    MemoryFile w(0);
    w.WriteString("profile data");
    WriteFile("profiles.bin", "the old profiles");
    ASSERT_TRUE(std::filesystem::create_directories("profiles.bin.tmp/occupied"));
    // The temporary file cannot be made, so neither save touches the old file.
    EXPECT_FALSE(w.SaveRaw("profiles.bin"));
    EXPECT_FALSE(w.SaveCompressed("profiles.bin"));
    EXPECT_EQ(ReadFile("profiles.bin"), "the old profiles");
    EXPECT_FALSE(w.SaveRaw("missing\\folder.bin"));
    std::filesystem::remove_all("profiles.bin.tmp");
    // The memory file is as it was: the same bytes save now.
    EXPECT_TRUE(w.SaveCompressed("profiles.bin"));
    EXPECT_EQ(Loaded("profiles.bin"), "profile data");
    EXPECT_TRUE(w.SaveRaw("Plain.dat"));
    EXPECT_EQ(ReadFile("Plain.dat"), "profile data");
}

TEST_F(Compress33Test, TagAloneDoesNotMakeAWrapper)
{
    // 13 bytes: too short to be wrapped, taken as they are.
    WriteFile("t13", "compress33abc");
    EXPECT_EQ(Loaded("t13"), "compress33abc");
    // 14 bytes or more with the tag: must unwrap exactly, else no data.
    const std::string body = "the quick brown fox";
    const std::string stream = Zlib(body);
    std::string corrupt = stream;
    corrupt[3] ^= 0x40;
    corrupt[corrupt.size() - 2] ^= 0x40;
    struct Case {
        const char* what;
        std::string bytes;
        const char* want;
    };
    const Case cases[] = {
        {"valid", Wrapped(uint32_t(body.size()), stream), "the quick brown fox"},
        {"stored size too large", Wrapped(uint32_t(body.size() + 1), stream), nullptr},
        {"stored size too small", Wrapped(uint32_t(body.size() - 1), stream), nullptr},
        {"stored size huge", Wrapped(0xFFFFFFF0u, stream), nullptr},
        {"stored size beyond deflate", Wrapped(50u << 20, stream), nullptr},
        {"corrupt stream", Wrapped(uint32_t(body.size()), corrupt), nullptr},
        {"truncated stream", Wrapped(uint32_t(body.size()), stream.substr(0, stream.size() - 5)), nullptr},
        {"no stream", Wrapped(5, ""), nullptr},
        {"plain text after the tag", "compress33 is a word in this text", nullptr},
    };
    for (const Case& c : cases) {
        WriteFile("w.dat", c.bytes);
        MemoryFile f("w.dat");
        if (c.want) {
            EXPECT_EQ(Bytes(f.GetData(), f.GetSize()), c.want) << c.what;
        } else {
            EXPECT_FALSE(f.HasData()) << c.what;
            EXPECT_EQ(f.GetData(), nullptr) << c.what;
            EXPECT_EQ(f.GetSize(), 0) << c.what;
        }
    }
}

TEST_F(Compress33Test, RawFallbackOfTaggedDataIsUnambiguous)
{
    // What a save writes when compression fails: raw bytes, unless they could
    // be taken for a wrapper, whole or with a damaged tag (which the profile
    // reader salvages as one).
    const std::string cases[] = {"ordinary bytes",
                                 "compress33",
                                 std::string("compress33\x05\0\0\0hello", 19),
                                 "compress33" + Mixed(200000),
                                 "compresS33 is how this text begins",
                                 "compless33 is one letter off",
                                 "cxmpress3x is two letters off"};
    for (const std::string& data : cases) {
        SCOPED_TRACE(data.substr(0, 20));
        std::FILE* f = std::fopen("fallback.dat", "wb");
        ASSERT_TRUE(f);
        ASSERT_TRUE(WriteRawUnambiguous(f, reinterpret_cast<const uint8_t*>(data.data()), data.size()));
        std::fclose(f);
        EXPECT_EQ(Loaded("fallback.dat"), data);
        const std::string file = ReadFile("fallback.dat");
        EXPECT_FALSE(HasDamagedCompressTag(file.data(), file.size()));
        if (HasCompressTag(file.data(), file.size())) {
            bool whole = false, checked = false;
            EXPECT_EQ(Salvage(file, &whole, &checked), data);
            EXPECT_TRUE(whole);
            EXPECT_TRUE(checked);
        } else {
            EXPECT_EQ(file, data);
        }
    }
}

// A wrapper cut anywhere, or with a broken check at its end, gives what its
// stream still holds: always a beginning of the data, never more than the
// stored size; the data whole when only the check went missing, but then
// not vouched for by it. A stored size the stream cannot hold does not make
// a buffer of that size.
TEST_F(Compress33Test, ADamagedWrapperGivesTheDataBeforeTheDamage)
{
    const std::string body = Mixed(3000);
    const std::string file = Wrapped(uint32_t(body.size()), Zlib(body));
    bool whole = false, checked = true;
    size_t previous = 0;
    for (size_t cut = 14; cut < file.size(); ++cut) {
        const std::string got = Salvage(file.substr(0, cut), &whole, &checked);
        ASSERT_EQ(got, body.substr(0, got.size())) << cut;
        EXPECT_GE(got.size(), previous) << cut;
        previous = got.size();
        EXPECT_EQ(whole, got.size() == body.size()) << cut;
        EXPECT_FALSE(checked) << cut;
    }
    EXPECT_EQ(Salvage(file, &whole, &checked), body);
    EXPECT_TRUE(whole);
    EXPECT_TRUE(checked);
    // The four bytes of the check cut off, or wrong: everything is there.
    EXPECT_EQ(Salvage(file.substr(0, file.size() - 4), &whole, &checked), body);
    EXPECT_TRUE(whole);
    EXPECT_FALSE(checked);
    std::string wrongCheck = file;
    wrongCheck.back() ^= 0x01;
    EXPECT_EQ(Salvage(wrongCheck, &whole, &checked), body);
    EXPECT_TRUE(whole);
    EXPECT_FALSE(checked);
    // One byte of the data changed and the stream made anew around it, with
    // the old check: all of it comes, none of it vouched for.
    std::string changed = body;
    changed[1500] ^= 0x04;
    std::string oldCheck = Wrapped(uint32_t(body.size()), Zlib(changed));
    oldCheck.replace(oldCheck.size() - 4, 4, file.substr(file.size() - 4));
    EXPECT_EQ(Salvage(oldCheck, &whole, &checked), changed);
    EXPECT_TRUE(whole);
    EXPECT_FALSE(checked);
    // A stored size smaller than the data of a stream cut short: no more
    // than the size, and not vouched for.
    const std::string stream = Zlib(body);
    EXPECT_EQ(Salvage(Wrapped(100, stream.substr(0, stream.size() - 10)), &whole, &checked), body.substr(0, 100));
    EXPECT_TRUE(whole);
    EXPECT_FALSE(checked);
    // A stored size beyond the data of a stream cut short: what there is,
    // not whole.
    const std::string cut = Salvage(Wrapped(0xFFFFFFF0u, stream.substr(0, stream.size() - 10)), &whole, &checked);
    EXPECT_GT(cut.size(), 100u);
    EXPECT_EQ(cut, body.substr(0, cut.size()));
    EXPECT_FALSE(whole);
    EXPECT_FALSE(checked);
    EXPECT_TRUE(Salvage("plain text, no wrapper at all", &whole).empty());
    EXPECT_FALSE(whole);
}

// One byte changed in front of the stream, in the tag or in the zlib header,
// leaves the deflate data whole: all of it is had, and its check holds; so
// does a stored size that is not the data's, whichever way it is off. Data
// that merely begin like a tag, two bytes or more off, are no wrapper.
TEST_F(Compress33Test, DamageInFrontOfTheStreamStillGivesTheData)
{
    const std::string body = Mixed(3000);
    const std::string file = Wrapped(uint32_t(body.size()), Zlib(body));
    for (uint32_t stored : {0u, 100u, uint32_t(body.size() - 1), uint32_t(body.size() + 1), 0xFFFFFFF0u}) {
        SCOPED_TRACE(stored);
        bool whole = true, checked = false;
        EXPECT_EQ(Salvage(Wrapped(stored, Zlib(body)), &whole, &checked), body);
        EXPECT_FALSE(whole);
        EXPECT_TRUE(checked);
    }
    for (size_t at : {size_t(0), size_t(4), size_t(9), size_t(14), size_t(15)}) {
        for (uint8_t flip : {uint8_t(0x01), uint8_t(0x5A), uint8_t(0xFF)}) {
            SCOPED_TRACE(testing::Message() << "byte " << at << " ^ " << int(flip));
            std::string damaged = file;
            damaged[at] = char(damaged[at] ^ flip);
            EXPECT_EQ(UnwrapCompress33(reinterpret_cast<const uint8_t*>(damaged.data()), damaged.size(), nullptr),
                      nullptr);
            bool whole = false, checked = false;
            EXPECT_EQ(Salvage(damaged, &whole, &checked), body);
            EXPECT_TRUE(whole);
            EXPECT_TRUE(checked);
            EXPECT_EQ(HasDamagedCompressTag(damaged.data(), damaged.size()), at < 10);
        }
    }
    // The header and the check both wrong: the stream is not taken.
    std::string twice = file;
    twice[14] = char(twice[14] ^ 0xFF);
    twice.back() = char(twice.back() ^ 0x01);
    bool whole = true;
    EXPECT_TRUE(Salvage(twice, &whole).empty());
    EXPECT_FALSE(whole);
    std::string twoOff = file;
    twoOff[0] = 'x';
    twoOff[5] = 'x';
    EXPECT_FALSE(HasDamagedCompressTag(twoOff.data(), twoOff.size()));
    EXPECT_TRUE(Salvage(twoOff, &whole).empty());
    EXPECT_FALSE(HasDamagedCompressTag(file.data(), file.size()));
}
