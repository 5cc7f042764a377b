#include "app/EngineWiring.h"

#include "app/AppWindow.h"
#include "app/FormInput.h"
#include "app/FrameTimer.h"
#include "app/Mouse.h"
#include "effects/EffectsHooks.h"
#include "effects/ParticleHooks.h"
#include "effects/ParticlesManager.h"
#include "physics/PhysicsWorld.h"
#include "render/FrameControl.h"
#include "render/RenderStateCache.h"
#include "scene/CameraKV.h"
#include "scene/LightList.h"
#include "scene/MeshManager.h"
#include "scene/SceneFile.h"
#include "scene/SoundNode.h"
#include "scene/Spline.h"
#include "ui/UIHooks.h"

void InstallMeshTextureHooks();

void InstallEngineHooks()
{
    // scene -> core, render: scene files for Scene::Load, scene requests for
    // the background loader, the scene's cube for the meshes' reflection pass.
    InstallSceneFile();
    // scene -> audio: the sound manager pauses, resumes and counts sound nodes.
    InstallSoundNodeCalls();
    // scene -> render: the texture-effects manager asks meshes and the host's
    // scene for live views; scene copies clone their meshes; mesh stages of
    // camera views and mirrors are filled each update.
    InstallMeshTextureHooks();
    // scene -> physics: mesh nodes read, copy, write, build and delete their
    // physics objects.
    InstallPhysicsHooks();
    // scene -> effects: scene files make particle-system nodes from their
    // lines and scene copies clone them.
    InstallParticleHooks();
    // scene -> effects: keyframe effects on nodes (updates, clones, deletion,
    // the scene file's "$effects" section).
    InstallEffectsHooks();
    // app -> scene: precise spline picks measure against the cursor in
    // back-buffer pixels.
    Spline::SetPointerSource([](D3DXVECTOR2& mouse, IntSize& layout) {
        if (!g_Mouse) return false;
        g_Mouse->GetPosition(mouse.x, mouse.y);
        layout = g_AppWindow.GetLayoutSize();
        return true;
    });
    // app -> ui: forms scale to the window's layout and read the program's
    // keyboard, mouse and pad; ui -> effects: the effect library holds the
    // forms' effect sets and drives their controls.
    InstallUIHooks({[] { return int(g_AppWindow.GetLayoutIndex()); }, [] { return g_AppWindow.GetLayoutSize(); },
                    LayoutSizeFromIndex},
                   FormInputHooks());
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

void WirePhysicsWorld(PhysicsWorld& world)
{
    // physics -> app: the world steps only on the frame timer's tick passes.
    world.SetTickQuery([] { return g_FrameTimer && g_FrameTimer->IsTick(); });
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
        FrameControl::kMeshes, [] { if (g_MeshManager) g_MeshManager->OnLostDevice(); },
        [] { if (g_MeshManager) g_MeshManager->OnResetDevice(); });
    frame.SetDeviceOwner(
        FrameControl::kParticles, [] { if (g_ParticlesManager) g_ParticlesManager->OnLostDevice(); },
        [] { if (g_ParticlesManager) g_ParticlesManager->OnResetDevice(); });
}
