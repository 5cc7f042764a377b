// EngineServices: the engine's singleton set (cameras, registries, managers)
// for as long as one lives. Making one wires the seams (InstallEngineHooks)
// and creates the singletons in the program's order; deleting it deletes them
// in the program's deletion order, which is deliberately not the reverse.
// Needs the graphics device to exist already.
#pragma once

class EngineServices {
public:
    EngineServices();
    ~EngineServices();
    EngineServices(const EngineServices&) = delete;
    EngineServices& operator=(const EngineServices&) = delete;
};

// The program's set, from InitGraphics to ShutdownGraphics.
inline EngineServices* g_EngineServices = nullptr;

// Creates the device on the window, then the engine singletons, the default
// render states and Render2D; false when the device cannot be made.
bool InitGraphics();

// The 23 engine singletons: created together after the device exists and
// deleted together before it goes, each in its own fixed order.
void CreateEngineSingletons();
void DestroyEngineSingletons();
// Asks the render-state cache for its default states: after device creation
// and after every device reset.
void ApplyDefaultRenderStates();

// Called after each singleton is created or deleted (tests watch the order).
using SingletonStepObserver = void (*)();
void SetSingletonStepObserver(SingletonStepObserver observer);
