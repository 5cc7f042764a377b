// What the editor draws over the scene while no test runs: a box around
// every selected object and the rubber band of a drag selection.
#include <algorithm>

#include "core/Math.h"
#include "editor/EditorTools.h"
#include "render/Render2D.h"
#include "render/RenderStateCache.h"
#include "render/ShaderManager.h"
#include "render/Texture.h"
#include "scene/RenderObject.h"
#include "scene/SceneHost.h"

namespace {

// The 12 edges of a box by its corner indices.
constexpr uint16_t kBoxEdges[24] = {0, 4, 1, 5, 2, 6, 3, 7, 0, 1, 1, 2, 2, 3, 3, 0, 4, 5, 5, 6, 6, 7, 7, 4};

}  // namespace

void EditorTools::DrawOverlays()
{
    RenderStateCache* rs = g_RenderStateCache;
    if (rs) {
        // Lines in the material's colour: emissive white.
        rs->SetColorOp(0, D3DTOP_SELECTARG2);
        rs->SetColorArg1(0, D3DTA_TEXTURE);
        rs->SetColorArg2(0, D3DTA_CURRENT);
        rs->SetColorOp(1, D3DTOP_DISABLE);
        rs->SetAlphaOp(1, D3DTOP_DISABLE);
        D3DMATERIAL8 material{};
        material.Diffuse = {0, 0, 0, 1};
        material.Emissive = {1, 1, 1, 1};
        rs->SetMaterial(material);
        DrawSelectionBoxes();
    }
    if (rubberBandActive) DrawSelectionRect(rubberBand);
}

void EditorTools::DrawSelectionBoxes()
{
    RenderStateCache* rs = g_RenderStateCache;
    if (!rs || selection.empty() || host.IsPhysicsRunning()) return;
    rs->SetZFunc(D3DCMP_LESSEQUAL);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    for (RenderObject* object : selection) {
        rs->SetWorldTransform(&identity);
        if (g_ShaderManager && g_ShaderManager->collisionFormat >= 0)
            g_ShaderManager->SetVertexFormat(g_ShaderManager->collisionFormat);
        Box8 corners;
        object->GetBoxCorners(corners, true);
        rs->DrawIndexedPrimitiveUP(D3DPT_LINELIST, 0, 8, 12, kBoxEdges, D3DFMT_INDEX16, corners.corner,
                                   sizeof(D3DXVECTOR3));
    }
}

void EditorTools::DrawSelectionRect(IntRect& rect)
{
    if (linkDragActive) return;
    // Normalised in place: the select tool evaluates the band as drawn.
    rect.Set(rect.left, rect.top, rect.right, rect.bottom);
    Sprite* sprite = focusSprite.get();
    if (rect.GetWidth() == 0 || rect.GetHeight() == 0 || !sprite || !sprite->GetD3DTexture() || !g_Render2D) return;
    const int tileWidth = sprite->GetSize()[0], tileHeight = sprite->GetSize()[1];
    if (tileWidth <= 0 || tileHeight <= 0) return;
    // An edge of tiles; the last one cut so that it ends at the corner.
    auto edge = [&](int x, int y, int length, bool vertical) {
        sprite->SetRotation(vertical ? kPi / 2 : 0.0f);
        for (int done = 0; done < length; done += tileWidth) {
            sprite->SetPosition(float(vertical ? x : x + done), float(vertical ? y + done : y));
            const int part = std::min(tileWidth, length - done);
            g_Render2D->DrawSpriteSourceTransformed(sprite, IntRect{0, 0, part, tileHeight});
        }
        sprite->SetRotation(0.0f);
    };
    const int width = rect.GetWidth(), height = rect.GetHeight();
    edge(rect.left, rect.top, width, false);
    edge(rect.left + 1, rect.top + 2, height - 2, true);
    edge(rect.left + (height % 2 == 0 ? 1 : 0), rect.bottom - 1, width, false);
    edge(rect.right, rect.top + (width % 2 == 0 ? 1 : 0), height, true);
}
