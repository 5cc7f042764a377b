/*
 * Builds a viewport control either from a form file or from a position and a scene file, writes it
 * back as a "$viewport" block, and draws its owned scene into the control's rectangle. Both
 * building constructors end with FitCameraAspect, so the camera matches the size that was read or
 * set. Render maps the rectangle to screen pixels through the owning form, draws the scene, and
 * then restores the full-screen 2-D state.
 */
#include "ui/UIViewport.h"

#include "core/FilePath.h"
#include "render/Render2D.h"
#include "render/RenderStateCache.h"
#include "scene/CameraKV.h"
#include "scene/Scene.h"
#include "ui/UIFileText.h"
#include "ui/UIForm.h"

UIViewport::UIViewport(UIForm* owner, MemoryFile& file, const char* folder, MediaArchive* archive)
    : UIBaseControl(owner)
{
    type = kUIViewport;
    tabStop = 0;
    // Read runs first so that the size and scene from the file are in place when the aspect is
    // fitted.
    Read(file, folder, archive);
    FitCameraAspect();
}

UIViewport::UIViewport(UIForm* owner, float x, float y, const char* sceneFile) : UIBaseControl(owner)
{
    type = kUIViewport;
    tabStop = 0;
    name = "vpViewport01";
    position = {x, y};
    size = {200, 150};
    // A null file name is passed on as an empty string, and the scene is built with no folder or
    // archive.
    scene.reset(new Scene(sceneFile ? sceneFile : "", nullptr, nullptr, nullptr, nullptr));
    FitCameraAspect();
}

UIViewport::UIViewport(const UIViewport& other) = default;

UIViewport::~UIViewport() = default;

void UIViewport::Read(MemoryFile& file, const char* folder, MediaArchive* archive)
{
    // Other keys have no effect in this lambda; "$clearC" and "$useRS" read a number and turn on
    // for any nonzero value.
    UIReadControlBlock(*this, file, [&](const std::string& key, UIFileReader& in) {
        if (key == "$scene") {
            const std::string sceneFile = in.Quoted();
            scene.reset(new Scene(sceneFile.c_str(), folder, nullptr, archive, nullptr));
        } else if (key == "$clearC") {
            clearBackground = in.Float() != 0.0f;
        } else if (key == "$useRS") {
            useRenderStates = in.Float() != 0.0f;
        }
    });
}

void UIViewport::Write(std::ostream& out) const
{
    out << "$viewport {" << kUIEol;
    WriteCommonProperties(out);
    // Only the scene's file name is written, so a later Read finds it through the folder it is
    // given.
    if (scene.get()) UIQuoted(UIKey(out, "$scene"), scene->GetFilePath().GetFileName()) << kUIEol;
    // The flags are written only when on, and since an absent key leaves them false, they read
    // back unchanged.
    if (clearBackground) UIKey(out, "$clearC") << 1 << kUIEol;
    if (useRenderStates) UIKey(out, "$useRS") << 1 << kUIEol;
    out << '}' << kUIEol;
}

void UIViewport::SetScene(Scene* value) { ReplaceOwned(scene, value, true); }

void UIViewport::FitCameraAspect()
{
    if (!scene || !scene->GetCamera() || scene->GetCamera()->IsOrthographic()) return;
    // A control without height keeps the camera's aspect.
    if (size.y != 0.0f) scene->GetCamera()->SetAspect(size.x / size.y);
}

void UIViewport::Update(float dt, uint8_t)
{
    if (scene.get()) scene->Update(dt);
}

void UIViewport::Render()
{
    Render2D* render = GetRender2D();
    if (!visible || !scene || !render) return;
    render->SetScreenMode(false);
    IntRect rect;
    // The control's position is relative to its form; for example, a control at (10, 20) in a form
    // at (100, 50) covers from (110, 70), 200 x 150.
    rect.FromPositionSize(position + (form ? form->GetPosition() : D3DXVECTOR2()), size);
    if (form && form->NeedsLayoutScale()) rect = form->ScaleRect(rect);
    render->SetViewport(rect, 0.0f, 0.1f);
    if (CameraKV* camera = scene->GetCamera()) camera->Update(0.0f);
    if (clearBackground && g_RenderStateCache) g_RenderStateCache->ClearTarget(scene->GetSettings()->backgroundColor);
    scene->Render(0, nullptr, nullptr, nullptr);
    // The viewport and screen mode are restored so that later 2-D drawing covers the whole screen
    // again.
    render->ResetViewport();
    render->SetScreenMode(true);
}
