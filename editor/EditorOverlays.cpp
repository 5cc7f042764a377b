// What the editor draws over the scene: icons at camera nodes, lights and
// sound nodes (never while a test runs), the normals, bounds and tag points
// of a single selected mesh, a box around every selected object and the link
// target, the gizmo of the tool, and the rubber band of a drag selection.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Math.h"
#include "editor/EditorTools.h"
#include "editor/base/RefreshWorld.h"
#include "render/Font.h"
#include "render/Render2D.h"
#include "render/RenderStateCache.h"
#include "render/RenderTexture.h"
#include "render/ShaderManager.h"
#include "render/Texture.h"
#include "scene/CameraKV.h"
#include "scene/MeshGeometry.h"
#include "scene/MeshKV.h"
#include "scene/MeshTagPoints.h"
#include "scene/RenderObject.h"
#include "editor/base/EditorHost.h"

namespace {

// The 12 edges of a box by its corner indices.
constexpr uint16_t kBoxEdges[24] = {0, 4, 1, 5, 2, 6, 3, 7, 0, 1, 1, 2, 2, 3, 3, 0, 4, 5, 5, 6, 6, 7, 7, 4};

}  // namespace

// Draws in a fixed order: the selection boxes, then either the link tool's lines or the gizmo,
// then the rubber band. The first two need the render state cache. The rubber band goes through
// g_Render2D, so it is drawn even when there is no state cache.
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
        // Nothing of the tool is drawn for an empty selection or a hidden gizmo. With the link
        // tool active, its lines take the gizmo's place.
        if (!gizmos.IsGizmoHidden() && !selection.empty()) {
            if (tool == kToolLink)
                linkTool.DrawLinkLines(*this);
            else
                gizmos.DrawGizmo(tool, selection.GetPivot(), gizmos.GetActiveHandle(), nullptr, false);
        }
    }
    if (selectTool.IsRubberBandActive()) DrawSelectionRect(selectTool.DrawnRubberBand());
}

// --- Icons ---

RenderTexture* EditorTools::Icon(std::unique_ptr<RenderTexture>& slot, const char* file, const char* folder)
{
    // Each slot loads its texture on first use and keeps owning it, so later calls return the same
    // texture without loading again.
    if (!slot) slot = std::make_unique<RenderTexture>(file, folder, nullptr, 0, 0, 0);
    return slot.get();
}

void EditorTools::DrawCameraIcon(RenderObject* node)
{
    // The icon draws return at once while a test runs or for a null node. The sound icon is loaded
    // with no folder, while the camera and light icons come from "Media".
    if (TestRunning() || !node) return;
    DrawBillboard(Icon(cameraIcon, "IconCamera.tga", "Media"), node->GetPositionValue(true), 1.0f, true);
}

void EditorTools::DrawLightIcon(RenderObject* node)
{
    if (TestRunning() || !node) return;
    DrawBillboard(Icon(lightIcon, "IconPointLight.tga", "Media"), node->GetPositionValue(true), 1.0f, true);
}

void EditorTools::DrawSoundIcon(RenderObject* node)
{
    if (TestRunning() || !node) return;
    DrawBillboard(Icon(soundIcon, "IconSound.tga", nullptr), node->GetPositionValue(true), 1.0f, true);
}

