// TestNode: a plain placed node for tests that watch what the scene does to
// its nodes. It keeps its name, brings its world matrix up to date when
// drawn and leaves Update to the test. Camera nodes and lights cannot stand
// in for it: their Update is final.
#pragma once

#include <cstdint>
#include <string>

#include "scene/RenderObject.h"

// A kind code no engine kind uses, so nothing casts a test node by it.
constexpr int32_t kTypeTestNode = 100;

class TestNode : public PlacedObject {
public:
    TestNode(Scene* scene, const char* name_, const D3DXVECTOR3& p = {0, 0, 0})
        : PlacedObject(scene, kTypeTestNode, p, {0, 0, 0, 1}), name(name_)
    {}
    void Render(uint32_t) override
    {
        if (dirty) UpdateWorldMatrix(nullptr);
    }
    const char* GetName() const override { return name.c_str(); }
    void UpdateEditorLabel() override {}
    void Apply(void*) override {}

private:
    std::string name;
};
