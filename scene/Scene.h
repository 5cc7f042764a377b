// Scene: one drawable world: an opaque and a transparent list of render
// objects (owned), stencil shadow volumes, a camera and the environment
// (background and ambient colours, fog, sky textures, time scale, sound
// volume), with an optional cut-scene set and the file it came from, and the
// scene-file lines the editor's load kept without building them. Every
// scene registers with the SceneManager, which numbers them; index 0 is the
// active scene, whose environment and lights reach the device.
#pragma once

#include <cstdint>
#include <vector>

#include "core/FilePath.h"
#include "core/MathTypes.h"
#include "platform/WinTypes.h"
#include "scene/KeptSceneLines.h"

class CameraKV;
class CubeTexture;
class CutSceneSet;
class LoadProgress;
class MediaArchive;
class RenderObject;
class RenderTexture;
struct UndoRecord;

struct FogSettings {
    uint8_t enabled = 0;
    uint8_t rangeFog = 0;
    D3DCOLOR colour = 0xffffffff;
    float nearDistance = 100.0f;
    float farDistance = 1000.0f;
};

struct SceneSettings {
    SceneSettings();
    // Clamped to 0..1.
    void SetTimeScale(float v);

    D3DCOLOR backgroundColor = 0xff8c8c8c;
    D3DCOLOR ambientColor = 0xff404040;
    D3DXVECTOR3 lightDirection;
    FogSettings fog;
    RenderTexture* skyTextures[6] = {};  // +z, -z, -x, +x, +y, -y; owned
    RenderTexture* specularTexture = nullptr;
    CubeTexture* reflectionTexture = nullptr;
    float timeScale = 1.0f;
    float soundVolume = 1.0f;
};

using SceneCallback = void (*)(class Scene*);

class Scene {
public:
    // With null the scene makes (and later deletes) a camera of its own.
    explicit Scene(CameraKV* camera);
    Scene(const char* file, const char* folder, CameraKV* camera, MediaArchive* archive, LoadProgress* progress);
    // Clones the meshes and particle systems of both lists; shares the camera.
    Scene(const Scene& source);
    Scene& operator=(const Scene&) = delete;
    ~Scene();

    // Lists; none of these deletes a node.
    void AddRenderObject(RenderObject* node)
    {
        BeforeListChange(opaqueObjects);
        opaqueObjects.push_back(node);
    }
    void AddTransparentObject(RenderObject* node)
    {
        BeforeListChange(transparentObjects);
        transparentObjects.push_back(node);
    }
    // Shadow volumes belong to their meshes; the list only draws them. A mesh
    // removes its volume before deleting it; the removal finds the volume in
    // whichever registered scene lists it.
    void AddShadowVolume(RenderObject* mesh);
    bool RemoveRenderObject(RenderObject* node);
    bool RemoveTransparentObject(RenderObject* node);
    bool RemoveShadowVolume(RenderObject* mesh);
    bool RemoveObject(RenderObject* node);
    // Deleted at the next update; the caller has already taken it off its list.
    void QueueDelete(RenderObject* node) { pendingDeletions.push_back(node); }
    // Clone index -1 matches any.
    RenderObject* FindRenderObject(const char* name, int cloneIndex) const;
    void CollectByType(int type, std::vector<RenderObject*>& out) const;
    // Makes the device buffers of every mesh of the lists and below them
    // (MeshKV::MakeDeviceBuffers).
    void MakeMeshDeviceBuffers() const;
    void RemoveByType(int type);
    // Takes every node off the lists (deleting them when asked); the kept
    // lines go with them.
    void Clear(bool deleteNodes);
    bool ContainsOpaque(const RenderObject* node) const;
    bool ContainsTransparent(const RenderObject* node) const;

    void Update(float dt);
    void Render(uint32_t flags, SceneCallback before, SceneCallback mid, SceneCallback after);
    void RenderOpaque(uint32_t flags);
    void RenderTransparent(uint32_t flags);
    void RenderProjectors();
    void ApplyEnvironment(uint32_t flags);
    void ApplyEnvironmentIfActive();

    // Reads a scene file into this scene; false when it could not be read.
    bool Load(const char* file, const char* folder, CameraKV* camera, MediaArchive* archive, LoadProgress* progress);