// Draws a textured square of side `size` centred on `centre`, turned to face the camera. With
// setStates false, the caller's render states are used as they stand, so many billboards can share
// one setup.
void EditorTools::DrawBillboard(RenderTexture* texture, const D3DXVECTOR3& centre, float size, bool setStates)
{
    RenderStateCache* rs = g_RenderStateCache;
    const CameraKV* camera = g_CurrentCamera;
    if (!rs || !camera) return;
    // The vertices are world positions, so the world transform is identity. The texture gives both
    // colour and alpha and is alpha-blended. Depth is tested and written, so geometry in front
    // hides the icon.
    if (setStates) {
        const D3DXMATRIX identity = IdentityMatrix();
        rs->SetWorldTransform(&identity);
        rs->SetMaterialEmissive(1, 1, 1, 1);
        rs->SetBlend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
        rs->SetStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
        rs->SetStageState(0, D3DTSS_TEXCOORDINDEX, 0);
        rs->SetTextureMatrix(0, &identity);
        rs->SetColorOp(0, D3DTOP_SELECTARG1);
        rs->SetColorArg1(0, D3DTA_TEXTURE);
        rs->SetAlphaOp(0, D3DTOP_SELECTARG1);
        rs->SetAlphaArg1(0, D3DTA_TEXTURE);
        rs->SetColorOp(1, D3DTOP_DISABLE);
        rs->SetAlphaOp(1, D3DTOP_DISABLE);
        rs->SetTexture(0, texture);
        rs->SetTexture(1, nullptr);
        rs->SetZEnable(1);
        rs->SetZFunc(D3DCMP_LESSEQUAL);
        rs->SetZWriteEnable(1);
        rs->SetAlphaTest(false, 0, D3DCMP_ALWAYS);
        if (g_ShaderManager && g_ShaderManager->lightmapFormat >= 0)
            g_ShaderManager->SetVertexFormat(g_ShaderManager->lightmapFormat);
    }
    struct Vertex {
        D3DXVECTOR3 p;
        float u, v;
    };
    static_assert(sizeof(Vertex) == 20);
    // r and u are half-extents along the camera's right and up vectors. For size 1 each is 0.5
    // long, so the quad spans one unit each way.
    const D3DXVECTOR3 r = camera->GetRight() * (0.5f * size), u = camera->GetUp() * (0.5f * size);
    const Vertex vertices[4] = {
        {centre + r - u, 0, 1}, {centre + r + u, 0, 0}, {centre - r + u, 1, 0}, {centre - r - u, 1, 1}};
    // Two triangles, 0-1-2 and 0-2-3, share the diagonal from corner 0 to corner 2.
    static constexpr uint16_t kIndices[6] = {0, 1, 2, 0, 2, 3};
    rs->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, kIndices, D3DFMT_INDEX16, vertices, sizeof(Vertex));
}

// --- The extras of one selected mesh ---

void EditorTools::SetShowNormals(bool on)
{
    // Turning normals on rebuilds the lines for a single selected mesh. Otherwise it passes null,
    // which releases the old lines and builds none. Turning them off keeps the buffer.
    showNormals = on;
    if (on) {
        RenderObject* single = selection.size() == 1 ? selection.front() : nullptr;
        BuildNormalLines(single && single->GetType() == kTypeMesh ? static_cast<MeshKV*>(single) : nullptr);
    }
}

void EditorTools::ReleaseNormalLines()
{
    // Clearing normalLinesOf makes DrawSelectedMeshExtras rebuild for whatever mesh is selected
    // next.
    if (normalLines) normalLines->Release();
    normalLines = nullptr;
    normalLineCount = 0;
    normalLinesOf = nullptr;
}

void EditorTools::BuildNormalLines(MeshKV* mesh)
{
    // Releasing first means a build that fails leaves no lines of the previous mesh behind.
    ReleaseNormalLines();
    RenderStateCache* rs = g_RenderStateCache;
    if (!mesh || !rs) return;
    const MeshGeometry* geometry = mesh->GetGeometry();
    const int count = geometry->GetVertexCount(), stride = geometry->GetVertexStride();
    // A vertex must hold its position and the normal right after it.
    if (!geometry->HasNormals() || count <= 0 || stride < 24 ||
        geometry->vertices.size() < size_t(count) * size_t(stride))
        return;
    // Each vertex gives one line of two 12-byte XYZ points, which is 24 bytes. For example, 100
    // vertices need a 2400-byte buffer.
    normalLines = rs->CreateVertexBuffer(UINT(count) * 24u, 0, D3DFVF_XYZ, D3DPOOL_MANAGED);
    if (!normalLines) return;
    BYTE* out = nullptr;
    if (rs->LockVertexBuffer(normalLines, 0, 0, &out, 0) < 0 || !out) {
        ReleaseNormalLines();
        return;
    }
    // Each line is the vertex normal scaled by a tenth of the bounding radius. With radius 5 and a
    // unit normal, the line is 0.5 long.
    const float length = 0.1f * mesh->GetBoundingRadius();
    for (int i = 0; i < count; ++i) {
        D3DXVECTOR3 line[2];
        const uint8_t* vertex = geometry->vertices.data() + size_t(i) * size_t(stride);
        // The first 12 bytes of a vertex are its position and the next 12 its normal. They are
        // copied out of the byte array rather than read through a cast pointer.
        std::memcpy(&line[0], vertex, 12);
        D3DXVECTOR3 normal;
        std::memcpy(&normal, vertex + 12, 12);
        line[1] = line[0] + normal * length;
        std::memcpy(out + size_t(i) * 24, line, 24);
    }
    normalLines->Unlock();
    // The count and owner are set only after the whole buffer is written. A failed build therefore
    // leaves a count of zero, which DrawNormals refuses to draw.
    normalLineCount = count;
    normalLinesOf = mesh;
}

