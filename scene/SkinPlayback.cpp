// Skin playback: the per-frame time advance with loop, queue and
// cross-fade, the key interval search, posing the bones, and skinning the
// bind-pose vertices into the skin's own vertex buffer on the CPU. The
// buffer is refilled when the skin is drawn and its pose changed since the
// last fill, so skins updated off screen cost no vertex work.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Math.h"
#include "render/RenderStateCache.h"
#include "scene/MeshKV.h"
#include "scene/MeshSkin.h"

namespace {

// Wraps a time that left [0, length] back into it, as repeated steps of the
// length would, in one step however far it went (a huge speed cannot stall
// the frame). A time equal to the length stays.
double WrapTime(double time, double length)
{
    // A length that is zero, negative or NaN has no range to wrap into, so the time passes
    // unchanged.
    if (!(length > 0.0)) return time;
    if (time > length) {
        // Examples with length 2: 5.5 gives 1.5, and 4.0, a whole number of lengths, gives 2.0
        // rather than 0.
        const double wrapped = std::fmod(time, length);
        return wrapped == 0.0 ? length : wrapped;
    }
    if (time < 0.0) {
        // fmod keeps the sign of the time, so -0.5 gives -0.5, which is then moved up to 1.5.
        const double wrapped = std::fmod(time, length);
        return wrapped < 0.0 ? wrapped + length : wrapped;
    }
    return time;
}

bool InterpolateKeys(const BoneKeyList& list, int32_t keyIndex, double time, D3DXQUATERNION& rotation,
                     D3DXVECTOR3& position)
{
    // The interval needs a key after keyIndex; a missing list, or an index at the last key, leaves
    // the outputs untouched and the bone unposed.
    if (!list || keyIndex < 0 || size_t(keyIndex) + 1 >= list->size()) return false;
    // A time that never wraps (an animation of length 0) may outgrow a float.
    const float t = float(std::clamp(time, -1e30, 1e30));
    const BoneKey& a = (*list)[size_t(keyIndex)];
    const BoneKey& b = (*list)[size_t(keyIndex) + 1];
    const float span = b.time - a.time;
    // Example: keys at 1.0 and 3.0 and a time of 2.0 give f = 0.5; two keys at the same time give
    // the first key's values.
    const float f = span != 0.0f ? (t - a.time) / span : 0.0f;
    rotation = QuaternionSlerp(a.rotation, b.rotation, f);
    position = VectorLerp(a.position, b.position, f);
    return true;
}

// m := the sum of the first N influences' skin matrices, each times its weight.
template <int N>
void BlendMatrices(float* m, const SkinVertexWeights& w, const MeshBone* bones)
{
    const float* s0 = &bones[w.bone[0]].skin._11;
    for (int e = 0; e < 16; ++e) m[e] = s0[e] * w.weight[0];
    for (int k = 1; k < N; ++k) {
        const float* s = &bones[w.bone[k]].skin._11;
        const float f = w.weight[k];
        for (int e = 0; e < 16; ++e) m[e] += s[e] * f;
    }
}

}  // namespace

void MeshSkin::Update(double dt)
{
    if (!playing && !refreshPending && !blending) return;
    // A stop keeps the pose of the previous update on screen.
    if (AdvanceTime(dt, state, false)) return;
    // The blend source advances as well, but as a source it never stops playback or takes from the
    // queue.
    if (blending) AdvanceTime(dt, blendSource, true);
    if (animations.empty()) return;
    PoseBones(dt);
    // The effect path rebuilds the palette from the new skin matrices at once; the CPU path only
    // marks the pose, and Draw skins the vertices when the skin is next drawn.
    if (effectPath) {
        palette.clear();
        FillPalette();
    } else {
        poseChanged = true;
    }
    for (size_t j = 0; j < animations.size();) {
        const bool idle = int32_t(j) != state.animation && (!blending || int32_t(j) != blendSource.animation);
        if ((animations[j].flags & kAnimationRemoveWhenIdle) && idle) {
            DeleteAnimation(int(j));
            continue;  // the next animation moved into slot j
        }
        ++j;
    }
}

