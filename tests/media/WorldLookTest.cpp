// The world's media as the player sees them: the program shows its start
// scene (mission 30) under the shared camera, the test places mesh templates
// and effects on the play plane in the world's play scene, where the game
// draws its entities (no lights there, only a dim ambient), and the frame
// shows each one in the colour that says who it is, over the dark backdrop.
// Then the ship in play: with two pods it boosts to the right and fires its
// laser, missile and sidewinder; the ship, its pods and its shots read in
// blue and its flame burns behind it.
#include <gtest/gtest.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <algorithm>
#include <functional>
#include <tuple>
#include <filesystem>
#include <memory>
#include <vector>

#include "ProgramHarness.h"
#include "app/AppWindow.h"
#include "app/SceneEditor.h"
#include "core/MissingFileLog.h"
#include "effects/Particles.h"
#include "game/TestDriftfold.h"
#include "game/entities/DFShip.h"
#include "game/shell/DFGame.h"
#include "game/world/DFWorld.h"
#include "physics/PhysicsObject.h"
#include "platform/Window.h"
#include "scene/MeshKV.h"
#include "scene/Scene.h"
#include "ui/UIForm.h"

namespace {

enum class Hue { Blue, Red, Gold, Green, Rock, Steel };

struct Placed {
    const char* mesh;
    float x, z;
    Hue hue;
};

// At 800 x 600 the shared camera shows ten pixels a unit, x to the right
// and z up the screen.
constexpr Placed kPlaced[] = {
    {"ship1.kmf", -30, 18, Hue::Blue},        {"pod.kmf", -22, 18, Hue::Blue},
    {"weapon_laser.kmf", -15, 18, Hue::Blue}, {"enemy1.kmf", -5, 18, Hue::Red},
    {"enemy3.kmf", 5, 18, Hue::Red},          {"enemy6.kmf", 17, 17, Hue::Red},
    {"enemy_bullet.kmf", 28, 18, Hue::Red},   {"currency.kmf", -30, 5, Hue::Gold},
    {"multiplier.kmf", -22, 5, Hue::Green},   {"asteroidB1.kmf", -10, 4, Hue::Rock},
    {"asteroidM2.kmf", 2, 4, Hue::Rock},      {"metalM1.kmf", 12, 4, Hue::Steel},
    {"ambient4.kmf", 26, 4, Hue::Steel},      {"boss4.kmf", -15, -15, Hue::Red},
    {"turret1.kmf", 5, -12, Hue::Red},
};

struct Pixel {
    int r = 0, g = 0, b = 0;
};

bool Reads(Hue hue, const Pixel& p)
{
    switch (hue) {
    case Hue::Blue: return p.b > p.r + 25 && p.b >= p.g && p.b > 90;
    case Hue::Red: return p.r > p.g + 30 && p.r > p.b + 30 && p.r > 60;
    case Hue::Gold: return p.r > 150 && p.g > 90 && p.g < p.r && p.b + 40 < p.g;
    case Hue::Green: return p.g > p.r + 40 && p.g > p.b + 40;
    case Hue::Rock: return p.r > 45 && p.r >= p.b && p.r - p.b < 45;
    case Hue::Steel: return p.r > 50 && std::abs(p.r - p.b) < 35 && std::abs(p.g - p.b) < 35;
    }
    return false;
}

// The mean colour of the 9 x 9 pixels around where a point of the play
// plane shows in an 800 x 600 frame; with lit set, of those that stand out
// from the dark backdrop only (a thin shot covers a few of them).
Pixel MeanAround(const stbi_uc* px, int w, float x, float z, bool lit)
{
    const int cx = int(400 + x * 10), cy = int(300 - z * 10);
    Pixel sum;
    int n = 0;
    for (int y = cy - 4; y <= cy + 4; ++y)
        for (int xx = cx - 4; xx <= cx + 4; ++xx) {
            const stbi_uc* p = px + (size_t(y) * size_t(w) + size_t(xx)) * 3;
            if (lit && p[0] + p[1] + p[2] < 120) continue;
            sum.r += p[0];
            sum.g += p[1];
            sum.b += p[2];
            ++n;
        }
    return n ? Pixel{sum.r / n, sum.g / n, sum.b / n} : Pixel{};
}

std::filesystem::path GeneratedMedia() { return ProgramRun::GeneratedRun() / "Testing"; }

using Frame = std::unique_ptr<stbi_uc, void (*)(void*)>;

// The program with the kit's media, in play's look (no cover): stage runs
// on every pass from the third, when the game exists; the frame of pass
// shootAt comes back (800 x 600, RGB) and a copy stays beside the build for
// people to look at. Nothing may be missing by then.
Frame ShootInPlay(const std::function<void(int pass, TestDriftfold& game)>& stage, int shootAt, const char* copyName)
{
    Frame none(nullptr, stbi_image_free);
    EXPECT_TRUE(std::filesystem::exists(GeneratedMedia() / "Vantrel/Media/ship1.kmf"));
    ProgramRun run(1, 0);
    std::filesystem::copy(GeneratedMedia(), run.folder / "Testing", std::filesystem::copy_options::recursive);
    // The font ships next to the program, outside the media folder.
    std::filesystem::copy_file(ProgramRun::GeneratedRun() / "arial.kft", run.folder / "arial.kft");
    int missing = -1;
    ProgramRun::onPass = [&](int pass) {
        TestDriftfold* game = GetRunningGame();
        if (game && pass >= 3) {
            game->GetWorld()->fadeAlpha = 0.0f;
            stage(pass, *game);
        }
        if (pass == shootAt) {
            missing = g_MissingFileLog ? g_MissingFileLog->GetCount() : -1;
            PlatformPushKey(PlatformKey::PrintScreen, true);
        }
        if (pass == shootAt + 2) PlatformPushKey(PlatformKey::PrintScreen, false);
        if (pass == shootAt + 3) PlatformPushCloseRequest(g_AppWindow.GetHwnd());
    };
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(missing, 0);
    int w = 0, h = 0, channels = 0;
    Frame px(stbi_load("ScreenShot.bmp", &w, &h, &channels, 3), stbi_image_free);
    if (!px || w != 800 || h != 600) {
        ADD_FAILURE() << "no 800 x 600 frame";
        return none;
    }
    std::filesystem::copy_file("ScreenShot.bmp", std::filesystem::path(VANTREL_BINARY_DIR) / copyName,
                               std::filesystem::copy_options::overwrite_existing);
    return px;
}

}  // namespace

