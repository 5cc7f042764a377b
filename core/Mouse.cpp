/*
 * Update takes a frame, either read from the device by ReadDevice or given by an input feed. It
 * copies the cursor, measures movement before clamping, clamps, and then shifts each button's held
 * state into previous. IsDown, IsNewPress and Consume read the three button arrays. The pick
 * functions turn cursor pixels and the layout size into world rays through the geometry helpers.
 * Update must run once per tick for previous to mean the tick before.
 */
#include "core/Mouse.h"

#include "core/Geometry.h"
#include "core/Math.h"
#include "platform/Input.h"

Mouse* g_Mouse = nullptr;

namespace {

// Four buttons, matching the size of the state arrays.
bool ValidButton(int button) { return button >= 0 && button < 4; }

}  // namespace

Mouse::Mouse(int layoutWidth_, int layoutHeight_)
    : clamp{0, 0, layoutWidth_, layoutHeight_}, layoutWidth(layoutWidth_), layoutHeight(layoutHeight_)
{
    // Until the first update the position is the cursor's screen position.
    if (!PlatformGetCursorScreenPosition(cursorX, cursorY)) cursorX = cursorY = 0;
    // Seeding last makes the first delta count from this position.
    lastX = cursorX;
    lastY = cursorY;
}

Mouse::~Mouse() = default;

void Mouse::ReadDevice(InputFrame& frame) const
{
    PlatformReadMouse(frame.mouse);
    // Until the cursor has been seen over the window it stays where it was.
    if (!PlatformGetCursorPosition(layoutWidth, layoutHeight, frame.cursorX, frame.cursorY)) {
        frame.cursorX = cursorX;
        frame.cursorY = cursorY;
    }
}

void Mouse::Update(bool tick)
{
    if (!tick) return;
    InputFrame frame;
    ReadDevice(frame);
    // The feed path calls the frame overload directly and skips this device read.
    Update(tick, frame);
}

void Mouse::Update(bool tick, const InputFrame& frame)
{
    if (!tick) return;
    const PlatformMouseState& device = frame.mouse;
    cursorX = frame.cursorX;
    cursorY = frame.cursorY;
    // Movement is measured against the unclamped last position. For example, with right 800, last
    // 790 and cursor 805: deltaX is 15, cursorX clamps to 800, and last becomes 805.
    if (deltaMode == 0) {
        deltaX = cursorX - lastX;
        deltaY = cursorY - lastY;
    }
    lastX = cursorX;
    lastY = cursorY;
    // Left and top of the clamp start at 0, and SetClampSize moves only right and bottom.
    if (clampOn) {
        if (cursorX < clamp.left) cursorX = 0;
        if (cursorY < clamp.top) cursorY = 0;
        if (cursorX > clamp.right) cursorX = clamp.right;
        if (cursorY > clamp.bottom) cursorY = clamp.bottom;
    }
    // The device's relative counts do not depend on the cursor or the clamping.
    if (deltaMode == 1) {
        deltaX = device.dx;
        deltaY = device.dy;
    }
    wheelDelta = device.wheel;
    for (int i = 0; i < 4; ++i) {
        previous[i] = down[i];
        // The high bit of each device button byte marks it held.
        down[i] = (device.buttons[i] & 0x80) ? 1 : 0;
        // A consumed button stays hidden from IsDown and IsNewPress until an update sees it
        // released.
        if (!down[i]) consumed[i] = 0;
    }
}

bool Mouse::IsDown(int button) const { return ValidButton(button) && down[button] && !consumed[button]; }

// This is true for one tick only, because the next Update copies down into previous.
bool Mouse::IsNewPress(int button) const { return IsDown(button) && !previous[button]; }

void Mouse::Consume(int button)
{
    if (ValidButton(button)) consumed[button] = 1;
}

void Mouse::SetClampSize(int width, int height)
{
    clamp.right = width;
    clamp.bottom = height;
    // The back buffer always has the layout size; the rays follow it.
    layoutWidth = width;
    layoutHeight = height;
}

bool Mouse::IsInRect(const IntRect& r) const
{
    return r.left < cursorX && cursorX < r.right && r.top < cursorY && cursorY < r.bottom;
}

void Mouse::ShowCursor(bool show)
{
    // Only a change reaches the platform, so repeating the current value does nothing.
    if (show == cursorShown) return;
    PlatformShowCursor(show);
    cursorShown = show;
}

void Mouse::SavePosition() { PlatformGetCursorScreenPosition(savedX, savedY); }

void Mouse::RestorePosition()
{
    cursorX = savedX;
    cursorY = savedY;
    PlatformSetCursorScreenPosition(savedX, savedY);
}

void Mouse::SetPosition(int x, int y, bool clientRelative)
{
    cursorX = x;
    cursorY = y;
    if (clientRelative) {
        int ox = 0, oy = 0;
        PlatformGetClientOrigin(ox, oy);
        x += ox;
        y += oy;
    }
    PlatformSetCursorScreenPosition(x, y);
}

D3DXVECTOR3 Mouse::GetPickRayOrigin(const PickCamera& camera) const
{
    return PickRayOrigin(Cursor(), camera, {layoutWidth, layoutHeight});
}

D3DXVECTOR3 Mouse::GetPickRayDirection(const PickCamera& camera) const
{
    const D3DXVECTOR3 d = PickRayDirection(Cursor(), camera, {layoutWidth, layoutHeight});
    // Orthographic pick rays are parallel, so the direction is returned as the helper builds it.
    return camera.orthographic ? d : VectorNormalize(d);
}

bool Mouse::PickOnPlane(const PickCamera& camera, const D3DXPLANE& plane, D3DXVECTOR3& out) const
{
    return RayPlaneIntersect(GetPickRayOrigin(camera), GetPickRayDirection(camera), plane, out);
}

D3DXVECTOR3 Mouse::GetOrthoOffset(const PickCamera& camera) const
{
    // Gives the fraction of the view from its centre. For example, cursorX 600 on width 800 gives
    // 0.25; y grows downward, so the cases negate it.
    const float ox = float(cursorX) / float(layoutWidth) - 0.5f;
    const float oy = float(cursorY) / float(layoutHeight) - 0.5f;
    switch (camera.orthoType) {
    // Type 0 puts the horizontal offset on x and the vertical on -z; with orthoWidth 20, the 0.25
    // above becomes x 5. Type 1 uses y and -z, type 2 uses x and y, and any other type gives zero.
    case 0: return {ox * camera.orthoWidth, 0, -oy * camera.orthoHeight};
    case 1: return {0, -oy * camera.orthoHeight, -ox * camera.orthoWidth};
    case 2: return {ox * camera.orthoWidth, -oy * camera.orthoHeight, 0};
    default: return {0, 0, 0};
    }
}
