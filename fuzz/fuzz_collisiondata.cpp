// Feeds arbitrary bytes to the "collision_data" section reader (with its
// triangle-mesh payload). A section read must write back to bytes that read
// to the same records, and must build into a live world, simulate a step
// with joints and tear down without a fault: every count, type and index
// is checked before ODE sees it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/MemoryFile.h"
#include "core/ScopedSingleton.h"
#include "physics/CollisionData.h"
#include "physics/PhysicsExports.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsWorld.h"
#include "physics/ProjectorSensor.h"
#include "scene/MeshKV.h"

namespace {

bool ReadSection(const uint8_t* data, size_t size, CollisionData& out)
{
    auto* copy = new uint8_t[size ? size : 1];
    if (size) std::memcpy(copy, data, size);
    MemoryFile file(copy, int(size));
    char keyword[32];
    file.ReadToken(keyword, sizeof keyword);
    return ReadCollisionData(file, out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    static const ScopedSingleton<PhysicsWorld> made = [] {
        g_SceneImports.meshPhysics = PhysicsMeshOps();
        g_SceneImports.projectorPhysics = PhysicsProjectorOps();
        return ScopedSingleton<PhysicsWorld>(g_PhysicsWorld);
    }();
    PhysicsWorld* world = g_PhysicsWorld;
    CollisionData read;
    if (!ReadSection(data, size, read)) return 0;
    std::vector<uint8_t> written;
    WriteCollisionData(read, written);
    CollisionData again;
    if (!ReadSection(written.data(), written.size(), again)) std::abort();
    std::vector<uint8_t> rewritten;
    WriteCollisionData(again, rewritten);
    if (rewritten != written) std::abort();

    // Built twice over (a parent and its child share the records), stepped
    // with joints, then removed.
    MeshKV parent, child;
    for (MeshKV* node : {&parent, &child}) {
        node->GetBoundingVolume()->radius = 0.5f;
        node->GetBoundingVolume()->box = {{0.5f, 0.5f, 0.5f}, {-0.5f, -0.5f, -0.5f}};
    }
    AttachToParent(&parent, &child);
    child.SetPosition({0, 0.5f, 0});
    parent.SetPhysicsObject(new PhysicsObject(&parent, read));
    child.SetPhysicsObject(new PhysicsObject(&child, *parent.GetPhysicsObject()));
    world->SetSimulation(true);
    PhysicsObject::BuildHierarchy(&parent, true);
    world->Step(0, true);
    world->SetSimulation(false);
    child.SetPhysicsObject(nullptr);
    parent.SetPhysicsObject(nullptr);
    return 0;
}