bool MeshSkin::AdvanceTime(double dt, SkinPlayState& s, bool isBlendSource)
{
    if (playing) {
        // While playing, a pending refresh uses up this update without adding time, so a time just
        // set or chosen is posed as it is.
        if (refreshPending)
            refreshPending = false;
        else
            s.time += double(s.speed) * dt;
    }
    if (!(s.time > s.length) && !(s.time < 0.0)) return false;
    if (!loop) {
        // A skin that does not loop goes back to time 0; only the main state stops playback and
        // makes Update return early.
        s.time = 0.0;
        if (!isBlendSource) playing = false;
        return true;
    }
    if (!isBlendSource && !queue.empty()) {
        const int32_t next = queue.front();
        queue.erase(queue.begin());
        // The queued animation replaces the state that s refers to, so the wrap below uses the new
        // animation's length and the time PlayAnimation chose.
        PlayAnimation(next, true, nullptr);
    }
    s.time = WrapTime(s.time, s.length);
    return false;
}

void MeshSkin::PlayAnimation(int32_t index, bool blend, const int32_t* timeMode)
{
    if (index < 0 || size_t(index) >= animations.size()) return;
    // The outgoing animation keeps the speed it played at, so a speed set through SetSpeed comes
    // back when that animation is played again.
    if (state.animation >= 0 && size_t(state.animation) < animations.size())
        animations[size_t(state.animation)].speed = state.speed;
    blendSource = state;
    const SkinAnimation& next = animations[size_t(index)];
    if (blend && next.blendTime > 0.0f) {
        blending = true;
        blendElapsed = 0.0f;
        blendDuration = next.blendTime;
    }
    state.animation = index;
    state.length = next.length;
    state.speed = next.speed;
    const int32_t mode = timeMode ? *timeMode : next.timeMode;
    // Time mode 1 restarts the animation from its start, or from its end when the speed is
    // negative.
    if (mode == 1)
        state.time = state.speed >= 0.0f ? 0.0 : state.length;
    else if (mode == 0)
        state.time = blendSource.length > 0.0 ? state.time / blendSource.length * state.length : 0.0;
    if (!playing) refreshPending = true;
}

void MeshSkin::FindKeyInterval(SkinPlayState& s, const BoneKeyList& list) const
{
    const size_t n = list ? list->size() : 0;
    // With fewer than two keys there is no interval, and index 0 then makes InterpolateKeys skip
    // the bone.
    if (n < 2) {
        s.keyIndex = 0;
        return;
    }
    const std::vector<BoneKey>& keys = *list;
    // The unsigned compare also pulls a negative index to the last interval. The search then steps
    // from the previous interval, down while its start lies after the time and up while the next
    // key is reached. Example: keys at 0, 1, 2 and 3, index 0 and time 2.5 end at index 2.
    if (uint32_t(s.keyIndex) > n - 2) s.keyIndex = int32_t(n - 2);
    while (s.keyIndex > 0 && keys[size_t(s.keyIndex)].time > s.time) --s.keyIndex;
    while (n > 2 && size_t(s.keyIndex) < n - 2 && keys[size_t(s.keyIndex) + 1].time <= s.time) ++s.keyIndex;
}

