/*
 * Checks the text form of the entity script file: SaveAs writes a header flag line, a scene block,
 * an entity list and one script block per entity, and Read accepts a file only when a whole-number
 * header is followed somewhere by the end_file marker. Files live in the per-test media folder
 * from MediaFolderTest, and ReadFile returns what was written for exact comparison. Reading builds
 * no entities, so every read here leaves the entity count at zero.
 */
#include "scene/EntityScriptFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/MemoryFile.h"
#include "scene/Scene.h"
#include "tests/core/MediaFixture.h"

namespace {

class EntityScriptFileTest : public MediaFolderTest {};

// Arguments follow the order the file writes a key, the first float then the integer, while the
// key stores the integer last.
ScriptKey* Key(float a, uint8_t f, float b, float c, float d, float e) { return new ScriptKey{a, b, c, d, e, f}; }

TEST_F(EntityScriptFileTest, WritesEveryEntityKindAndKeyLayout)
{
    Scene scene(nullptr);
    scene.GetFilePath().Set("Scenes\\Level1.ksf", nullptr);
    EntityScriptFile script(&scene);

    const FilePath mesh("KVMeshes\\Ship.kmf"), particles("Smoke.kps"), sound("Boom.wav");
    // Entities left at the default kind are written as Camera.
    ScriptedEntity camera, ship, smoke, boom, light, odd;
    ship.kind = kScriptMesh;
    ship.assetFile = &mesh;
    smoke.kind = kScriptParticles;
    smoke.assetFile = &particles;
    boom.kind = kScriptSound;
    boom.assetFile = &sound;
    // Kind 4 gets no line in the entity list but still has its script block; a kind with no name,
    // such as 9, is listed as Unknown.
    light.kind = 4;
    odd.kind = 9;
    camera.tracks = {{Key(1.5f, 2, 3, 4, 5, 6)},
                     {Key(0.25f, 7, 1, 2, 3, 4), Key(-1, 0, 0, 0, 0, 0)},
                     {Key(2, 1, 0.5f, 0.75f, 1, 1.25f)},
                     {Key(9, 9, 9, 9, 9, 9)}};
    // The key type sets how many fields each key writes: 7 and 0 write only the first float, 3
    // adds the integer and three floats, 4 adds the integer and all four.
    camera.keyTypes = {7, 3, 4};  // the fourth track has no type: not written
    light.tracks = {{Key(8, 0, 0, 0, 0, 0)}};
    light.keyTypes = {0};
    for (ScriptedEntity* e : {&camera, &ship, &smoke, &boom, &light, &odd}) script.AddEntity(e);

    // Asset paths are written as bare file names, and the count after $entities is all six
    // entities though only five are listed.
    script.SaveAs("Out.ksc", false, false);
    EXPECT_STREQ(script.GetFilePath().GetFileName(), "Out.ksc");
    const std::string expected =
        "0\r\n"
        "$scene\r\n{\r\n\t\"Level1.ksf\" 0.000000 1.000000\r\n}\r\n"
        "$entities 6\r\n{\r\n"
        "\t0\tCamera\r\n"
        "\t1\tMesh\t\"Ship.kmf\"\r\n"
        "\t2\tParticles\t\"Smoke.kps\"\r\n"
        "\t3\tSound\t\"Boom.wav\"\r\n"
        "\t5\tUnknown\r\n"
        "}\r\n"
        "$script 0\r\n{\r\n"
        "\t7 1\r\n\t{\r\n\t\t1.500000\r\n\t}\r\n"
        "\t3 2\r\n\t{\r\n\t\t0.250000\t7\t1.000000\t2.000000\t3.000000\r\n"
        "\t\t-1.000000\t0\t0.000000\t0.000000\t0.000000\r\n\t}\r\n"
        "\t4 1\r\n\t{\r\n\t\t2.000000\t1\t0.500000\t0.750000\t1.000000\t1.250000\r\n\t}\r\n"
        "}\r\n"
        "$script 1\r\n{\r\n}\r\n"
        "$script 2\r\n{\r\n}\r\n"
        "$script 3\r\n{\r\n}\r\n"
        "$script 4\r\n{\r\n\t0 1\r\n\t{\r\n\t\t8.000000\r\n\t}\r\n}\r\n"
        "$script 5\r\n{\r\n}\r\n"
        "end_file\r\n";
    EXPECT_EQ(ReadFile("Out.ksc"), expected);

    // Read back: accepted, the header flag kept, no entities taken.
    script.SaveAs("Flagged.ksc", true, true);
    // This save writes the header flag and leaves the script's own path at Out.ksc.
    EXPECT_STREQ(script.GetFilePath().GetFileName(), "Out.ksc");
    EntityScriptFile flagged("Flagged.ksc", nullptr);
    EXPECT_TRUE(flagged.GetHeaderFlag());
    EXPECT_EQ(flagged.GetEntityCount(), 0);
    EXPECT_STREQ(flagged.GetFilePath().GetFileName(), "Flagged.ksc");
    // The first file was saved with both flags false, so its header reads back false.
    EntityScriptFile plain("Out.ksc", nullptr);
    EXPECT_FALSE(plain.GetHeaderFlag());

    // A save that cannot be written says so and keeps the script's name.
    EXPECT_FALSE(script.SaveAs("no-such-folder\\Moved.ksc", false, false));
    EXPECT_STREQ(script.GetFilePath().GetFileName(), "Out.ksc");
    // Save writes to the kept path, Out.ksc.
    EXPECT_TRUE(script.Save());
}

TEST_F(EntityScriptFileTest, ReadAcceptsOnlyANumericHeaderAndTheEndMarker)
{
    struct Case {
        const char* what;
        std::string text;
        bool accepted;
        bool flag;
    };
    // 1000 characters and 700 blanks put the marker far into the text; it must still be found.
    const std::string longToken(1000, 'x');
    const std::string blanks(700, ' ');
    // Any nonzero header reads as a set flag, 1 and 2 alike; end_file counts even as the prefix of
    // a longer token, while a cut-short marker, a header with extra characters or one too large to
    // convert is refused.
    const std::vector<Case> cases = {
        {"written file", "1\r\n$scene\r\n{\r\n\t\"\" 0.000000 1.000000\r\n}\r\nend_file\r\n", true, true},
        {"marker as a prefix, no line end", "0 end_filexyz", true, false},
        {"long tokens and blanks before the marker", "2 " + longToken + blanks + "end_file", true, true},
        {"truncated before the marker", "1\r\n$scene\r\n{\r\n\t\"Level", false, true},
        {"marker cut short", "1 end_fil", false, true},
        {"header not a number", "yes\r\nend_file\r\n", false, false},
        {"header with trailing garbage", "1x end_file", false, false},
        {"header out of range", "99999999999999999999 end_file", false, false},
        {"empty", "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char* data = new char[c.text.size() + 1];
        std::copy(c.text.begin(), c.text.end(), data);
        MemoryFile file(data, int(c.text.size()));
        // The cast picks the constructor that takes a scene, here with no scene.
        EntityScriptFile script(static_cast<Scene*>(nullptr));
        EXPECT_EQ(script.Read(file), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(script.GetHeaderFlag(), c.flag);
        }
        EXPECT_EQ(script.GetEntityCount(), 0);
    }
}

TEST_F(EntityScriptFileTest, MissingFileLeavesAnEmptyScript)
{
    EntityScriptFile script("Nowhere.ksc", "Scripts");
    EXPECT_STREQ(script.GetFilePath().GetFileName(), "");
    EXPECT_FALSE(script.GetHeaderFlag());
    script.Save();  // no file of its own: nothing is written
    // dir is the fixture's media folder; it stays empty because nothing was found to read and Save
    // had no path to write to.
    EXPECT_TRUE(std::filesystem::is_empty(dir));
}

}  // namespace
