// TextureEffectsManager: the registries behind mesh textures: every render
// texture (sharing of file textures by name, device loss and reset,
// reloading), every texture stage (scrolled once per update), the live-view
// screens (the nearest visible one shows the main camera's view each update),
// the render-to-surface pools render targets are drawn through, and the
// camera of the pass being drawn into a texture.
#pragma once

#include <array>
#include <vector>

#include "core/Math.h"
#include "core/MathTypes.h"

class MeshKV;
class MeshTextureStage;
class RenderTexture;
class BoundingVolume;
class GraphicsTexture;
using DeviceTexture = GraphicsTexture;
struct RenderSurface;

struct LiveViewRecord {
    MeshKV* mesh;
    int stage;
};

// The device's render-to-surface objects (framebuffers), used unless replaced.
RenderSurface* DeviceCreateSurface(int size, bool withDepth);
void DeviceReleaseSurface(RenderSurface* surface);
void DeviceSurfaceBegin(RenderSurface* surface, DeviceTexture* texture);
void DeviceSurfaceEnd(RenderSurface* surface);

// The device's surfaces as the manager reaches them; tests replace them. What
// the manager asks of the scene graph above it is in RenderImports.
struct TextureEffectsOps {
    RenderSurface* (*createSurface)(int size, bool withDepth) = DeviceCreateSurface;
    void (*releaseSurface)(RenderSurface* surface) = DeviceReleaseSurface;
    void (*surfaceLost)(RenderSurface* surface) = nullptr;
    void (*surfaceReset)(RenderSurface* surface) = nullptr;
    // Directs drawing into level 0 of the texture through the surface, and back.
    void (*surfaceBegin)(RenderSurface* surface, DeviceTexture* texture) = DeviceSurfaceBegin;
    void (*surfaceEnd)(RenderSurface* surface) = DeviceSurfaceEnd;
};
extern TextureEffectsOps g_TextureEffectsOps;

class TextureEffectsManager {
public:
    static constexpr int kPoolSizes = 6;  // 16, 32, 64, 128, 256, 512 pixels

    // Pools are made only when a device is there (the ops can create surfaces).
    explicit TextureEffectsManager(bool withDevice = true);
    ~TextureEffectsManager();
    TextureEffectsManager(const TextureEffectsManager&) = delete;
    TextureEffectsManager& operator=(const TextureEffectsManager&) = delete;

    void SetCameraPosition(const D3DXVECTOR3& position) { cameraPosition = position; }
    void SetCameraDirection(const D3DXVECTOR3& direction) { cameraDirection = direction; }
    // The nearest visible live view, then one scroll step of every stage.
    void Update(float dt);
    // The live-view record that would be rendered now, or null.
    const LiveViewRecord* FindNearestLiveView() const;

    void AddTexture(RenderTexture* texture);
    void RemoveTexture(RenderTexture* texture);
    RenderTexture* FindByFileName(const char* file) const;
    int GetTextureCount() const { return int(textures.size()); }

    void AddAnimatedStage(MeshTextureStage* stage);
    void RemoveAnimatedStage(MeshTextureStage* stage);
    int GetStageCount() const { return int(stages.size()); }

    void AddLiveViewMesh(MeshKV* mesh, int stage);
    void RemoveLiveViewMesh(MeshKV* mesh);
    int GetLiveViewCount() const { return int(liveViews.size()); }

    void SetReflectionCamera(const D3DXVECTOR3& look, const D3DXVECTOR3* up, const D3DXVECTOR3* right);
    void SetReflectionFrustum(const D3DXMATRIX& view, const D3DXMATRIX& projection);
    bool IsVisibleInReflection(BoundingVolume& bounds) const;
    bool IsInReflection(const void*) const { return false; }
    const D3DXVECTOR3& GetReflectionLook() const { return reflectionLook; }
    const D3DXVECTOR3& GetReflectionUp() const { return reflectionUp; }
    const D3DXVECTOR3& GetReflectionRight() const { return reflectionRight; }
    bool IsClearing() const { return clearing; }

    // One fixed slot per size: a size whose creation failed stays empty and
    // its passes are skipped, without moving the other sizes.
    RenderSurface* GetSurface(int sizeIndex, bool withDepth) const;

    void OnLostDevice();
    void OnResetDevice();
    // Reloads every file texture once per shared file and points its
    // sharers at the result.
    void ReloadAll();

    D3DXMATRIX savedView;
    D3DXMATRIX savedProjection;

private:
    std::vector<RenderTexture*> textures;
    std::vector<MeshTextureStage*> stages;
    bool clearing = false;
    D3DXVECTOR3 cameraPosition{0, 0, 0};
    D3DXVECTOR3 cameraDirection{0, 0, 1};
    std::vector<LiveViewRecord> liveViews;
    D3DXVECTOR3 reflectionLook{0, 0, 1};
    D3DXVECTOR3 reflectionUp{0, 1, 0};
    D3DXVECTOR3 reflectionRight{-1, 0, 0};
    Frustum reflectionFrustum;
    std::array<RenderSurface*, kPoolSizes> poolWithDepth{};
    std::array<RenderSurface*, kPoolSizes> poolWithoutDepth{};
};

extern TextureEffectsManager* g_TextureEffectsManager;