void MeshSkin::PoseBones(double dt)
{
    const auto valid = [this](const SkinPlayState& s) {
        return s.animation >= 0 && size_t(s.animation) < animations.size();
    };
    if (bones.empty() || !valid(state)) return;
    const bool blend = blending && valid(blendSource);
    // Only bone 0's keys are searched, and the interval index found there serves every bone.
    FindKeyInterval(state, bones[0].keys[size_t(state.animation)]);
    if (blend) FindKeyInterval(blendSource, bones[0].keys[size_t(blendSource.animation)]);
    // The fade factor runs from 0 to 1 across the blend time; with no blend time the target pose
    // is used as it is.
    const float factor = blendDuration > 0.0f ? blendElapsed / blendDuration : 1.0f;
    for (size_t i = 0; i < bones.size(); ++i) {
        MeshBone& bone = bones[i];
        if (bone.keys.size() != animations.size()) continue;
        // Bone 0 is posed against its own bind matrix and every other bone against its parent's
        // current matrix; bones go in index order, so a parent with a higher index still holds its
        // pose from the last update.
        const MeshBone* parent = i == 0 ? nullptr : &bones[size_t(bone.parent)];
        if (blend)
            PoseBoneBlended(bone, bone.keys[size_t(blendSource.animation)], bone.keys[size_t(state.animation)], factor,
                            parent);
        else
            PoseBone(bone, bone.keys[size_t(state.animation)], state, parent);
    }
    if (playing && blending) {
        // Example: blend time 0.5, speed 1 and dt 0.1 give factors 0, 0.2, 0.4, 0.6 and 0.8, and
        // the fade ends once the elapsed time reaches 0.5. A negative speed also advances the
        // fade, since only its size counts.
        blendElapsed += float(std::fabs(state.speed) * dt);
        if (blendElapsed >= blendDuration) blending = false;
    }
}

void MeshSkin::PoseBone(MeshBone& bone, const BoneKeyList& list, const SkinPlayState& s, const MeshBone* parent)
{
    D3DXQUATERNION rotation;
    D3DXVECTOR3 position;
    // A bone whose keys give no interval keeps the pose it had before.
    if (!InterpolateKeys(list, s.keyIndex, s.time, rotation, position)) return;
    FinishBone(bone, rotation, position, parent);
}

void MeshSkin::PoseBoneBlended(MeshBone& bone, const BoneKeyList& from, const BoneKeyList& to, float factor,
                               const MeshBone* parent)
{
    D3DXQUATERNION ra, rb;
    D3DXVECTOR3 pa, pb;
    if (!InterpolateKeys(from, blendSource.keyIndex, blendSource.time, ra, pa) ||
        !InterpolateKeys(to, state.keyIndex, state.time, rb, pb))
        return;
    // Each animation's pose is interpolated at its own time, and the two are then mixed by the
    // fade factor.
    FinishBone(bone, QuaternionSlerp(ra, rb, factor), VectorLerp(pa, pb, factor), parent);
}

void MeshSkin::FinishBone(MeshBone& bone, const D3DXQUATERNION& rotation, const D3DXVECTOR3& position,
                          const MeshBone* parent)
{
    bone.localPose = MatrixFromQuaternion(rotation);
    MatrixSetTranslation(bone.localPose, position);
    // Row-vector order: the local pose is applied first, then the parent's frame.
    bone.current = bone.localPose * (parent ? parent->current : bone.bind.matrix);
    // The skin matrix takes a bind-pose vertex into the current pose, with the inverse bind
    // undoing the bind first.
    bone.skin = bone.inverseBind * bone.current;
    bone.position = MatrixGetTranslation(bone.current);
}

