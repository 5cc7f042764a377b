// Mouse: the polled mouse. Keeps held, newly-pressed and consumed states of
// four buttons, the cursor in back-buffer pixels with its movement and the
// wheel, and turns the cursor into a world-space pick ray through the camera
// its caller gives (perspective, or the editor's orthographic top, side and
// front views; scene/'s PickCameraOf describes a camera node). It reads the
// real mouse, or the frames of an input feed (core/InputFeed.h).
#pragma once

#include <cstdint>

#include "core/InputFeed.h"

#include "core/Math.h"
#include "core/MathTypes.h"

class Mouse {
public:
    // The back buffer's (layout) size: the clamp rectangle and the pick rays use it.
    Mouse(int layoutWidth_, int layoutHeight_);
    ~Mouse();
    Mouse(const Mouse&) = delete;
    Mouse& operator=(const Mouse&) = delete;

    // Reads buttons, wheel and cursor. Only passes with a tick read anything,
    // so every state lasts one fixed step.
    void Update(bool tick);
    // The same with the mouse's part of a frame.
    void Update(bool tick, const InputFrame& frame);
    // The real mouse's buttons, motion, wheel and cursor, into the frame;
    // the motion and wheel count from the last read.
    void ReadDevice(InputFrame& frame) const;

    // Buttons 0 left, 1 right, 2 middle, 3 fourth; other indices answer false.
    bool IsDown(int button) const;
    // Held now, not held at the update before, and not consumed.
    bool IsNewPress(int button) const;
    // The button counts as not held until it is released.
    void Consume(int button);

    // After a device reset: the new back-buffer size bounds the cursor.
    void SetClampSize(int width, int height);

    int GetX() const { return cursorX; }
    int GetY() const { return cursorY; }
    void GetPosition(float& x, float& y) const
    {
        x = float(cursorX);
        y = float(cursorY);
    }
    int GetDeltaX() const { return deltaX; }
    int GetDeltaY() const { return deltaY; }
    void GetDelta(float& x, float& y) const
    {
        x = float(deltaX);
        y = float(deltaY);
    }
    int GetWheel() const { return wheelDelta; }
    // The back buffer's size, which the cursor's pixels are of.
    IntSize GetLayoutSize() const { return {layoutWidth, layoutHeight}; }
    bool IsCursorShown() const { return cursorShown; }
    // Strictly inside: a cursor on an edge is outside.
    bool IsInRect(const IntRect& rect) const;

    void ShowCursor(bool show);
    void SavePosition();
    void RestorePosition();
    // clientRelative adds the client area's screen position.
    void SetPosition(int x, int y, bool clientRelative);
    void SetPositionV(const int point[2], bool clientRelative) { SetPosition(point[0], point[1], clientRelative); }

    // The ray under the cursor through the camera; the direction is a unit
    // vector in perspective.
    D3DXVECTOR3 GetPickRayOrigin(const PickCamera& camera) const;
    D3DXVECTOR3 GetPickRayDirection(const PickCamera& camera) const;
    // Where the pick ray's line meets the plane; false (out untouched) when
    // they are parallel.
    bool PickOnPlane(const PickCamera& camera, const D3DXPLANE& plane, D3DXVECTOR3& out) const;
    // The cursor's offset from the view centre in the camera's orthographic
    // view type (read also while the camera is in perspective).
    D3DXVECTOR3 GetOrthoOffset(const PickCamera& camera) const;

private:
    uint8_t down[4] = {};
    uint8_t previous[4] = {};
    uint8_t consumed[4] = {};
    int cursorX = 0, cursorY = 0;
    int deltaX = 0, deltaY = 0;
    int wheelDelta = 0;
    IntRect clamp;
    int lastX = 0, lastY = 0;
    int savedX = 0, savedY = 0;
    bool cursorShown = true;
    int deltaMode = 0;  // 0: movement from the cursor; 1: from the device's relative motion
    bool clampOn = true;
    int layoutWidth, layoutHeight;

    D3DXVECTOR2 Cursor() const { return {float(cursorX), float(cursorY)}; }
};

// Created at engine start-up, deleted at shutdown.
extern Mouse* g_Mouse;
