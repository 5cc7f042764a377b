// MeshKV: the mesh node, render-object kind 1: a triangle mesh read from a
// mesh file (.kmf), placed with a position, orientation and scale, drawn
// material by material with up to four texture stages. A second load of a
// file already loaded becomes a clone that shares the geometry, the render
// state and the texture stages (one record held through a shared_ptr), so the
// game's many bullets and asteroids of one mesh cost one copy of the data.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/FilePath.h"
#include "render/BoundingVolume.h"
#include "render/MeshMaterial.h"
#include "scene/MeshGeometry.h"
#include "scene/MeshSharedParts.h"
#include "scene/NodeMemory.h"
#include "scene/RenderObject.h"

class MediaArchive;
class MediaPrefetch;
class MemoryFile;
class MeshProjector;
class MeshSkin;
class MeshTagPoints;
class PhysicsObject;
class RenderTexture;

// Sections kept as their bytes, so a mesh reads and writes back unchanged:
// collision data while no physics library reads it or when it refuses the
// section, and a skin the skin reader refuses. The mesh has no physics
// object or skin of them.
struct MeshRawSections {
    std::vector<uint8_t> collision;
    std::vector<uint8_t> skin;
};

// True when a mesh of that file-name part is being read right now (or the
// chain of meshes being read is already deep): a shadow volume naming it is
// dropped instead of loading without end.
bool IsMeshBeingLoaded(const char* file);
// The media a mesh file's bytes name: its textures and its shadow volume's
// mesh, found by their sections' keywords.
struct MeshFileMedia {
    std::vector<std::string> textures;
    std::vector<std::string> meshes;
};
MeshFileMedia ListMeshFileMedia(const uint8_t* data, size_t size);
// Fetches a mesh file and the media it names (its textures, decoded, and its
// shadow volume's mesh) as the mesh loader will look for them from the
// folder: the background loader's worker reads a scene's meshes so.
void FetchMeshMedia(const char* file, const char* folder, MediaPrefetch& into);
// Mesh files chained through their shadow volumes are followed this deep.
inline constexpr size_t kMaxLoadingDepth = 8;

enum MeshReadResult : int { kMeshReadDone = 0, kMeshReadBufferFailed = 1, kMeshReadBadData = 2 };

// Mesh-drawing flags beyond the scene's own.
enum MeshRenderFlags : uint32_t {
    kRenderNoStates = 0x4,
    kRenderNoWorld = 0x8,
    kRenderNoMaterial = 0x10,
    kRenderNoEffect = 0x20,
    kRenderNoVertexFormat = 0x40,
};

class MeshKV : public RenderObject {
public:
    // Loads by file name, or clones a registered node of that file unless
    // unique; registers with the mesh manager either way.
    MeshKV(Scene* scene, const char* file, const char* folder, MediaArchive* archive, bool unique);
    // A clone of a live node, in its scene (or in the scene given: a copy of a scene).
    MeshKV(const MeshKV& source);
    MeshKV(const MeshKV& source, Scene* scene);
    // Default parts, no file, not registered.
    MeshKV();
    MeshKV& operator=(const MeshKV&) = delete;
    ~MeshKV() override;

    // Culling, then Draw.
    void Render(uint32_t flags) override;
    // Draws the node once: nothing at alpha 0 or without vertices.
    void Draw(uint32_t flags);
    // One Draw(0) with the texture in stage 0 and the alpha given; both come back after.
    void DrawWithStageTexture(RenderTexture* texture, float alpha);
    void Update(float dt) override;
    const char* GetName() const override { return filePath.GetFileName(); }
    void ApplyUndoAction(const UndoRecord*, bool) override {}
    D3DXVECTOR3* GetPosition(D3DXVECTOR3* out, bool world) const override;
    void SetPosition(const D3DXVECTOR3& p) override { SetLocal(position, p, kDirtyPosition); }
    D3DXQUATERNION* GetOrientation(D3DXQUATERNION* out, bool world) const override;
    void SetOrientation(const D3DXQUATERNION& q) override { SetLocal(orientation, q, kDirtyOrientation); }
    void UpdateWorldMatrix(D3DXMATRIX* out) override;
    bool Save() override { return SaveAs(filePath.GetFullPath()); }
    bool SaveAs(const char* fileName) override;
    bool IsModified() const override { return filePath.IsModified() != 0; }
    void SetModified(bool modified, bool force) override;
    void UpdateEditorLabel() override;
    void Apply(void*) override {}
    bool Intersect(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, bool precise, D3DXVECTOR3* hit) override;
    void GetBoundingBox(BoundingBox& out) const override { out = bounds->box; }
    float GetBoundingRadius() const override { return bounds->radius; }
    float* GetChannelFloat(int channel) override;

    // The file's bytes as the writer lays them out.
    void Write(std::vector<uint8_t>& out) const;
    // Writes the file; false (and still modified) when it could not be written.
    bool WriteFile(const char* fileName) const;
    int ReadFile(MemoryFile& file, const char* folder, MediaArchive* archive, bool skipMatrix, bool unique);
    // Back to the default parts of a node whose file did not load.
    void ResetToEmpty();

