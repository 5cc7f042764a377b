// A two-bone arm for the skin tests: bone "root" at the origin and bone
// "arm" jointed at (1, 0, 0), over four vertices whose skinned places are
// easy to work out by hand.
#pragma once

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/D3DXMath.h"
#include "core/Math.h"
#include "scene/MeshBuilder.h"
#include "scene/MeshKV.h"
#include "scene/MeshSkin.h"

namespace skintest {

constexpr float kQuarterTurn = 1.5707963f;
// The engine's fixed step.
inline float Tick()
{
    const uint32_t bits = 0x3C888888;
    float dt;
    std::memcpy(&dt, &bits, 4);
    return dt;
}

inline D3DXMATRIX Translation(float x, float y, float z)
{
    D3DXMATRIX t;
    D3DXMatrixTranslation(&t, x, y, z);
    return t;
}

// The arm's model-space matrix turned about y by the angle at its joint.
inline D3DXMATRIX ArmTurned(float angle)
{
    D3DXMATRIX r;
    D3DXMatrixRotationY(&r, angle);
    return r * Translation(1, 0, 0);
}

// The arm's turn about y, read back from its current matrix.
inline float ArmAngle(const MeshSkin& skin)
{
    const D3DXMATRIX& m = skin.GetBone(1).current;
    return std::atan2(m._31, m._11);
}

inline BoneKey Key(float time, const D3DXMATRIX& m)
{
    BoneKey k{};
    k.time = time;
    k.matrix = m;
    return k;
}

// Keys of both bones: the root still, the arm turned from angle a at 0 to angle b at `length`.
inline std::vector<std::vector<BoneKey>> ArmKeys(float a, float b, float length = 1.0f)
{
    return {{Key(0, IdentityMatrix()), Key(length, IdentityMatrix())},
            {Key(0, ArmTurned(a)), Key(length, ArmTurned(b))}};
}

inline SkinAnimation Record(const char* name, float speed = 1.0f, float blendTime = 0.0f, int32_t timeMode = 1)
{
    SkinAnimation r;
    std::strncpy(r.name, name, sizeof r.name - 1);
    r.speed = speed;
    r.blendTime = blendTime;
    r.timeMode = timeMode;
    return r;
}

// Vertex 0 at (2, 0, 0), half root, half arm; vertex 1 at (1, 0, 1), arm
// only; vertex 2 at (0, 1, 0), root only with a weight that must be
// ignored; vertex 3 at (0, 0, 1) with no influence.
inline MeshBuilder ArmBuilder()
{
    MeshBuilder b;
    b.SetVertexColours(false);
    b.AddVertex({2, 0, 0}, {1, 0, 0});
    b.AddVertex({1, 0, 1}, {0, 0, 1});
    b.AddVertex({0, 1, 0}, {0, 1, 0});
    b.AddVertex({0, 0, 1}, {0, 0, 1});
    b.AddTriangle(0, 1, 2);
    b.AddTriangle(0, 2, 3);
    return b;
}

// Animations: 0 "still" (the arm at rest), 1 "turn" (the arm held a
// quarter turn round, blend time 0.5 s), 2 "swing" (the arm turning from
// rest to a quarter turn over one second).
inline MeshSkin* AddArmSkin(MeshKV& mesh)
{
    auto* skin = new MeshSkin(&mesh);
    mesh.SetSkin(skin);
    skin->AddBone("root", 0, IdentityMatrix());
    skin->AddBone("arm", 0, Translation(1, 0, 0));
    skin->SetWeights({{2, {0.5f, 0.5f, 0, 0}, {0, 1, 0, 0}},
                      {1, {1, 0, 0, 0}, {1, 0, 0, 0}},
                      {1, {0.3f, 0, 0, 0}, {0, 0, 0, 0}},
                      {0, {0, 0, 0, 0}, {0, 0, 0, 0}}});
    skin->AddAnimation(Record("still"), ArmKeys(0, 0));
    skin->AddAnimation(Record("turn", 1.0f, 0.5f), ArmKeys(kQuarterTurn, kQuarterTurn));
    skin->AddAnimation(Record("swing"), ArmKeys(0, kQuarterTurn));
    return skin;
}

}  // namespace skintest