void EditorTools::DrawNormals(MeshKV* mesh)
{
    RenderStateCache* rs = g_RenderStateCache;
    if (!rs || !mesh || !normalLines || normalLineCount == 0) return;
    // The lines are in the mesh's local space, so the freshly refreshed world matrix carries them
    // along with the mesh.
    RefreshWorld(mesh);
    rs->SetWorldTransform(mesh->GetWorldMatrixPtr());
    rs->SetColorOp(0, D3DTOP_SELECTARG2);
    rs->SetColorArg1(0, D3DTA_TEXTURE);
    rs->SetColorArg2(0, D3DTA_CURRENT);
    rs->SetColorOp(1, D3DTOP_DISABLE);
    rs->SetAlphaOp(1, D3DTOP_DISABLE);
    rs->SetTexture(0, nullptr);
    rs->SetTexture(1, nullptr);
    // Diffuse black with alpha 1 and emissive red: the normals show as red lines.
    D3DMATERIAL8 material{};
    material.Diffuse.a = 1;
    material.Emissive.r = 1;
    rs->SetMaterial(material);
    rs->SetDiffuseMaterialSource(D3DMCS_MATERIAL);
    if (g_ShaderManager && g_ShaderManager->collisionFormat >= 0)
        g_ShaderManager->SetVertexFormat(g_ShaderManager->collisionFormat);
    // The stride is one 12-byte XYZ point. The primitive count is in lines, one per vertex.
    rs->SetStreamSource(normalLines, 12);
    rs->DrawPrimitive(D3DPT_LINELIST, 0, UINT(normalLineCount));
}

void EditorTools::DrawBounds(MeshKV* mesh)
{
    RenderStateCache* rs = g_RenderStateCache;
    // The wireframe fill shows the mesh's edges already.
    if (!rs || !mesh || rs->GetFillMode() == D3DFILL_WIREFRAME || mesh->GetMaterialCount() == 0) return;
    // Material 0's ambient and diffuse are blacked out for this wireframe pass and then restored,
    // so the mesh's own draw keeps its colours. The fill mode is then set back to solid.
    rs->SetFillMode(D3DFILL_WIREFRAME);
    MeshMaterial& material = mesh->GetMaterial(0);
    const D3DCOLORVALUE ambient = material.GetAmbient(), diffuse = material.GetDiffuse();
    material.SetAmbientRGB(0, 0, 0);
    material.SetDiffuseRGB(0, 0, 0);
    mesh->Render(0);
    material.SetAmbient(ambient);
    material.SetDiffuse(diffuse);
    rs->SetFillMode(D3DFILL_SOLID);
}

