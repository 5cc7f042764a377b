#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/MessageBox.h"

// A box nobody can see (no display here) is reported as not shown: 0, never
// a button, so a yes/no question is not taken as answered "no" (or "yes").
TEST(MessageBox, ABoxThatCannotBeShownAnswersNothing)
{
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    SetMessageBoxHandler(nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(PlatformMessageBox("Do you really want to quit?", "Vantrel", MB_YESNO | MB_ICONQUESTION), 0);
    EXPECT_EQ(PlatformMessageBox("Error opening file: x", "Load Error", MB_OK), 0);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("Do you really want to quit?"), std::string::npos) << said;
    EXPECT_NE(said.find("Load Error"), std::string::npos) << said;
}
