// MeshMaterial: one material range of a mesh: the Direct3D material, the part
// of the index buffer it draws, and the colours, strengths and masking
// switches of the mesh's specular-map and reflection passes. Stored raw, 96
// bytes, inside a "material_data {" block of the mesh file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <type_traits>
#include <vector>

#include "core/MathTypes.h"
#include "platform/D3DTypes.h"

class MemoryFile;

class MeshMaterial {
public:
    static constexpr size_t kRecordSize = 96;

    // Diffuse and ambient white, specular white with no strength, emissive
    // black opaque, no reflection, an empty index range.
    MeshMaterial();

    void SetDiffuseRGB(float r, float g, float b) { SetRGB(material.Diffuse, r, g, b); }
    void SetDiffuseRGB(const D3DXVECTOR3& c) { SetRGB(material.Diffuse, c.x, c.y, c.z); }
    void SetAmbientRGB(float r, float g, float b) { SetRGB(material.Ambient, r, g, b); }
    void SetAmbientRGB(const D3DXVECTOR3& c) { SetRGB(material.Ambient, c.x, c.y, c.z); }
    void SetSpecularRGB(float r, float g, float b) { SetRGB(material.Specular, r, g, b); }
    void SetSpecularRGB(const D3DXVECTOR3& c) { SetRGB(material.Specular, c.x, c.y, c.z); }
    void SetEmissiveRGB(float r, float g, float b) { SetRGB(material.Emissive, r, g, b); }
    void SetEmissiveRGB(const D3DXVECTOR3& c) { SetRGB(material.Emissive, c.x, c.y, c.z); }
    void SetReflectionRGB(float r, float g, float b) { reflectionColour = {r, g, b}; }
    void SetReflectionRGB(const D3DXVECTOR3& c) { reflectionColour = c; }

    D3DCOLORVALUE GetAmbient() const { return material.Ambient; }
    void SetAmbient(const D3DCOLORVALUE& c) { material.Ambient = c; }
    D3DCOLORVALUE GetDiffuse() const { return material.Diffuse; }
    void SetDiffuse(const D3DCOLORVALUE& c) { material.Diffuse = c; }
    D3DCOLORVALUE GetSpecular() const { return material.Specular; }
    // Reflection red, green, blue and its strength.
    D3DCOLORVALUE GetReflectionColour() const
    {
        return {reflectionColour.x, reflectionColour.y, reflectionColour.z, reflectionStrength};
    }
    // The mesh's opacity.
    float GetDiffuseAlpha() const { return material.Diffuse.a; }

    bool SpecularMasked() const { return maskSpecular != 0; }
    bool ReflectionMasked() const { return maskReflection != 0; }

    // The block: "material_data {", CR LF, the 96 raw bytes, CR LF, "}", CR LF.
    void Write(std::ostream& out) const;
    void AppendBlock(std::vector<uint8_t>& out) const;
    // From just after the keyword: past "{" (and a CR LF after it), the 96
    // bytes, past "}" and its CR LF. Missing bytes read as zeros.
    void Read(MemoryFile& file);
    // The same over raw bytes; returns how many were consumed.
    size_t Read(const uint8_t* data, size_t size);

    D3DMATERIAL8 material;  // handed to the device as it is
    uint32_t startIndex = 0;  // first index of the mesh's index buffer drawn
    uint32_t primitiveCount = 0;  // triangles drawn from there
    D3DXVECTOR3 reflectionColour;  // colour of the reflection pass
    float reflectionStrength = 0;  // 0: no reflection pass
    uint8_t maskSpecular = 0;  // specular pass masked by stage 0's texture alpha
    uint8_t maskReflection = 0;  // reflection pass masked the same way
    uint8_t padding[2] = {0, 0};  // kept as read so blocks write back unchanged

private:
    static void SetRGB(D3DCOLORVALUE& c, float r, float g, float b)
    {
        c.r = r;
        c.g = g;
        c.b = b;
    }
};

static_assert(sizeof(MeshMaterial) == MeshMaterial::kRecordSize);
static_assert(std::is_trivially_copyable_v<MeshMaterial>);
