// The editor's dialogs consume the keys that opened them.
#include <gtest/gtest.h>

#include "app/Dialogs.h"
#include "core/Keyboard.h"
#include "tests/core/InputEvents.h"

using namespace input_test;

namespace {

class KeyboardTest : public SdlFixture {};

TEST_F(KeyboardTest, DialogsConsumeTheKeysThatOpenedThem)
{
    Keyboard keyboard(false, true);
    g_Keyboard = &keyboard;
    Key(SDL_SCANCODE_RETURN, true);
    Key(SDL_SCANCODE_SPACE, true);
    keyboard.Poll();
    char path[260] = "old.lvl";
    EXPECT_EQ(ShowOpenFileDialog(nullptr, "Level\0*.lvl\0", 1, path, "."), 0);
    EXPECT_STREQ(path, "");
    EXPECT_FALSE(keyboard.IsKeyDown(KEY_ENTER));
    EXPECT_FALSE(keyboard.IsKeyDown(KEY_SPACE));
    g_Keyboard = nullptr;
}

}  // namespace
