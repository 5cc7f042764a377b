// Particles: the particle-system scene node (render-object kind 2). One
// system's placement, clock and particle records, drawn as camera-facing
// textured quads from one dynamic vertex buffer or as copies of a mesh.
// Nodes made from one ".kps" file form a clone group sharing settings,
// curves and baked tables (ParticleGroup); each member keeps its own clock,
// particles and device buffers, which a member made later takes over when
// this one goes. Every live node registers with the ParticlesManager.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "core/FilePath.h"
#include "core/MathTypes.h"
#include "platform/GraphicsDevice.h"
#include "effects/ParticleTypes.h"
#include "render/BoundingVolume.h"
#include "scene/NodeMemory.h"
#include "scene/RenderObject.h"

class MediaArchive;
class MemoryFile;
class RenderTexture;

class Particles : public RenderObject {
public:
    // A clone of a registered system of that file name, else the file read.
    // A missing file leaves an empty, unregistered node (safe to use).
    Particles(Scene* scene, const char* fileName, const char* folder, MediaArchive* archive, bool enabled);
    // A new member of the source's clone group, in the source's scene; not
    // put into any scene list.
    Particles(const Particles& source);
    // The same, in another scene (scene copies).
    Particles(const Particles& source, Scene* scene);
    // A new system with default settings, not yet saved (editing tools,
    // tests); its file is "KVParticles\<file name of name>" in the media
    // folder, which Save creates when it is missing.
    Particles(Scene* scene, RenderTexture* texture, const char* name);
    Particles& operator=(const Particles&) = delete;
    ~Particles() override;

    // --- RenderObject ---
    void Render(uint32_t flags) override;
    void Update(float dt) override;
    const char* GetName() const override { return filePath.GetFileName(); }
    void ApplyUndoAction(const UndoRecord*, bool) override {}
    D3DXVECTOR3* GetPosition(D3DXVECTOR3* out, bool world) const override;
    void SetPosition(const D3DXVECTOR3& p) override { SetLocal(position, p, kDirtyPosition); }
    D3DXQUATERNION* GetOrientation(D3DXQUATERNION* out, bool world) const override;
    void SetOrientation(const D3DXQUATERNION& q) override { SetLocal(orientation, q, kDirtyOrientation); }
    void UpdateWorldMatrix(D3DXMATRIX* out) override;
    bool Save() override;
    bool SaveAs(const char* fileName) override { return SaveTo(fileName); }
    bool IsModified() const override { return filePath.IsModified() != 0; }
    void SetModified(bool modified, bool force) override;
    void UpdateEditorLabel() override;
    void Apply(void*) override {}
    bool Intersect(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, bool precise, D3DXVECTOR3* hit) override;
    void GetBoundingBox(BoundingBox& out) const override;
    float GetBoundingRadius() const override { return bounds.radius; }
    // Effects drive the position, the orientation, the system alpha (9) and
    // the system colour (10 to 12).
    float* GetChannelFloat(int channel) override;

    // --- Simulation ---
    void Start(bool loop);
    void Reset(bool allClones);
    // Any argument may be null (cell -1 chooses by the atlas grid). Nothing
    // happens when every record is in use.
    void Emit(const D3DXVECTOR3* position, const D3DXQUATERNION* orientation, const D3DXVECTOR3* colour,
              const float* alpha, int cell, const float* rotation);
    void SpawnParticle(Particle& p, const D3DXVECTOR3* position, const D3DXQUATERNION* orientation,
                       const D3DXVECTOR3* colour, const float* alpha, int cell, const float* rotation);
    void UpdateParticle(Particle& p, float dt);
    float GetSystemCurveValue(int curve, float minValue, float maxValue) const;
    float GetParticleCurveValue(const Particle& p, int curve, float minValue, float maxValue) const;
    static int CompareParticles(const Particle& a, const Particle& b);
    void BuildBillboards(const D3DXVECTOR3& dir, const D3DXVECTOR3& side, const D3DXVECTOR3& up);
    void RenderBillboards();
    void RenderMeshParticles();

