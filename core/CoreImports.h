// CoreImports: every call the bottom layer makes upward, in one record. The
// program shell fills it at start-up (app/EngineWiring.cpp); tests fill what
// they need. An unset member means the feature is off, never a crash.
#pragma once

#include <memory>

class LoadRequest;

struct CoreImports {
    // Makes the background loader's request for one file; scene/ provides
    // MakeSceneLoadRequest. Unset: a request completes with no result.
    std::unique_ptr<LoadRequest> (*makeLoadRequest)(const char* fileName, const char* folder) = nullptr;
    // Run on the background loader's worker thread when it starts and before
    // it ends: the physics library's per-thread data, which the meshes it
    // builds need (physics/ provides them).
    void (*loaderThreadStarted)() = nullptr;
    void (*loaderThreadEnding)() = nullptr;
};
extern CoreImports g_CoreImports;
