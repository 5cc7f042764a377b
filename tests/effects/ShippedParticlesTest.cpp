// The particle systems and effects the game ships, as the build generated
// them into the media kit: each named by a recipe of the media sources is
// there, and every one reads whole; with a key of it damaged, none does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>

#include "effects/Effect.h"
#include "tests/effects/ParticleTestSupport.h"

namespace {

namespace fs = std::filesystem;

// The kit is walked with an error_code below, so a missing folder gives no entries rather than an
// exception, and the recipe checks at the end then fail.
const fs::path kMediaKit = fs::path(VANTREL_BINARY_DIR) / "run/Testing/Vantrel/Media";

// Works on its own copy; the cast to unsigned char keeps tolower defined for bytes above 127, so
// "Fire.KPS" and "fire.kps" compare equal.
std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// Binary mode keeps every byte, \r\n included, so the damaged copy differs from the shipped file
// only by the replaced key; a file that cannot be opened yields an empty string.
std::string Bytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The file names the media recipes make of one kind: each "$system" or
// "$effect" line's quoted name.
std::set<std::string> RecipeNames(const char* key)
{
    // A set, so a name that several recipes give counts once in the size check of the test.
    std::set<std::string> names;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(fs::path(VANTREL_SOURCE_DIR) / "media")) {
        if (!e.is_regular_file() || e.path().extension() != ".txt") continue;
        std::ifstream in(e.path());
        for (std::string line; std::getline(in, line);) {
            const size_t open = line.find('"');
            // The line must begin with the key, a space and a quote: `$system "Smoke.kps"` gives
            // "smoke.kps"; with no closing quote the name runs to the end of the line.
            if (line.rfind(std::string(key) + " \"", 0) != 0 || open == std::string::npos) continue;
            names.insert(Lower(line.substr(open + 1, line.find('"', open + 1) - open - 1)));
        }
    }
    return names;
}

class ShippedParticles : public ParticleTest {};

}  // namespace

TEST_F(ShippedParticles, EveryParticleSystemAndEffectOfTheKitReadsWhole)
{
    const std::set<std::string> systems = RecipeNames("$system"), effects = RecipeNames("$effect");
    ASSERT_FALSE(systems.empty());
    ASSERT_FALSE(effects.empty());
    std::set<std::string> found;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(kMediaKit, ec)) {
        const std::string ext = Lower(e.path().extension().string());
        // Extensions are lowercased, so ".KEF" files are checked too.
        if (!e.is_regular_file() || (ext != ".kps" && ext != ".kef")) continue;
        found.insert(Lower(e.path().filename().string()));
        SCOPED_TRACE(e.path().string());
        const std::string name = e.path().filename().string(), folder = e.path().parent_path().string();
        const std::string text = Bytes(e.path());
        if (ext == ".kps") {
            std::unique_ptr<Particles> shipped(new Particles(nullptr, name.c_str(), folder.c_str(), nullptr, true));
            ASSERT_TRUE(shipped->HasSettings());
            EXPECT_TRUE(shipped->IsReadWhole());
            // Renaming one key must leave the settings readable while the file no longer reads
            // whole.
            WriteFile("damaged.kps", WithFirstReplaced(text, "$alpha", "$alfa"));
            std::unique_ptr<Particles> damaged(new Particles(nullptr, "damaged.kps", folder.c_str(), nullptr, true));
            ASSERT_TRUE(damaged->HasSettings());
            EXPECT_FALSE(damaged->IsReadWhole());
        } else {
            const Effect shipped(name.c_str(), folder.c_str(), nullptr);
            ASSERT_TRUE(shipped.IsLoaded());
            EXPECT_TRUE(shipped.IsReadWhole());
            WriteFile("damaged.kef", WithFirstReplaced(text, "$flags", "$flagz"));
            const Effect damaged("damaged.kef", nullptr, nullptr);
            ASSERT_TRUE(damaged.IsLoaded());
            EXPECT_FALSE(damaged.IsReadWhole());
        }
    }
    for (const std::string& name : systems) EXPECT_TRUE(found.count(name)) << name << " is not in the kit";
    for (const std::string& name : effects) EXPECT_TRUE(found.count(name)) << name << " is not in the kit";
    // With every recipe name found, an equal count means the kit holds no particle or effect file
    // that no recipe names, given that no name is both a system and an effect.
    EXPECT_EQ(found.size(), systems.size() + effects.size());
}
