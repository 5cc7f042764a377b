// EngineServices: the one place that starts and stops the engine. It makes
// and deletes every engine singleton (each a g_ global, null outside its
// life) and the program's references to them, each phase where the
// program's start-up and shutdown put it. The deletion orders are
// deliberately not the reverse of the creation orders.
//
//   makes, in this order
//   constructor           the layers' imports (InstallEngineHooks), then the
//                         23 registries and managers (CreateEngineSingletons)
//   StartGraphics         the device on the window, the constructor's set,
//    (InitGraphics)       the default render states, Render2D, FrameControl
//   StartEngine           the frame's camera, the keyboard, the mouse and the
//    (StartupEngine)      pad, the random seed, the archive "VTMedia.kzf",
//                         the update lock
//   StartFrameTimer       the frame timer, once the window is shown
//   ShowLoadScreen        start-up stage 0: the load-screen form (the form
//                         manager owns it)
//   StartHost             start-up stage 1: the scene host, in game mode
//                         (the game) or in editor mode (the editor)
//
//   deletes, in this order
//   StopEngine            the update lock (once the loader's worker is
//    (ShutdownEngine)     idle), the keyboard, the mouse, the pad, the host
//                         (and with it the game, which saves), the archive
//   destructor            the 23 (DestroyEngineSingletons) and then the
//    (ShutdownGraphics)   sound device, Render2D and FrameControl, the frame
//                         timer, then the device with its texture stages
//                         unbound
//
// Tools and benchmarks that draw on a device of their own, or on none, make
// the constructor's set alone, and deleting it deletes that set alone.
#pragma once

#include <memory>
#include <mutex>

#include "core/FrameTimer.h"
#include "platform/MessageQueue.h"

struct D3DPRESENT_PARAMETERS;
class Font;
class GraphicsDevice;
class MediaArchive;
class SceneEditor;
class UIForm;

class EngineServices {
public:
    // The registries and managers, on the device that exists already (if any).
    EngineServices();
    // Stops the engine where it still runs, then deletes the rest.
    ~EngineServices();
    EngineServices(const EngineServices&) = delete;
    EngineServices& operator=(const EngineServices&) = delete;

    // The program's graphics start: null, with nothing made, when the device
    // cannot be created.
    static std::unique_ptr<EngineServices> StartGraphics(HWND window, const D3DPRESENT_PARAMETERS& parameters);
    void StartEngine();
    // A clock with neither counter nor millisecond reader means the steady clock.
    void StartFrameTimer(const FrameTimer::Clock& clock);
    void ShowLoadScreen();
    // In game mode for the game, in editor mode (with its tools) for the editor.
    SceneEditor* StartHost(bool gameMode);
    void StopEngine();

private:
    // Made by StartGraphics: the phases after the constructor's are the
    // program's, and deleting stops them too.
    bool program = false;
};

// Reads the archive file's bytes on a thread of their own, while the window
// and the graphics start; StartEngine makes the archive from them (the same
// object, made at the same point, as from the file). Main thread only.
void ReadMediaArchiveAhead(const char* path);
// Waits for the reader and lets its bytes go, in a run that ends before the
// engine starts: the reader resolves its path against the media root, which
// the program's exit frees. Main thread only.
void DropMediaArchiveReadAhead();

// The program's services, from InitGraphics to ShutdownGraphics.
inline EngineServices* g_EngineServices = nullptr;

// The device on the program's window with what stands on it
// (EngineServices::StartGraphics into g_EngineServices); false when the
// device cannot be made.
bool InitGraphics();

// The device, from InitGraphics to ShutdownGraphics.
extern GraphicsDevice* g_GraphicsDevice;
// Held around the scene host's update; the background loader's worker takes
// it per request. From StartupEngine to ShutdownEngine.
extern std::mutex* UpdateLock;
// The archive "VTMedia.kzf", from StartupEngine to ShutdownEngine.
extern MediaArchive* g_MediaArchive;
// The load-screen form of start-up stage 0, while the form manager has it.
extern UIForm* g_LoadScreenForm;
// The frame-rate read-out's font (the font manager's), while it has it: the
// program sets none, so it is a developer's switch (with g_ShowFrameRate).
extern Font* g_FrameRateFont;

// The 23 engine singletons: created together after the device exists and
// deleted together before it goes, each in its own fixed order.
void CreateEngineSingletons();
void DestroyEngineSingletons();
// Asks the render-state cache for its default states: after device creation
// and after every device reset.
void ApplyDefaultRenderStates();

// Called after each singleton is created or deleted (tests watch the orders).
using SingletonStepObserver = void (*)();
void SetSingletonStepObserver(SingletonStepObserver observer);
