// What a scene holds of each of its objects (kind, name, local pose and the
// parent's name), to compare a scene with itself saved and read back.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "scene/RenderObject.h"
#include "scene/Scene.h"

struct SceneObjectRecord {
    int type = 0;
    std::string name;
    D3DXVECTOR3 position{0, 0, 0};
    D3DXQUATERNION orientation{0, 0, 0, 1};
    std::string parent;
};

// The scene's objects, sorted by kind and name.
inline std::vector<SceneObjectRecord> DescribeSceneObjects(const Scene* scene)
{
    std::vector<SceneObjectRecord> out;
    auto add = [&out](RenderObject* o) {
        out.push_back({o->GetType(), o->GetName(), o->GetPositionValue(false), o->GetOrientationValue(false),
                       o->GetParent() ? o->GetParent()->GetName() : ""});
    };
    for (int i = 0; i < scene->GetOpaqueCount(); ++i) add(scene->GetOpaqueObject(i));
    for (int i = 0; i < scene->GetTransparentCount(); ++i) add(scene->GetTransparentObject(i));
    std::sort(out.begin(), out.end(), [](const SceneObjectRecord& a, const SceneObjectRecord& b) {
        return std::tie(a.type, a.name) < std::tie(b.type, b.name);
    });
    return out;
}

// The same objects in the same pose, within what a scene file's decimal
// text keeps.
inline void ExpectSameSceneObjects(const std::vector<SceneObjectRecord>& expected,
                                   const std::vector<SceneObjectRecord>& actual)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(actual[i].type, expected[i].type);
        EXPECT_EQ(actual[i].name, expected[i].name);
        EXPECT_EQ(actual[i].parent, expected[i].parent);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(actual[i].position[c], expected[i].position[c], 1e-3f);
        const D3DXQUATERNION& a = actual[i].orientation;
        const D3DXQUATERNION& e = expected[i].orientation;
        EXPECT_NEAR(std::fabs(a.x * e.x + a.y * e.y + a.z * e.z + a.w * e.w), 1.0f, 1e-4f);
    }
}