TEST(WorldLook, TemplatesReadInTheirColoursOverTheBackdrop)
{
    std::vector<Particles*> effects;
    const Frame px = ShootInPlay(
        [&](int pass, TestDriftfold& game) {
            Scene* scene = game.GetWorld()->scene.get();
            if (pass != 3) return;
            // Only the templates placed here show: the game's splash and its
            // drifting asteroids go.
            game.GetGame()->GetForm(kFormSplashScreen)->Show(false, false, true);
            game.GetWorld()->Reset(false);
            for (const Placed& p : kPlaced) {
                auto* mesh = new MeshKV(scene, p.mesh, "Testing\\Vantrel\\Media", nullptr, true);
                // Only the look counts here, not the bodies.
                mesh->SetPhysicsObject(nullptr);
                mesh->SetPosition({p.x, 0, p.z});
                scene->AddRenderObject(mesh);
            }
            for (const char* file : {"igExplode.kps", "igWarpRippleSml.kps"}) {
                auto* system = new Particles(scene, file, "Testing\\Vantrel\\Media", nullptr, true);
                scene->AddTransparentObject(system);
                effects.push_back(system);
            }
            const D3DXVECTOR3 at[2] = {{30, 0, -15}, {20, 0, -20}};
            const D3DXVECTOR3 blue{0.5f, 0.5f, 1.0f};
            effects[0]->Emit(&at[0], nullptr, nullptr, nullptr, -1, nullptr);
            effects[1]->Emit(&at[1], nullptr, &blue, nullptr, -1, nullptr);
        },
        12, "media-look.bmp");
    ASSERT_TRUE(px);
    const int w = 800;
    auto around = [&](float x, float z, bool lit) { return MeanAround(px.get(), w, x, z, lit); };
    for (const Placed& p : kPlaced) {
        const Pixel c = around(p.x, p.z, true);
        EXPECT_TRUE(Reads(p.hue, c)) << p.mesh << " shows " << c.r << " " << c.g << " " << c.b;
    }
    // The explosion burns bright (its sprite is one of four, at random: the
    // brightest pixel near it); the backdrop between the bodies stays dark.
    int brightest = 0;
    for (int y = 416; y < 496; ++y)
        for (int x = 660; x < 740; ++x) {
            const stbi_uc* p = px.get() + (size_t(y) * size_t(w) + size_t(x)) * 3;
            brightest = std::max(brightest, p[0] + p[1] + p[2]);
        }
    EXPECT_GT(brightest, 450);
    for (const auto& [x, z] : {std::pair{-35.0f, -27.0f}, {35.0f, 27.0f}, {0.0f, 11.0f}, {-30.0f, -5.0f}}) {
        const Pixel c = around(x, z, false);
        EXPECT_LT(c.r + c.g + c.b, 90) << "backdrop at " << x << " " << z;
    }
}

