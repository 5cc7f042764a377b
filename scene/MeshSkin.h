// MeshSkin: the skeleton of a skinned mesh node: bones with their bind pose,
// up to four bone influences per vertex, keyframe animations of model-space
// bone matrices, and the playback that poses the bones and skins the mesh's
// vertices into a vertex buffer of the skin's own. A clone's skin shares the
// heavy, read-only parts (weights, bind vertices, key arrays) and keeps its
// own playback state, bone matrices and vertex buffer.
//
// Sections: data (here and MeshSkin.cpp), the "skin_data" section
// (SkinFile.cpp), animation files (AnimationFile.cpp), playback and skinning
// (SkinPlayback.cpp), drawing (SkinDraw.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/EngineString.h"
#include "core/MathTypes.h"
#include "platform/GraphicsDevice.h"

class MemoryFile;
class MeshKV;

// One key of one bone: the time and the exported model-space matrix; the
// rest is derived at load.
struct BoneKey {
    float time;
    D3DXMATRIX matrix;
    D3DXMATRIX local;  // relative to the parent bone's key of the same index
    D3DXVECTOR3 position;
    D3DXQUATERNION rotation;
};

// A bone's keys for one animation. Key arrays are immutable once loaded and
// shared by every skin of one load; each holder keeps its own reference, so
// removing an animation from one skin never frees keys another still plays.
using BoneKeyList = std::shared_ptr<const std::vector<BoneKey>>;

struct MeshBone {
    char name[32] = {};
    int32_t parent = 0;  // bone 0 never uses its parent
    BoneKey bind{};
    D3DXMATRIX inverseBind;
    std::vector<BoneKeyList> keys;  // one list per animation, in the skin's order
    D3DXMATRIX skin;  // inverse bind x current
    D3DXMATRIX current;  // model space, this frame
    D3DXMATRIX localPose;  // parent-relative, this frame
    D3DXVECTOR3 position{0, 0, 0};  // translation of current
};

// The influences of one vertex, 36 bytes as stored. Entries past the count
// mean nothing.
struct SkinVertexWeights {
    int32_t count;
    float weight[4];
    int32_t bone[4];
};
static_assert(sizeof(SkinVertexWeights) == 36);

struct SkinAnimation {
    char name[128] = {};
    int32_t loop = 1;
    float speed = 1.0f;
    float blendTime = 0.0f;
    double length = 0.0;
    int32_t timeMode = 1;  // 0 same fraction, 1 restart, other: keep the time
    int32_t flags = 0;  // bit 0: remove once neither playing nor blended from
};

enum : int32_t { kAnimationRemoveWhenIdle = 0x1 };

struct SkinPlayState {
    float speed = 1.0f;
    double time = 0.0;
    double length = 0.0;
    int32_t animation = 0;
    int32_t keyIndex = 0;  // key interval [k, k+1] of bone 0's list, shared by all bones
};

// Out record of MeshSkin::ReadAnimationInfo.
struct SkinAnimationInfo {
    SkinAnimation animation;
    std::vector<EngineString> boneNames;
};

class MeshSkin {
public:
    // Captures the mesh's vertices as the bind pose and makes the skin's
    // vertex buffer; the mesh's vertex data must be there already.
    explicit MeshSkin(MeshKV* mesh);
    // A clone's skin: own playback state and buffer, shared data.
    MeshSkin(const MeshSkin& source, MeshKV* mesh);
    MeshSkin& operator=(const MeshSkin&) = delete;
    ~MeshSkin();

    // --- Data -------------------------------------------------------------
    MeshKV* GetMesh() const { return mesh; }
    int GetBoneCount() const { return int(bones.size()); }
    MeshBone& GetBone(int i) { return bones[size_t(i)]; }
    const MeshBone& GetBone(int i) const { return bones[size_t(i)]; }
    MeshBone* FindBone(const char* name);
    int GetAnimationCount() const { return int(animations.size()); }
    SkinAnimation& GetAnimation(int i) { return animations[size_t(i)]; }
    const SkinAnimation& GetAnimation(int i) const { return animations[size_t(i)]; }
    int FindAnimation(const char* name) const;
    const std::vector<SkinVertexWeights>& GetWeights() const { return shared->weights; }
    // Number of other skins sharing this one's data.
    int GetShareCount() const { return int(shared.use_count()) - 1; }

    // Building a skin in code (tools, tests). Parents come before children.
    int AddBone(const char* name, int32_t parent, const D3DXMATRIX& bind);
    // One entry per mesh vertex (an influence count of 0 leaves the vertex
    // unskinned); false, nothing kept, when the number of entries differs or
    // a bone index or influence count is out of range.
    bool SetWeights(std::vector<SkinVertexWeights> weights);
    // Appends an animation with one key list per bone, in bone order; derives
    // the keys' local transforms and the length. False, nothing changed, when
    // the lists break the skin's rules (a list per bone, at least two keys,
    // the same count for every bone).
    bool AddAnimation(const SkinAnimation& record, std::vector<std::vector<BoneKey>> keysPerBone);
    // Removes an animation from this skin; other skins sharing its keys keep them.
    void DeleteAnimation(int index);

