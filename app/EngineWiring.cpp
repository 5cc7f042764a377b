#include "app/EngineWiring.h"

#include "app/AppWindow.h"
#include "app/Dialogs.h"
#include "app/SceneEditor.h"
#include "app/WinMain.h"
#include "audio/AudioImports.h"
#include "core/CoreImports.h"
#include "core/Mouse.h"
#include "editor/EditorTools.h"
#include "effects/CutScene.h"
#include "effects/EffectsExports.h"
#include "effects/EffectsImports.h"
#include "effects/ParticleExports.h"
#include "effects/ParticlesManager.h"
#include "game/shell/GameImports.h"
#include "physics/PhysicsExports.h"
#include "physics/ProjectorSensor.h"
#include "render/FrameControl.h"
#include "render/RenderImports.h"
#include "render/RenderStateCache.h"
#include "scene/CameraKV.h"
#include "scene/LightList.h"
#include "scene/MeshManager.h"
#include "scene/RenderTexturePasses.h"
#include "scene/SceneFile.h"
#include "scene/SceneImports.h"
#include "scene/SceneLoadRequest.h"
#include "scene/SoundNode.h"
#include "ui/UIControlKinds.h"
#include "ui/UIHooks.h"
#include "ui/UIImports.h"

void InstallEngineHooks()
{
    // core <- scene: the background loader's requests are scene files.
    g_CoreImports.makeLoadRequest = MakeSceneLoadRequest;
    // core <- physics: the worker builds meshes with bodies and shapes.
    g_CoreImports.loaderThreadStarted = PrepareOdeForThread;
    g_CoreImports.loaderThreadEnding = LeaveOdeForThread;

    // render <- scene: the texture-effects manager's live views.
    g_RenderImports = SceneRenderImports();

    // audio <- scene: the sound manager pauses, resumes, groups and deletes
    // sound nodes.
    g_AudioImports.soundNodes = SceneSoundNodeCalls();

    // scene <- scene, effects, physics.
    SceneImports& scene = g_SceneImports;
    scene.loadSceneFile = LoadSceneFile;
    scene.cloneMesh = CloneMeshNode;
    scene.updateMeshStage = UpdateMeshStage;
    scene.effects = KeyframeEffectOps();
    scene.cutScenes = CutSceneSetOps();
    scene.particles = ParticleSystemNodeOps();
    scene.meshPhysics = PhysicsMeshOps();
    scene.projectorPhysics = PhysicsProjectorOps();

    // effects <- ui: the effect library holds the forms' effect sets, and
    // relative channels drive the controls' offsets.
    g_EffectsImports.uiEffectSets = FormEffectSetOps();
    g_EffectsImports.relativeChannel = UIControlChannel;

    // ui <- app: forms scale to the window's layouts.
    g_UIImports.window = {[] { return int(g_AppWindow.GetLayoutIndex()); }, [] { return g_AppWindow.GetLayoutSize(); },
                          LayoutSizeFromIndex};
    // game <- app: the video options list and change the window's modes;
    // inside the editor the window is the editor's, not the player's setting.
    g_GameImports.window.supportedLayoutCount = [] { return int(g_AppWindow.supportedLayouts.size()); };
    g_GameImports.window.supportedLayout = [](int i) { return g_AppWindow.GetSupportedLayout(i); };
    g_GameImports.window.layoutIndex = [] { return int(g_AppWindow.GetLayoutIndex()); };
    g_GameImports.window.isFullscreen = [] { return g_AppWindow.IsFullscreen(); };
    g_GameImports.window.changeWindowSize = [](int layout, bool fullscreen, bool refreshCap) {
        if (g_SceneEditor) g_SceneEditor->ChangeWindowSize(layout, fullscreen, refreshCap);
    };
    g_GameImports.window.isEditorsWindow = [] { return GetProgramKind() == ProgramKind::kEditor; };
    // Not an import: the forms' own table of the operations some kinds offer.
    InstallControlKindOps();
}

void WireRenderStateCache(RenderStateCache& cache)
{
    // render -> app: the window says whether the back buffer is antialiased.
    cache.SetAntialiasQuery([] { return g_AppWindow.IsAntialiased(); });
    // render -> scene: default states reset the shared camera's field of view.
    cache.SetDefaultsHook([] {
        if (g_CameraKV) g_CameraKV->SetFOV(0.9f);
    });
}

void WireFrameControl(FrameControl& frame)
{
    // render -> app, scene: what a device reset needs from above the renderer.
    FrameControl::ResetHooks hooks;
    hooks.presentParameters = [] { return g_AppWindow.GetPresentParameters(); };
    hooks.storePresentParameters = [](const D3DPRESENT_PARAMETERS& pp) { g_AppWindow.SetPresentParameters(pp); };
    hooks.mouseClampSize = [](int width, int height) {
        if (g_Mouse) g_Mouse->SetClampSize(width, height);
    };
    hooks.resetLights = [] {
        if (g_LightList) g_LightList->OnResetDevice();
    };
    frame.SetResetHooks(std::move(hooks));
    // render -> scene, effects: device objects of meshes and particle systems
    // are let go before a reset and made again after it.
    frame.SetDeviceOwner(
        FrameControl::kMeshes,
        [] {
            if (g_MeshManager) g_MeshManager->OnLostDevice();
        },
        [] {
            if (g_MeshManager) g_MeshManager->OnResetDevice();
        });
    frame.SetDeviceOwner(
        FrameControl::kParticles,
        [] {
            if (g_ParticlesManager) g_ParticlesManager->OnLostDevice();
        },
        [] {
            if (g_ParticlesManager) g_ParticlesManager->OnResetDevice();
        });
}

std::unique_ptr<EditorTools> MakeEditorTools(EditorHost& host)
{
    auto editor = std::make_unique<EditorTools>(host);
    EditorShellHooks& hooks = editor->GetShellHooks();
    hooks.toggleRefreshCap = [] {
        const AppWindow& app = g_AppWindow;
        if (g_SceneEditor)
            g_SceneEditor->ChangeWindowSize(app.GetLayoutIndex(), app.IsFullscreen(), !app.IsRefreshCapped());
    };
    hooks.toggleFullscreen = [] {
        const AppWindow& app = g_AppWindow;
        if (g_SceneEditor)
            g_SceneEditor->ChangeWindowSize(app.GetLayoutIndex(), !app.IsFullscreen(), app.IsRefreshCapped());
    };
    hooks.openFileDialog = [](const char* filter, char* path, const char* folder) {
        return ShowOpenFileDialog(nullptr, filter, 1, path, folder) != 0;
    };
    hooks.saveFileDialog = [](const char* filter, char* path, const char* folder, const char* extension) {
        return ShowSaveFileDialog(nullptr, filter, 1, path, folder, extension) != 0;
    };
    hooks.windowLayouts = [] {
        std::vector<WindowLayout> layouts;
        for (int index : g_AppWindow.supportedLayouts) {
            const IntSize size = LayoutSizeFromIndex(index);
            if (size.width > 0 && size.height > 0) layouts.push_back({index, size.width, size.height});
        }
        return layouts;
    };
    hooks.currentLayout = [] { return int(g_AppWindow.GetLayoutIndex()); };
    hooks.applyLayout = [](int layout) {
        const AppWindow& app = g_AppWindow;
        if (g_SceneEditor) g_SceneEditor->ChangeWindowSize(layout, app.IsFullscreen(), app.IsRefreshCapped());
    };
    return editor;
}
