/*
 * Each call routes one frame of input to the keyboard, mouse and pad, taken from the installed
 * feed when there is one and from the devices otherwise. The same frame then goes to the
 * recording. The feed and recording are plain pointers set through the setters, and nothing here
 * deletes them.
 */
#include "core/InputFeed.h"

#include "core/GamePad.h"
#include "core/Keyboard.h"
#include "core/Mouse.h"

namespace {
InputFeed* g_feed = nullptr;
InputRecording* g_recording = nullptr;
}  // namespace

bool InputRecording::Read(InputFrame& frame)
{
    // Replay stops once the frames run out, and nothing here resets next.
    if (next >= frames.size()) return false;
    frame = frames[next++];
    return true;
}

void SetInputFeed(InputFeed* feed) { g_feed = feed; }
InputFeed* GetInputFeed() { return g_feed; }
void SetInputRecording(InputRecording* recording) { g_recording = recording; }

void PollInputDevices(bool tick)
{
    InputFrame frame;
    const InputSource source = g_feed ? InputSource::kFeed : InputSource::kDevice;
    if (g_feed) {
        // A feed that has run dry gives an empty frame, so every device reads as released.
        if (!g_feed->Read(frame)) frame = InputFrame();
    } else {
        if (g_Keyboard) g_Keyboard->ReadDevice(frame);
        // The device's motion and wheel add up until a tick pass reads them.
        if (g_Mouse && tick) g_Mouse->ReadDevice(frame);
        if (g_GamePad) g_GamePad->ReadDevice(frame);
    }
    if (g_Keyboard) g_Keyboard->Poll(frame, source);
    if (g_Mouse) g_Mouse->Update(tick, frame);
    if (g_GamePad) g_GamePad->Poll(frame, source);
    // The frame is recorded after polling, so the recording holds exactly what the devices were
    // given.
    if (g_recording) g_recording->Record(frame);
}
