#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>

#include "core/PathResolver.h"
#include "render/RenderTexture.h"
#include "scene/MeshBuilder.h"
#include "scene/MeshKV.h"
#include "tests/core/ChildProcess.h"
#include "tests/effects/ParticleTestSupport.h"

namespace {

constexpr float kStep = 1.0f / 60.0f;

class ParticleFileTest : public ParticleTest {
protected:
    static std::string Written(const Particles& p)
    {
        std::ostringstream out;
        p.Write(out);
        return out.str();
    }
    static int Count(const std::string& text, const std::string& what)
    {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
};

TEST_F(ParticleFileTest, AFileOfOnlyEndFileGivesTheDefaults)
{
    std::unique_ptr<Particles> p(FromText("end_file\n"));
    const ParticleSettings& s = *p->GetSettings();
    EXPECT_EQ(p->GetRecordCount(), 1);
    EXPECT_TRUE(p->IsPlaying());
    EXPECT_EQ(s.partEnd, 3.0f);
    EXPECT_EQ(s.sysEnd, 3.0f);
    EXPECT_EQ(s.emit, 0);
    EXPECT_EQ(p->GetRate(), 20.0f);
    EXPECT_EQ(p->GetBoundingRadius(), 1.57f);
    BoundingBox box;
    p->GetBoundingBox(box);
    EXPECT_EQ(box.maximum, D3DXVECTOR3(1, 1, 1));
    EXPECT_EQ(box.minimum, D3DXVECTOR3(-1, -1, -1));
    for (int i = 0; i < kParticleCurveCount; ++i) EXPECT_EQ(p->GetGroup()->particleCurves[i], nullptr);
}

TEST_F(ParticleFileTest, KeysAreCaseSensitiveAndUnknownOnesAreSkipped)
{
    std::unique_ptr<Particles> p(FromText("$Max 9 $bogus { } $max 3 $enbld 0 $flags 6\nend_file\n$max 7\n"));
    EXPECT_EQ(p->GetRecordCount(), 3);
    EXPECT_FALSE(p->IsPlaying());
    EXPECT_EQ(p->GetSettings()->flags, 6);
}

TEST_F(ParticleFileTest, ASecondSaveEqualsTheFirstAndSavingLeavesTheRunningCurves)
{
    std::unique_ptr<Particles> p(FromText(SystemText(
        4,
        "$pos 1 2 3\n$orient 0 0 0 1\n$alpha 0.5\n$pass 1\n$texgrid 1\n$play 0\n$space 2\n$roll 1\n$partend 2\n" +
            SystemCurveLine("$sys_emit", StraightSystemKeys(3, 6, 3)) +
            SystemCurveLine("$sys_red", StraightSystemKeys(1, 1, 3)) +
            ParticleCurveLine("$part_alpha", StraightParticleKeys(1, 0, 2, 0.1f), 20, 1) +
            ParticleCurveLine("$part_scaleX", StraightParticleKeys(1, 1, 2)))));
    // The default-flat curves are still there after a save ...
    ASSERT_TRUE(p->SaveTo("first.kps"));
    EXPECT_NE(p->GetGroup()->systemCurves[1], nullptr);
    EXPECT_NE(p->GetGroup()->particleCurves[7], nullptr);
    EXPECT_NE(p->GetGroup()->curveTables[7], nullptr);
    const std::string first = ReadFile("first.kps");
    // ... but not in the file.
    EXPECT_EQ(Count(first, "$sys_red"), 0);
    EXPECT_EQ(Count(first, "$part_scaleX"), 0);
    EXPECT_EQ(Count(first, "$sys_emit 2 "), 1);
    EXPECT_EQ(Count(first, "$part_alpha 2 20 1 "), 1);
    EXPECT_EQ(first.substr(0, 37), "$pos 1.000000 2.000000 3.000000\n$orie");
    EXPECT_EQ(Count(first, "\r"), 0);

    std::unique_ptr<Particles> back(FromText(first));
    EXPECT_EQ(Written(*back), first);
    EXPECT_EQ(back->GetSettings()->space, 2);
    EXPECT_EQ(back->GetSettings()->play, 0);
    EXPECT_EQ(back->GetSettings()->alpha, 0.5f);
    EXPECT_EQ(back->GetPositionValue(false), D3DXVECTOR3(1, 2, 3));
}

TEST_F(ParticleFileTest, SavedRecordsComeBackJustSpawned)
{
    std::unique_ptr<Particles> p(FromText(SystemText(4, "$emit 2\n$flags 2\n")));
    for (int i = 0; i < 3; ++i) {
        const D3DXVECTOR3 at{float(i), 0, 0};
        p->Emit(&at, nullptr, nullptr, nullptr, i, nullptr);
    }
    p->Update(kStep);
    const std::string text = Written(*p);
    EXPECT_EQ(Count(text, "\t$active 1 "), 3);
    EXPECT_EQ(Count(text, "\t$active 0 $end\n"), 1);

    std::unique_ptr<Particles> back(FromText(text));
    EXPECT_EQ(back->GetLiveCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const Particle& q = back->GetParticle(i);
        EXPECT_EQ(q.state, 1);
        EXPECT_EQ(q.cell, i);
        EXPECT_EQ(q.spawnPosition, D3DXVECTOR3(float(i), 0, 0));
        EXPECT_NEAR(q.timer, kStep, 1e-6f);
        EXPECT_EQ(std::memcmp(q.seeds, p->GetParticle(i).seeds, sizeof q.seeds), 0);
    }
    EXPECT_EQ(back->GetPositionValue(false), D3DXVECTOR3(0, 0, 0));  // "$pos" of a record is its spawn point
    // Restored records that were not stepped yet are saved again, not dropped.
    EXPECT_EQ(Count(Written(*back), "\t$active 1 "), 3);
    back->Update(kStep);
    EXPECT_EQ(back->GetParticle(2).state, 2);
}

// Damaged files take the quiet path: no overrun, no endless loop.
TEST_F(ParticleFileTest, DamagedCountsAndOrderAreReadSafely)
{
    const std::string ten40(40, '\x01');
    const std::string cases[] = {
        // Records before "$max": the block has nowhere to go.
        "$init {\n\t$active 1 $timer 1 $path 10 " + ten40 + "$end\n}\n$max 2\nend_file\n",
        // More than ten values: ten are kept and the reader stays in step;
        // fewer: the ten are zeroed before the read.
        "$max 1\n$init {\n\t$active 1 $path 12 " + ten40 + "abcdefgh$left 3 " + ten40.substr(0, 12) +
            "$end\n}\n$emit 2\nend_file\n",
        // A second block reads over the same records: they are counted once.
        "$max 2\n$init {\n\t$active 1 $end\n\t$active 0 $end\n}\n$init {\n\t$active 1 $end\n\t$active 1 $end\n}\n",
        // Counts past the data.
        "$max 1\n$sys_emit 100000 \x01\x02",
        "$max 1\n$part_alpha 2147483647 10 0 " + ten40,
        "$max -5\n$part_posX -3 1 1 \n$local",
        "$max 99999999\n$partend nan\n$sysend 1e38\n" +
            ParticleCurveLine("$part_rot", StraightParticleKeys(0, 1, 3), 7),
        // One key makes no curve.
        "$max 1\n" + ParticleCurveLine("$part_posY", {StraightParticleKeys(0, 1, 3)[0]}) +
            SystemCurveLine("$sys_emit", {{0, 1}}),
    };
    for (const std::string& text : cases) {
        std::unique_ptr<Particles> p(FromText(text));
        EXPECT_GE(p->GetRecordCount(), 1);
        EXPECT_LE(p->GetRecordCount(), kMaxParticleRecords);
        EXPECT_LE(p->GetLiveCount(), p->GetRecordCount());
        p->Emit(nullptr, nullptr, nullptr, nullptr, -1, nullptr);
        for (int i = 0; i < 3; ++i) p->Update(kStep);
        p->BuildBillboards({0, 0, 1}, {-1, 0, 0}, {0, 1, 0});
    }
    std::unique_ptr<Particles> cut(FromText(cases[1]));
    EXPECT_EQ(cut->GetSettings()->emit, 2);
    EXPECT_EQ(cut->GetParticle(0).keyIndex[2], 0x01010101);
    EXPECT_EQ(cut->GetParticle(0).keyIndex[3], 0);
    EXPECT_EQ(std::unique_ptr<Particles>(FromText(cases[2]))->GetLiveCount(), 2);
    std::unique_ptr<Particles> big(FromText(cases[6]));
    EXPECT_EQ(big->GetSettings()->partEnd, 3.0f);
    EXPECT_LE(big->GetSettings()->sysEnd, 3600.0f);
}

// The reader says whether the file read whole. What the writer prints (its
// records, curves and bounds among it), a file of "end_file" alone, and a
// file with the lines the writer leaves out left out, its keys in another
// order, CR LF line ends, a texture named by no name, a curve of no keys or
// of one, or anything after its end marker read whole. A file cut short, a
// key that is no key of the file (or in another letter case), a name without
// its closing quote or too long to keep, the records' "{" or "}" missing,
// records fewer or more than "$max", a block of values not of ten, records
// before "$max" or a count below 0 read only in part. What is read of each
// file is kept as before.
TEST_F(ParticleFileTest, TheReaderSaysWhetherItReadTheWholeFile)
{
    std::unique_ptr<Particles> made(
        FromText(SystemText(3,
                            "$tex \"atlas.tga\"\n$texgrid 2\n$flags 2\n$emit 2\n$partend 2\n" +
                                SystemCurveLine("$sys_red", StraightSystemKeys(1, 0.5f, 3)) +
                                ParticleCurveLine("$part_alpha", StraightParticleKeys(1, 0, 2, 0.1f), 20, 1))));
    for (int i = 0; i < 2; ++i) made->Emit(nullptr, nullptr, nullptr, nullptr, i, nullptr);
    made->Update(kStep);
    const std::string written = Written(*made);
    ASSERT_EQ(Count(written, "\t$active 1 "), 2);
    ASSERT_EQ(Count(written, "\t$active 0 $end\n"), 1);
    const auto with = [&written](const std::string& from, const std::string& to) {
        return WithFirstReplaced(written, from, to);
    };
    struct Case {
        const char* what;
        std::string text;
        bool whole;
        int records;  // as read before, or -1 when not looked at
        int live;
    };
    const Case cases[] = {
        {"what the writer prints", written, true, 3, 2},
        {"end_file alone", "end_file\n", true, 1, 0},
        {"lines left out, keys in another order, CR LF line ends, no texture name, a curve of no keys",
         "$sys_red 0\r\n$tex \"\"\r\n$max 2\r\n$pos 1 2 3\r\nend_file\r\n", true, 2, 0},
        {"a curve of one key, which plays as none", "$max 1\n" + SystemCurveLine("$sys_green", {{0, 1}}) + "end_file\n",
         true, 1, 0},
        {"anything after the end marker", written + "$bogus 7\n", true, 3, 2},
        {"cut short before its end marker", written.substr(0, written.find("end_file")), false, 3, 2},
        {"cut short inside the records", written.substr(0, written.find("$init") + 40), false, 3, 1},
        {"a key that is no key of the file", with("$alpha", "$alfa"), false, 3, 2},
        {"a key in another letter case", with("$max 3", "$Max 3"), false, 1, 0},
        {"a name without its closing quote", with("\"atlas.tga\"", "\"atlas.tga\t"), false, 3, 2},
        {"a name too long to keep", "$mesh \"" + std::string(300, 'm') + "\"\nend_file\n", false, 1, 0},
        {"the records' opening brace missing", with("$init {", "$init"), false, 3, 2},
        {"the records' closing brace missing", with("}\nend_file", "end_file"), false, 3, 2},
        {"fewer records than $max", with("$max 3", "$max 4"), false, 4, 2},
        {"more records than $max", with("$max 3", "$max 2"), false, 2, 2},
        {"a record's word that is no key", with("$active 0 $end", "$active 0 $ends $end"), false, 3, 2},
        {"a block of values not of ten", with("$left 10 ", "$left 9 "), false, 3, 2},
        {"records before $max", "$init {\n\t$active 0 $end\n}\n$max 1\nend_file\n", false, 1, 0},
        {"a count below 0", "$max 1\n$sys_red -2\nend_file\n", false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<Particles> p(FromText(c.text));
        EXPECT_EQ(p->IsReadWhole(), c.whole);
        if (c.records < 0) continue;
        EXPECT_EQ(p->GetRecordCount(), c.records);
        EXPECT_EQ(p->GetLiveCount(), c.live);
    }
}

// A system read from a file only in part stays so, in every clone, until a
// save over that file: a copy saved elsewhere leaves it so. A file cut short
// is not read at all, as before.
TEST_F(ParticleFileTest, ASaveOverTheFileReadInPartMakesItWhole)
{
    WriteFile("part.kps", "$max 2\n$alfa 1\nend_file\n");
    auto* opened = new Particles(nullptr, "part.kps", nullptr, nullptr, true);
    ASSERT_TRUE(opened->GetAssetName().IsLoaded());
    EXPECT_EQ(opened->GetRecordCount(), 2);
    EXPECT_FALSE(opened->IsReadWhole());
    std::unique_ptr<Particles> clone(new Particles(nullptr, "part.kps", nullptr, nullptr, true));
    EXPECT_FALSE(clone->IsReadWhole());
    ASSERT_TRUE(opened->SaveTo("copy.kps"));
    EXPECT_FALSE(clone->IsReadWhole());
    ASSERT_TRUE(opened->Save());
    EXPECT_TRUE(opened->IsReadWhole());
    EXPECT_TRUE(clone->IsReadWhole());
    delete opened;
    clone.reset();
    std::unique_ptr<Particles> again(new Particles(nullptr, "part.kps", nullptr, nullptr, true));
    EXPECT_TRUE(again->IsReadWhole());

    WriteFile("cut.kps", "$max 2\n");
    std::unique_ptr<Particles> cut(new Particles(nullptr, "cut.kps", nullptr, nullptr, true));
    EXPECT_FALSE(cut->HasSettings());
    EXPECT_FALSE(cut->IsReadWhole());
}

TEST_F(ParticleFileTest, OnlyASaveToItsOwnFileClearsTheModifiedFlag)
{
    auto* p = new Particles(nullptr, static_cast<RenderTexture*>(nullptr), "made.kps");
    ASSERT_TRUE(p->IsModified());
    const std::string own = p->GetAssetName().GetFullPath();
    EXPECT_NE(own.find("KVParticles"), std::string::npos);

    EXPECT_TRUE(p->SaveTo("copy.kps"));
    EXPECT_TRUE(p->IsModified());
    EXPECT_FALSE(p->SaveTo("no/such/folder/x.kps"));
    EXPECT_TRUE(p->IsModified());

    std::filesystem::create_directories("KVParticles");
    p->Save();
    EXPECT_FALSE(p->IsModified());
    EXPECT_EQ(ReadFile("KVParticles/made.kps"), ReadFile("copy.kps"));
    delete p;
}

// A new system's own file is in the particle folder of the program's media
// folder (not of the current folder), which its first save makes; a system
// asked for by the bare name then reads it from there.
TEST_F(ParticleFileTest, ANewSystemSavesWhereALookupByItsNameReadsIt)
{
    const std::filesystem::path media = dir / "media";
    std::filesystem::create_directories(media);
    struct MediaRoot {
        explicit MediaRoot(const std::string& folder) { SetMediaRoot(folder); }
        ~MediaRoot() { SetMediaRoot(""); }
    } root(media.string());

    auto* made = new Particles(nullptr, static_cast<RenderTexture*>(nullptr), "Work\\glow.kps");
    made->GetSettings()->sysEnd = 7.5f;
    EXPECT_TRUE(made->Save());
    EXPECT_FALSE(made->IsModified());
    delete made;
    EXPECT_TRUE(std::filesystem::is_regular_file(media / "KVParticles" / "glow.kps"));
    EXPECT_FALSE(std::filesystem::exists(dir / "KVParticles"));

    std::unique_ptr<Particles> found(new Particles(nullptr, "glow.kps", nullptr, nullptr, true));
    EXPECT_TRUE(found->GetAssetName().IsLoaded());
    ASSERT_TRUE(found->HasSettings());
    EXPECT_EQ(found->GetSettings()->sysEnd, 7.5f);
    EXPECT_EQ(g_MissingFileLog->GetCount(), 0);
}

// A save into a folder that cannot be written to (the file itself is open
// to writing) reports failure and leaves the old file whole.
TEST_F(ParticleFileTest, ASaveIntoAReadOnlyFolderKeepsTheOldFile)
{
    std::unique_ptr<Particles> p(FromText("end_file\n"));
    WriteFile("old.kps", "the old system\n");
    WriteFile("old.bin", "the old keys\n");
    for (const char* name : {"old.kps", "old.bin"}) ::chmod(name, 0666);
    ::chmod(dir.c_str(), 0555);
    // The child's status: 1 when the save said it was done, 2 when the export did.
    EXPECT_EQ(
        RunUnprivileged([&] { return (p->SaveTo("old.kps") ? 1 : 0) | (p->ExportParticleKeys("old.bin") ? 2 : 0); }),
        0);
    ::chmod(dir.c_str(), 0700);
    EXPECT_EQ(ReadFile("old.kps"), "the old system\n");
    EXPECT_EQ(ReadFile("old.bin"), "the old keys\n");
}

// A system whose texture or mesh file is missing when it is opened is saved
// (here by a clone made after the load, which shares its settings) with the
// name as its file held it; once the file is there, the saved system loads
// it, and saves it by its file's name as it always did.
TEST_F(ParticleFileTest, ATextureOrMeshWhoseFileIsMissingKeepsItsNameThroughASave)
{
    auto putMesh = [](const std::string& path) {
        MeshBuilder b;
        const D3DXVECTOR3 n{0, 0, -1};
        b.AddTriangle(b.AddVertex({0, 0, 0}, n), b.AddVertex({0, 1, 0}, n), b.AddVertex({1, 0, 0}, n));
        b.EndMaterial(MeshMaterial());
        ASSERT_TRUE(b.Save(path.c_str()));
    };
    auto putTexture = [](const std::string& path) { WriteFile(path, "the atlas"); };
    const struct {
        const char* line;  // as the system's file holds it
        const char* file;  // where the named file is put back
        std::function<void(const std::string&)> put;
        const char* loadedLine;  // as a save writes it once it loads
    } cases[] = {
        {"$tex \"glowAtlas.tga\"", "glowAtlas.tga", putTexture, "$tex \"glowAtlas.tga\""},
        {"$tex \"Atlas\\glowAtlas.tga\"", "Atlas/glowAtlas.tga", putTexture, "$tex \"glowAtlas.tga\""},
        {"$mesh \"rock.kmf\"", "rock.kmf", putMesh, "$mesh \"rock.kmf\""},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string name = "glow" + std::to_string(n) + ".kps", saved = "saved" + std::to_string(n++) + ".kps";
        WriteFile(name, std::string(c.line) + "\n$texgrid 1\n$max 2\nend_file\n");
        auto* opened = new Particles(nullptr, name.c_str(), nullptr, nullptr, true);
        ASSERT_TRUE(opened->GetAssetName().IsLoaded());
        EXPECT_EQ(opened->GetSettings()->texture, nullptr);
        EXPECT_EQ(opened->GetSettings()->mesh, nullptr);
        std::unique_ptr<Particles> clone(new Particles(*opened));
        delete opened;
        ASSERT_TRUE(clone->SaveTo(saved.c_str()));
        const std::string text = ReadFile(saved);
        const size_t at = text.find("\n" + std::string(c.line) + "\n");
        ASSERT_NE(at, std::string::npos) << text;
        EXPECT_EQ(clone->GetSettings()->texture, nullptr);
        clone.reset();

        c.put(c.file);
        const int missing = g_MissingFileLog->GetCount();
        std::unique_ptr<Particles> back(new Particles(nullptr, saved.c_str(), nullptr, nullptr, true));
        ASSERT_TRUE(back->HasSettings());
        const ParticleSettings& s = *back->GetSettings();
        EXPECT_TRUE(s.kind == 0 ? s.texture && s.texture->GetFilePath().IsLoaded()
                                : s.mesh && s.mesh->GetAssetName().IsLoaded());
        EXPECT_EQ(g_MissingFileLog->GetCount(), missing);
        std::string loaded = text;
        loaded.replace(at + 1, std::strlen(c.line), c.loadedLine);
        EXPECT_EQ(Written(*back), loaded);
    }
}

TEST_F(ParticleFileTest, TheCurveExportHoldsTheTenCurvesAlone)
{
    std::unique_ptr<Particles> p(
        FromText(SystemText(1, ParticleCurveLine("$part_colorG", StraightParticleKeys(0.5f, 0, 3), 15, 0))));
    ASSERT_TRUE(p->ExportParticleKeys("keys.bin"));
    const std::string keys = ReadFile("keys.bin");
    const std::string head = "$partend 3.000000\n$partkeys 10 0 0 0 0 2 15 0 ";
    EXPECT_EQ(keys.substr(0, head.size()), head);
    EXPECT_EQ(keys.substr(head.size() + 72), " 0 0 0 0 0\nend_file\n");
}

}  // namespace
