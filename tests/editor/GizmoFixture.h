// The editor fixture with the whole mouse (three buttons and the wheel), the
// host's idle update after each tick, and the camera placed by position and
// orientation, for the gizmos, the transform tools and the hotkeys.
#pragma once

#include "core/Math.h"
#include "scene/LightKV.h"
#include "scene/TestEditor.h"
#include "tests/editor/EditorFixture.h"

namespace editortest {

enum MouseButtons : int { kLeft = 1, kRight = 2, kMiddle = 4 };

// A test mode that does nothing, to tell the editor a test runs.
struct IdleTest : TestEditor {
    IdleTest() : TestEditor(kTestKindGame) {}
    void Update(float) override {}
    void Render() override {}
    void RenderAfterUI() override {}
    void Start() override {}
    void OnResize() override {}
};

class GizmoTest : public EditorTest {
public:
    // One update of the host's editor part with this input: the forms, the
    // keys and the tool, the refresh, then the idle part after the scene.
    void Feed(int x, int y, int buttons, std::initializer_list<int> keys = {}, int wheel = 0)
    {
        feed.frame = InputFrame();
        feed.frame.cursorX = x;
        feed.frame.cursorY = y;
        for (int b = 0; b < 3; ++b) feed.frame.mouse.buttons[b] = (buttons & (1 << b)) ? 0x80 : 0;
        feed.frame.mouse.wheel = wheel;
        for (int key : keys) feed.frame.keys[key] = 0x80;
        PollInputDevices(true);
        g_UIFormManager->Update(kTick);
        editor->UpdateInput(kTick);
        editor->UpdateRefresh();
        editor->UpdateIdle(kTick);
    }
    void Feed(const D3DXVECTOR2& at, int buttons, std::initializer_list<int> keys = {}, int wheel = 0)
    {
        Feed(int(std::lround(at.x)), int(std::lround(at.y)), buttons, keys, wheel);
    }
    void PlaceCamera(const D3DXVECTOR3& position, const D3DXQUATERNION& orientation = {0, 0, 0, 1})
    {
        camera->SetPosition(position);
        camera->SetOrientation(orientation);
        camera->Update(0);
    }
    // Looking straight down the Y axis from above (up is +Z, right +X).
    void LookDown(float height) { PlaceCamera({0, height, 0}, QuaternionFromYawPitchRoll(0, kHalfPi, 0)); }
    // Looking along +X from the -X side.
    void LookAlongX(float distance) { PlaceCamera({-distance, 0, 0}, QuaternionFromYawPitchRoll(kHalfPi, 0, 0)); }
    // Selects the objects silently and puts the pivot at their centre.
    void Select(std::initializer_list<RenderObject*> objects)
    {
        editor->Selection().SetSelection(objects, true);
        editor->Selection().SetGizmoPivot(editor->Selection().GetSelectionCenter());
    }
    LightKV* AddLight(const char* name, const D3DXVECTOR3& position)
    {
        auto* light = new LightKV(GetScene(), name, 1, position, {0, 0, 0, 1}, {1, 1, 1}, true);
        GetScene()->AddRenderObject(light);
        light->UpdateWorldMatrix(nullptr);
        return light;
    }
    static constexpr float kHalfPi = 1.5707964f;
};

inline bool IsFinite(const D3DXVECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace editortest
