// SceneHost: what the scene graph asks of the scene host, which lives above
// the scene library (the host implements this and registers itself while it
// exists). Nodes draw their editor icons, scenes let the host forget a node
// they delete, lights mark projectors dirty, and scenes size their own
// cameras to the layout through it. The game, which also lives above the
// scene library, reaches the current scene and the running test mode here.
// What only the editor asks of the host is its own interface (EditorHost).
#pragma once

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
    // The node is about to be deleted by its scene: a selection holding it
    // lets go of it (an undoable change), and nothing may name it after.
    virtual void ForgetNode(RenderObject* node) = 0;
    // The editor's billboards; they draw nothing while a test mode runs.
    virtual void DrawCameraIcon(RenderObject* node) = 0;
    virtual void DrawLightIcon(RenderObject* node) = 0;
    virtual void DrawSoundIcon(RenderObject* node) = 0;
    virtual void InvalidateProjectors() = 0;
    virtual bool AreEffectsOn() const = 0;
    // Layout width / height of the application window.
    virtual float GetLayoutAspect() const = 0;
};

// The host while it exists, else null.
inline SceneHost* g_SceneHost = nullptr;
