// Shared set-up of the physics tests: a live world with the physics seam
// installed, mesh registries, and mesh nodes with bodies made in code.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "../scene/MeshTestSupport.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsWorld.h"
#include "scene/MeshKV.h"
#include "tests/physics/PhysicsTestImports.h"

class PhysicsFixture : public MeshFixture {
protected:
    void SetUp() override
    {
        MeshFixture::SetUp();
        FillPhysicsTestImports();
        physicsWorld.emplace(g_PhysicsWorld);
    }
    void TearDown() override
    {
        nodes.clear();
        physicsWorld.reset();
        PhysicsWorld::ClearPairCallbacks();
        g_ProjectorHooks = ProjectorHooks();
        MeshFixture::TearDown();
    }

    PhysicsWorld& World() { return *g_PhysicsWorld; }

public:
    // A mesh node with bounds of that half-size, at a position, with one shape
    // of that type and size, not yet built.
    MeshKV* MakeNode(int mode, int geomType, const D3DXVECTOR3& size, const D3DXVECTOR3& position, int category = 0,
                     float halfSize = 0.5f)
    {
        auto* node = new MeshKV();
        nodes.emplace_back(node);
        BoundingVolume* bounds = node->GetBoundingVolume();
        bounds->radius = halfSize;
        bounds->box = {{halfSize, halfSize, halfSize}, {-halfSize, -halfSize, -halfSize}};
        node->SetPosition(position);
        node->UpdateWorldMatrix(nullptr);
        auto* object = new PhysicsObject(node);
        object->GetBodyInfo()->mode = mode;
        object->GetBodyInfo()->category = category;
        GeomInfo geom;
        geom.type = geomType;
        geom.size = size;
        object->AddGeomInfo(geom);
        node->SetPhysicsObject(object);
        return node;
    }

protected:
    // The same, built into the world.
    PhysicsObject* MakeBody(int mode, int geomType, const D3DXVECTOR3& size, const D3DXVECTOR3& position,
                            int category = 0)
    {
        MeshKV* node = MakeNode(mode, geomType, size, position, category);
        PhysicsObject::BuildHierarchy(node, true);
        return node->GetPhysicsObject();
    }
    PhysicsObject* MakeSphere(int mode, float radius, const D3DXVECTOR3& position, int category = 0)
    {
        return MakeBody(mode, kGeomSphere, {radius, 0, 0}, position, category);
    }

public:
    // A static triangle-mesh ground at y = 0 reaching 5 units from the origin, built.
    MeshKV* MakeGround(int category);
    // Deletes a node made by the fixture (as the game deletes an entity);
    // contact callbacks call it too.
    void DeleteNode(MeshKV* node)
    {
        for (auto& n : nodes)
            if (n.get() == node) n.reset();
    }

protected:
    void Steps(int n)
    {
        for (int i = 0; i < n; ++i) World().Step(0, true);
    }

    std::vector<std::unique_ptr<MeshKV>> nodes;
    std::optional<ScopedSingleton<PhysicsWorld>> physicsWorld;
};

// A ground of two triangles at y = 0, from -size to size in x and z, faces up.
inline std::shared_ptr<TriMeshData> GroundMesh(float size)
{
    auto mesh = std::make_shared<TriMeshData>();
    mesh->Set({-size, 0, -size, -size, 0, size, size, 0, size, size, 0, -size}, {0, 1, 2, 0, 2, 3});
    return mesh;
}

inline MeshKV* PhysicsFixture::MakeGround(int category)
{
    MeshKV* ground = MakeNode(kBodyStatic, kGeomTriMesh, {0, 0, 0}, {0, 0, 0}, category);
    ground->GetPhysicsObject()->GetGeomInfo(0)->triMesh = GroundMesh(5);
    PhysicsObject::BuildHierarchy(ground, true);
    return ground;
}
