// MeshProjector: a texture projected from a mesh node onto what lies along
// its direction: a contact shadow (the mesh's silhouette baked into a render
// texture) or a decal from a file. A physics sensor (a capsule along the
// direction) reports what it touches during each physics step; the projector
// keeps up to eight of those targets and, after the scene is drawn, redraws
// exactly the touched triangles (or whole objects) with its texture.
//
// The physics library sits above the scene graph: the projector holds its
// sensor as an opaque pointer and reaches it through ProjectorPhysicsOps,
// which the physics library provides (SceneImports.projectorPhysics). Without them a
// projector reads, writes and clones but gathers nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/MathTypes.h"

class MediaArchive;
class MemoryFile;
class MeshKV;
class MeshProjector;
class PhysicsObject;
class RenderObject;
class RenderTexture;
class TriMeshData;

// One object the sensor touched, as the physics library describes it.
struct ProjectorTarget {
    PhysicsObject* object = nullptr;
    // The node drawn whole, or whose world matrix places the triangles.
    RenderObject* owner = nullptr;
    int mode = 0;  // physics mode: 1 static, 2 kinematic, 3 dynamic
    int category = 0;  // collision category
    // The collision triangle mesh of the object's first shape, or null.
    const TriMeshData* triMesh = nullptr;
    const uint16_t* faces = nullptr;  // three per triangle
    int triangleCount = 0;
    const float* vertices = nullptr;  // three per vertex
    int vertexCount = 0;
};

struct ProjectorClipBuffer {
    static constexpr int kMaxTriangles = 32;
    PhysicsObject* object = nullptr;
    const TriMeshData* triMesh = nullptr;
    RenderObject* owner = nullptr;
    const float* vertices = nullptr;
    int32_t count = 0;
    int32_t triangles[kMaxTriangles] = {};
    uint16_t indices[kMaxTriangles][3] = {};
    int32_t minIndex = 0;
    int32_t maxIndex = 0;
};

class MeshProjector {
public:
    static constexpr int kMaxClipBuffers = 8;
    static constexpr int kNameSize = 32;
    // Longest texture file name a section may hold.
    static constexpr int kMaxTextureName = 259;

    // Defaults only: no texture, no sensor, mask 0.
    explicit MeshProjector(MeshKV* mesh);
    // From a "projected_data" section (the keyword read); IsValid() tells
    // whether the section was sound.
    MeshProjector(MeshKV* mesh, MemoryFile& file, const char* folder, MediaArchive* archive);
    // A copy of the source's settings for a clone of its mesh.
    MeshProjector(MeshKV* mesh, const MeshProjector& source);
    // For tools: a projector made by the program (mask 7).
    MeshProjector(MeshKV* mesh, int textureKind, int mode, int textureSize, int bakeFlag, RenderTexture* texture,
                  RenderTexture* fadeTexture);
    ~MeshProjector();
    MeshProjector(const MeshProjector&) = delete;
    MeshProjector& operator=(const MeshProjector&) = delete;

    bool IsValid() const { return valid; }

    void Update(float dt);
    void PlaceSensor();
    void ClearClipBuffers() { clipCount = 0; }
    // The sensor touched an object; contactPosition in world space.
    void OnObjectContact(const ProjectorTarget& other, const D3DXVECTOR3& contactPosition);
    // The sensor touched these triangles of a static triangle mesh.
    void OnContact(const ProjectorTarget& other, const int* triangles, int count);
    void AddObject(const ProjectorTarget& other);
    void AddTriangles(const ProjectorTarget& other, const int* triangles, int count);
    void Render();
    void RenderOnObjects(const std::vector<RenderObject*>& nodes, const D3DXVECTOR3& direction,
                         const D3DXVECTOR3& target, const D3DXVECTOR3& up);
    void AddDirtyFlags(int bits) { dirty |= bits; }
    void ComputeFrame();

    void SetRadius(float r);
    void SetLength(float l);
    void SetTextureKind(int kind, RenderTexture* texture);
    void SetTextureSize(int size);
    void SetBakeFlag(int flag);
    void SetColour(const D3DXVECTOR3& c) { colour = c; }
    void SetAlpha(float a) { alpha = a < 0.0f ? 0.0f : (a > 1.0f ? 1.0f : a); }
    void SetFadeTexture(RenderTexture* texture);
    void SetMode(int m) { mode = m; }
    void SetMask(int m) { mask = m; }
    void SetEnabled(bool on) { enabled = on; }
    void SetName(const char* text);
    void SetOffset(const D3DXVECTOR3& o) { offset = o; }
    void SetProjectorOrientation(const D3DXQUATERNION& q) { orientation = q; }

    MeshKV* GetMesh() const { return mesh; }
    int GetMask() const { return mask; }
    int GetMode() const { return mode; }
    float GetRadius() const { return radius; }
    float GetLength() const { return length; }
    int GetTextureKind() const { return textureKind; }
    int GetTextureSize() const { return textureSize; }
    float GetAlpha() const { return alpha; }
    const char* GetName() const { return name; }
    RenderTexture* GetTexture() const { return texture; }
    RenderTexture* GetFadeTexture() const { return fadeTexture; }
    PhysicsObject* GetSensor() const { return sensor; }
    int GetDirty() const { return dirty; }
    int GetClipCount() const { return clipCount; }
    const ProjectorClipBuffer& GetClipBuffer(int i) const { return clips[i]; }
    const D3DXVECTOR3& GetDirection() const { return direction; }
    const D3DXVECTOR3& GetTarget() const { return target; }
    const D3DXVECTOR3& GetUp() const { return up; }

    void Write(std::vector<uint8_t>& out) const;
    // False when the section is damaged (a length beyond its bytes or its bound).
    bool Read(MemoryFile& file, const char* folder, MediaArchive* archive);
    void CopySettings(const MeshProjector& source);
    void CreateTexture(int kind, RenderTexture* given);
    void RefreshTexture();
    void CreateSensor();

private:
    void SetupTextureStages(int& stage);
    void SetupDrawStates();
    void DrawClipBuffer(const ProjectorClipBuffer& buffer);
    bool MaskAccepts(int physicsMode) const;
    float BoundingRadius() const;
    D3DXVECTOR3 BoundsCentre() const;

    bool valid = true;
    bool enabled = true;
    MeshKV* mesh;
    PhysicsObject* sensor = nullptr;
    RenderTexture* texture = nullptr;
    RenderTexture* fadeTexture = nullptr;
    int32_t mode = 0;
    float radius = 1.0f;
    float length = 100.0f;
    int32_t textureKind = 0;
    D3DXVECTOR3 colour{1, 1, 1};
    float alpha = 0.75f;
    int32_t textureSize = 0;
    int32_t bakeFlag = 0;
    int32_t mask = 0;
    int32_t dirty = 0;
    int32_t clipCount = 0;
    ProjectorClipBuffer clips[kMaxClipBuffers];
    char name[kNameSize] = {};
    D3DXVECTOR3 direction{0, 0, 0};
    D3DXVECTOR3 target{0, 0, 0};
    D3DXVECTOR3 up{0, 0, 0};
    D3DXVECTOR3 offset{0, 0, 0};
    D3DXQUATERNION orientation{0, 0, 0, 1};
    // The names the section asked for, written back when the files did not load.
    std::string textureFile;
    std::string fadeFile;
};