    // --- Device buffers ---
    void CreateVertexBuffer();
    void CreateIndexBuffer();
    // Only the dynamic vertex buffer goes; the managed index buffer survives.
    void OnLostDevice();
    void OnResetDevice() { CreateVertexBuffer(); }

    // --- The file (".kps") ---
    // Reads the file over this node; false when its data end before
    // "end_file" (a file cut short), with what was read kept. Whether the
    // file read whole is kept with the group (IsReadWhole).
    bool Load(MemoryFile& file, const char* folder, MediaArchive* archive);
    // Whether the node holds all its file holds: its group read the file
    // whole, up to "end_file" with every key, count, brace and quote as the
    // format has them, or was made in code, or was saved over its file
    // since. False for a file read only in part and for a node without
    // settings (its file missing or cut short).
    bool IsReadWhole() const { return group && group->readWhole; }
    // False when the file could not be created; then nothing is written and
    // the modified flag stays. Only a save to the node's own file clears it.
    bool SaveTo(const char* path);
    // The whole file as written, to any stream.
    void Write(std::ostream& out) const;
    bool ExportParticleKeys(const char* path) const;

    // --- Clone group and settings ---
    void AddFlags(int32_t bits);
    void SetRenderPass(uint8_t pass) { renderPass = pass; }
    // Does not mark the world matrix: the position set just before does.
    void SetScale(const D3DXVECTOR3& s) { scale = s; }
    const D3DXVECTOR3& GetScale() const { return scale; }
    const FilePath& GetAssetName() const { return filePath; }
    const FilePath* GetAssetFile() const override { return &filePath; }
    D3DXVECTOR3 GetColour() const { return {systemRed, systemGreen, systemBlue}; }
    void SetColour(const D3DXVECTOR3& c)
    {
        systemRed = c.x;
        systemGreen = c.y;
        systemBlue = c.z;
    }
    float GetSystemAlpha() const { return systemAlpha; }
    void SetSystemAlpha(float a) { systemAlpha = a; }
    // Empty when the file was missing: no settings, no records, no drawing.
    bool HasSettings() const { return group != nullptr; }
    const ParticleGroup* GetGroup() const { return group; }
    ParticleSettings* GetSettings() { return group ? &group->settings : nullptr; }
    const ParticleSettings* GetSettings() const { return group ? &group->settings : nullptr; }
    int32_t GetLowestFreeCloneIndex();
    // Rebuilds table i from particle curve i (nothing when it is absent).
    void BuildCurveTable(int i);
    static float SolveCurveParameter(float x, const D3DXVECTOR2& p0, const D3DXVECTOR2& p3, const D3DXVECTOR2& c1,
                                     const D3DXVECTOR2& c2);
    // Installs a curve into the shared group and bakes its table (editing
    // tools, the media generator and tests build systems this way).
    void SetSystemCurve(int i, const std::vector<SystemKey>& keys);
    void SetParticleCurve(int i, const std::vector<ParticleKey>& keys, int32_t rate, int32_t sharedSeed);

    // --- Editing (tools; ParticleCurveEditing.cpp) ---
    // Curves live in the clone group, so every member sees each change.
    // Resizes the records and buffers of every member of the group.
    void SetMax(int32_t max);
    void SetTexGrid(int32_t n);
    // Rescale the key times (and particle handles) to the new end time.
    void SetParticleEnd(float t);
    void SetSystemEnd(float t);
    // Two flat keys at 0 and the end time, created when absent.
    void ResetParticleCurve(int i);
    void ResetSystemCurve(int i);
    int GetCurveRate(int i) const;
    void SetCurveRate(int i, int32_t r);
    // The first key later than time, or -1 outside [0, particle end].
    int FindParticleKey(int i, float time) const;
    // The new key's index, or -1 (time outside [0, end], no such curve).
    int InsertParticleKey(int i, float time, float value);
    int InsertSystemKey(int i, float time, float value);
    // The first and last keys stay. Return the new key count.
    int DeleteParticleKeys(int i, const std::vector<int>& keys);
    int DeleteSystemKeys(int i, const std::vector<int>& keys);
    // Kinds: 0 points, 1 upper bound, 2 lower bound, 3 left and 4 right
    // handles. The selection moves together and stops at the first limit.
    void MoveParticleKeys(int i, const std::vector<int>& keys, const std::vector<D3DXVECTOR2>& points, int kind);
    void MoveSystemKeys(int i, const std::vector<int>& keys, const std::vector<D3DXVECTOR2>& points);
    // Modes: 0 flat, 1 smooth, 2 free.
    void SetTangentMode(int i, const std::vector<int>& keys, int mode);
    // Side 3 mirrors the right handle into the left, else the left into the
    // right, shortened so it does not reach past limit.
    static void ClampTangent(ParticleKey& key, float limit, int side);
    void Rename(const char* name, bool allClones);

