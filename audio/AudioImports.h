// AudioImports: every call the audio layer makes upward, in one record. The
// program shell fills it at start-up (app/EngineWiring.cpp); tests fill what
// they need. An unset member means the feature is off, never a crash.
#pragma once

class SoundNode;  // the scene's node that plays a 3-D sound; defined above this layer

// How the sound manager reaches sound nodes when it pauses, resumes, finds
// clones of and deletes them; scene/ provides them all (SceneSoundNodeCalls).
struct SoundNodeCalls {
    bool (*isPlaying)(const SoundNode*) = nullptr;
    bool (*isLooping)(const SoundNode*) = nullptr;
    void (*stop)(SoundNode*) = nullptr;
    void (*play)(SoundNode*, bool loop) = nullptr;
    // The counter a node shares with its clones.
    const void* (*cloneCounter)(const SoundNode*) = nullptr;
    // Takes the node out of its scene and deletes it.
    void (*destroy)(SoundNode*) = nullptr;
};

struct AudioImports {
    // The sound manager's calls into sound nodes; scene/. Unset: nodes are
    // neither paused nor resumed, and a removal never deletes.
    SoundNodeCalls soundNodes;
};
extern AudioImports g_AudioImports;