void EditorTools::DrawTagPoints(MeshKV* mesh)
{
    RenderStateCache* rs = g_RenderStateCache;
    MeshTagPoints* points = mesh ? mesh->GetTagPoints() : nullptr;
    if (!rs || !points) return;
    RefreshWorld(mesh);
    rs->SetColorOp(0, D3DTOP_SELECTARG2);
    rs->SetColorArg1(0, D3DTA_TEXTURE);
    rs->SetColorArg2(0, D3DTA_CURRENT);
    rs->SetTexture(0, nullptr);
    rs->SetTexture(1, nullptr);
    rs->SetColorOp(1, D3DTOP_DISABLE);
    rs->SetAlphaOp(1, D3DTOP_DISABLE);
    rs->SetMaterialEmissive(1, 1, 1, 1);
    if (labelFont) {
        labelFont->SetColor(1, 1, 1);
        labelFont->SetAlpha(1);
    }
    // Each axis line runs from -h to +h, so its whole length is 0.3 times the bounding radius. For
    // example, radius 10 gives length 3 and h 1.5.
    const float length = 0.3f * mesh->GetBoundingRadius(), h = length / 2;
    const D3DXMATRIX& world = *mesh->GetWorldMatrixPtr();
    static constexpr uint16_t kLines[6] = {0, 1, 2, 3, 4, 5};
    const IntSize layout = host.GetLayoutSize();
    for (int i = 0; i < points->GetCount(); ++i) {
        const TagPoint& t = points->GetAt(i);
        // Three pairs of endpoints, along the tag's local x, y and z, turned by its orientation.
        // They are in mesh space and drawn with the mesh's world matrix.
        const D3DXVECTOR3 v[6] = {
            t.position + RotateVectorByQuaternion({-h, 0, 0}, t.orientation),
            t.position + RotateVectorByQuaternion({h, 0, 0}, t.orientation),
            t.position + RotateVectorByQuaternion({0, -h, 0}, t.orientation),
            t.position + RotateVectorByQuaternion({0, h, 0}, t.orientation),
            t.position + RotateVectorByQuaternion({0, 0, -h}, t.orientation),
            t.position + RotateVectorByQuaternion({0, 0, h}, t.orientation),
        };
        rs->SetWorldTransform(&world);
        if (g_ShaderManager && g_ShaderManager->collisionFormat >= 0)
            g_ShaderManager->SetVertexFormat(g_ShaderManager->collisionFormat);
        rs->DrawIndexedPrimitiveUP(D3DPT_LINELIST, 0, 6, 3, kLines, D3DFMT_INDEX16, v, sizeof(D3DXVECTOR3));
        if (!labelFont) continue;
        // Labels are placed by projecting mesh-space points through the world, view and projection
        // matrices onto the layout size. The name is drawn 5 pixels right of the point and 15
        // above it.
        const D3DXMATRIX view = rs->GetViewMatrix(), projection = rs->GetProjectionMatrix();
        auto screen = [&](const D3DXVECTOR3& local) {
            return ProjectToScreen(VectorTransformCoord(local, world), view, projection, layout);
        };
        const D3DXVECTOR2 at = screen(t.position);
        labelFont->DrawText(std::floor(at.x + 5), std::floor(at.y - 15), t.name);
        // The local axes by the letters of the editor's convention.
        const char* letters[3] = {"x", "z", "y"};
        // The letters sit at 0.55 times length, just past each axis tip at 0.5 times length. For
        // length 3 that is 1.65 against 1.5.
        const D3DXVECTOR3 ends[3] = {{0.55f * length, 0, 0}, {0, 0.55f * length, 0}, {0, 0, 0.55f * length}};
        for (int k = 0; k < 3; ++k) {
            const D3DXVECTOR2 p = screen(t.position + RotateVectorByQuaternion(ends[k], t.orientation));
            labelFont->DrawText(std::floor(p.x - 2), std::floor(p.y - 5), letters[k]);
        }
    }
}

void EditorTools::DrawSelectedMeshExtras()
{
    // Only a selection of exactly one mesh gets extras. Several objects, or one object of another
    // type, draw none.
    if (selection.size() != 1 || selection.front()->GetType() != kTypeMesh) return;
    auto* mesh = static_cast<MeshKV*>(selection.front());
    // The normal lines follow the single selection.
    if (showNormals && normalLinesOf != mesh) BuildNormalLines(mesh);
    // The bounds are drawn first, then the normals, then the tag points with their labels on top.
    if (showBounds) DrawBounds(mesh);
    if (showNormals) DrawNormals(mesh);
    if (showTagPoints) DrawTagPoints(mesh);
}

