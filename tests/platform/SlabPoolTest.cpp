#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/AddressSanitizer.h"
#include "platform/ScratchHeap.h"
#include "platform/SlabPool.h"

// Whatever order blocks were freed in, the next ones are handed out from the
// lowest address up, so blocks made one after the other lie in that order;
// freeing and making again does not grow the pool.
TEST(SlabPoolTest, NewBlocksFillTheLowestFreeOnesInOrder)
{
    SlabPool pool(size_t(64) << 20);
    std::vector<void*> blocks;
    for (int i = 0; i < 3000; ++i) blocks.push_back(pool.Allocate(200));
    ASSERT_TRUE(std::all_of(blocks.begin(), blocks.end(), [&](void* b) { return pool.Owns(b); }));
    EXPECT_TRUE(std::is_sorted(blocks.begin(), blocks.end()));
    const size_t slabs = pool.GetSlabBytes();
    for (int round = 0; round < 3; ++round) {
        // Every seventh first, the rest from the last.
        for (size_t i = 0; i < blocks.size(); i += 7) std::swap(blocks[i], blocks.back());
        for (void* b : blocks) pool.Free(b);
        for (void*& b : blocks) b = pool.Allocate(200);
        EXPECT_TRUE(std::is_sorted(blocks.begin(), blocks.end())) << round;
    }
    EXPECT_EQ(pool.GetSlabBytes(), slabs);
    for (void* b : blocks) pool.Free(b);
}

// Sizes round up to 16 bytes, whole cache lines stay on cache lines, and
// blocks too large for the pool, or from elsewhere, are not the pool's.
TEST(SlabPoolTest, BlocksHoldTheirSizeAlignedAndLargeOnesAreLeftToTheHeap)
{
    SlabPool pool(size_t(64) << 20);
    struct Case {
        size_t size, capacity, alignment;
    };
    for (const Case c : {Case{1, 16, 16}, Case{40, 48, 16}, Case{256, 256, 64}, Case{1344, 1344, 64},
                         Case{SlabPool::kMaxBlock, SlabPool::kMaxBlock, 64}}) {
        void* a = pool.Allocate(c.size);
        void* b = pool.Allocate(c.size);
        ASSERT_NE(a, nullptr) << c.size;
        // Under AddressSanitizer the rest of the slot is poisoned.
        EXPECT_EQ(pool.GetCapacity(a), kAddressSanitizer ? c.size : c.capacity) << c.size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % c.alignment, 0u) << c.size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % c.alignment, 0u) << c.size;
        pool.Free(a);
        pool.Free(b);
    }
    EXPECT_EQ(pool.Allocate(SlabPool::kMaxBlock + 1), nullptr);
    int onStack = 0;
    EXPECT_FALSE(pool.Owns(&onStack));
}

#ifdef KV_ADDRESS_SANITIZER
// Under AddressSanitizer a pool's blocks are checked as the heap's are: a
// block used after it went back to its pool, however it got there, or used
// past the size it was made with (inside its slot), is reported; so is a
// block of the scratch region used after it was deleted within its scope, as
// a broad phase's block could be later in the same collision pass.
TEST(SlabPoolDeathTest, BlocksUsedAfterGoingBackOrPastTheirSizeAreReported)
{
    SlabPool pool(size_t(64) << 20);
    struct Case {
        const char* what;
        volatile char* byte;
    };
    auto* live = static_cast<char*>(pool.Allocate(40));
    auto* liveRecord = static_cast<char*>(AllocatePoolRecord(pool, 100, std::align_val_t(64)));
    auto* freed = static_cast<char*>(pool.Allocate(40));
    pool.Free(freed);
    auto* record = static_cast<char*>(AllocatePoolRecord(pool, 100, std::align_val_t(64)));
    FreePoolRecord(pool, record, std::align_val_t(64));
    char* deleted;
    {
        const SlabPoolNewScope scope(&pool);
        deleted = new char[24];
    }
    delete[] deleted;
    char* scratch;
    {
        const ScratchHeapScope scope;
        scratch = new char[40];
        delete[] scratch;
    }
    ASSERT_TRUE(pool.Owns(freed) && pool.Owns(record) && pool.Owns(deleted));
    ASSERT_TRUE(IsScratchHeapBlock(scratch));
    for (const Case c : {Case{"freed", freed + 8}, Case{"record freed", record + 64}, Case{"deleted", deleted},
                         Case{"past the size", live + 40}, Case{"past a record's size", liveRecord + 100},
                         Case{"scratch block given back", scratch}, Case{"scratch block's end", scratch + 39}})
        EXPECT_DEATH(c.byte[0] = 1, "AddressSanitizer: use-after-poison") << c.what;
    // What a block holds is open.
    live[39] = 1;
    liveRecord[99] = 1;
    pool.Free(live);
    FreePoolRecord(pool, liveRecord, std::align_val_t(64));
}
#endif