void MeshSkin::SkinOnCpu()
{
    if (!dynamicBuffer || !mesh) return;
    const size_t stride = size_t(std::max(0, mesh->GetGeometry()->GetVertexStride()));
    if (stride < 12) return;
    const std::vector<SkinVertexWeights>& weights = shared->weights;
    // Vertices past the shortest of the weights, the bind arrays and the buffer's capacity are
    // left as they are.
    const size_t count = std::min({weights.size(), shared->bindPositions.size(), shared->bindNormals.size(),
                                   size_t(dynamicBuffer->GetSize()) / stride});
    BYTE* data = nullptr;
    if (FAILED(dynamicBuffer->Lock(0, 0, &data, 0)) || !data) return;
    const bool withNormal = stride >= 24;
    const uint32_t boneCount = uint32_t(bones.size());
    // Locals, so the byte writes below cannot make the compiler reload them.
    const MeshBone* const boneData = bones.data();
    const SkinVertexWeights* const weightData = weights.data();
    const D3DXVECTOR3* const positions = shared->bindPositions.data();
    const D3DXVECTOR3* const normals = shared->bindNormals.data();
    for (size_t v = 0; v < count; ++v) {
        const SkinVertexWeights& w = weightData[v];
        // A vertex whose influence count is out of range, or that names a bone out of range, keeps
        // whatever the buffer held.
        if (w.count < 1 || w.count > 4) continue;
        // The blended matrix, row by row (_11 ... _44).
        float m[16];
        bool inRange = true;
        for (int k = 0; k < w.count; ++k) inRange = inRange && uint32_t(w.bone[k]) < boneCount;
        if (!inRange) continue;
        switch (w.count) {
        case 1: std::memcpy(m, &boneData[w.bone[0]].skin._11, sizeof m); break;
        case 2: BlendMatrices<2>(m, w, boneData); break;
        case 3: BlendMatrices<3>(m, w, boneData); break;
        default: BlendMatrices<4>(m, w, boneData); break;
        }
        const D3DXVECTOR3& p = positions[v];
        float out[3] = {p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
                        p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]};
        const float h = p.x * m[3] + p.y * m[7] + p.z * m[11] + m[15];
        if (h != 1.0f && h != 0.0f) {
            out[0] /= h;
            out[1] /= h;
            out[2] /= h;
        }
        uint8_t* vertex = data + v * stride;
        // Only the position and the normal are written; the other bytes keep what
        // CreateDynamicBuffer copied from the geometry.
        std::memcpy(vertex, out, 12);
        if (withNormal) {
            const D3DXVECTOR3& n = normals[v];
            // The normal uses only the upper 3 by 3 part, so the translation leaves it alone, and
            // it is not rescaled to unit length.
            const float normal[3] = {n.x * m[0] + n.y * m[4] + n.z * m[8], n.x * m[1] + n.y * m[5] + n.z * m[9],
                                     n.x * m[2] + n.y * m[6] + n.z * m[10]};
            std::memcpy(vertex + 12, normal, 12);
        }
    }
    dynamicBuffer->Unlock();
}

void MeshSkin::FillPalette()
{
    for (const MeshBone& b : bones) palette.push_back(b.skin);
}

void MeshSkin::ResetToBindPose()
{
    BYTE* data = nullptr;
    // The buffer and the bone positions go back to the bind pose only when the buffer can be
    // locked; the playback flags are cleared either way.
    if (mesh && dynamicBuffer && SUCCEEDED(dynamicBuffer->Lock(0, 0, &data, 0)) && data) {
        const size_t stride = size_t(std::max(0, mesh->GetGeometry()->GetVertexStride()));
        const size_t count = stride < 12 ? 0
                                         : std::min({shared->bindPositions.size(), shared->bindNormals.size(),
                                                     size_t(dynamicBuffer->GetSize()) / stride});
        for (size_t v = 0; v < count; ++v) {
            std::memcpy(data + v * stride, &shared->bindPositions[v], 12);
            if (stride >= 24) std::memcpy(data + v * stride + 12, &shared->bindNormals[v], 12);
        }
        for (MeshBone& b : bones) b.position = MatrixGetTranslation(b.bind.matrix);
        dynamicBuffer->Unlock();
        poseChanged = false;
    }
    refreshPending = false;
    blending = false;
}

void MeshSkin::CaptureBindVertices()
{
    // The bind vertices live on the shared record and are captured once; later calls keep the
    // first capture.
    if (!mesh || shared->bindCaptured) return;
    const MeshGeometry* g = mesh->GetGeometry();
    const size_t stride = size_t(std::max(0, g->GetVertexStride()));
    // The count is the smaller of the header's vertex count and the number of vertices the bytes
    // hold. Example: 100 in the header and 2000 bytes at stride 32 give 62.
    const size_t count =
        stride >= 12 ? std::min(size_t(std::max(0, g->GetVertexCount())), g->vertices.size() / stride) : 0;
    shared->bindPositions.assign(count, D3DXVECTOR3{0, 0, 0});
    shared->bindNormals.assign(count, D3DXVECTOR3{0, 0, 0});
    for (size_t v = 0; v < count; ++v) {
        std::memcpy(&shared->bindPositions[v], g->vertices.data() + v * stride, 12);
        if (stride >= 24) std::memcpy(&shared->bindNormals[v], g->vertices.data() + v * stride + 12, 12);
    }
    shared->bindCaptured = true;
}