namespace {
// Held at a point of the plane, at rest.
void Hold(DFEntity* entity, const D3DXVECTOR3& p)
{
    entity->mesh->SetPosition(p);
    if (PhysicsObject* body = entity->mesh->GetPhysicsObject()) {
        body->SetPosition(p);
        body->SetLinearVelocity({0, 0, 0});
    }
}
}  // namespace

TEST(ShipLook, TheShipItsPodsFlameAndShotsReadInPlay)
{
    const Frame px = ShootInPlay(
        [](int pass, TestDriftfold& game) {
            DFWorld* world = game.GetWorld();
            if (pass == 3) {
                game.GetGame()->GetForm(kFormSplashScreen)->Show(false, false, true);
                game.GetGame()->GetForm(kFormInGame)->Show(true, false, true);
                world->Reset(false);
                DFShip* ship = world->SpawnShip(false, false);
                ASSERT_NE(ship, nullptr);
                // Flown by hand here: the pilot's flag keeps the cursor out.
                ship->autopilot = true;
                ship->aimDir = {1, 0, 0};
                const int32_t weapons[4] = {kWeaponLaser, kWeaponMissile, kWeaponSidewinder, kWeaponEmpty};
                std::copy(weapons, weapons + 4, ship->weapons);
                world->SpawnPod(true);
                world->SpawnPod(true);
                Hold(ship->pods[0], {-12, 0, 8});
                Hold(ship->pods[1], {-12, 0, -8});
            }
            DFShip* ship = world->GetShip();
            if (pass == 3 || !ship) return;
            Hold(ship, {-20, 0, 0});
            const D3DXQUATERNION right = QuaternionFromYawPitchRoll(kPi / 2, 0, 0);
            ship->mesh->SetOrientation(right);
            ship->mesh->GetPhysicsObject()->SetOrientation(right);
            ship->Boost(15.0f);
            if (pass == 8 || pass == 14) {
                ship->charge = 3.0f;
                for (int slot = 0; slot < 3; ++slot) ship->FireWeapon(slot);
                ship->charge = 0.0f;
            }
        },
        18, "ship-look.bmp");
    ASSERT_TRUE(px);
    const int w = 800;
    for (const auto& [what, x, z] : {std::tuple{"ship", -20.0f, 0.0f}, {"pod", -12.0f, 8.0f}, {"pod", -12.0f, -8.0f}}) {
        const Pixel c = MeanAround(px.get(), w, x, z, true);
        EXPECT_TRUE(Reads(Hue::Blue, c)) << what << " shows " << c.r << " " << c.g << " " << c.b;
    }
    // The flame glows blue behind the ship; the volley of cyan lasers ahead.
    const Pixel flame = MeanAround(px.get(), w, -22.0f, 0.0f, false);
    EXPECT_GT(flame.r + flame.g + flame.b, 200);
    EXPECT_GT(flame.b, flame.r + 20);
    const Pixel lasers = MeanAround(px.get(), w, -13.0f, 0.0f, false);
    EXPECT_GT(lasers.g, lasers.r + 30);
    EXPECT_GT(lasers.b, lasers.r + 30);
}
