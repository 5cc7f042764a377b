// EditorHost: what the editor asks of the scene host it edits in, beyond
// what the scene graph asks (SceneHost): the views with their cameras, the
// orbit target, the 3-D view area, the free-flying camera, the physics
// display, and the test modes it starts and ends. The program's host
// implements it and registers itself while it exists.
#pragma once

#include <vector>

#include "core/MathTypes.h"
#include "scene/SceneHost.h"
#include "ui/UnsavedWorkQuestion.h"

// The editor's four views; each keeps its own camera pose. The three
// orthographic ones look down the named axis.
enum EditorView : int {
    kViewPerspective = 0,
    kViewTop = 1,
    kViewLeft = 2,
    kViewFront = 3,
};
inline constexpr int kEditorViewCount = 4;

class EditorHost : public SceneHost {
public:
    // Starts the test mode (the game) or ends it.
    virtual void EnterTest(bool enter) = 0;
    // The kinds of test mode the host can start (2 the game), and the
    // position among them of the one EnterTest starts.
    virtual std::vector<int> GetTestKinds() const { return {}; }
    virtual int GetTestIndex() const { return 0; }
    virtual void SetTestIndex(int) {}
    // The physics world runs with the test mode.
    virtual bool IsPhysicsRunning() const = 0;
    // An EditorView.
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
    // The scene the editor edits: the current one, except while a test
    // mode that shows scenes of its own runs.
    virtual Scene* GetEditedScene() const { return GetScene(); }
    // Before the editor closes, after its question about the edited scene:
    // the work the host keeps beside the scene, asked about where it holds
    // changes not saved (leaving says why, as in "closing the editor"), each
    // save a "Yes" asks for settled into saves with its file chosen, not
    // written. True when it may go; a host that keeps none lets it.
    virtual bool MayDropWorkBesideScene(const char* /*leaving*/, SettledSaves& /*saves*/) { return true; }
};

// The host while it exists, else null (the camera recorder flies the
// camera through it).
inline EditorHost* g_EditorHost = nullptr;
