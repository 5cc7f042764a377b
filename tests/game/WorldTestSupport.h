// The world's tests: the game built on small media of the tests' own (every
// form, the display's labels, bodies of exact radii), the keyboard, mouse
// and pad fed below the devices as the replays feed them, and one host pass
// per tick in the program's order (forms, scene, physics, game).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "GameTestSupport.h"
#include "core/GamePad.h"
#include "core/InputFeed.h"
#include "core/Keyboard.h"
#include "core/Mouse.h"
#include "core/Random.h"
#include "effects/Particles.h"
#include "game/entities/DFShip.h"
#include "game/entities/WorldTemplates.h"
#include "game/levels/DFLevel.h"
#include "game/shell/DFGame.h"
#include "game/world/DFWorld.h"
#include "physics/PhysicsObject.h"
#include "scene/MeshKV.h"
#include "ui/UIBaseControl.h"
#include "ui/UIForm.h"
#include "ui/UIFormManager.h"

// The frame of the next poll: what a test holds now.
class HeldInput : public InputFeed {
public:
    bool Read(InputFrame& out) override
    {
        out = frame;
        return true;
    }
    InputFrame frame;
};

class WorldTest : public GameTest {
protected:
    using GameTest::GameTest;

    void SetUp() override
    {
        GameTest::SetUp();
        WriteShellForms();
        const std::string label = "$label {\r\n\t$name\t\"%\"\r\n}\r\n";
        auto labels = [&](std::initializer_list<const char*> names) {
            std::string blocks;
            for (const char* n : names) blocks += std::string(label).replace(label.find('%'), 1, n);
            return blocks;
        };
        WriteMedia("uiInGame.kfr",
                   FormText("uiInGame", labels({"lbScore", "lbHiScore", "lbProgress", "lbMultiplier"})));
        WriteMedia("uiJITT.kfr", FormText("uiJITT", labels({"lbMessage"})));
        // The same draws on every run, whatever ran before.
        SetRandomSeed(1);
        keyboard.emplace(g_Keyboard, false, false);
        mouse.emplace(g_Mouse, 800, 600);
        pad.emplace(g_GamePad);
        SetInputFeed(&input);
    }
    // The kit's own forms (from media/forms), the effect sets the build made
    // for them, and the kit's text tables (from media/text).
    void UseKitMedia(std::initializer_list<const char*> forms, std::initializer_list<const char*> tables)
    {
        for (const char* name : forms)
            WriteMedia(std::string(name) + ".kfr",
                       ReadFile(std::string(VANTREL_SOURCE_DIR) + "/media/forms/" + name + ".kfr"));
        const std::filesystem::path built = std::filesystem::path(VANTREL_BINARY_DIR) / "run/Testing/Vantrel/Media";
        if (std::filesystem::exists(built))
            for (const auto& entry : std::filesystem::directory_iterator(built))
                if (entry.path().extension() == ".kfx")
                    WriteMedia(entry.path().filename().string(), ReadFile(entry.path().string()));
        for (const char* table : tables)
            WriteMedia(table, ReadFile(std::string(VANTREL_SOURCE_DIR) + "/media/text/" + table));
    }
    void TearDown() override
    {
        StopGame();
        SetInputFeed(nullptr);
        pad.reset();
        mouse.reset();
        keyboard.reset();
        GameTest::TearDown();
    }

    // The three looks of a rock kind ("asteroidB", "metalM") as bodies of
    // category 3 with that radius and density.
    void WriteRocks(const std::string& kind, float radius = 2.0f, float density = 1.0f)
    {
        for (int look = 1; look <= 3; ++look) WriteMesh(kind + std::to_string(look) + ".kmf", 3, radius, density);
    }

    // The game, then a fresh world without asteroids.
    DFWorld& StartWorld()
    {
        StartGame();
        World().Reset(false);
        return World();
    }
    // A pilot's game in play, as a launch makes it: the display showing, a
    // long level running and a ship.
    DFShip* StartPlay()
    {
        StartWorld();
        Shell().SetGameInPlay(GameInPlay::kPilots);
        Form(kFormInGame)->Show(true, false, true);
        World().GetLevel()->running = true;
        World().GetLevel()->duration = 1000.0f;
        return World().SpawnShip(false, false);
    }
    UIForm* Form(int form) { return Shell().GetForm(form); }

