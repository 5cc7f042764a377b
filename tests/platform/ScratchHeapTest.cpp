#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "platform/ScratchHeap.h"
#include "platform/SlabPool.h"

// Inside a scope blocks come one after the other from the region, a pause
// uses the heap, and once every block is back the next scope starts again
// where the first did.
TEST(ScratchHeapTest, SmallBlocksOfAScopeLieOneAfterTheOther)
{
    char* first = nullptr;
    {
        const ScratchHeapScope scope;
        auto* a = new char[24];
        auto* b = new char[24];
        auto* big = new char[100000];
        char* paused;
        {
            const ScratchHeapPause pause;
            paused = new char[24];
        }
        EXPECT_TRUE(IsScratchHeapBlock(a));
        EXPECT_EQ(b, a + 32);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
        EXPECT_EQ(big, b + 32);
        EXPECT_FALSE(IsScratchHeapBlock(paused));
        EXPECT_EQ(GetScratchHeapLiveBlocks(), 3u);
        first = a;
        delete[] a;
        delete[] b;
        delete[] big;
        delete[] paused;
    }
    auto* outside = new char[24];
    EXPECT_FALSE(IsScratchHeapBlock(outside));
    delete[] outside;
    EXPECT_EQ(GetScratchHeapLiveBlocks(), 0u);
    const ScratchHeapScope again;
    auto c = std::make_unique<char[]>(24);
    EXPECT_EQ(c.get(), first);
}

// A block that outlives its scope keeps its bytes: later scopes do not start
// the region again while it is out, and it goes back when deleted, on any
// thread.
TEST(ScratchHeapTest, BlocksThatLiveOnAreNeverHandedOutAgain)
{
    std::vector<int>* kept;
    {
        const ScratchHeapScope scope;
        kept = new std::vector<int>(200, 7);
        ASSERT_TRUE(IsScratchHeapBlock(kept));
        ASSERT_TRUE(IsScratchHeapBlock(kept->data()));
    }
    for (int round = 0; round < 3; ++round) {
        const ScratchHeapScope scope;
        std::vector<int> scratch(200, -1);
        EXPECT_TRUE(IsScratchHeapBlock(scratch.data()));
    }
    EXPECT_EQ(std::count(kept->begin(), kept->end(), 7), 200);
    EXPECT_EQ(GetScratchHeapLiveBlocks(), 2u);
    std::thread([kept] { delete kept; }).join();
    EXPECT_EQ(GetScratchHeapLiveBlocks(), 0u);
}

// Blocks made with operator new inside a pool's scope (scopes nested) come
// from that pool, and operator delete gives each back to its own pool on
// any thread, in any order, among heap blocks: the pools then hand their
// lowest blocks out again.
TEST(ScratchHeapTest, PooledBlocksGoBackToTheirOwnPoolThroughDelete)
{
    SlabPool first(size_t(64) << 20), second(size_t(64) << 20);
    std::vector<int*> ofFirst, ofSecond;
    ofFirst.reserve(100);
    ofSecond.reserve(100);
    {
        const SlabPoolNewScope outer(&first);
        for (int i = 0; i < 100; ++i) ofFirst.push_back(new int(i));
        const SlabPoolNewScope inner(&second);
        for (int i = 0; i < 100; ++i) ofSecond.push_back(new int(-i));
    }
    int* onHeap = new int(7);
    EXPECT_TRUE(std::all_of(ofFirst.begin(), ofFirst.end(), [&](int* p) { return first.Owns(p); }));
    EXPECT_TRUE(std::all_of(ofSecond.begin(), ofSecond.end(), [&](int* p) { return second.Owns(p); }));
    EXPECT_FALSE(first.Owns(onHeap) || second.Owns(onHeap));
    EXPECT_EQ(*ofFirst[99] + *ofSecond[99], 0);
    std::thread([&] {
        for (size_t i = ofFirst.size(); i-- > 0;) {
            delete ofSecond[i];
            delete ofFirst[i];
            if (i == 50) delete onHeap;
        }
    }).join();
    const SlabPoolNewScope again(&second);
    int* lowest = new int(1);
    EXPECT_EQ(lowest, ofSecond.front());
    delete lowest;
}
