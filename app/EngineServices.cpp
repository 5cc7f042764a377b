/*
 * Creates and tears down the engine's global services in a fixed order, and keeps a media archive
 * that may be read ahead on a background thread. InitGraphics prepares the window's present
 * parameters. StartGraphics then makes the device and an EngineServices whose constructor installs
 * the hooks and makes the managers. StartEngine, StartFrameTimer, ShowLoadScreen and StartHost add
 * the input devices, archive, timer, load form and scene host. Each global made or removed through
 * Create and Destroy is reported to the observer, when one is set, after that step. Only an
 * instance made by StartGraphics also stops the engine and removes the device and its drawing
 * helpers when destroyed.
 */
#include "app/EngineServices.h"

#include <string>
#include <thread>

#include "audio/MusicPlayer.h"
#include "audio/SoundDevice.h"
#include "audio/SoundManager.h"
#include "core/AsyncLoader.h"
#include "core/MediaArchive.h"
#include "core/MemoryFile.h"
#include "core/MissingFileLog.h"
#include "app/AppWindow.h"
#include "app/EngineWiring.h"
#include "app/SceneEditor.h"
#include "app/WinMain.h"
#include "core/GamePad.h"
#include "core/Keyboard.h"
#include "core/Mouse.h"
#include "core/Random.h"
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

GraphicsDevice* g_GraphicsDevice = nullptr;
std::mutex* UpdateLock = nullptr;
MediaArchive* g_MediaArchive = nullptr;
UIForm* g_LoadScreenForm = nullptr;
Font* g_FrameRateFont = nullptr;

namespace {
constexpr const char* kMediaFolder = "Testing\\Vantrel\\Media";
constexpr const char* kMediaArchive = "VTMedia.kzf";

// Called after each creation and deletion made through Create and Destroy; null means no one is
// told.
SingletonStepObserver g_observer = nullptr;

// The archive file read ahead: its path and its bytes once the reader ends.
// Joined before they are taken, and at exit when they never were.
struct ArchiveAhead {
    // Writes image on its own thread; path is set before the thread starts, and image is read only
    // after Join, so the two threads never touch them at once.
    std::thread reader;
    std::string path;
    std::unique_ptr<MemoryFile> image;
    void Join()
    {
        if (reader.joinable()) reader.join();
    }
    ~ArchiveAhead() { Join(); }
};
ArchiveAhead g_archiveAhead;

// The bytes read ahead from path, or null when none were.
MemoryFile* TakeArchiveReadAhead(const char* path)
{
    // Waits for the reader so its bytes are complete. The path is cleared either way, so a second
    // call returns null. Bytes read for another path are freed with the local pointer, and the
    // caller owns any bytes returned.
    g_archiveAhead.Join();
    std::unique_ptr<MemoryFile> image = std::move(g_archiveAhead.image);
    const bool same = g_archiveAhead.path == path;
    g_archiveAhead.path.clear();
    return same ? image.release() : nullptr;
}

template <class T, class... Args>
void Create(T*& global, Args&&... args)
{
    // The arguments are forwarded as given, and the observer is told only after the object exists.
    global = new T(static_cast<Args&&>(args)...);
    if (g_observer) g_observer();
}

template <class T>
void Destroy(T*& global)
{
    // An absent global is skipped without telling the observer, and each deleted one is set to
    // null, so a second Destroy does nothing.
    if (!global) return;
    delete global;
    global = nullptr;
    if (g_observer) g_observer();
}
}  // namespace

void ReadMediaArchiveAhead(const char* path)
{
    // Any earlier reader is finished and its bytes dropped first, so at most one reader runs at a
    // time; a null path is kept as an empty one.
    g_archiveAhead.Join();
    g_archiveAhead.image.reset();
    g_archiveAhead.path = path ? path : "";
    g_archiveAhead.reader =
        std::thread([] { g_archiveAhead.image = std::make_unique<MemoryFile>(g_archiveAhead.path.c_str()); });
}

void DropMediaArchiveReadAhead()
{
    g_archiveAhead.Join();
    g_archiveAhead.image.reset();
    g_archiveAhead.path.clear();
}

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
    // Reached through StartGraphics, the device already exists here, because it is made before the
    // services.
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
    // Every sound has gone with its owner: the output closes.
    CloseSoundDevice();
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

