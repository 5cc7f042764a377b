/*
 * Deletes each of the four stages' textures and nulls its pointer when the shared parts are
 * destroyed.
 */
#include "scene/MeshSharedParts.h"

#include "render/RenderTexture.h"

MeshSharedParts::~MeshSharedParts()
{
    for (MeshTextureStage& s : stages) {
        delete s.texture;
        s.texture = nullptr;
    }
}
