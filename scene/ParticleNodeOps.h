// ParticleNodeOps: how the scene graph makes particle-system nodes, which
// live in the effects library above it. Scene files create them from their
// particle lines and scene copies clone them through these; the effects
// library installs them. Unset operations make no node.
#pragma once

class MediaArchive;
class RenderObject;
class Scene;

struct ParticleNodeOps {
    // A node of that file in the scene (a clone of a loaded system of the
    // same name, else read); *loaded tells whether the system has a file.
    RenderObject* (*create)(Scene* scene, const char* file, const char* folder, MediaArchive* archive, bool enabled,
                            bool* loaded) = nullptr;
    // A new member of the source's clone group, in the target scene.
    RenderObject* (*clone)(Scene* target, const RenderObject* source) = nullptr;
};
extern ParticleNodeOps g_ParticleNodeOps;