void MeshSkin::CreateDynamicBuffer()
{
    if (dynamicBuffer || !mesh || !g_RenderStateCache) return;
    const MeshGeometry* g = mesh->GetGeometry();
    if (g->formatIndex == -1 || g->vertices.empty()) return;
    dynamicBuffer = g_RenderStateCache->CreateVertexBuffer(UINT(g->vertices.size()),
                                                           D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT);
    BYTE* data = nullptr;
    if (dynamicBuffer && SUCCEEDED(dynamicBuffer->Lock(0, 0, &data, D3DLOCK_DISCARD)) && data) {
        // The buffer starts as a copy of the geometry's bytes, so the attributes that skinning
        // never writes are already in place.
        std::memcpy(data, g->vertices.data(), g->vertices.size());
        dynamicBuffer->Unlock();
    }
}

void MeshSkin::ReleaseDynamicBuffer()
{
    if (dynamicBuffer) dynamicBuffer->Release();
    dynamicBuffer = nullptr;
}

void MeshSkin::OnLostDevice() { ReleaseDynamicBuffer(); }

void MeshSkin::OnResetDevice()
{
    CreateDynamicBuffer();
    // The new buffer holds the bind pose: the current pose goes in when next drawn.
    poseChanged = true;
}

void MeshSkin::SetEffectPath(bool on)
{
    if (on == effectPath) return;
    if (on) {
        if (!shared->effectBuffer) FillPalette();
    } else if (mesh) {
        // Turning the effect path off puts the geometry back on format 0 and effect 0, and marks
        // the pose so that the CPU buffer is refilled at the next draw.
        mesh->GetGeometry()->formatIndex = 0;
        mesh->GetRenderState()->effectNumber = 0;
        poseChanged = true;
    }
    effectPath = on;
}

namespace {
// False for negative indexes and for any at or past n; the getters below then return 0 and the
// setters do nothing.
bool ValidIndex(int32_t i, size_t n) { return i >= 0 && size_t(i) < n; }
}  // namespace

float MeshSkin::GetAnimationLength() const
{
    return ValidIndex(state.animation, animations.size()) ? float(animations[size_t(state.animation)].length) : 0.0f;
}

int32_t MeshSkin::GetTimeMode() const
{
    return ValidIndex(state.animation, animations.size()) ? animations[size_t(state.animation)].timeMode : 0;
}

void MeshSkin::SetTimeMode(int32_t mode)
{
    if (ValidIndex(state.animation, animations.size())) animations[size_t(state.animation)].timeMode = mode;
}

float MeshSkin::GetBlendTime() const
{
    return ValidIndex(state.animation, animations.size()) ? animations[size_t(state.animation)].blendTime : 0.0f;
}

void MeshSkin::SetBlendTime(float seconds)
{
    if (ValidIndex(state.animation, animations.size())) animations[size_t(state.animation)].blendTime = seconds;
}

void MeshSkin::SetSpeed(float speed)
{
    state.speed = speed;
    // The speed is also stored on the animation, so it survives a change of animation, as
    // PlayAnimation saves and restores it.
    if (ValidIndex(state.animation, animations.size())) animations[size_t(state.animation)].speed = speed;
}

void MeshSkin::SetTime(double time)
{
    // Times at or past the length are ignored, while negative times are accepted.
    if (time >= state.length) return;
    state.time = time;
    // The next Update that runs while playing poses this time without first adding dt.
    refreshPending = true;
}

void MeshSkin::SetBlendSourceTime(double time)
{
    if (time < blendSource.length) blendSource.time = time;
}
