// How a test case's sounds open the output (offline, failing, or on the
// default device), whatever the cases run before it in the same process left
// open: the sound device is made by the first sound and kept for the rest of
// the run, and the open mode only counts when the output opens.
#pragma once

#include <gtest/gtest.h>

#include "audio/SoundDevice.h"
#include "platform/AudioDevice.h"

namespace audiotest {

// The next sound opens the output as `mode` says: the output an earlier case
// left open is closed first. Fails the case when a sound still holds it.
inline void ChooseAudioOutput(AudioOpenMode mode)
{
    AudioSetOpenMode(mode);
    CloseSoundDevice();
    ASSERT_EQ(g_AudioDevice, nullptr) << "a sound still holds the output open";
}

// At a case's end: its output closed once nothing holds it, and the next
// case's sounds open the default device, as in a process of their own.
inline void ResetAudioOutput()
{
    AudioSetOpenMode(AudioOpenMode::Default);
    CloseSoundDevice();
}

}  // namespace audiotest
