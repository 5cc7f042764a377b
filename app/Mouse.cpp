/*
 * Polled mouse, driven by Update once per fixed step. The cursor comes from the platform in
 * back-buffer coordinates, and movement comes either from the cursor's change or from the device's
 * relative motion. Each of the four buttons keeps a held, a previous and a consumed flag. The pick
 * functions read g_CurrentCamera at each call and cast the cursor through it using the layout
 * size, which SetClampSize keeps equal to the clamp rectangle.
 */
#include "app/Mouse.h"

#include "core/Geometry.h"
#include "core/Math.h"
#include "platform/Input.h"
#include "scene/CameraKV.h"

Mouse* g_Mouse = nullptr;

namespace {

bool ValidButton(int button) { return button >= 0 && button < 4; }

// The current camera as picking sees it; false without a camera or in an
// orthographic view of unknown type, which has no ray.
bool CurrentPickCamera(PickCamera& out)
{
    const CameraKV* camera = g_CurrentCamera;
    if (!camera) return false;
    out.position = camera->GetPosition();
    out.view = camera->GetView();
    out.projection = camera->GetProjection();
    out.orthographic = camera->IsOrthographic();
    out.orthoType = camera->GetOrthoType();
    out.orthoWidth = camera->GetOrthoSize().x;
    out.orthoHeight = camera->GetOrthoSize().y;
    out.farDistance = camera->GetFar();
    // The fields are filled even when false is returned; orthographic types outside 0 to 2 have no
    // ray.
    return !out.orthographic || (out.orthoType >= 0 && out.orthoType <= 2);
}

}  // namespace

Mouse::Mouse(int layoutWidth, int layoutHeight)
    : m_clamp{0, 0, layoutWidth, layoutHeight}, m_layoutWidth(layoutWidth), m_layoutHeight(layoutHeight)
{
    // Until the first update the position is the cursor's screen position.
    if (!PlatformGetCursorScreenPosition(m_x, m_y)) m_x = m_y = 0;
    m_lastX = m_x;
    m_lastY = m_y;
}

Mouse::~Mouse() = default;

void Mouse::Update(bool tick)
{
    if (!tick) return;
    PlatformMouseState device;
    PlatformReadMouse(device);

    int x = 0, y = 0;
    if (PlatformGetCursorPosition(m_layoutWidth, m_layoutHeight, x, y)) {
        m_x = x;
        m_y = y;
        // In cursor mode the movement is the change since the last successful read: going from
        // (100, 50) to (110, 45) gives 10 and -5. When the read fails, the last movement stays.
        if (m_deltaMode == 0) {
            m_dx = m_x - m_lastX;
            m_dy = m_y - m_lastY;
        }
        m_lastX = m_x;
        m_lastY = m_y;
    }
    if (m_clampOn) {
        if (m_x < m_clamp.left) m_x = 0;
        if (m_y < m_clamp.top) m_y = 0;
        if (m_x > m_clamp.right) m_x = m_clamp.right;
        if (m_y > m_clamp.bottom) m_y = m_clamp.bottom;
    }
    if (m_deltaMode == 1) {
        m_dx = device.dx;
        m_dy = device.dy;
    }
    m_wheel = device.wheel;
    for (int i = 0; i < 4; ++i) {
        m_previous[i] = m_down[i];
        // Bit 0x80 of the device's button byte means held; m_previous keeps the last step's state
        // for IsNewPress, and releasing a button ends its consumption.
        m_down[i] = (device.buttons[i] & 0x80) ? 1 : 0;
        if (!m_down[i]) m_consumed[i] = 0;
    }
}

bool Mouse::IsDown(int button) const { return ValidButton(button) && m_down[button] && !m_consumed[button]; }

bool Mouse::IsNewPress(int button) const { return IsDown(button) && !m_previous[button]; }

void Mouse::Consume(int button)
{
    if (ValidButton(button)) m_consumed[button] = 1;
}

void Mouse::SetClampSize(int width, int height)
{
    m_clamp.right = width;
    m_clamp.bottom = height;
    // The back buffer always has the layout size; the rays follow it.
    m_layoutWidth = width;
    m_layoutHeight = height;
}

bool Mouse::IsInRect(const IntRect& r) const
{
    return r.left < m_x && m_x < r.right && r.top < m_y && m_y < r.bottom;
}

void Mouse::ShowCursor(bool show)
{
    if (show == m_cursorShown) return;
    PlatformShowCursor(show);
    m_cursorShown = show;
}

void Mouse::SavePosition() { PlatformGetCursorScreenPosition(m_savedX, m_savedY); }

void Mouse::RestorePosition()
{
    m_x = m_savedX;
    m_y = m_savedY;
    PlatformSetCursorScreenPosition(m_savedX, m_savedY);
}

void Mouse::SetPosition(int x, int y, bool clientRelative)
{
    // m_x and m_y take the coordinates as given; only the platform cursor gets the client origin
    // added.
    m_x = x;
    m_y = y;
    if (clientRelative) {
        int ox = 0, oy = 0;
        PlatformGetClientOrigin(ox, oy);
        x += ox;
        y += oy;
    }
    PlatformSetCursorScreenPosition(x, y);
}

D3DXVECTOR3 Mouse::GetPickRayOrigin() const
{
    PickCamera camera;
    if (!CurrentPickCamera(camera)) return {0, 0, 0};
    return PickRayOrigin(Cursor(), camera, {m_layoutWidth, m_layoutHeight});
}

D3DXVECTOR3 Mouse::GetPickRayDirection() const
{
    PickCamera camera;
    if (!CurrentPickCamera(camera)) return {0, 0, 0};
    const D3DXVECTOR3 d = PickRayDirection(Cursor(), camera, {m_layoutWidth, m_layoutHeight});
    // Only a perspective direction is normalized; an orthographic one is returned as
    // PickRayDirection gives it.
    return camera.orthographic ? d : VectorNormalize(d);
}

bool Mouse::PickOnPlane(const D3DXPLANE& plane, D3DXVECTOR3& out) const
{
    return RayPlaneIntersect(GetPickRayOrigin(), GetPickRayDirection(), plane, out);
}

D3DXVECTOR3 Mouse::GetOrthoOffset() const
{
    const CameraKV* camera = g_CurrentCamera;
    if (!camera) return {0, 0, 0};
    // Offsets run from -0.5 to 0.5 of the view: x 600 in an 800-wide layout gives 0.25, and with
    // an ortho width of 20 that is 5 units. Screen y grows downward, hence the negated terms.
    const float ox = float(m_x) / float(m_layoutWidth) - 0.5f;
    const float oy = float(m_y) / float(m_layoutHeight) - 0.5f;
    const D3DXVECTOR2 size = camera->GetOrthoSize();
    switch (camera->GetOrthoType()) {
    // Type 0 spreads the offset over x and z, type 1 over y and z, and type 2 over x and y.
    case 0: return {ox * size.x, 0, -oy * size.y};
    case 1: return {0, -oy * size.y, -ox * size.x};
    case 2: return {ox * size.x, -oy * size.y, 0};
    default: return {0, 0, 0};
    }
}
