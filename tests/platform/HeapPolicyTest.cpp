#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/AddressSanitizer.h"
#include "platform/HeapPolicy.h"

namespace {
// Whether the mapping that holds p is advised for huge pages ("hg" among the
// flags /proc/self/smaps gives it).
bool InHugePageMapping(const void* p)
{
    const auto at = reinterpret_cast<uintptr_t>(p);
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        unsigned long from = 0, to = 0;
        char dash = 0;
        std::istringstream head(line);
        if (head >> std::hex >> from >> dash >> to && dash == '-') {
            inside = at >= from && at < to;
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            return (line + " ").find(" hg ") != std::string::npos;
        }
    }
    return false;
}

// In a process of its own (the policy is process-wide and wants no thread
// started before it): blocks made after the reserve, and after a big block
// came and went, lie in the reserved huge pages. Exits 0 when both do.
[[noreturn]] void ReserveThenMakeBlocks()
{
    ReserveHeapAhead(kMostHeapAhead);
    constexpr size_t kBlock = size_t(4) << 20;
    auto* first = static_cast<char*>(malloc(kBlock));
    free(malloc(size_t(24) << 20));
    auto* second = static_cast<char*>(malloc(kBlock));
    // A block's last byte: its first may lie below the first huge page.
    const bool inFirst = InHugePageMapping(first + kBlock - 1);
    const bool inSecond = InHugePageMapping(second + kBlock - 1);
    std::fprintf(stderr, "first %d second %d\n", inFirst, inSecond);
    std::_Exit(inFirst && inSecond ? 0 : 1);
}
}  // namespace

TEST(HeapPolicyTest, BlocksMadeAfterTheReserveLieInItsHugePages)
{
    if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer's allocator keeps heaps of its own";
    if (!std::filesystem::exists("/sys/kernel/mm/transparent_hugepage/enabled"))
        GTEST_SKIP() << "the system has no huge pages to advise";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ReserveThenMakeBlocks(), testing::ExitedWithCode(0), "first 1 second 1");
}
