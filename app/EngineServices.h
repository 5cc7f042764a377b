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
