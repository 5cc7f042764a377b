// Damaged media are told as missing ones are: a file of the kit cut short in
// a media folder with no packed archive behind it (the kit's files, linked,
// beside it) gives its loader's empty object (a scene: what came before the
// cut) and one record in the missing-file log, which goes to
// "MissingFiles.txt" as the program writes it, each file once; the same file
// whole gives neither.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "audio/MusicPlayer.h"
#include "audio/SoundEffect.h"
#include "audio/StreamingSound.h"
#include "core/MissingFileLog.h"
#include "effects/CutScene.h"
#include "effects/Effect.h"
#include "effects/Particles.h"
#include "MediaKitFixture.h"
#include "platform/MessageBox.h"
#include "platform/WinTypes.h"
#include "render/Font.h"
#include "render/RenderTexture.h"
#include "render/Texture.h"
#include "scene/MeshKV.h"
#include "scene/Scene.h"
#include "ui/UIEffectSet.h"
#include "ui/UIForm.h"

namespace {

const std::string kKit = VANTREL_BINARY_DIR "/run/Testing/Vantrel/Media/";

// Each loader on the file named in the folder; true when it kept the file as
// good data, false when it took its failure path.
bool LoadsForm(const char* name, const char* folder)
{
    const UIForm form(name, folder, nullptr);
    return form.GetControlCount() > 0;
}
bool LoadsTexture(const char* name, const char* folder)
{
    const Texture texture(name, folder, nullptr, 1, 0);
    return texture.GetD3DTexture() != nullptr;
}
bool LoadsRenderTexture(const char* name, const char* folder)
{
    const RenderTexture texture(name, folder, nullptr, 0, 0, 0);
    return texture.GetFilePath().IsLoaded() && texture.GetD3DTexture();
}
bool LoadsSound(const char* name, const char* folder)
{
    const SoundEffect sound(name, folder, nullptr, 1);
    return sound.GetFilePath().IsLoaded();
}
bool LoadsMusic(const char* name, const char* folder)
{
    MusicPlayer player;
    return player.AddTrack(name, folder, nullptr, 0) && SUCCEEDED(player.PlayIndex(0)) && player.GetStream() &&
        player.GetStream()->GetBuffer();
}
bool LoadsFont(const char* name, const char* folder)
{
    const Font font(name, folder, nullptr);
    return font.IsLoaded() && font.GetGlyphCount() > 0 && font.GetImage();
}
bool LoadsParticles(const char* name, const char* folder)
{
    const std::unique_ptr<Particles> system(new Particles(nullptr, name, folder, nullptr, true));
    return system->GetAssetName().IsLoaded() && system->GetSettings();
}
bool LoadsEffect(const char* name, const char* folder)
{
    const Effect effect(name, folder, nullptr);
    return effect.IsLoaded() && effect.GetTrackCount() > 0;
}
bool LoadsEffectSet(const char* name, const char* folder)
{
    const UIEffectSet set(name, folder, nullptr);
    int effects = 0;
    for (int kind = 0; kind < kUIEffectKindCount; ++kind) effects += set.Count(kind);
    return set.GetFilePath().IsLoaded() && effects > 0;
}
bool LoadsCutScene(const char* name, const char* folder)
{
    const CutSceneSet set(name, folder, nullptr, 0);
    return set.GetFilePath().IsLoaded() && set.GetCutScene(0);
}
bool LoadsMesh(const char* name, const char* folder)
{
    const std::unique_ptr<MeshKV> mesh(new MeshKV(nullptr, name, folder, nullptr, true));
    return mesh->GetAssetName().IsLoaded();
}
// A scene keeps the nodes it read before a cut, but is not taken as read
// whole.
bool LoadsScene(const char* name, const char* folder)
{
    const Scene scene(name, folder, nullptr, nullptr, nullptr);
    return scene.GetFilePath().IsLoaded() && scene.GetOpaqueCount() + scene.GetTransparentCount() > 0;
}

// The bytes of a file of n bytes that a cut keeps.
template <size_t P>
size_t Percent(size_t n)
{
    return n * P / 100;
}
template <size_t K>
size_t First(size_t)
{
    return K;
}
template <size_t K>
size_t AllBut(size_t n)
{
    return n - K;
}

struct DamagedFile {
    const char* kitFile;  // under the kit's media folder
    int kind;
    size_t (*kept)(size_t size);
    bool (*loads)(const char* name, const char* folder);
};

// Each kind cut as the damaged files were found (a form to 40 %, a TGA and a
// JPEG in half, a WAVE to 30 bytes, a scene in half); the effect and the cut
// scenes lose only their closing "}" and "end_file".
const DamagedFile kDamaged[] = {
    {"uiDlgOK.kfr", kMissingForm, Percent<40>, LoadsForm},
    {"uiLogo.tga", kMissingTexture, Percent<50>, LoadsTexture},
    {"background1.jpg", kMissingRenderTexture, Percent<50>, LoadsRenderTexture},
    {"background2.jpg", kMissingTexture, Percent<50>, LoadsTexture},
    {"igMenuBeep.wav", kMissingSound, First<30>, LoadsSound},
    {"music_out.ogg", kMissingMusic, Percent<50>, LoadsMusic},
    {"uiFontText.kft", kMissingFont, Percent<50>, LoadsFont},
    {"igExplode.kps", kMissingParticles, Percent<40>, LoadsParticles},
    {"shipWarpFlight.kef", kMissingEffect, AllBut<11>, LoadsEffect},
    {"uiFades.kfx", kMissingParticles, Percent<40>, LoadsEffectSet},
    {"ship_warp.cut", kMissingCutScene, AllBut<11>, LoadsCutScene},
    {"KVMeshes/colPrimBox.kmf", kMissingMesh, Percent<40>, LoadsMesh},
    {"ship_warp.ksf", kMissingScene, Percent<50>, LoadsScene},
};

std::string ReadWhole(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

int g_boxes = 0;

}  // namespace

TEST_F(MediaKitTest, EveryKindOfDamagedFileIsLoggedOnceAsMissing)
{
    const std::filesystem::path folder = std::filesystem::absolute("damaged");
    std::filesystem::create_directories(folder);
    for (const auto& entry : std::filesystem::directory_iterator(kKit))
        std::filesystem::create_symlink(entry.path(), folder / entry.path().filename());
    SetMessageBoxHandler([](const char*, const char*, unsigned) -> int {
        ++g_boxes;
        return IDOK;
    });
    std::string expected;
    for (const DamagedFile& d : kDamaged) {
        SCOPED_TRACE(d.kitFile);
        const std::string whole = ReadWhole(kKit + d.kitFile);
        ASSERT_FALSE(whole.empty()) << "the build generates the media kit";
        const std::string name = std::filesystem::path(d.kitFile).filename().string();
        const std::filesystem::path file = folder / name;
        const int before = Missing();
        const int boxesBefore = g_boxes;

        std::filesystem::remove(file);
        std::ofstream(file, std::ios::binary) << whole;
        EXPECT_TRUE(d.loads(name.c_str(), folder.c_str())) << "the whole file loads";
        EXPECT_EQ(Missing(), before) << MissingText();

        std::filesystem::resize_file(file, d.kept(whole.size()));
        EXPECT_FALSE(d.loads(name.c_str(), folder.c_str())) << "the damaged file is not kept as good data";
        ASSERT_EQ(Missing(), before + 1) << MissingText();
        EXPECT_EQ(g_MissingFileLog->GetRecord(before).kind, d.kind);
        EXPECT_EQ(g_MissingFileLog->GetRecord(before).name, name);
        // A font that cannot be read is also said in a box, as a missing one is.
        EXPECT_EQ(g_boxes - boxesBefore, d.kind == kMissingFont ? 1 : 0);
        expected += std::to_string(d.kind) + "\t" + name + "\r\n";
        std::ofstream(file, std::ios::binary) << whole;  // for the rows after it
    }
    SetMessageBoxHandler(nullptr);

    // A damaged picture that two more forms ask for is still one file in the
    // list, though each request is a record.
    const std::filesystem::path logo = folder / "uiLogo.tga";
    std::filesystem::resize_file(logo, std::filesystem::file_size(logo) / 2);
    const int before = Missing();
    EXPECT_FALSE(LoadsTexture("uiLogo.tga", folder.c_str()));
    EXPECT_FALSE(LoadsTexture("uiLogo.tga", folder.c_str()));
    EXPECT_EQ(Missing(), before + 2);

    ASSERT_TRUE(SaveMissingFileLog(*g_MissingFileLog));
    EXPECT_EQ(ReadWhole(MissingFileLogPath()), expected);
}
