#include "app/EngineServices.h"

#include "audio/MusicPlayer.h"
#include "audio/SoundManager.h"
#include "core/AsyncLoader.h"
#include "core/MediaArchive.h"
#include "core/MissingFileLog.h"
#include "app/AppWindow.h"
#include "app/EngineWiring.h"
#include "app/WinMain.h"
#include "platform/Window.h"
#include "platform/MessageBox.h"
#include "render/FrameControl.h"
#include "render/Render2D.h"
#include "effects/EffectLibrary.h"
#include "effects/ParticlesManager.h"
#include "physics/PhysicsWorld.h"
#include "render/CubeTextureManager.h"
#include "render/EnvMapRenderer.h"
#include "render/FontManager.h"
#include "render/MovieManager.h"
#include "render/RenderStateCache.h"
#include "render/ShaderManager.h"
#include "render/TextureEffectsManager.h"
#include "render/TextureManager.h"
#include "scene/CameraKV.h"
#include "scene/CameraNodeList.h"
#include "scene/LightList.h"
#include "scene/MeshManager.h"
#include "scene/SceneManager.h"
#include "scene/SplineList.h"
#include "ui/UIFormManager.h"

namespace {
SingletonStepObserver g_observer = nullptr;

template <class T, class... Args>
void Create(T*& global, Args&&... args)
{
    global = new T(static_cast<Args&&>(args)...);
    if (g_observer) g_observer();
}

template <class T>
void Destroy(T*& global)
{
    if (!global) return;
    delete global;
    global = nullptr;
    if (g_observer) g_observer();
}
}  // namespace

void SetSingletonStepObserver(SingletonStepObserver observer) { g_observer = observer; }

void CreateEngineSingletons()
{
    const AppWindow& app = g_AppWindow;
    // An index without a listed size has no aspect; keep the camera finite.
    const float aspect = app.GetLayoutHeight() > 0 ? float(app.GetLayoutWidth()) / float(app.GetLayoutHeight()) : 1.0f;
    Create(g_CameraKV, static_cast<Scene*>(nullptr), aspect);
    Create(g_MissingFileLog);
    // The loader keeps the address of the lock; StartupEngine makes the lock later.
    Create(g_AsyncLoader, &UpdateLock);
    Create(g_RenderStateCache, g_GraphicsDevice);
    WireRenderStateCache(*g_RenderStateCache);
    // An archive opened earlier may already have made the list.
    if (!g_MediaArchiveList) Create(g_MediaArchiveList);
    Create(g_ShaderManager);
    Create(g_SceneManager);
    Create(g_MeshManager);
    Create(g_ParticlesManager);
    Create(g_SplineList);
    Create(g_LightList);
    Create(g_CameraNodeList);
    Create(g_EffectLibrary);
    Create(g_EnvMapRenderer);
    Create(g_TextureEffectsManager);
    Create(g_CubeTextureManager);
    Create(g_MovieManager);
    Create(g_TextureManager);
    Create(g_FontManager);
    Create(g_SoundManager);
    Create(g_MusicPlayer);
    Create(g_UIFormManager);
    Create(g_PhysicsWorld);
}

// Deliberately not the reverse of creation; this order is kept as it is.
void DestroyEngineSingletons()
{
    Destroy(g_CameraKV);
    Destroy(g_MissingFileLog);
    Destroy(g_AsyncLoader);
    Destroy(g_RenderStateCache);
    Destroy(g_MediaArchiveList);
    Destroy(g_ShaderManager);
    Destroy(g_EnvMapRenderer);
    Destroy(g_FontManager);
    Destroy(g_UIFormManager);
    Destroy(g_PhysicsWorld);
    Destroy(g_SceneManager);
    Destroy(g_MeshManager);
    Destroy(g_ParticlesManager);
    Destroy(g_SplineList);
    Destroy(g_LightList);
    Destroy(g_CameraNodeList);
    Destroy(g_EffectLibrary);
    Destroy(g_TextureEffectsManager);
    Destroy(g_CubeTextureManager);
    Destroy(g_MovieManager);
    Destroy(g_TextureManager);
    Destroy(g_SoundManager);
    Destroy(g_MusicPlayer);
}

void ApplyDefaultRenderStates()
{
    if (g_RenderStateCache) g_RenderStateCache->SetDefaults();
}

EngineServices::EngineServices()
{
    InstallEngineHooks();
    CreateEngineSingletons();
}

EngineServices::~EngineServices() { DestroyEngineSingletons(); }

bool InitGraphics()
{
    AppWindow& app = g_AppWindow;
    int desktopWidth = 0, desktopHeight = 0;
    GetDesktopSize(desktopWidth, desktopHeight);
    if (desktopWidth <= 0 || desktopHeight <= 0) return false;
    app.SetDesktopMode({UINT(desktopWidth), UINT(desktopHeight), 0, D3DFMT_X8R8G8B8});

    // Our GL surfaces come in one format with a 24-bit depth and 8-bit stencil.
    app.backBufferFormats = {D3DFMT_X8R8G8B8};
    app.depthFormats = {D3DFMT_D24S8};
    app.supportedLayouts.clear();
    for (int i = 0; i <= 4; ++i) {
        const IntSize s = LayoutSizeFromIndex(i);
        if (s.width <= desktopWidth && s.height <= desktopHeight) app.supportedLayouts.push_back(i);
    }

    if (app.IsAntialiased()) {
        app.SetAntialiased(false);
        PlatformMessageBox("Antialiasing not supported at this mode on this device!", "ERROR",
                           MB_OK | MB_ICONEXCLAMATION);
    }

    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = UINT(std::max(app.GetLayoutWidth(), 0));
    pp.BackBufferHeight = UINT(std::max(app.GetLayoutHeight(), 0));
    pp.BackBufferFormat = app.IsFullscreen() ? app.GetBackBufferFormat(0) : app.GetDesktopMode().Format;
    pp.BackBufferCount = 1;
    pp.MultiSampleType = 0;
    pp.SwapEffect = 1;  // discard
    pp.hDeviceWindow = app.GetHwnd();
    pp.Windowed = app.IsFullscreen() ? 0 : 1;
    pp.EnableAutoDepthStencil = 1;
    pp.AutoDepthStencilFormat = app.GetDepthFormat(0);
    pp.Flags = 0;
    pp.FullScreen_RefreshRateInHz = 0;
    pp.FullScreen_PresentationInterval = 0;

    g_GraphicsDevice = GraphicsDevice::Create(app.GetHwnd(), pp);
    if (!g_GraphicsDevice) return false;
    app.SetPresentParameters(pp);

    g_EngineServices = new EngineServices();
    ApplyDefaultRenderStates();
    g_Render2D = new Render2D(g_GraphicsDevice);
    g_FrameControl = new FrameControl(g_GraphicsDevice);
    WireFrameControl(*g_FrameControl);
    return true;
}
