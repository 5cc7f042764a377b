#include <gtest/gtest.h>

#include <ode/ode.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "physics/OdeMemory.h"
#include "physics/OdeSupport.h"

namespace {

class OdeMemoryTest : public ::testing::Test {
protected:
    void SetUp() override { AcquireOde(); }
    void TearDown() override { ReleaseOde(); }
};

}  // namespace

// Grown or shrunk by ODE, a block keeps its bytes, whether it moves between
// the pooled sizes and the heap or stays where it is; every block is aligned
// for ODE's vectors.
TEST_F(OdeMemoryTest, ResizedBlocksKeepTheirBytes)
{
    struct Case {
        size_t from, to;
    };
    for (const Case c : {Case{24, 200}, Case{200, 24}, Case{1000, 5000}, Case{6000, 20000}, Case{20000, 6000},
                         Case{6000, 100}, Case{4096, 4097}}) {
        auto* block = static_cast<uint8_t*>(dAlloc(c.from));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u) << c.from;
        for (size_t i = 0; i < c.from; ++i) block[i] = uint8_t(i * 7 + 1);
        block = static_cast<uint8_t*>(dRealloc(block, c.from, c.to));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u) << c.to;
        size_t wrong = 0;
        for (size_t i = 0; i < std::min(c.from, c.to); ++i) wrong += block[i] != uint8_t(i * 7 + 1);
        EXPECT_EQ(wrong, 0u) << c.from << " -> " << c.to;
        dFree(block, c.to);
    }
}

// Bodies and shapes destroyed leave their blocks for the next ones: a world
// that keeps making and destroying objects does not grow the pool, and
// whatever order they were destroyed in, the bodies made next lie in the
// order they were made.
TEST_F(OdeMemoryTest, DestroyedObjectsLeaveTheirBlocksForNewOnes)
{
    dWorldID world = dWorldCreate();
    dSpaceID space = dHashSpaceCreate(nullptr);
    auto makeAll = [&](std::vector<dBodyID>& bodies) {
        for (int i = 0; i < 3000; ++i) {
            bodies.push_back(dBodyCreate(world));
            dGeomSetBody(dCreateSphere(space, 0.5), bodies.back());
        }
    };
    // Every seventh body first, the rest from the last.
    auto destroyAll = [&](std::vector<dBodyID>& bodies) {
        while (dSpaceGetNumGeoms(space) > 0) dGeomDestroy(dSpaceGetGeom(space, 0));
        for (size_t i = 0; i < bodies.size(); i += 7) std::swap(bodies[i], bodies.back());
        while (!bodies.empty()) {
            dBodyDestroy(bodies.back());
            bodies.pop_back();
        }
    };
    std::vector<dBodyID> bodies;
    makeAll(bodies);
    destroyAll(bodies);
    const size_t pooled = GetOdePooledBytes();
    EXPECT_GT(pooled, 0u);
    for (int round = 0; round < 3; ++round) {
        makeAll(bodies);
        EXPECT_TRUE(std::is_sorted(bodies.begin(), bodies.end())) << round;
        destroyAll(bodies);
    }
    EXPECT_EQ(GetOdePooledBytes(), pooled);
    dSpaceDestroy(space);
    dWorldDestroy(world);
}
