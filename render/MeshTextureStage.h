// MeshTextureStage: one of a mesh's four texture stages: how its texture is
// combined, addressed, filtered and mapped, and how its texture coordinates
// scroll over time. Forty bytes of it are stored in the mesh file; the
// offsets are advanced by the texture-effects manager every update.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/MathTypes.h"

class MemoryFile;
class RenderTexture;

// The stored part, little-endian, in the mesh file's "mesh_data" block.
struct MeshTextureStageRecord {
    int32_t reserved = 0;
    uint32_t source = 0;  // texture-coordinate source
    uint32_t colourMode = 0;
    uint32_t alphaMode = 0;
    uint32_t addressMode = 0;  // 0 wrap, 1 clamp, 2 mirror
    uint32_t filter = 0;  // 0 linear, 1 point, 2..5 anisotropic 2, 4, 8, 16
    float speed[2] = {0, 0};  // texture units per second
    float step[2] = {0, 0};  // flip-book step; 0 continuous
};
static_assert(sizeof(MeshTextureStageRecord) == 40);

// What a stage asks of one device stage: states in order, then the texture
// matrix and the texture. Drawing code hands it to the render-state cache.
struct StageSetup {
    struct Entry {
        uint32_t state;
        uint32_t value;
    };
    Entry states[16];
    int count = 0;
    bool setMatrix = false;
    D3DXMATRIX matrix;
    RenderTexture* texture = nullptr;
    void Add(uint32_t state, uint32_t value) { states[count++] = {state, value}; }
    // The value set for a state, or fallback when the set-up leaves it.
    uint32_t Find(uint32_t state, uint32_t fallback) const;
};

class MeshTextureStage {
public:
    static constexpr size_t kStoredSize = sizeof(MeshTextureStageRecord);

    // Registers with the texture-effects manager, when it exists, so that
    // its offsets scroll.
    MeshTextureStage();
    // Copies every field but the texture; the copy is not registered.
    MeshTextureStage(const MeshTextureStage& source);
    MeshTextureStage& operator=(const MeshTextureStage&) = delete;
    ~MeshTextureStage();

    void Unregister();
    void Write(std::vector<uint8_t>& out) const;
    void Read(MemoryFile& file);

    // The set-up of device stage `stage`. The camera orientation serves the
    // source that turns with the camera.
    void Describe(int stage, const D3DXQUATERNION& cameraOrientation, StageSetup& out) const;
    // Describe, handed to the device hook.
    void Apply(int stage, const D3DXQUATERNION& cameraOrientation) const;
    // One update's scroll of both offsets.
    void Scroll(float dt);

    static float QuantizeOffset(float offset, float step);
    // offset + speed x dt, wrapped once into [0, 1] when it left it.
    static float ScrollOffset(float offset, float speed, float dt);

    MeshTextureStageRecord record;
    float offset[2] = {0, 0};
    RenderTexture* texture = nullptr;

private:
    bool registered = false;
};

// The device end of MeshTextureStage::Apply: the render-state cache, unless replaced.
void ApplyStageSetupToDevice(int stage, const StageSetup& setup);
extern void (*g_ApplyStageSetup)(int stage, const StageSetup& setup);