    float GetAlpha() const { return materials.empty() ? 1.0f : materials[0].GetDiffuseAlpha(); }
    void SetAlpha(float a);
    void SetScale(const D3DXVECTOR3& s);
    void SetUniformScale(float s) { SetScale({s, s, s}); }
    const D3DXVECTOR3& GetScale() const { return scale; }
    void SetStageTexture(int i, RenderTexture* texture, bool deleteOld);
    void AddStageTexture(RenderTexture* texture);
    int CountStageTextures() const;
    RenderTexture* GetExtraTexture(int i) const;
    void SetExtraTexture(int i, RenderTexture* texture);
    int32_t LowestFreeCloneIndex() const;
    // The layout width of the window (in pixels) scales the answer.
    float GetScreenSize(const D3DXVECTOR3& eye, float fov, float layoutWidth) const;
    void FlipTextureCoordinates(bool flipU, bool flipV, int channel);
    void SetShadowVolume(MeshKV* mesh);
    // Only a skin's own vertex buffer goes with the device.
    void OnLostDevice();
    void OnResetDevice();

    MeshMaterial& GetMaterial(int i) { return materials[size_t(i)]; }
    int GetMaterialCount() const { return int(materials.size()); }
    NodeList<MeshMaterial>& GetMaterials() { return materials; }
    BoundingVolume* GetBoundingVolume() const { return bounds; }
    MeshTagPoints* GetTagPoints() const { return tagPoints; }
    void SetTagPoints(MeshTagPoints* points);
    MeshSkin* GetSkin() const { return skin; }
    // Takes the skin (or none), deleting the one held.
    void SetSkin(MeshSkin* newSkin);
    MeshGeometry* GetGeometry() const { return &shared->geometry; }
    // Makes the device buffers that the first draw of the mesh (and of its
    // shadow volume) would make, so that the draw allocates nothing; shared
    // with the clones. Nothing without a device.
    void MakeDeviceBuffers();
    MeshRenderState* GetRenderState() const { return &shared->renderState; }
    MeshTextureStage* GetTextureStage(int i) const { return &shared->stages[i]; }
    MeshKV* GetShadowVolume() const { return shadowVolume; }
    const FilePath& GetAssetName() const { return filePath; }
    const FilePath* GetAssetFile() const override { return &filePath; }
    FilePath& GetAssetName() { return filePath; }
    // Equal for a node and its clones, different for any other.
    const void* GetCloneCounter() const { return shared.get(); }
    // How many other nodes share this node's parts.
    int GetCloneSharers() const { return shared ? int(shared.use_count()) - 1 : 0; }
    // The parts this node shares with its clones, watched without keeping
    // them: gone with the last of those nodes.
    std::weak_ptr<MeshSharedParts> WatchSharedParts() const { return shared; }
    int32_t GetKind() const { return kind; }
    void SetKind(int32_t k) { kind = k; }
    const MeshRawSections& GetRawSections() const { return raw; }
    // Owned; null without collision data.
    PhysicsObject* GetPhysicsObject() const { return physics; }
    // Takes the object over, deleting the one it had.
    void SetPhysicsObject(PhysicsObject* object);
    // Takes the projector; files its sensor with the world and it with the mesh manager.
    void AddProjector(MeshProjector* projector);
    // Unfiles and deletes projector i; nothing for i out of range.
    void RemoveProjector(int i);
    int GetProjectorCount() const { return int(projectors.size()); }
    MeshProjector* GetProjector(int i) const { return projectors[size_t(i)]; }

private:
    void Load(const char* file, const char* folder, MediaArchive* archive, bool unique);
    void CreateDefaultParts();
    void CloneFrom(const MeshKV& source);
    void ReleaseParts();
    bool ValidateLoadedData() const;
    bool ReadTextureSection(MemoryFile& file, const char* folder, MediaArchive* archive);
    void ReadShadowVolume(MemoryFile& file, const char* folder, MediaArchive* archive, bool unique);
    // False when the skin reader refused the section.
    bool ReadSkin(MemoryFile& file, bool binary);

    D3DXVECTOR3 position{0, 0, 0};
    D3DXQUATERNION orientation{0, 0, 0, 1};
    D3DXVECTOR3 scale{1, 1, 1};
    int32_t kind = 0;  // 0 ordinary; 1 shadow volume
    // Each clone's own, as its bounds are: both from the node pool.
    NodeList<MeshMaterial> materials;
    std::vector<RenderTexture*> extraTextures;
    // By index into extraTextures: the name of a line whose file did not
    // load (its entry null), kept for a save as MeshSharedParts keeps the
    // stages'.
    std::vector<std::string> missingExtraTextures;
    MeshTagPoints* tagPoints = nullptr;
    MeshSkin* skin = nullptr;
    BoundingVolume* bounds = nullptr;
    MeshKV* shadowVolume = nullptr;
    // The shadow volume's mesh as the file named it when it did not load
    // (missing, or a mesh being read), for a save to name it again.
    std::string missingShadowVolume;
    MeshRawSections raw;
    PhysicsObject* physics = nullptr;
    std::vector<MeshProjector*> projectors;
    FilePath filePath;
    // Geometry, render state and stages of this node's load; only nodes hold
    // references, so the use count is the number of sharers.
    std::shared_ptr<MeshSharedParts> shared;
};

// Whether two meshes' bounding spheres touch: each centre is the mesh's local
// position plus its bounds centre, neither turned nor scaled.
bool MeshSpheresOverlap(const MeshKV& a, const MeshKV& b);
