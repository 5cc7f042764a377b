#include "render/MeshTextureStage.h"

#include <cmath>
#include <cstring>

#include "core/Math.h"
#include "core/MemoryFile.h"
#include "render/TextureEffectsManager.h"
#include "render/TextureStageStates.h"

void (*g_ApplyStageSetup)(int stage, const StageSetup& setup) = nullptr;

uint32_t StageSetup::Find(uint32_t state, uint32_t fallback) const
{
    uint32_t value = fallback;
    for (int i = 0; i < count; ++i)
        if (states[i].state == state) value = states[i].value;
    return value;
}

MeshTextureStage::MeshTextureStage()
{
    if (g_TextureEffectsManager) {
        g_TextureEffectsManager->AddAnimatedStage(this);
        registered = true;
    }
}

MeshTextureStage::MeshTextureStage(const MeshTextureStage& source)
    : record(source.record), offset{source.offset[0], source.offset[1]}
{
}

MeshTextureStage::~MeshTextureStage() { Unregister(); }

void MeshTextureStage::Unregister()
{
    if (registered && g_TextureEffectsManager) g_TextureEffectsManager->RemoveAnimatedStage(this);
    registered = false;
}

void MeshTextureStage::Write(std::vector<uint8_t>& out) const
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    out.insert(out.end(), bytes, bytes + kStoredSize);
}

void MeshTextureStage::Read(MemoryFile& file) { file.Read(&record, int(kStoredSize)); }

float MeshTextureStage::QuantizeOffset(float offset, float step) { return step * std::floor(offset / step); }

float MeshTextureStage::ScrollOffset(float offset, float speed, float dt)
{
    if (speed == 0.0f) return offset;
    offset += speed * dt;
    if (offset > 1.0f) offset -= 1.0f;
    else if (offset < 0.0f) offset += 1.0f;
    return offset;
}

void MeshTextureStage::Scroll(float dt)
{
    offset[0] = ScrollOffset(offset[0], record.speed[0], dt);
    offset[1] = ScrollOffset(offset[1], record.speed[1], dt);
}

void MeshTextureStage::Describe(int stage, const D3DXQUATERNION& cameraOrientation, StageSetup& out) const
{
    (void)stage;
    out = StageSetup();
    using namespace tss;
    static const uint32_t kSourceIndex[8] = {
        0, CameraSpaceNormal, CameraSpacePosition, CameraSpaceReflectionVector, CameraSpaceReflectionVector, 1, 2, 3};
    const uint32_t source = record.source;
    if (source < 8) {
        out.Add(TextureTransformFlags, Count2);
        out.Add(TexCoordIndex, kSourceIndex[source]);
        out.setMatrix = true;
        out.matrix = IdentityMatrix();
        if (texture && (offset[0] != 0.0f || offset[1] != 0.0f)) {
            // Two generated coordinates are read as (u, v, 1): the offset sits in the third row.
            out.matrix._31 = record.step[0] != 0.0f ? QuantizeOffset(offset[0], record.step[0]) : offset[0];
            out.matrix._32 = record.step[1] != 0.0f ? QuantizeOffset(offset[1], record.step[1]) : offset[1];
        }
    } else if (source == 8) {
        // Half the camera-space normal, shifted by the camera's turn, so the
        // texture turns with the camera.
        const EulerAngles e = EulerFromQuaternionOrder(cameraOrientation, 0);
        const float twoPi = float(2.0 * 3.14159265358979323846);
        D3DXMATRIX m = IdentityMatrix();
        m._11 = m._22 = m._33 = 0.5f;
        m._41 = 0.5f - e.y / twoPi;
        m._42 = 0.5f + e.x / twoPi;
        out.Add(TextureTransformFlags, Count2);
        out.Add(TexCoordIndex, CameraSpaceNormal);
        out.setMatrix = true;
        out.matrix = m;
    }

    struct ColourRow {
        uint32_t op, arg1, arg2;
    };
    static const ColourRow kColour[11] = {
        {Modulate, Texture, Current},          {SelectArg1, Current, 0},
        {SelectArg1, Texture, 0},              {SelectArg1, Current, 0},
        {AddSigned, Texture, Current},         {AddSmooth, Texture, Current},
        {Subtract, Texture, Current},          {BlendDiffuseAlpha, Texture, Current},
        {BlendTextureAlpha, Texture, Current}, {BlendTextureAlphaPM, Texture, Current},
        {BlendCurrentAlpha, Texture, Current},
    };
    if (record.colourMode < 11) {
        const ColourRow& row = kColour[record.colourMode];
        out.Add(ColorOp, row.op);
        out.Add(ColorArg1, row.arg1);
        if (row.op != SelectArg1) out.Add(ColorArg2, row.arg2);
    }
    switch (record.alphaMode) {
    case 0: out.Add(AlphaOp, Disable); break;
    case 1:
        out.Add(AlphaOp, Modulate);
        out.Add(AlphaArg1, Texture);
        out.Add(AlphaArg2, Current);
        break;
    case 2:
    case 4:
        out.Add(AlphaOp, SelectArg1);
        out.Add(AlphaArg1, Current);
        break;
    case 3:
        out.Add(AlphaOp, SelectArg1);
        out.Add(AlphaArg1, Texture);
        break;
    default: break;
    }
    static const uint32_t kAddress[3] = {Wrap, Clamp, Mirror};
    if (record.addressMode < 3) {
        out.Add(AddressU, kAddress[record.addressMode]);
        out.Add(AddressV, kAddress[record.addressMode]);
    }
    if (record.filter == 0) out.Add(MinFilter, Linear);
    else if (record.filter == 1) out.Add(MinFilter, Point);
    else if (record.filter <= 5) {
        out.Add(MinFilter, Anisotropic);
        out.Add(MaxAnisotropy, 1u << (record.filter - 1));
    }
    out.texture = texture;
}

void MeshTextureStage::Apply(int stage, const D3DXQUATERNION& cameraOrientation) const
{
    if (!g_ApplyStageSetup) return;
    StageSetup setup;
    Describe(stage, cameraOrientation, setup);
    g_ApplyStageSetup(stage, setup);
}