    // --- The "skin_data" section and animation files -------------------------
    // Reads the section after its version token; false when the section breaks
    // the skin's rules (the caller drops the skin).
    bool Read(MemoryFile& file, bool binary);
    void Write(std::vector<uint8_t>& out) const;
    void WriteAnimations(std::vector<uint8_t>& out) const;
    // Animation files are looked up by name in the folder given, then in
    // "KVMeshes", then in the data archive; the MemoryFile forms read data
    // already in memory.
    bool ImportAnimation(const char* fileName, const char* folder);
    bool ImportAnimation(MemoryFile& file);
    void ReadAnimationInfo(const char* fileName, const char* folder, SkinAnimationInfo* info) const;
    void ReadAnimationInfo(MemoryFile& file, SkinAnimationInfo* info) const;
    void ExportAnimation(int index, const char* fileName) const;

    // --- Playback -----------------------------------------------------------
    void Update(double dt);
    bool AdvanceTime(double dt, SkinPlayState& s, bool isBlendSource);
    void PlayAnimation(int32_t index, bool blend, const int32_t* timeMode);
    // Starts the animation when the current looping one next wraps.
    void QueueAnimation(int32_t index) { queue.push_back(index); }
    void PoseBones(double dt);
    void FindKeyInterval(SkinPlayState& s, const BoneKeyList& list) const;
    void SkinOnCpu();
    void FillPalette();
    void ResetToBindPose();
    void CaptureBindVertices();
    void CreateDynamicBuffer();
    void OnLostDevice();
    void OnResetDevice();
    void SetEffectPath(bool on);
    bool IsEffectPath() const { return effectPath; }

    float GetAnimationLength() const;
    int32_t GetTimeMode() const;
    void SetTimeMode(int32_t mode);
    float GetBlendTime() const;
    void SetBlendTime(float seconds);
    void SetSpeed(float speed);
    void SetTime(double time);
    void SetBlendSourceTime(double time);

    bool IsPlaying() const { return playing; }
    bool IsLooping() const { return loop; }
    void SetLooping(bool on) { loop = on; }
    bool IsBlending() const { return blending; }
    float GetBlendElapsed() const { return blendElapsed; }
    const SkinPlayState& GetState() const { return state; }
    const SkinPlayState& GetBlendSource() const { return blendSource; }
    const std::vector<D3DXMATRIX>& GetPalette() const { return palette; }
    IDirect3DVertexBuffer8* GetDynamicBuffer() const { return dynamicBuffer; }
    // True while the skin's buffer lags its pose (refilled when next drawn).
    bool IsPoseChanged() const { return poseChanged; }
    bool drawSkeleton = false;

    // --- Drawing ------------------------------------------------------------
    // In place of the mesh's own drawing; the node's transform and stages are set.
    void Draw(uint32_t flags);
    void DrawSkeleton();

    // The shared, read-only parts of one load.
    struct Shared {
        ~Shared();
        std::vector<SkinVertexWeights> weights;
        std::vector<D3DXVECTOR3> bindPositions, bindNormals;
        bool bindCaptured = false;
        IDirect3DVertexBuffer8* effectBuffer = nullptr;  // nothing sets it
    };

private:
    void PoseBone(MeshBone& bone, const BoneKeyList& list, const SkinPlayState& s, const MeshBone* parent);
    void PoseBoneBlended(MeshBone& bone, const BoneKeyList& from, const BoneKeyList& to, float factor,
                         const MeshBone* parent);
    void FinishBone(MeshBone& bone, const D3DXQUATERNION& rotation, const D3DXVECTOR3& position,
                    const MeshBone* parent);
    void ReleaseDynamicBuffer();
    // Block readers of the section.
    bool ReadBoneNames(MemoryFile& file);
    bool ReadBoneHierarchy(MemoryFile& file, bool binary);
    bool ReadBoneInits(MemoryFile& file, bool binary);
    bool ReadBoneVerts(MemoryFile& file, bool binary);
    bool ReadAnimations(MemoryFile& file, bool binary);
    bool ReadOneAnimation(MemoryFile& file, bool binary, bool setSkinLoop);
    void WriteOneAnimation(std::vector<uint8_t>& out, int index) const;

    bool playing = true;
    bool loop = true;
    bool refreshPending = false;
    MeshKV* mesh;
    SkinPlayState state;
    SkinPlayState blendSource;
    std::vector<int32_t> queue;
    bool blending = false;
    float blendElapsed = 0.0f;
    float blendDuration = 1.0f;
    std::vector<SkinAnimation> animations;
    std::vector<MeshBone> bones;
    std::shared_ptr<Shared> shared;
    IDirect3DVertexBuffer8* dynamicBuffer = nullptr;
    std::vector<D3DXMATRIX> palette;
    // Skins default to the CPU path: no vertex-shader effect exists here, and
    // the effect path would draw nothing.
    bool effectPath = false;
    bool poseChanged = false;
};
