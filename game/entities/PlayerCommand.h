// PlayerCommand: what a pilot asks of its ship on one tick, in one form for
// the player and for the autopilot: where the ship points, the trigger held
// and newly pressed, a boost and a bomb. The player's is read from the
// keyboard, mouse and pad once a tick (PlayerInput.h), together with what
// the player asks of the game around the ship, and handed to the world's
// tick, which hands it to the player's ship; the autopilot makes its own for
// the ship it flies.
#pragma once

#include <cstdint>

#include "core/MathTypes.h"

// The device the player's ship aims with: the one last used.
enum InputMode : int32_t { kInputMouse = 0, kInputPad = 1 };

enum class AimKind : uint8_t {
    kKeep,  // the heading stays as it is
    kHold,  // the ship faces its last aim again
    kPoint,  // toward a point of the play plane (the cursor's)
    kDirection,  // along a unit direction of the plane (the stick's)
    kHeading,  // turned to an orientation (the autopilot's steering)
};

struct PlayerCommand {
    AimKind aim = AimKind::kKeep;
    D3DXVECTOR3 aimAt;  // the point or the direction
    D3DXQUATERNION heading{0.0f, 0.0f, 0.0f, 1.0f};
    // The player's trigger; the autopilot holds it to fire what is ready.
    bool fireHeld = false;
    bool firePressed = false;
    bool boost = false;
    bool bomb = false;

    // The player's alone, for the game around the ship.
    InputMode inputMode = kInputMouse;  // the device the player aims with: the one last used
    bool mouseFire = false;  // the trigger held on the mouse (a dodger watches for it)
    bool respawn = false;  // a new ship, asked for by a click or the pad
    bool pause = false;  // Escape or Space
};