    // Keeps indices unique: a scene already holding n moves out of the way.
    void SetIndex(uint32_t n);
    uint32_t GetIndex() const { return index; }
    bool IsActive() const { return index == 0; }
    void SetModified(bool modified, bool force);
    void UpdateEditorLabel();
    void SetSoundVolume(float v);
    float GetSoundVolume() const { return settings.soundVolume; }
    // Also drops a kept "$cutscene" line: the new set, or none, replaces it.
    void SetCutScene(CutSceneSet* set, bool deleteOld);
    CutSceneSet* GetCutScene() const { return cutScenes; }
    // The effect and cut-scene lines the editor's load kept as read because
    // their files were missing (scene/KeptSceneLines.h); a save writes them
    // back. Not carried by a copy of the scene.
    KeptSceneLines& GetKeptLines() { return keptLines; }
    const KeptSceneLines& GetKeptLines() const { return keptLines; }
    void ApplyUndoAction(const UndoRecord* record, bool redo);

    CameraKV* GetCamera() const { return camera; }
    SceneSettings* GetSettings() { return &settings; }
    const SceneSettings* GetSettings() const { return &settings; }
    const FilePath& GetFilePath() const { return filePath; }
    FilePath& GetFilePath() { return filePath; }
    int GetOpaqueCount() const { return int(opaqueObjects.size()); }
    RenderObject* GetOpaqueObject(int i) const { return opaqueObjects[size_t(i)]; }
    int GetTransparentCount() const { return int(transparentObjects.size()); }
    RenderObject* GetTransparentObject(int i) const { return transparentObjects[size_t(i)]; }
    int GetShadowVolumeCount() const { return int(shadowVolumes.size()); }
    int GetVisibleShadowVolumeCount() const { return int(visibleShadowVolumes.size()); }
    void SetHooks(SceneCallback before, SceneCallback mid, SceneCallback after);

    // The host starts a pass before it updates and before it draws; within
    // one pass a scene is updated and drawn (outside texture passes) once,
    // even when the host and the game both hold it. Outside passes (tools,
    // tests) every call runs.
    static void StartUpdatePass();
    static void StartRenderPass();
    static void EndPasses();

private:
    friend class SceneManager;
    void SetIndexRaw(uint32_t n) { index = n; }
    bool DropShadowVolume(RenderObject* mesh);
    void Register();
    void PrepareShadowVolumes();
    void RenderShadowVolumes();
    void SortTransparent();
    // Every change to a node list goes through here first: while Update walks
    // that list, the part not yet walked is kept for the walk to go on over.
    void BeforeListChange(const std::vector<RenderObject*>& list)
    {
        ++listVersion;
        if (&list == walkedList) KeepRestOfWalk();
    }
    void KeepRestOfWalk();
    // Which nodes of a list have work in the update pass (their indices, in
    // order): true while neither the list nor any node's work has changed.
    struct UpdateWork {
        std::vector<uint32_t> busy;
        uint64_t listVersion = UINT64_MAX;
        uint64_t workVersion = UINT64_MAX;
    };
    // The drawing of one list, in order.
    void RenderList(const std::vector<RenderObject*>& list, uint32_t flags);
    // The update pass over one list.
    void WalkForUpdate(const std::vector<RenderObject*>& list, UpdateWork& work, float dt);

    std::vector<RenderObject*> opaqueObjects;
    std::vector<RenderObject*> transparentObjects;
    std::vector<RenderObject*> pendingDeletions;
    std::vector<RenderObject*> deleting;  // the ones being deleted
    std::vector<RenderObject*> shadowVolumes;
    std::vector<uint8_t> shadowInView;  // last frustum answer of each volume
    CutSceneSet* cutScenes = nullptr;
    KeptSceneLines keptLines;
    CameraKV* camera = nullptr;
    int32_t ownsCamera = 0;
    FilePath filePath;
    SceneCallback beforeHook = nullptr;
    SceneCallback midHook = nullptr;
    SceneCallback afterHook = nullptr;
    uint32_t index = 0;
    SceneSettings settings;
    std::vector<RenderObject*> visibleShadowVolumes;
    // The list Update is walking and the walk's position in it.
    const std::vector<RenderObject*>* walkedList = nullptr;
    size_t walkIndex = 0;
    std::vector<RenderObject*> updateSnapshot;  // the rest of a walked list that changed
    uint64_t listVersion = 0;  // counts the changes of either list
    UpdateWork opaqueWork;
    UpdateWork transparentWork;
    uint64_t lastUpdatePass = 0;
    uint64_t lastRenderPass = 0;
};

// TransparentOrder: lower render pass first; within a pass the farther node first.
bool TransparentOrder(const RenderObject* a, const RenderObject* b);
