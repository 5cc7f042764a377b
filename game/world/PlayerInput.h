// PlayerInput: the keyboard, mouse and game pad read as the player's command,
// once a tick before the world's tick, which is handed it; and what an action
// of the game takes of them when it acts on the command (a click that
// respawned, the keys that paused, the Enter of a bomb), so that holding them
// does not act again. The only place the game's play reads the devices.
#pragma once

#include "game/entities/PlayerCommand.h"

class CameraKV;
class DFWorld;

// The command of this tick. The device the ship aims with follows the one
// last used (inputMode: the one of the last tick), and the command carries
// it: a mouse moved five pixels or more takes over (0); a pad takes over (1)
// only from the mouse, and only with one of the buttons play uses. The aim by
// that device: the cursor's point on the plane y = 0 through the camera, or
// the left stick's direction; the last aim again without either. Fire on the
// left button or pad button 4, boost on the right button or pad button 5 or
// 11, a bomb on Enter, the middle button or pad button 7, a respawn on a new
// left click or pad button 4, the pause on Escape or Space.
PlayerCommand ReadPlayerCommand(int inputMode, const CameraKV* camera);
// The command for the world's next tick: read as above from the world's input
// mode, aimed through the current camera (the host's scene's, else the
// world's play scene's).
PlayerCommand ReadPlayerCommand(const DFWorld& world);
// The left click that brought a new ship is used up.
void TakeRespawnClick();
// Escape and Space are used up by the pause.
void TakePauseKeys();
// Enter, when it is down, is used up wherever a bomb could drop.
void TakeBombKey();