    bool IsPlaying() const { return playing != 0; }
    // The emission flag alone: a continuous system emits only while it is set.
    void SetPlaying(bool on) { playing = on ? 1 : 0; }
    float GetSystemTime() const { return systemTime; }
    float GetRate() const { return rate; }
    float GetAccumulator() const { return accumulator; }
    int32_t GetLiveCount() const { return liveCount; }
    int32_t GetDrawnCount() const { return drawnCount; }
    int GetRecordCount() const { return int(particles.size()); }
    Particle& GetParticle(int i) { return particles[size_t(i)]; }
    const Particle& GetParticle(int i) const { return particles[size_t(i)]; }
    const ParticleVertex* GetVertices() const { return vertices.data(); }
    BoundingVolume& GetBounds() { return bounds; }
    IDirect3DVertexBuffer8* GetVertexBuffer() const { return vertexBuffer; }
    IDirect3DIndexBuffer8* GetIndexBuffer() const { return indexBuffer; }

private:
    // The tables a step reads, gathered once per update.
    struct CurveView {
        const CurveSample* samples[kParticleCurveCount];
        int32_t last[kParticleCurveCount];  // the last sample a walk may stop at
    };
    CurveView GatherCurves() const;
    void StepParticle(Particle& p, float dt, const CurveView& view);
    void InitState();
    void CopyFrom(const Particles& source);
    void ReleaseGroup();
    void DefaultBounds();
    void StepSystemCurves();
    // Each false when what it read was not as the format has it.
    bool ReadSystemCurve(MemoryFile& file, int i);
    bool ReadParticleCurve(MemoryFile& file, int i);
    bool ReadInitialState(MemoryFile& file);
    void WriteInitialState(std::ostream& out) const;
    void SetDefaultTexCoords();
    void ReleaseBuffers();
    // A member going hands its buffers to the group's spares (when members stay).
    void SpareBuffers();
    // Makes the spares room for a buffer of every member.
    void ReserveSpareRoom();

    D3DXVECTOR3 position{0, 0, 0};
    D3DXQUATERNION orientation{0, 0, 0, 1};
    D3DXVECTOR3 scale{1, 1, 1};
    ParticleGroup* group = nullptr;
    float systemTime = 0.0f;
    float rate = 20.0f;
    float systemRed = 1.0f, systemGreen = 1.0f, systemBlue = 1.0f, systemAlpha = 1.0f;
    int32_t systemKeyIndex[kSystemCurveCount] = {};
    float systemFraction[kSystemCurveCount] = {};
    // In the node pool with the node: a clone made in play takes nothing from the heap.
    NodeList<Particle> particles;
    uint8_t playing = 0;
    float accumulator = 0.0f;
    int32_t liveCount = 0;
    int32_t drawnCount = 0;
    BoundingVolume bounds;
    IDirect3DVertexBuffer8* vertexBuffer = nullptr;
    IDirect3DIndexBuffer8* indexBuffer = nullptr;
    NodeList<ParticleVertex> vertices;
    int32_t vertexFormat = 0;
    FilePath filePath;
};

// Curve keys for systems made in code (tools, tests): a straight run from v0
// at time 0 to v1 at end, with a random band of +-band around it.
std::vector<ParticleKey> StraightParticleKeys(float v0, float v1, float end, float band = 0.0f);
std::vector<SystemKey> StraightSystemKeys(float v0, float v1, float end);
