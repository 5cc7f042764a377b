// Mouse: the polled mouse. Keeps held, newly-pressed and consumed states of
// four buttons, the cursor in back-buffer pixels with its movement and the
// wheel, and turns the cursor into a world-space pick ray through the current
// camera (perspective, or the editor's orthographic top, side and front views).
#pragma once

#include <cstdint>

#include "core/MathTypes.h"

class Mouse {
public:
    // The back buffer's (layout) size: the clamp rectangle and the pick rays use it.
    Mouse(int layoutWidth, int layoutHeight);
    ~Mouse();
    Mouse(const Mouse&) = delete;
    Mouse& operator=(const Mouse&) = delete;

    // Reads buttons, wheel and cursor. Only passes with a tick read anything,
    // so every state lasts one fixed step.
    void Update(bool tick);

    // Buttons 0 left, 1 right, 2 middle, 3 fourth; other indices answer false.
    bool IsDown(int button) const;
    // Held now, not held at the update before, and not consumed.
    bool IsNewPress(int button) const;
    // The button counts as not held until it is released.
    void Consume(int button);

    // After a device reset: the new back-buffer size bounds the cursor.
    void SetClampSize(int width, int height);

    int GetX() const { return m_x; }
    int GetY() const { return m_y; }
    void GetPosition(float& x, float& y) const { x = float(m_x); y = float(m_y); }
    int GetDeltaX() const { return m_dx; }
    int GetDeltaY() const { return m_dy; }
    void GetDelta(float& x, float& y) const { x = float(m_dx); y = float(m_dy); }
    int GetWheel() const { return m_wheel; }
    bool IsCursorShown() const { return m_cursorShown; }
    // Strictly inside: a cursor on an edge is outside.
    bool IsInRect(const IntRect& rect) const;

    void ShowCursor(bool show);
    void SavePosition();
    void RestorePosition();
    // clientRelative adds the client area's screen position.
    void SetPosition(int x, int y, bool clientRelative);
    void SetPositionV(const int point[2], bool clientRelative) { SetPosition(point[0], point[1], clientRelative); }

    // The ray under the cursor through the current camera; zero without one.
    D3DXVECTOR3 GetPickRayOrigin() const;
    D3DXVECTOR3 GetPickRayDirection() const;
    // Where the pick ray's line meets the plane; false (out untouched) when
    // they are parallel.
    bool PickOnPlane(const D3DXPLANE& plane, D3DXVECTOR3& out) const;
    // The cursor's offset from the view centre in an orthographic view.
    D3DXVECTOR3 GetOrthoOffset() const;

private:
    uint8_t m_down[4] = {};
    uint8_t m_previous[4] = {};
    uint8_t m_consumed[4] = {};
    int m_x = 0, m_y = 0;
    int m_dx = 0, m_dy = 0;
    int m_wheel = 0;
    IntRect m_clamp;
    int m_lastX = 0, m_lastY = 0;
    int m_savedX = 0, m_savedY = 0;
    bool m_cursorShown = true;
    int m_deltaMode = 0;  // 0: movement from the cursor; 1: from the device's relative motion
    bool m_clampOn = true;
    int m_layoutWidth, m_layoutHeight;

    D3DXVECTOR2 Cursor() const { return {float(m_x), float(m_y)}; }
};

// Created at engine start-up, deleted at shutdown.
extern Mouse* g_Mouse;
