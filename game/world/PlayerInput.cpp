/*
 * Builds one PlayerCommand per tick from whichever keyboard, mouse and pad globals exist; a
 * missing device reads as nothing pressed. The input mode first follows the device last used, and
 * only that device gives the aim. Fire, boost, bomb, respawn and pause combine all devices. The
 * world calls the Take functions after acting on a command, so the same held input does not act
 * again.
 */
#include "game/world/PlayerInput.h"

#include <cmath>
#include <cstdlib>
#include <optional>

#include "core/GamePad.h"
#include "core/Keyboard.h"
#include "core/Math.h"
#include "core/Mouse.h"
#include "game/world/DFWorld.h"
#include "scene/CameraKV.h"
#include "scene/Scene.h"
#include "scene/SceneHost.h"

namespace {
// The pad's buttons in play: fire, boost (and the right trigger), bomb.
constexpr int kPadFire = PAD_BUTTON_A;
constexpr int kPadBoost = PAD_BUTTON_B;
constexpr int kPadBomb = PAD_BUTTON_Y;
// Mouse buttons: fire, boost, bomb.
constexpr int kMouseFire = 0;
constexpr int kMouseBoost = 1;
constexpr int kMouseBomb = 2;
// A mouse moved this many pixels along x or y takes the aim back.
constexpr int kMouseTakeOver = 5;

bool PadConnected() { return g_GamePad && g_GamePad->IsConnected(); }
bool PadDown(int button) { return PadConnected() && g_GamePad->IsDown(button); }
bool MouseDown(int button) { return g_Mouse && g_Mouse->IsDown(button); }
bool MouseNewPress(int button) { return g_Mouse && g_Mouse->IsNewPress(button); }

InputMode FollowInputDevice(int inputMode)
{
    // The mouse is checked first, so moving it wins over a pad button pressed in the same tick. A
    // delta of (-5, 0) takes over; (4, 4) does not.
    if (g_Mouse &&
        (std::abs(g_Mouse->GetDeltaX()) >= kMouseTakeOver || std::abs(g_Mouse->GetDeltaY()) >= kMouseTakeOver))
        return kInputMouse;
    // The pad takes over only from mouse mode; any other mode passes through unchanged.
    if (inputMode == kInputMouse && (PadDown(kPadFire) || PadDown(kPadBoost) || PadDown(kPadBomb))) return kInputPad;
    return InputMode(inputMode);
}
}  // namespace

PlayerCommand ReadPlayerCommand(int inputMode, const CameraKV* camera)
{
    PlayerCommand c;
    c.inputMode = FollowInputDevice(inputMode);
    c.aim = AimKind::kHold;
    if (c.inputMode == kInputPad) {
        const D3DXVECTOR2 stick = g_GamePad ? g_GamePad->GetLeftStick(true, false) : D3DXVECTOR2{0.0f, 0.0f};
        // Dividing by the length normalizes the stick. (0.3, 0.4) has length 0.5 and gives the aim
        // (0.6, 0, 0.8), with the stick's y mapped to world z.
        const float length = std::sqrt(stick.x * stick.x + stick.y * stick.y);
        // A stick at rest keeps the aim.
        if (length > 0.0f) {
            c.aim = AimKind::kDirection;
            c.aimAt = {stick.x / length, 0.0f, stick.y / length};
        }
    } else if (g_Mouse) {
        const std::optional<PickCamera> pick = camera ? PickCameraOf(camera) : std::nullopt;
        D3DXPLANE plane;
        // The pick plane is y = 0 with an upward normal, the plane the aim point lies on.
        PlaneFromPointNormal({0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, plane);
        D3DXVECTOR3 hit;
        // Without a camera, or when the cursor does not hit the plane, the aim stays kHold.
        if (pick && g_Mouse->PickOnPlane(*pick, plane, hit)) {
            c.aim = AimKind::kPoint;
            c.aimAt = hit;
        }
    }
    c.mouseFire = MouseDown(kMouseFire);
    c.fireHeld = c.mouseFire || PadDown(kPadFire);
    c.firePressed = MouseNewPress(kMouseFire) || (PadConnected() && g_GamePad->IsNewPress(kPadFire));
    c.boost = MouseDown(kMouseBoost) || PadDown(kPadBoost) || PadDown(PAD_BUTTON_RIGHT_TRIGGER);
    c.bomb = (g_Keyboard && g_Keyboard->IsKeyDown(KEY_ENTER)) || MouseNewPress(kMouseBomb) || PadDown(kPadBomb);
    // On the mouse only a new press respawns, while the pad's fire button counts for as long as it
    // is held.
    c.respawn = MouseNewPress(kMouseFire) || PadDown(kPadFire);
    c.pause = g_Keyboard && (g_Keyboard->IsKeyDown(KEY_ESCAPE) || g_Keyboard->IsKeyDown(KEY_SPACE));
    return c;
}

PlayerCommand ReadPlayerCommand(const DFWorld& world)
{
    Scene* hostScene = g_SceneHost ? g_SceneHost->GetScene() : nullptr;
    const CameraKV* camera = hostScene ? hostScene->GetCamera() : nullptr;
    // When the host's scene has no camera, the world's play scene camera is used.
    if (!camera && world.scene) camera = world.scene->GetCamera();
    return ReadPlayerCommand(world.inputMode, camera);
}

void TakeRespawnClick()
{
    if (g_Mouse) g_Mouse->Consume(kMouseFire);
}

void TakePauseKeys()
{
    if (!g_Keyboard) return;
    g_Keyboard->Consume(KEY_ESCAPE);
    g_Keyboard->Consume(KEY_SPACE);
}

void TakeBombKey()
{
    if (g_Keyboard) g_Keyboard->IsKeyDown(KEY_ENTER, true);
}
