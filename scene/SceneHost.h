// SceneHost: what the scene graph asks of the scene host, which lives above
// the scene library (the host implements this and registers itself while it
// exists). Nodes draw their editor icons, scenes drop deleted nodes from the
// selection, lights mark projectors dirty, and scenes size their own cameras
// to the layout through it. The game reaches the running test mode and swaps
// the background scene through it; the editor, which also lives above the
// scene library, reaches the host's scene, views and test mode through it.
#pragma once

#include <vector>

#include "core/MathTypes.h"

class RenderObject;
class Scene;
class TestEditor;

class SceneHost {
public:
    virtual ~SceneHost() = default;
    virtual Scene* GetScene() const = 0;
    // Installs the scene as the current (background) one with its camera and
    // lights; the previous one is deleted only when asked.
    virtual void SetScene(Scene* scene, bool deleteOld) = 0;
    // The running test mode, or null.
    virtual TestEditor* GetTest() const = 0;
    virtual int GetSelectionCount() const = 0;
    // True when the node was selected; when not silent the change can be undone.
    virtual bool RemoveFromSelection(RenderObject* node, bool silent) = 0;
    // The node is about to be deleted by its scene: nothing may name it after.
    virtual void ForgetNode(RenderObject* node) = 0;
    // The editor's billboards; they draw nothing while a test mode runs.
    virtual void DrawCameraIcon(RenderObject* node) = 0;
    virtual void DrawLightIcon(RenderObject* node) = 0;
    virtual void DrawSoundIcon(RenderObject* node) = 0;
    virtual void InvalidateProjectors() = 0;
    virtual bool AreEffectsOn() const = 0;
    // Layout width / height of the application window.
    virtual float GetLayoutAspect() const = 0;

    // What the editor asks of its host.
    // Starts the test mode (the game) or ends it.
    virtual void EnterTest(bool enter) = 0;
    // The kinds of test mode the host can start (2 the game), and the
    // position among them of the one EnterTest starts.
    virtual std::vector<int> GetTestKinds() const { return {}; }
    virtual int GetTestIndex() const { return 0; }
    virtual void SetTestIndex(int) {}
    // The physics world runs with the test mode.
    virtual bool IsPhysicsRunning() const = 0;
    // 0 perspective, 1 top, 2 left, 3 front; each view keeps its own camera pose.
    virtual int GetView() const = 0;
    virtual void SetView(int view) = 0;
    // The point the camera orbits, zooms toward and walks with.
    virtual D3DXVECTOR3 GetOrbitTarget() const = 0;
    virtual D3DXVECTOR3 SetOrbitTarget(float x, float y, float z) = 0;
    // The 3-D view area of the editor window, in layout pixels.
    virtual IntRect GetViewportRect() const = 0;
    // The back buffer's (layout) size.
    virtual IntSize GetLayoutSize() const = 0;
    // One step of the free-flying camera.
    virtual void UpdateWalkThru(float dt, float speedScale, float lookScale) = 0;
    // 0 off; else the physics world's debug shapes are drawn.
    virtual int GetPhysicsDisplay() const = 0;
    virtual void SetPhysicsDisplay(int mode) = 0;
};

// The host while it exists, else null.
inline SceneHost* g_SceneHost = nullptr;
