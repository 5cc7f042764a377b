// InputFeed: input that does not come from the real devices. A feed hands
// the keyboard, the mouse and the game pad one InputFrame per poll pass in
// place of what SDL reports; the devices' own rules (held, pressed once,
// consumed, new presses, clamping, dead zones) then run on it unchanged. The
// form tests script their input this way, and the game's replays play back
// recorded input so.
//
// One poll pass of the program (RunFrame) is one call of PollInputDevices:
// with a feed installed it reads one frame from the feed (a feed that has run
// out gives a frame with nothing held); without one it reads the frame from
// the real devices. Either way the frame goes to the installed recording, so
// a run recorded from the devices replays through the same path.
//
// What a fed frame does not carry:
// - the keyboard layout: characters follow the fixed US table (Ctrl with a
//   letter gives its control character), so a replay types the same text on
//   every machine; a frame that lists its key presses types them in that
//   order, one that lists none the keys newly held in it, lowest code first;
// - a joystick standing in for a game controller: a frame's pad is the
//   controller's state, and polls from a feed never read the joystick.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "platform/Input.h"

class GamePad;
class Keyboard;
class Mouse;

// What the three devices read in one poll pass.
struct InputFrame {
    // 0x80 for every held key, by engine key code.
    uint8_t keys[kKeyCodeCount] = {};
    // The cursor in back-buffer pixels, before the mouse clamps it.
    int32_t cursorX = 0, cursorY = 0;
    // The device's relative motion, the wheel (120 a notch) and the four
    // buttons (0x80 held) since the last poll.
    PlatformMouseState mouse;
    // Whether a game controller answered, and its state (XInput layout:
    // PAD_* button bits, triggers 0..255, stick y up).
    bool padConnected = false;
    PlatformPadState pad;
    // The key presses since the last poll in the order they came, with what
    // each typed: the text a focused text box receives.
    static constexpr int kTypedKeys = 16;
    uint8_t typedCount = 0;
    PlatformTypedKey typed[kTypedKeys];
};
static_assert(std::is_trivially_copyable_v<InputFrame>, "frames are copied and stored as plain records");

// Where a poll's frame came from: the real devices, or a feed.
enum class InputSource { kDevice, kFeed };

// A source of frames, one per poll pass.
class InputFeed {
public:
    virtual ~InputFeed() = default;
    // Fills the frame of the next poll pass; false when the feed has none
    // left (the devices then see nothing held).
    virtual bool Read(InputFrame& frame) = 0;
};

// A list of frames: installed as the recording it keeps every poll pass's
// frame; as a feed it plays them back in order.
class InputRecording : public InputFeed {
public:
    bool Read(InputFrame& frame) override;
    void Record(const InputFrame& frame) { frames.push_back(frame); }
    // Plays from the first frame again.
    void Rewind() { next = 0; }
    const std::vector<InputFrame>& GetFrames() const { return frames; }

private:
    std::vector<InputFrame> frames;
    size_t next = 0;
};

// The feed the devices are polled from, and the recording every poll pass's
// frame goes to; null (the default) for none. Not owned. Globals because the
// devices they serve are the program's singletons; whoever installs one
// removes it before it goes.
void SetInputFeed(InputFeed* feed);
InputFeed* GetInputFeed();
void SetInputRecording(InputRecording* recording);

// One poll pass of the program's keyboard, mouse and pad (g_Keyboard,
// g_Mouse, g_GamePad, each that exists): one frame from the feed or from the
// devices, taken by every device and handed to the recording. The mouse takes
// its part only on a tick pass, as it reads only then.
void PollInputDevices(bool tick);