EngineServices::~EngineServices()
{
    // program is set only by StartGraphics, so only those services stop the engine here and remove
    // the device and its helpers below.
    if (program) StopEngine();
    // The form and the font are the form and font managers': they go with them.
    g_LoadScreenForm = nullptr;
    g_FrameRateFont = nullptr;
    DestroyEngineSingletons();
    // Services not made by StartGraphics leave the frame control, the 2D drawing, the timer and
    // the device alone.
    if (!program) return;
    Destroy(g_FrameControl);
    Destroy(g_Render2D);
    Destroy(g_FrameTimer);
    g_CurrentCamera = nullptr;
    // Texture stages 0 to 7 are unbound before the device itself is deleted.
    if (g_GraphicsDevice)
        for (DWORD stage = 0; stage < 8; ++stage) g_GraphicsDevice->SetTexture(stage, nullptr);
    Destroy(g_GraphicsDevice);
}

std::unique_ptr<EngineServices> EngineServices::StartGraphics(HWND window, const D3DPRESENT_PARAMETERS& parameters)
{
    g_GraphicsDevice = GraphicsDevice::Create(window, parameters);
    // On failure nothing else has been made and the caller gets null.
    if (!g_GraphicsDevice) return nullptr;
    // The device is not made through Create, so the observer is told here.
    if (g_observer) g_observer();
    auto services = std::make_unique<EngineServices>();
    services->program = true;
    // Runs after the constructor has made the render-state cache; without the cache it would do
    // nothing.
    ApplyDefaultRenderStates();
    Create(g_Render2D, g_GraphicsDevice);
    Create(g_FrameControl, g_GraphicsDevice);
    WireFrameControl(*g_FrameControl);
    return services;
}

void EngineServices::StartEngine()
{
    // The current camera becomes the one the services' constructor made.
    g_CurrentCamera = g_CameraKV;
    Create(g_Keyboard, false, true);
    // The mouse is given the current layout's width and height.
    Create(g_Mouse, g_AppWindow.GetLayoutWidth(), g_AppWindow.GetLayoutHeight());
    Create(g_GamePad);
    SeedRandom();
    // Bytes read ahead under exactly this archive name are handed over. Otherwise, including after
    // a read of another path, the archive opens the file by name.
    if (MemoryFile* image = TakeArchiveReadAhead(kMediaArchive))
        Create(g_MediaArchive, image);
    else
        Create(g_MediaArchive, kMediaArchive);
    // Made last; the loader was given this pointer's address when the singletons were created.
    Create(UpdateLock);
}

void EngineServices::StartFrameTimer(const FrameTimer::Clock& clock)
{
    // A clock with neither source set gives the timer's default construction.
    if (clock.counter || clock.milliseconds)
        Create(g_FrameTimer, clock);
    else
        Create(g_FrameTimer);
}

void EngineServices::ShowLoadScreen()
{
    // Needs the form manager from the constructor and the archive from StartEngine; the form stays
    // the form manager's.
    g_LoadScreenForm =
        g_UIFormManager->LoadForm("uiLoadScreen.kfr", kMediaFolder, g_MediaArchive, nullptr, true, false, false, true);
}

SceneEditor* EngineServices::StartHost(bool gameMode)
{
    // gameMode is passed straight to the host, which StopEngine deletes.
    Create(g_SceneEditor, gameMode);
    return g_SceneEditor;
}

void EngineServices::StopEngine()
{
    // The worker takes the update lock; it must be idle before the lock goes.
    if (g_AsyncLoader) g_AsyncLoader->WaitUntilIdle();
    Destroy(UpdateLock);
    Destroy(g_Keyboard);
    Destroy(g_Mouse);
    Destroy(g_GamePad);
    // The host goes before the archive is deleted.
    Destroy(g_SceneEditor);
    Destroy(g_MediaArchive);
}

bool InitGraphics()
{
    D3DPRESENT_PARAMETERS parameters{};
    // Fails without making a device when the desktop size cannot be read.
    if (!g_AppWindow.PrepareDevice(parameters)) return false;
    // The window keeps the parameters the device was made with; a reset reads them.
    g_AppWindow.SetPresentParameters(parameters);
    // The services are kept in a raw global, which is null when the device could not be made.
    g_EngineServices = EngineServices::StartGraphics(g_AppWindow.GetHwnd(), parameters).release();
    return g_EngineServices != nullptr;
}
