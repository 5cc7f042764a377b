#include "app/EngineWiring.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "audio/AudioImports.h"
#include "core/CoreImports.h"
#include "effects/EffectsImports.h"
#include "game/shell/GameImports.h"
#include "render/RenderImports.h"
#include "scene/SceneImports.h"
#include "ui/UIImports.h"

namespace {

// The records are plain structs of function pointers: a slot still zero after
// the wiring is a member nobody fills, whose feature would silently be off.
template <typename Record>
std::vector<size_t> UnsetSlots(const Record& record)
{
    static_assert(sizeof(Record) % sizeof(void*) == 0, "imports records hold pointers only");
    uintptr_t slots[sizeof(Record) / sizeof(void*)];
    std::memcpy(slots, &record, sizeof record);
    std::vector<size_t> unset;
    for (size_t i = 0; i < std::size(slots); ++i)
        if (!slots[i]) unset.push_back(i);
    return unset;
}

// The forms import the window's layouts alone: they read the keyboard, the
// mouse and the pad of core/ directly, and the scene reads the mouse so too.
static_assert(sizeof(UIImports) == sizeof(UIWindowHooks), "no input reaches the forms through their imports");

}  // namespace

TEST(EngineWiring, FillsEveryMemberOfEveryImportsRecord)
{
    InstallEngineHooks();
    EXPECT_EQ(UnsetSlots(g_CoreImports), std::vector<size_t>{});
    EXPECT_EQ(UnsetSlots(g_RenderImports), std::vector<size_t>{});
    EXPECT_EQ(UnsetSlots(g_AudioImports), std::vector<size_t>{});
    EXPECT_EQ(UnsetSlots(g_SceneImports), std::vector<size_t>{});
    EXPECT_EQ(UnsetSlots(g_EffectsImports), std::vector<size_t>{});
    EXPECT_EQ(UnsetSlots(g_UIImports), std::vector<size_t>{});
    EXPECT_EQ(UnsetSlots(g_GameImports), std::vector<size_t>{});
}
