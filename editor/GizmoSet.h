// GizmoSet: the handles the editor draws at the pivot for the current tool
// (the axis tripod, the translate arrows, the rotate rings, the local axes),
// the tests that find the handle under the mouse, and what a drag of a handle
// keeps: the active handle, its drag plane, the rotate grab and angle, and the
// translate gizmo's press-time size.
#pragma once

#include <cstdint>
#include <string>

#include "core/MathTypes.h"

class EditorHost;
class Font;

// Gizmo handle codes (activeHandle): the translate gizmo's axes and plane
// squares, the rotate gizmo's rings, view ring and free-rotation sphere; the
// local-axes gizmo uses the axis codes.
enum GizmoHandle : int {
    kHandleNone = 0,
    kHandleX = 1,
    kHandleY = 2,
    kHandleZ = 3,
    kHandleXY = 4,
    kHandleXZ = 5,
    kHandleYZ = 6,
    kHandleViewRing = 7,
    kHandleFree = 8,
};

// The gizmo meshes: an arrow head along +X with its tip at the origin, a unit
// circle in the XY plane as a line strip, and a unit disc as a triangle fan
// list.
struct GizmoMeshes {
    static constexpr int kConeVertexCount = 10, kConeTriangleCount = 16;
    static constexpr int kRingPointCount = 46, kDiscVertexCount = 47, kDiscTriangleCount = 45;
    D3DXVECTOR3 coneVertices[kConeVertexCount];
    uint16_t coneIndices[kConeTriangleCount * 3];
    D3DXVECTOR3 ringVertices[kRingPointCount];
    D3DXVECTOR3 discVertices[kDiscVertexCount];
    uint16_t discIndices[kDiscTriangleCount * 3];
    GizmoMeshes();
};

// The rotation label's text: the angle in degrees in the component of its axis.
std::string FormatRotateAngleLabel(int handle, float angleRadians);

class GizmoSet {
public:
    explicit GizmoSet(EditorHost& host_) : host(host_) {}
    GizmoSet(const GizmoSet&) = delete;
    GizmoSet& operator=(const GizmoSet&) = delete;

    // The font of the rotation label (the font manager's).
    void SetLabelFont(Font* font) { labelFont = font; }

    // Draws the tool's handle set at the point; colour, when given, replaces
    // the axis colours; keepScale refreshes the translate gizmo's size even
    // while the left button is down.
    void DrawGizmo(int tool, const D3DXVECTOR3& at, int handle, const D3DXVECTOR3* colour, bool keepScale);
    // One world-space line, always in front.
    static void DrawLine(const D3DXVECTOR3& from, const D3DXVECTOR3& to, const D3DXVECTOR3& colour);
    // The handle under the mouse for the tool (0 none); out receives the plane
    // a drag of it moves on (left as it was when nothing is hit).
    int HitTestGizmo(int tool, const D3DXVECTOR3& at, D3DXPLANE& out);
    int HitTestTranslateGizmo(const D3DXVECTOR3& at, D3DXPLANE& out);
    int HitTestRotateGizmo(const D3DXVECTOR3& at, D3DXPLANE& out);
    int HitTestLocalAxesGizmo(const D3DXVECTOR3& at, D3DXPLANE& out);
    // The orthographic window's width scaled, or the camera's distance: the
    // gizmos are sized by it so that they keep their size on screen.
    static float GetViewScaleAt(const D3DXVECTOR3& point);

    // The handle under a drag (0 none).
    int GetActiveHandle() const { return activeHandle; }
    void SetActiveHandle(int handle) { activeHandle = handle; }
    // A press: the tool's handle under the mouse becomes the active one, and
    // the plane its drag moves on the drag plane.
    void PickHandle(int tool, const D3DXVECTOR3& at) { activeHandle = HitTestGizmo(tool, at, dragPlane); }
    // A rotate drag starts its angle from zero, and adds each step to it.
    void BeginRotateDrag() { rotateAngle = 0.0f; }
    void AddRotateAngle(float radians) { rotateAngle += radians; }

    const GizmoMeshes& GetGizmoMeshes() const { return gizmoMeshes; }
    float GetGizmoScale() const { return gizmoScale; }
    const D3DXPLANE& GetDragPlane() const { return dragPlane; }
    const D3DXVECTOR3& GetRotateGrabDirection() const { return rotateGrabDirection; }
    const D3DXVECTOR3& GetRotateTangent() const { return rotateTangent; }
    float GetRotateAngle() const { return rotateAngle; }
    bool IsGizmoHidden() const { return gizmoHidden; }
    bool IsGizmoEnabled() const { return gizmoEnabled; }

private:
    void DrawAxisTripod(const D3DXVECTOR3& at);
    void DrawTranslateGizmo(const D3DXVECTOR3& at, int handle, const D3DXVECTOR3* colour, bool keepScale);
    void DrawRotateGizmo(const D3DXVECTOR3& at, int handle, const D3DXVECTOR3* colour);
    void DrawRotateAngleLabel(const D3DXVECTOR3& at, int handle);
    void DrawLocalAxesGizmo(const D3DXVECTOR3& at, int handle, const D3DXVECTOR3* colour);
    // The drag plane for an axis: of the two planes through the pivot that
    // hold it, the one facing the camera more.
    static D3DXPLANE AxisDragPlane(const D3DXVECTOR3& at, const D3DXVECTOR3& axis);

    EditorHost& host;
    Font* labelFont = nullptr;
    int activeHandle = kHandleNone;
    bool gizmoHidden = false;
    bool gizmoEnabled = true;
    float gizmoScale = 0.0f;
    D3DXPLANE dragPlane{0, 0, 0, 0};
    D3DXVECTOR3 rotateGrabDirection{0, 0, 0};
    D3DXVECTOR3 rotateTangent{0, 0, 0};
    float rotateAngle = 0.0f;
    D3DXQUATERNION localAxes{0, 0, 0, 1};
    GizmoMeshes gizmoMeshes;
};
