// ParticleTypes: the records of a particle system: the settings, curves and
// baked curve tables a clone group shares, one particle's state, and the
// vertex of a particle quad. SystemKey and ParticleKey are stored raw in
// ".kps" files, so their layout is a file format.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/MathTypes.h"

class GraphicsIndexBuffer;
class GraphicsVertexBuffer;
class MeshKV;
class RenderTexture;

enum ParticleFlags : int32_t {
    kParticlesSort = 0x1,  // back to front every step
    kParticlesSaveState = 0x2,  // the file keeps the particle records
    kParticlesDeleteFinished = 0x4,  // the node leaves its scene when done
};

enum : int { kSystemCurveCount = 5, kParticleCurveCount = 10 };

// Records beyond this could not be addressed by the 16-bit quad indices.
constexpr int32_t kMaxParticleRecords = 16384;

struct ParticleSettings {
    float alpha = 1.0f;
    int32_t kind = 0;  // 0 textured quads, 1 one mesh per particle
    std::unique_ptr<RenderTexture> texture;
    std::unique_ptr<MeshKV> mesh;
    int32_t texGrid = 0;
    int32_t play = 1;
    int32_t flags = 0;
    int32_t space = 0;
    int32_t axis = 0;
    int32_t roll = 0;
    int32_t emit = 0;
    int32_t max = 1;
    float partEnd = 3.0f;
    float sysEnd = 3.0f;
    // The name a "$tex" or "$mesh" line gave, as read, when its file did not
    // load: the system draws without it, and a save writes the name back in
    // its line while no texture or mesh is set in its place, so the file
    // names it again once it is there.
    std::string missingTexture;
    std::string missingMesh;

    ParticleSettings();
    ~ParticleSettings();
};

struct SystemKey {
    float time;
    float value;
};
static_assert(sizeof(SystemKey) == 8, "system keys are stored raw, 8 bytes");

struct SystemCurve {
    std::vector<SystemKey> keys;
};

struct ParticleKey {
    float time;
    float value;
    float upper;
    float lower;
    float leftTangent[2];  // dt, dv
    float rightTangent[2];  // dt, dv
    int32_t tangentMode;  // 0 flat, 1 smooth, 2 free
};
static_assert(sizeof(ParticleKey) == 36, "particle keys are stored raw, 36 bytes");

struct ParticleCurve {
    int32_t rate = 10;  // samples per second of the baked table
    int32_t sharedSeed = 0;
    std::vector<ParticleKey> keys;
};

struct CurveSample {
    float time;
    float value;
    float upper;
    float lower;
};

struct ParticleCurveTable {
    std::vector<CurveSample> samples;
};

// What every member of a clone group shares; freed with the last member.
struct ParticleGroup {
    ParticleGroup() = default;
    ParticleGroup(const ParticleGroup&) = delete;
    ParticleGroup& operator=(const ParticleGroup&) = delete;
    // Releases the spare buffers.
    ~ParticleGroup();

    ParticleSettings settings;
    std::unique_ptr<SystemCurve> systemCurves[kSystemCurveCount];
    std::unique_ptr<ParticleCurve> particleCurves[kParticleCurveCount];
    std::unique_ptr<ParticleCurveTable> curveTables[kParticleCurveCount];
    int32_t cloneCount = 0;  // members minus one
    // The group holds all its file holds (Particles::IsReadWhole): false
    // once a file read only in part, until the group is saved over it.
    bool readWhole = true;
    // The device buffers of members that went, taken by the next members
    // made (a bullet's trail, a ship's flame), which then take nothing from
    // the heap. Only buffers of the size the members' records need serve.
    std::vector<GraphicsVertexBuffer*> spareVertexBuffers;
    std::vector<GraphicsIndexBuffer*> spareIndexBuffers;
    // Releases the spare vertex buffers, with all the index buffers too.
    void ReleaseSpares(bool all);
};

struct Particle {
    D3DXVECTOR3 spawnPosition{0, 0, 0};
    D3DXQUATERNION spawnOrientation{0, 0, 0, 1};
    float sortKey = 0.0f;
    float timer = 0.0f;
    int32_t cell = 0;
    D3DXVECTOR3 position{0, 0, 0};
    float red = 1.0f, green = 1.0f, blue = 1.0f, alpha = 1.0f;
    float scaleX = 1.0f, scaleY = 1.0f;
    float rotation = 0.0f;
    float seeds[kParticleCurveCount] = {};
    int32_t keyIndex[kParticleCurveCount] = {};
    float fraction[kParticleCurveCount] = {};
    D3DXVECTOR3 colourLimit{1, 1, 1};
    float alphaLimit = 1.0f;
    int32_t state = 0;  // 0 free, 1 just spawned, 2 live
};

// Position, packed ARGB colour, one set of texture coordinates (FVF 0x142).
struct ParticleVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(ParticleVertex) == 24, "particle vertices are 24 bytes");
constexpr uint32_t kParticleFVF = 0x142;
