/*
 * Fills the scene graph's table of particle-node operations: creating a node from a scene file
 * line and reporting whether its asset loaded, and copying a particle node into another scene.
 */
#include "effects/ParticleExports.h"

#include "effects/Particles.h"

ParticleNodeOps ParticleSystemNodeOps()
{
    ParticleNodeOps ops;
    ops.create = [](Scene* scene, const char* file, const char* folder, MediaArchive* archive, bool enabled,
                    bool* loaded) -> RenderObject* {
        auto* node = new Particles(scene, file, folder, archive, enabled);
        if (loaded) *loaded = node->GetAssetName().IsLoaded() != 0;
        return node;
    };
    ops.clone = [](Scene* target, const RenderObject* source) -> RenderObject* {
        // A source of any other type gets no clone (null), so the static cast below only ever sees
        // particle nodes.
        if (source->GetType() != kTypeParticles) return nullptr;
        return new Particles(*static_cast<const Particles*>(source), target);
    };
    return ops;
}
