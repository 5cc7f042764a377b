// One physics step of 1,000 or 5,000 bodies (spheres and boxes, one collision
// shape each in a transform geom) laid out on a grid where every fifth body
// overlaps its neighbour, so each step finds about 200 contacts per 1,000
// bodies. The engine's PhysicsWorld runs with its simulation on (near
// callback, pair lookup, contact records, default surface, copy to the mesh
// nodes with damping); the baseline builds the same ODE scene and steps it
// with a plain near callback making the same contact joints. Each iteration
// first puts every body back to its start, the same way on both sides; the
// contacts the engine recorded are counted after the timed steps.
//
// Both sides are timed warm, after a few untimed steps, and both give ODE the
// same memory: its objects from the engine's pool (AcquireOde), and the broad
// phase's short-lived blocks from the scratch region (platform/ScratchHeap).
// Without it the baseline's broad phase would take its blocks from wherever
// the benchmarks run before it left holes in the heap, and its time would
// depend on what ran before it in the process.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include <ode/ode.h>

#include "physics/OdeSupport.h"
#include "physics/PhysicsObject.h"
#include "core/ScopedSingleton.h"
#include "physics/PhysicsWorld.h"
#include "platform/ScratchHeap.h"
#include "scene/MeshKV.h"

namespace {

D3DXVECTOR3 StartPosition(int i)
{
    const float x = float(i % 10) * 1.5f, y = float((i / 10) % 10) * 1.5f, z = float(i / 100) * 1.5f;
    // Every fifth body is pushed into its neighbour along x.
    return {x + (i % 5 == 4 ? -0.6f : 0.0f), y, z};
}

bool IsSphere(int i) { return i % 2 == 0; }

void ResetBodies(const std::vector<dBodyID>& bodies)
{
    const dQuaternion identity = {1, 0, 0, 0};
    for (size_t i = 0; i < bodies.size(); ++i) {
        const D3DXVECTOR3 p = StartPosition(int(i));
        dBodySetPosition(bodies[i], p.x, p.y, p.z);
        dBodySetQuaternion(bodies[i], identity);
        dBodySetLinearVel(bodies[i], 0, 0, 0);
        dBodySetAngularVel(bodies[i], 0, 0, 0);
        dBodyEnable(bodies[i]);
    }
}

// The timed steps, after a few untimed ones: a new scene's first steps grow
// the solver's and the broad phase's working memory and the contact lists,
// which the steps after them reuse.
template <typename Step>
void RunSteps(benchmark::State& state, const std::vector<dBodyID>& bodies, Step step)
{
    constexpr int kWarmUpSteps = 5;
    for (int i = 0; i < kWarmUpSteps; ++i) {
        ResetBodies(bodies);
        step();
    }
    for (auto _ : state) {
        ResetBodies(bodies);
        step();
    }
}

void BM_PhysicsWorldStep(benchmark::State& state)
{
    const int count = int(state.range(0));
    const ScopedSingleton<PhysicsWorld> made(g_PhysicsWorld);
    PhysicsWorld* world = g_PhysicsWorld;
    std::vector<std::unique_ptr<MeshKV>> nodes;
    std::vector<dBodyID> bodies;
    for (int i = 0; i < count; ++i) {
        auto node = std::make_unique<MeshKV>();
        node->GetBoundingVolume()->radius = 0.5f;
        node->GetBoundingVolume()->box = {{0.5f, 0.5f, 0.5f}, {-0.5f, -0.5f, -0.5f}};
        node->SetPosition(StartPosition(i));
        auto* object = new PhysicsObject(node.get());
        object->GetBodyInfo()->mode = kBodyDynamic;
        GeomInfo geom;
        geom.type = IsSphere(i) ? kGeomSphere : kGeomBox;
        geom.size = IsSphere(i) ? D3DXVECTOR3{0.5f, 0, 0} : D3DXVECTOR3{1, 1, 1};
        object->AddGeomInfo(geom);
        node->SetPhysicsObject(object);
        PhysicsObject::BuildHierarchy(node.get(), true);
        bodies.push_back(object->GetBody());
        nodes.push_back(std::move(node));
    }
    world->SetSimulation(true);
    RunSteps(state, bodies, [&] { world->Step(0, true); });
    // Read after the timed steps, which the baseline does not spend on it:
    // every step starts from the same state, so the last one's contacts are
    // those of each. Each contact is recorded by both of its dynamic objects.
    int64_t contacts = 0;
    for (const auto& node : nodes) contacts += int64_t(node->GetPhysicsObject()->GetContacts().size());
    state.counters["contacts_per_step"] = double(contacts) / 2;
    nodes.clear();  // before the world goes
}

struct RawScene {
    dWorldID world;
    dSpaceID space;
    dJointGroupID contacts;
    int64_t contactCount = 0;
};

void RawNearCallback(void* data, dGeomID g1, dGeomID g2)
{
    auto* scene = static_cast<RawScene*>(data);
    dContactGeom geoms[64];
    const int n = dCollide(g1, g2, 64, geoms, sizeof(dContactGeom));
    dBodyID b1 = dGeomGetBody(g1), b2 = dGeomGetBody(g2);
    dContact contact;
    for (int i = 0; i < n; ++i) {
        contact.geom = geoms[i];
        contact.surface.mode = dContactBounce;
        contact.surface.mu = 1.0;
        contact.surface.bounce = 0.25;
        contact.surface.bounce_vel = 0;
        dJointAttach(dJointCreateContact(scene->world, scene->contacts, &contact), b1, b2);
        ++scene->contactCount;
    }
}

void BM_RawOdeStep(benchmark::State& state)
{
    const int count = int(state.range(0));
    AcquireOde();
    RawScene scene;
    scene.world = dWorldCreate();
    dWorldSetGravity(scene.world, 0, -9.8, 0);
    dWorldSetAutoDisableFlag(scene.world, 1);
    dWorldSetAutoDisableLinearThreshold(scene.world, 0.01);
    dWorldSetAutoDisableAngularThreshold(scene.world, 0.01);
    dWorldSetAutoDisableSteps(scene.world, 10);
    dWorldSetAutoDisableTime(scene.world, 0);
    scene.space = dHashSpaceCreate(nullptr);
    scene.contacts = dJointGroupCreate(0);
    std::vector<dBodyID> bodies;
    for (int i = 0; i < count; ++i) {
        dBodyID body = dBodyCreate(scene.world);
        dBodySetAutoDisableLinearThreshold(body, 0.01);
        dBodySetAutoDisableAngularThreshold(body, 0.01);
        dMass mass;
        dMassSetBox(&mass, 1, 1, 1, 1);
        dBodySetMass(body, &mass);
        dGeomID transform = CreateTransformGeom(scene.space);
        dGeomID shape = IsSphere(i) ? dCreateSphere(nullptr, 0.5) : dCreateBox(nullptr, 1, 1, 1);
        SetTransformGeom(transform, shape);
        dGeomSetBody(transform, body);
        bodies.push_back(body);
    }
    const dReal step = kPhysicsStep;
    RunSteps(state, bodies, [&] {
        scene.contactCount = 0;
        {
            const ScratchHeapScope scratch;
            dSpaceCollide(scene.space, &scene, RawNearCallback);
        }
        dWorldQuickStep(scene.world, step);
        dJointGroupEmpty(scene.contacts);
    });
    // The last step's, as on the engine's side.
    state.counters["contacts_per_step"] = double(scene.contactCount);
    dJointGroupDestroy(scene.contacts);
    dSpaceDestroy(scene.space);
    dWorldDestroy(scene.world);
    ReleaseOde();
}

}  // namespace

BENCHMARK(BM_PhysicsWorldStep)->ArgName("bodies")->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawOdeStep)->ArgName("bodies")->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);
