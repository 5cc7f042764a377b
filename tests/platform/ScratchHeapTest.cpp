#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/AddressSanitizer.h"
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
        // Under AddressSanitizer each block has a head of 16 bytes in front.
        const size_t step = kAddressSanitizer ? 48 : 32;
        EXPECT_TRUE(IsScratchHeapBlock(a));
        EXPECT_EQ(b, a + step);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
        EXPECT_EQ(big, b + step);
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
// the region again while it is out, which the scope's end says once, and it
// goes back when deleted, on any thread.
TEST(ScratchHeapTest, BlocksThatLiveOnAreNeverHandedOutAgain)
{
    std::vector<int>* kept;
    testing::internal::CaptureStderr();
    {
        const ScratchHeapScope scope;
        kept = new std::vector<int>(200, 7);
        ASSERT_TRUE(IsScratchHeapBlock(kept));
        ASSERT_TRUE(IsScratchHeapBlock(kept->data()));
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("2 blocks of the scratch region outlive the scope they were made in"), std::string::npos)
        << said;
    testing::internal::CaptureStderr();
    for (int round = 0; round < 3; ++round) {
        const ScratchHeapScope scope;
        std::vector<int> scratch(200, -1);
        EXPECT_TRUE(IsScratchHeapBlock(scratch.data()));
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(std::count(kept->begin(), kept->end(), 7), 200);
    EXPECT_EQ(GetScratchHeapLiveBlocks(), 2u);
    std::thread([kept] { delete kept; }).join();
    EXPECT_EQ(GetScratchHeapLiveBlocks(), 0u);
}

// One thread at a time uses the region, for as long as its scope lives: a
// scope on another thread meanwhile gets the heap, and once the scope ends the
// region serves whichever thread opens the next.
TEST(ScratchHeapTest, TheRegionServesOneScopeAtATimeOnAnyThread)
{
    auto scratchOnThread = [] {
        bool inRegion = false;
        std::thread([&inRegion] {
            const ScratchHeapScope scope;
            auto block = std::make_unique<char[]>(24);
            inRegion = IsScratchHeapBlock(block.get());
        }).join();
        return inRegion;
    };
    EXPECT_TRUE(scratchOnThread());
    {
        const ScratchHeapScope scope;
        auto block = std::make_unique<char[]>(24);
        EXPECT_TRUE(IsScratchHeapBlock(block.get()));
        EXPECT_FALSE(scratchOnThread());
    }
    EXPECT_TRUE(scratchOnThread());
}

namespace {
// The process's virtual size, from /proc/self/status.
size_t VirtualBytes()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    size_t kb = 0;
    while (status >> key) {
        if (key == "VmSize:" && status >> kb) return kb << 10;
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

// Under a memory limit that leaves no room for the pools' address space:
// the region and the pools fall back to the heap and the failure is said
// once. Writes what was said again and exits 0 when all held.
[[noreturn]] void ReserveUnderAMemoryLimit()
{
    const rlimit limit{VirtualBytes() + (size_t(2) << 30), RLIM_INFINITY};
    if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(2);
    testing::internal::CaptureStderr();
    SlabPool pool(size_t(64) << 20);
    const bool pooled = pool.Allocate(64) != nullptr;
    void* record = AllocatePoolRecord(pool, 64, std::align_val_t(64));
    bool inRegion;
    {
        const ScratchHeapScope scope;
        auto block = std::make_unique<char[]>(24);
        inRegion = IsScratchHeapBlock(block.get());
    }
    FreePoolRecord(pool, record, std::align_val_t(64));
    const std::string said = testing::internal::GetCapturedStderr();
    std::fputs(said.c_str(), stderr);
    std::_Exit(!pooled && record && !inRegion && std::count(said.begin(), said.end(), '\n') == 1 ? 0 : 1);
}
}  // namespace

TEST(ScratchHeapTest, WithoutAddressSpaceTheHeapServesAndSaysSoOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ReserveUnderAMemoryLimit(), testing::ExitedWithCode(0),
                "no 16 GiB of address space for the pools .*their blocks come from the heap");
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