    // One pass of the program: the devices read the frame, then the forms,
    // the host's scene, the physics step and the game.
    void Step(const InputFrame& frame = InputFrame())
    {
        input.frame = frame;
        PollInputDevices(true);
        g_UIFormManager->Update(kTick);
        Tick();
    }
    // One pass with the cursor over the control's middle, or far off it.
    void PointAt(const UIBaseControl* control, bool press = false)
    {
        InputFrame f;
        if (control) {
            const IntRect r = control->GetScreenRect(true);
            f.cursorX = (r.left + r.right) / 2;
            f.cursorY = (r.top + r.bottom) / 2;
        }
        f.mouse.buttons[0] = press ? 0x80 : 0;
        Step(f);
    }
    void Click(const UIBaseControl* control)
    {
        PointAt(control);
        PointAt(control, true);
        PointAt(control, false);
    }
    static InputFrame Key(int key)
    {
        InputFrame f;
        f.keys[key] = 0x80;
        return f;
    }
    static InputFrame Button(int button)
    {
        InputFrame f;
        f.mouse.buttons[button] = 0x80;
        return f;
    }
    static InputFrame PadButton(int logicalButton)
    {
        // The logical buttons as a controller's XInput bits give them.
        const uint16_t bits[16] = {PAD_START, PAD_BACK, PAD_LEFT_THUMB, PAD_RIGHT_THUMB, PAD_A, PAD_B, PAD_X, PAD_Y};
        InputFrame f;
        f.padConnected = true;
        f.pad.buttons = bits[logicalButton];
        return f;
    }

    // The world's lists hold their entities by owning pointers.
    template <class T>
    static D3DXVECTOR3 PositionOf(const std::unique_ptr<T>& e)
    {
        return PositionOf(e.get());
    }
    template <class T>
    static PhysicsObject* BodyOf(const std::unique_ptr<T>& e)
    {
        return BodyOf(e.get());
    }
    static D3DXVECTOR3 PositionOf(const DFEntity* e)
    {
        D3DXVECTOR3 p;
        e->mesh->GetPosition(&p, false);
        return p;
    }
    static PhysicsObject* BodyOf(const DFEntity* e) { return e->mesh->GetPhysicsObject(); }
    // Bodies for every type a key spawns, and the ship.
    void WriteBodies()
    {
        for (const char* size : {"B", "M", "S"})
            for (int i = 1; i <= 3; ++i)
                WriteMesh(std::string("asteroid") + size + std::to_string(i) + ".kmf", 3, 1.0f);
        for (int i = 1; i <= 4; ++i) WriteMesh("ambient" + std::to_string(i) + ".kmf", 3, 1.5f);
        for (int i = 1; i <= 8; ++i) WriteMesh("enemy" + std::to_string(i) + ".kmf", 5, 1.0f);
        for (int i = 1; i <= 6; ++i) WriteMesh("boss" + std::to_string(i) + ".kmf", 8, 3.0f);
        WriteMesh("ship1.kmf", 1, 1.0f);
    }
    // Every shot's look with a small body of its side's category.
    void WriteShotMeshes()
    {
        for (const char* name :
             {"weapon_bullet.kmf", "weapon_missile.kmf", "weapon_sidewinder.kmf", "weapon_laser.kmf"})
            WriteMesh(name, 4, 0.25f);
        for (const char* name : {"enemy_bullet.kmf", "enemy_missile.kmf", "enemy_sidewinder.kmf"})
            WriteMesh(name, 2, 0.25f);
    }
    // A particle system of default settings under the world's file name.
    void WriteParticles(const std::string& name)
    {
        Particles system(nullptr, nullptr, name.c_str());
        ASSERT_TRUE(system.HasSettings());
        system.SaveAs((kMedia + name).c_str());
    }
    // The entity the contact callbacks find on the body.
    static const void* CarriedBy(const DFEntity* e) { return *BodyOf(e)->GetUserDataSlot(0); }
    // Puts an entity's node and body at a point.
    static void MoveTo(DFEntity* e, const D3DXVECTOR3& p)
    {
        e->mesh->SetPosition(p);
        if (PhysicsObject* body = BodyOf(e)) body->SetPosition(p);
    }

    HeldInput input;
    std::optional<ScopedSingleton<Keyboard>> keyboard;
    std::optional<ScopedSingleton<Mouse>> mouse;
    std::optional<ScopedSingleton<GamePad>> pad;
};