void EditorTools::DrawSelectionBoxes()
{
    RenderStateCache* rs = g_RenderStateCache;
    // No boxes are drawn while physics runs. LESSEQUAL lets box lines lying on surfaces pass the
    // depth test.
    if (!rs || selection.empty() || host.IsPhysicsRunning()) return;
    rs->SetZFunc(D3DCMP_LESSEQUAL);
    for (RenderObject* object : selection) DrawSelectionBox(object);
    // The link tool's shown target gets a box too, whether or not it is selected.
    if (RenderObject* target = linkTool.GetShownTarget()) DrawSelectionBox(target);
}

void EditorTools::DrawSelectionBox(RenderObject* object)
{
    RenderStateCache* rs = g_RenderStateCache;
    if (!rs || !object) return;
    // The corners are drawn with an identity world, so they are used as world positions.
    const D3DXMATRIX identity = IdentityMatrix();
    rs->SetWorldTransform(&identity);
    if (g_ShaderManager && g_ShaderManager->collisionFormat >= 0)
        g_ShaderManager->SetVertexFormat(g_ShaderManager->collisionFormat);
    RefreshWorld(object);
    Box8 corners;
    object->GetBoxCorners(corners, true);
    // kBoxEdges pairs the 8 corners into 12 lines: four joining corner i to i+4, then the rings
    // 0-1-2-3 and 4-5-6-7.
    rs->DrawIndexedPrimitiveUP(D3DPT_LINELIST, 0, 8, 12, kBoxEdges, D3DFMT_INDEX16, corners.corner,
                               sizeof(D3DXVECTOR3));
}

// Returns the number of tiles drawn. It returns 0 during a link drag, for a rect of zero width or
// height, or when the sprite, its texture or g_Render2D is missing.
int EditorTools::DrawSelectionRect(IntRect& rect)
{
    if (linkTool.IsDragActive()) return 0;
    // Normalised in place: the select tool evaluates the band as drawn.
    rect.Set(rect.left, rect.top, rect.right, rect.bottom);
    Sprite* sprite = focusSprite.get();
    if (rect.GetWidth() == 0 || rect.GetHeight() == 0 || !sprite || !sprite->GetD3DTexture() || !g_Render2D) return 0;
    const int tileWidth = sprite->GetSize()[0], tileHeight = sprite->GetSize()[1];
    if (tileWidth <= 0 || tileHeight <= 0) return 0;
    int tiles = 0;
    // An edge of tiles; the last one cut so that it ends at the corner.
    auto edge = [&](int x, int y, int length, bool vertical) {
        // Vertical edges turn the sprite a quarter turn. The rotation is reset afterwards, so
        // later draws of the sprite are upright.
        sprite->SetRotation(vertical ? kPi / 2 : 0.0f);
        // With length 50 and 16-pixel tiles, tiles start at 0, 16, 32 and 48. The last is cut to
        // min(16, 2) = 2 pixels, so 4 tiles are drawn.
        for (int done = 0; done < length; done += tileWidth) {
            sprite->SetPosition(float(vertical ? x : x + done), float(vertical ? y + done : y));
            const int part = std::min(tileWidth, length - done);
            g_Render2D->DrawSpriteSourceTransformed(sprite, IntRect{0, 0, part, tileHeight});
            ++tiles;
        }
        sprite->SetRotation(0.0f);
    };
    const int width = rect.GetWidth(), height = rect.GetHeight();
    // The edges are drawn top, left, bottom, right. The left edge starts 2 below the top and is 2
    // shorter. For a 50×30 rect, both even, the bottom edge starts 1 right of the left side and
    // the right edge 1 below the top.
    edge(rect.left, rect.top, width, false);
    edge(rect.left + 1, rect.top + 2, height - 2, true);
    edge(rect.left + (height % 2 == 0 ? 1 : 0), rect.bottom - 1, width, false);
    edge(rect.right, rect.top + (width % 2 == 0 ? 1 : 0), height, true);
    return tiles;
}
