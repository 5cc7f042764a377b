/*
 * Checks that ScopedSingleton builds the object a global pointer names from its own arguments only
 * when that pointer is null. At scope end or on Reset it deletes the object and nulls the pointer,
 * but only while the pointer still holds the object it made. Probe counts its live instances so
 * each test can see how many objects exist.
 */
#include "core/ScopedSingleton.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

struct Probe {
    Probe(int value_, std::string name_) : value(value_), name(std::move(name_)) { ++alive; }
    ~Probe() { --alive; }
    int value;
    std::string name;
    // Each Probe built adds one and each one deleted takes one away, so a count of 0 after a scope
    // proves the made object was deleted exactly once.
    static inline int alive = 0;
};
// The global that every test hands to ScopedSingleton; each test leaves it null at its end, so the
// next one starts from the empty case.
Probe* g_Probe = nullptr;

TEST(ScopedSingletonTest, MakesTheGlobalFromItsArgumentsAndDeletesAndNullsItAfterTheScope)
{
    {
        ScopedSingleton<Probe> probe(g_Probe, 7, "seven");
        ASSERT_NE(g_Probe, nullptr);
        EXPECT_TRUE(probe.Made());
        EXPECT_EQ(g_Probe->value, 7);
        EXPECT_EQ(g_Probe->name, "seven");
        EXPECT_EQ(Probe::alive, 1);
    }
    EXPECT_EQ(g_Probe, nullptr);
    EXPECT_EQ(Probe::alive, 0);

    // Reset deletes it early, once.
    ScopedSingleton<Probe> probe(g_Probe, 1, "one");
    probe.Reset();
    EXPECT_EQ(g_Probe, nullptr);
    EXPECT_EQ(Probe::alive, 0);
}

TEST(ScopedSingletonTest, AGlobalSetBeforeOrHandedOnIsNeverReplacedNorDeleted)
{
    auto existing = std::make_unique<Probe>(1, "existing");
    g_Probe = existing.get();
    {
        ScopedSingleton<Probe> probe(g_Probe, 2, "second");
        // The global was already set, so Made is false and no second Probe is built: alive stays
        // 1.
        EXPECT_FALSE(probe.Made());
        EXPECT_EQ(g_Probe, existing.get());
        EXPECT_EQ(Probe::alive, 1);
    }
    EXPECT_EQ(g_Probe, existing.get());
    EXPECT_EQ(existing->name, "existing");

    // A global another owner took over after this made one is theirs.
    g_Probe = nullptr;
    {
        ScopedSingleton<Probe> probe(g_Probe, 3, "made");
        // taken now owns the made object and deletes it at scope end; the global is then pointed
        // elsewhere, so the singleton no longer finds its own object there and leaves the global
        // alone.
        std::unique_ptr<Probe> taken(g_Probe);
        g_Probe = existing.get();
    }
    EXPECT_EQ(g_Probe, existing.get());
    EXPECT_EQ(Probe::alive, 1);
    g_Probe = nullptr;
}

}  // namespace
