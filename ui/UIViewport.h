// UIViewport: a control that shows a 3-D scene inside a form. It owns the
// scene, advances it with the form and draws it with the scene's own camera
// into its rectangle at depths 0 to 0.1, so that it covers the frame's earlier
// 3-D content without clearing the depth buffer. It takes no input.
#pragma once

#include <cstdint>
#include <ostream>

#include "core/ClonePtr.h"
#include "ui/UIBaseControl.h"

class MediaArchive;
class MemoryFile;
class Scene;

class UIViewport final : public UIBaseControl {
public:
    UIViewport(UIForm* form, MemoryFile& file, const char* folder, MediaArchive* archive);
    // "vpViewport01" at (x, y), 200 x 150, its scene read from the file.
    UIViewport(UIForm* form, float x, float y, const char* sceneFile);
    UIViewport(const UIViewport& other);
    ~UIViewport();

    void Update(float dt, uint8_t takesInput) override;
    void Render() override;
    void DrawFocus() override {}

    // Takes ownership of the scene (which may be null).
    void SetScene(Scene* value);
    Scene* GetScene() const { return scene.get(); }
    bool GetClearBackground() const { return clearBackground; }
    void SetClearBackground(bool on) { clearBackground = on; }
    bool GetUseRenderStates() const { return useRenderStates; }
    // A perspective camera takes the control's width / height as its aspect.
    void FitCameraAspect();

    void Write(std::ostream& out) const;

private:
    void Read(MemoryFile& file, const char* folder, MediaArchive* archive);

    ClonePtr<Scene> scene;
    bool clearBackground = false;
    bool useRenderStates = false;
};
