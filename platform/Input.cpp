/*
 * Gathers SDL input events into keyboard, mouse and pad state that the rest of the program polls
 * instead of handling events itself. Each SDL event goes through PlatformInputEvent, which updates
 * g_keyboard, g_mouse or g_pads. The PlatformRead* functions copy that state out and clear
 * whatever counts "since the last read": taps, motion deltas and queued presses. While a modal
 * window stands, PlatformDropQueuedPresses strips presses from the SDL queue and marks pad buttons
 * held at that moment, so they read as let go until released. The pad and joystick calls work only
 * between PlatformOpenPads and the matching PlatformClosePads.
 */
#include "platform/Input.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/DrawableSize.h"
#include "platform/Letterbox.h"
#include "platform/Window.h"

namespace {

// --- Key code table ---------------------------------------------------------------

struct KeyPair {
    SDL_Scancode scancode;
    uint8_t keyCode;
};

// Each scancode gives one key code, but a key code may come from several scancodes (43 from both
// backslash keys); the reverse table keeps the first scancode listed for a code. Every key code
// here must stay below kKeyCodeCount, since KeyTables indexes by it.
constexpr KeyPair kKeyPairs[] = {
    {SDL_SCANCODE_ESCAPE, 1},
    {SDL_SCANCODE_1, 2},
    {SDL_SCANCODE_2, 3},
    {SDL_SCANCODE_3, 4},
    {SDL_SCANCODE_4, 5},
    {SDL_SCANCODE_5, 6},
    {SDL_SCANCODE_6, 7},
    {SDL_SCANCODE_7, 8},
    {SDL_SCANCODE_8, 9},
    {SDL_SCANCODE_9, 10},
    {SDL_SCANCODE_0, 11},
    {SDL_SCANCODE_MINUS, 12},
    {SDL_SCANCODE_EQUALS, 13},
    {SDL_SCANCODE_BACKSPACE, 14},
    {SDL_SCANCODE_TAB, 15},
    {SDL_SCANCODE_Q, 16},
    {SDL_SCANCODE_W, 17},
    {SDL_SCANCODE_E, 18},
    {SDL_SCANCODE_R, 19},
    {SDL_SCANCODE_T, 20},
    {SDL_SCANCODE_Y, 21},
    {SDL_SCANCODE_U, 22},
    {SDL_SCANCODE_I, 23},
    {SDL_SCANCODE_O, 24},
    {SDL_SCANCODE_P, 25},
    {SDL_SCANCODE_LEFTBRACKET, 26},
    {SDL_SCANCODE_RIGHTBRACKET, 27},
    {SDL_SCANCODE_RETURN, 28},
    {SDL_SCANCODE_LCTRL, 29},
    {SDL_SCANCODE_A, 30},
    {SDL_SCANCODE_S, 31},
    {SDL_SCANCODE_D, 32},
    {SDL_SCANCODE_F, 33},
    {SDL_SCANCODE_G, 34},
    {SDL_SCANCODE_H, 35},
    {SDL_SCANCODE_J, 36},
    {SDL_SCANCODE_K, 37},
    {SDL_SCANCODE_L, 38},
    {SDL_SCANCODE_SEMICOLON, 39},
    {SDL_SCANCODE_APOSTROPHE, 40},
    {SDL_SCANCODE_GRAVE, 41},
    {SDL_SCANCODE_LSHIFT, 42},
    {SDL_SCANCODE_BACKSLASH, 43},
    {SDL_SCANCODE_NONUSHASH, 43},  // the backslash key's place on ISO boards
    {SDL_SCANCODE_Z, 44},
    {SDL_SCANCODE_X, 45},
    {SDL_SCANCODE_C, 46},
    {SDL_SCANCODE_V, 47},
    {SDL_SCANCODE_B, 48},
    {SDL_SCANCODE_N, 49},
    {SDL_SCANCODE_M, 50},
    {SDL_SCANCODE_COMMA, 51},
    {SDL_SCANCODE_PERIOD, 52},
    {SDL_SCANCODE_SLASH, 53},
    {SDL_SCANCODE_RSHIFT, 54},
    {SDL_SCANCODE_KP_MULTIPLY, 55},
    {SDL_SCANCODE_LALT, 56},
    {SDL_SCANCODE_SPACE, 57},
    {SDL_SCANCODE_CAPSLOCK, 58},
    {SDL_SCANCODE_F1, 59},
    {SDL_SCANCODE_F2, 60},
    {SDL_SCANCODE_F3, 61},
    {SDL_SCANCODE_F4, 62},
    {SDL_SCANCODE_F5, 63},
    {SDL_SCANCODE_F6, 64},
    {SDL_SCANCODE_F7, 65},
    {SDL_SCANCODE_F8, 66},
    {SDL_SCANCODE_F9, 67},
    {SDL_SCANCODE_F10, 68},
    {SDL_SCANCODE_NUMLOCKCLEAR, 69},
    {SDL_SCANCODE_SCROLLLOCK, 70},
    {SDL_SCANCODE_KP_7, 71},
    {SDL_SCANCODE_KP_8, 72},
    {SDL_SCANCODE_KP_9, 73},
    {SDL_SCANCODE_KP_MINUS, 74},
    {SDL_SCANCODE_KP_4, 75},
    {SDL_SCANCODE_KP_5, 76},
    {SDL_SCANCODE_KP_6, 77},
    {SDL_SCANCODE_KP_PLUS, 78},
    {SDL_SCANCODE_KP_1, 79},
    {SDL_SCANCODE_KP_2, 80},
    {SDL_SCANCODE_KP_3, 81},
    {SDL_SCANCODE_KP_0, 82},
    {SDL_SCANCODE_KP_PERIOD, 83},
    {SDL_SCANCODE_NONUSBACKSLASH, 86},
    {SDL_SCANCODE_F11, 87},
    {SDL_SCANCODE_F12, 88},
    {SDL_SCANCODE_F13, 100},
    {SDL_SCANCODE_F14, 101},
    {SDL_SCANCODE_F15, 102},
    {SDL_SCANCODE_INTERNATIONAL2, 0x70},
    {SDL_SCANCODE_INTERNATIONAL1, 0x73},
    {SDL_SCANCODE_INTERNATIONAL4, 0x79},
    {SDL_SCANCODE_INTERNATIONAL5, 0x7B},
    {SDL_SCANCODE_INTERNATIONAL3, 0x7D},
    {SDL_SCANCODE_KP_EQUALS, 0x8D},
    {SDL_SCANCODE_AUDIOPREV, 0x90},
    {SDL_SCANCODE_AUDIONEXT, 0x99},
    {SDL_SCANCODE_KP_ENTER, 0x9C},
    {SDL_SCANCODE_RCTRL, 0x9D},
    {SDL_SCANCODE_AUDIOMUTE, 0xA0},
    {SDL_SCANCODE_CALCULATOR, 0xA1},
    {SDL_SCANCODE_AUDIOPLAY, 0xA2},
    {SDL_SCANCODE_AUDIOSTOP, 0xA4},
    {SDL_SCANCODE_VOLUMEDOWN, 0xAE},
    {SDL_SCANCODE_VOLUMEUP, 0xB0},
    {SDL_SCANCODE_AC_HOME, 0xB2},
    {SDL_SCANCODE_KP_COMMA, 0xB3},
    {SDL_SCANCODE_KP_DIVIDE, 0xB5},
    {SDL_SCANCODE_PRINTSCREEN, 0xB7},
    {SDL_SCANCODE_RALT, 0xB8},
    {SDL_SCANCODE_PAUSE, 0xC5},
    {SDL_SCANCODE_HOME, 0xC7},
    {SDL_SCANCODE_UP, 0xC8},
    {SDL_SCANCODE_PAGEUP, 0xC9},
    {SDL_SCANCODE_LEFT, 0xCB},
    {SDL_SCANCODE_RIGHT, 0xCD},
    {SDL_SCANCODE_END, 0xCF},
    {SDL_SCANCODE_DOWN, 0xD0},
    {SDL_SCANCODE_PAGEDOWN, 0xD1},
    {SDL_SCANCODE_INSERT, 0xD2},
    {SDL_SCANCODE_DELETE, 0xD3},
    {SDL_SCANCODE_LGUI, 0xDB},
    {SDL_SCANCODE_RGUI, 0xDC},
    {SDL_SCANCODE_APPLICATION, 0xDD},
    {SDL_SCANCODE_POWER, 0xDE},
    {SDL_SCANCODE_SLEEP, 0xDF},
    {SDL_SCANCODE_AC_SEARCH, 0xE5},
    {SDL_SCANCODE_AC_BOOKMARKS, 0xE6},
    {SDL_SCANCODE_AC_REFRESH, 0xE7},
    {SDL_SCANCODE_AC_STOP, 0xE8},
    {SDL_SCANCODE_AC_FORWARD, 0xE9},
    {SDL_SCANCODE_AC_BACK, 0xEA},
    {SDL_SCANCODE_COMPUTER, 0xEB},
    {SDL_SCANCODE_MAIL, 0xEC},
    {SDL_SCANCODE_MEDIASELECT, 0xED},
};

// Both arrays hold 0 for anything not in kKeyPairs, which the lookups report as "no key".
struct KeyTables {
    uint8_t fromScancode[SDL_NUM_SCANCODES] = {};
    uint16_t toScancode[kKeyCodeCount] = {};
    KeyTables()
    {
        for (const KeyPair& p : kKeyPairs) {
            fromScancode[p.scancode] = p.keyCode;
            // Keeps the first pairing, so key code 43 maps back to SDL_SCANCODE_BACKSLASH and not
            // to the ISO key listed after it.
            if (!toScancode[p.keyCode]) toScancode[p.keyCode] = uint16_t(p.scancode);
        }
    }
};

// Built on first use as a function-local static, so the tables exist before any lookup, whatever
// the order of static initialisation.
const KeyTables& Keys()
{
    static const KeyTables tables;
    return tables;
}

// --- Gathered state ---------------------------------------------------------------

// The presses not read yet; far more than anyone types between two reads.
constexpr int kPressQueue = 64;

// Key entries are 0x80 when set and 0 when clear, indexed by key code.
struct KeyboardState {
    uint8_t held[kKeyCodeCount] = {};
    // Pressed since the last read: a tap released before the read still
    // reads as held once.
    uint8_t tapped[kKeyCodeCount] = {};
    // The presses in order; the newest takes the text the system types for
    // it, which arrives right after the press.
    PlatformTypedKey presses[kPressQueue];
    // Entries in presses that are filled, 0..kPressQueue; presses beyond the limit are dropped.
    int pressCount = 0;
    bool newestTyped = false;  // the newest press has its text already
    // Refreshed from the modifier state of every key event, mapped or not.
    bool capsLock = false;
};

// dx, dy and wheel add up until PlatformReadMouse zeroes them; wheel counts 120 per notch. Until
// seen is set by a motion or button event, no cursor position is reported.
struct MouseState {
    int32_t dx = 0, dy = 0, wheel = 0;
    uint8_t buttons[4] = {};
    uint8_t tapped[4] = {};  // pressed since the last read
    bool seen = false;
    bool inside = true;  // no leave seen since the last enter
    int windowX = 0, windowY = 0;  // in window coordinates
};

KeyboardState g_keyboard;
MouseState g_mouse;

struct PadState {
    // Successful PlatformOpenPads calls not yet closed; zero means the game controller subsystem
    // is not in use here.
    int sessions = 0;
    bool rescan = true;  // a device came or went: look for a controller again
    SDL_GameController* controller = nullptr;
    SDL_Joystick* joystick = nullptr;
    // The buttons as the last read found them, and those pressed since while
    // a modal window stood: these read as let go until they are.
    uint16_t padRead = 0, padHeldOver = 0;
    // Joystick buttons past 128 are never read.
    uint8_t joystickRead[128] = {}, joystickHeldOver[128] = {};
};
PadState g_pads;
// Declared ahead so device events in PlatformInputEvent can open a controller at once.
void FindController();

// Maps SDL buttons to indices 0..3 of MouseState; any other button gives -1 and is ignored.
int MouseButtonIndex(Uint8 button)
{
    switch (button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    default: return -1;
    }
}

// The first code point of a UTF-8 text when the text is exactly one code
// point below 256; else 0.
uint8_t SingleLatin1(const char* text)
{
    // Bytes are compared as unsigned so lead bytes of 0x80 and above test correctly.
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    if (s[0] == 0) return 0;
    if (s[0] < 0x80) return s[1] == 0 ? s[0] : 0;
    // A two-byte sequence (110xxxxx then 10xxxxxx) followed by the terminator. For C3 A9: (0x03 <<
    // 6) | 0x29 = 0xE9 = 233, under 256, so it is returned. Longer sequences always encode values
    // of 0x800 and above, so they fall through to 0.
    if ((s[0] & 0xE0) == 0xC0 && (s[1] & 0xC0) == 0x80 && s[2] == 0) {
        const unsigned cp = ((s[0] & 0x1Fu) << 6) | (s[1] & 0x3Fu);
        return cp < 256 ? uint8_t(cp) : 0;
    }
    return 0;
}

// Key codes 42 and 54 are the left and right Shift keys in kKeyPairs.
bool ShiftHeld() { return g_keyboard.held[42] || g_keyboard.held[54]; }
// Key codes 29 and 157 (0x9D) are the left and right Ctrl keys in kKeyPairs.
bool CtrlHeld() { return g_keyboard.held[29] || g_keyboard.held[157]; }

// The character the keyboard layout gives the key with the modifiers held
// now; 0 when it gives none; -1 when the layout cannot tell.
int LayoutCharacter(int keyCode)
{
    const int scancode = PlatformScancodeFromKeyCode(keyCode);
    if (scancode == 0) return 0;
    const SDL_Keycode key = SDL_GetKeyFromScancode(SDL_Scancode(scancode));
    // A key with the scancode mask set has no character in the layout; keypad keys in this
    // scancode range answer -1, every other such key 0.
    if (key & SDLK_SCANCODE_MASK) {
        const bool keypad = scancode >= SDL_SCANCODE_KP_DIVIDE && scancode <= SDL_SCANCODE_KP_PERIOD;
        return keypad ? -1 : 0;
    }
    if (key >= 'a' && key <= 'z') {
        // Ctrl with a letter gives its control code: 'c' (0x63) & 0x1F = 3.
        if (CtrlHeld()) return int(key) & 0x1F;
        // Shift and Caps Lock cancel each other: with both on, 'a' stays lowercase.
        return (ShiftHeld() != g_keyboard.capsLock) ? int(key) - 'a' + 'A' : int(key);
    }
    if (key < 32) return int(key);  // backspace, tab, escape
    // SDL_GetKeyFromScancode gives the unshifted character, so a shifted one cannot be known here
    // and reads as -1.
    if (key < 256) return ShiftHeld() ? -1 : int(key);
    return 0;
}

void OnKey(const SDL_KeyboardEvent& key)
{
    const int code = PlatformKeyCodeFromScancode(key.keysym.scancode);
    // Read before the unmapped-key return so that any key event refreshes the Caps Lock state.
    g_keyboard.capsLock = (key.keysym.mod & KMOD_CAPS) != 0;
    if (code == 0) return;
    if (key.state == SDL_PRESSED) {
        // The repeats of a press never seen (dropped with a modal window's
        // input) are no press either.
        if (key.repeat && !g_keyboard.held[code]) return;
        // Repeats still set held and tapped, keeping the key held across repeats.
        g_keyboard.held[code] = 0x80;
        g_keyboard.tapped[code] = 0x80;
        if (key.repeat) return;
        KeyboardState& k = g_keyboard;
        // With the queue full the key still reads as held, but the press is not queued.
        if (k.pressCount == kPressQueue) return;
        PlatformTypedKey& press = k.presses[k.pressCount++];
        press.key = uint8_t(code);
        press.modifiers = uint8_t((ShiftHeld() ? kTypedShift : 0) | (CtrlHeld() ? kTypedCtrl : 0));
        // The layout's guess stands until an SDL_TEXTINPUT for this press replaces it.
        press.character = int16_t(LayoutCharacter(code));
        // Lets the next text input attach to this press and not to an older one.
        k.newestTyped = false;
    } else {
        g_keyboard.held[code] = 0;
    }
}

void OnMousePosition(Sint32 x, Sint32 y)
{
    g_mouse.windowX = x;
    g_mouse.windowY = y;
    g_mouse.seen = true;
}

// Scales -32768..32767 to -1000..1000: -32768 gives 0 * 2000 / 65535 - 1000 = -1000, 0 gives
// 65536000 / 65535 - 1000 = 0, and 32767 gives 1000. Axes the stick lacks read 0.
int32_t JoystickAxis(SDL_Joystick* joystick, int axis)
{
    if (axis >= SDL_JoystickNumAxes(joystick)) return 0;
    const int v = SDL_JoystickGetAxis(joystick, axis);
    return int32_t((v + 32768) * 2000 / 65535 - 1000);
}

// Hundredths of a degree clockwise from up (right-down is 13500); centred or any other combination
// gives 0xFFFFFFFF.
uint32_t HatAngle(Uint8 hat)
{
    switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return 0xFFFFFFFFu;
    }
}

bool HasGlobalCursor()
{
    // Null when no video driver is up, which counts as no global cursor.
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "x11") == 0;
}

// SDL's y axes point down; the pad state's point up. -32768 has no positive
// twin, so it becomes 32767.
int16_t Upward(Sint16 v) { return v == -32768 ? int16_t(32767) : int16_t(-v); }

}  // namespace

void PlatformInputEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: OnKey(event.key); break;
    // Only the first text after a press is taken; text with no unread press, or a second text for
    // the same press, is dropped. A text that is not one Latin-1 character sets the character to
    // 0.
    case SDL_TEXTINPUT:
        // The text belongs to the key pressed just before it.
        if (g_keyboard.pressCount > 0 && !g_keyboard.newestTyped) {
            g_keyboard.presses[g_keyboard.pressCount - 1].character = SingleLatin1(event.text.text);
            g_keyboard.newestTyped = true;
        }
        break;
    case SDL_MOUSEMOTION:
        // Relative motion adds up between reads, separate from the absolute position.
        g_mouse.dx += event.motion.xrel;
        g_mouse.dy += event.motion.yrel;
        OnMousePosition(event.motion.x, event.motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const int i = MouseButtonIndex(event.button.button);
        if (i >= 0) {
            const bool down = event.type == SDL_MOUSEBUTTONDOWN;
            g_mouse.buttons[i] = down ? 0x80 : 0;
            if (down) g_mouse.tapped[i] = 0x80;
        }
        OnMousePosition(event.button.x, event.button.y);
        break;
    }
    case SDL_MOUSEWHEEL: {
        // Flipped (natural) scrolling is turned back, so a positive count always means the same
        // physical direction.
        const int notches = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        g_mouse.wheel += notches * 120;
        break;
    }
    case SDL_WINDOWEVENT:
        // Buttons released outside a window that lost the focus never report.
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            // Taps go too, so a click begun before the focus left does not read once more.
            std::memset(g_mouse.buttons, 0, sizeof g_mouse.buttons);
            std::memset(g_mouse.tapped, 0, sizeof g_mouse.tapped);
        }
        if (event.window.event == SDL_WINDOWEVENT_ENTER) g_mouse.inside = true;
        if (event.window.event == SDL_WINDOWEVENT_LEAVE) g_mouse.inside = false;
        break;
    case SDL_JOYDEVICEADDED:
    case SDL_JOYDEVICEREMOVED:
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
        // The controller is looked for at once when pads are open; otherwise PlatformReadPad does
        // it when rescan is set.
        g_pads.rescan = true;
        if (g_pads.sessions) FindController();
        break;
    default: break;
    }
}

namespace {
// What stays of an input event when it came while a modal window stood: a
// release, and the cursor's place (motion that moves nothing); presses go.
int KeepOnlyReleases(void*, SDL_Event* event)
{
    // SDL_FilterEvents removes the events for which this returns 0. Releases and cursor moves are
    // applied to the state here and removed; the listed presses, touch, joystick and controller
    // events are removed unapplied; all others, such as window, device and quit events, stay
    // queued.
    switch (event->type) {
    case SDL_KEYUP:
    case SDL_MOUSEBUTTONUP: PlatformInputEvent(*event); return 0;
    case SDL_MOUSEMOTION: {
        SDL_Event still = *event;
        // Keeps the absolute position but adds nothing to dx and dy.
        still.motion.xrel = still.motion.yrel = 0;
        PlatformInputEvent(still);
        return 0;
    }
    case SDL_KEYDOWN:
    case SDL_TEXTEDITING:
    case SDL_TEXTEDITING_EXT:
    case SDL_TEXTINPUT:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEWHEEL:
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
    case SDL_MULTIGESTURE:
    case SDL_DOLLARGESTURE:
    case SDL_JOYAXISMOTION:
    case SDL_JOYBALLMOTION:
    case SDL_JOYHATMOTION:
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
    case SDL_CONTROLLERAXISMOTION:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERTOUCHPADDOWN:
    case SDL_CONTROLLERTOUCHPADMOTION:
    case SDL_CONTROLLERTOUCHPADUP:
    case SDL_CONTROLLERSENSORUPDATE: return 0;
    default: return 1;
    }
}

// Declared ahead for PlatformDropQueuedPresses; defined with the pad code below.
uint16_t ReadPadButtons(SDL_GameController* pad);
}  // namespace

void PlatformDropQueuedPresses()
{
    // Without the events subsystem there is no queue to filter.
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return;
    SDL_FilterEvents(KeepOnlyReleases, nullptr);
    // The pad is read as it stands, not from events: a button pressed since
    // the last read is held over.
    if (g_pads.sessions == 0) return;
    // Refreshes the joystick and controller states so the reads below see them as they stand now.
    SDL_JoystickUpdate();
    if (g_pads.controller && SDL_GameControllerGetAttached(g_pads.controller))
        g_pads.padHeldOver |= uint16_t(ReadPadButtons(g_pads.controller) & ~g_pads.padRead);
    if (SDL_Joystick* joystick = g_pads.joystick; joystick && SDL_JoystickGetAttached(joystick))
        for (int i = 0, n = std::min(SDL_JoystickNumButtons(joystick), 128); i < n; ++i)
            if (SDL_JoystickGetButton(joystick, i) && !g_pads.joystickRead[i]) g_pads.joystickHeldOver[i] = 0x80;
}

// Pads keep their state; keyboard and mouse lose held keys, queued presses and the known cursor
// position until the next event.
void PlatformResetInput()
{
    g_keyboard = KeyboardState();
    g_mouse = MouseState();
}

// --- Keyboard -----------------------------------------------------------------------

void PlatformReadKeyboard(uint8_t state[kKeyCodeCount])
{
    // OR with tapped makes a press released before this read show as held exactly once.
    for (int k = 0; k < kKeyCodeCount; ++k) state[k] = g_keyboard.held[k] | g_keyboard.tapped[k];
    std::memset(g_keyboard.tapped, 0, sizeof g_keyboard.tapped);
}

int PlatformReadTypedKeys(PlatformTypedKey* out, int max)
{
    KeyboardState& k = g_keyboard;
    // A null out reads nothing and leaves the queue untouched; a negative max counts as 0.
    const int n = out ? std::clamp(k.pressCount, 0, std::max(max, 0)) : 0;
    std::copy(k.presses, k.presses + n, out);
    // Unread presses move to the front: with 5 queued and max 3, three are returned and two remain
    // as presses[0..1].
    std::copy(k.presses + n, k.presses + k.pressCount, k.presses);
    k.pressCount -= n;
    return n;
}

int PlatformKeyCodeFromScancode(int scancode)
{
    // Out-of-range scancodes map to 0 like unmapped ones.
    if (scancode <= 0 || scancode >= SDL_NUM_SCANCODES) return 0;
    return Keys().fromScancode[scancode];
}

int PlatformScancodeFromKeyCode(int keyCode)
{
    if (keyCode <= 0 || keyCode >= kKeyCodeCount) return 0;
    return Keys().toScancode[keyCode];
}

// --- Mouse ----------------------------------------------------------------------------

void PlatformReadMouse(PlatformMouseState& state)
{
    state.dx = g_mouse.dx;
    state.dy = g_mouse.dy;
    state.wheel = g_mouse.wheel;
    // As with keys, a click released before the read shows as held once.
    for (int i = 0; i < 4; ++i) state.buttons[i] = g_mouse.buttons[i] | g_mouse.tapped[i];
    std::memset(g_mouse.tapped, 0, sizeof g_mouse.tapped);
    g_mouse.dx = g_mouse.dy = g_mouse.wheel = 0;
}

bool PlatformGetCursorPosition(int backBufferWidth, int backBufferHeight, int& x, int& y)
{
    // False until a mouse event has given a position since start or PlatformResetInput.
    if (!g_mouse.seen) return false;
    int windowWidth = 0, windowHeight = 0;
    SDL_Window* window = PlatformMainWindow();
    // Without a window the size stays 0 by 0 for the mapping below.
    if (window) PlatformGetRealWindowSize(window, windowWidth, windowHeight);
    // Outside the window no motion arrives: ask where the cursor is on the
    // screen, so a cursor that left to the left or top reads as beyond the
    // edge. Only X11 knows the pointer outside our windows; elsewhere SDL
    // would answer with window coordinates.
    if (window && !g_mouse.inside && HasGlobalCursor()) {
        int gx = 0, gy = 0, wx = 0, wy = 0;
        SDL_GetGlobalMouseState(&gx, &gy);
        SDL_GetWindowPosition(window, &wx, &wy);
        // Screen position minus the window's gives window coordinates, negative when the cursor is
        // left of or above the window.
        g_mouse.windowX = gx - wx;
        g_mouse.windowY = gy - wy;
    }
    // The back buffer is shown scaled to fit the window: map back to its pixels.
    WindowToBackBuffer(windowWidth, windowHeight, backBufferWidth, backBufferHeight, g_mouse.windowX, g_mouse.windowY,
                       x, y);
    return true;
}

void PlatformGetClientOrigin(int& x, int& y)
{
    // Without a main window the origin is 0, 0.
    x = y = 0;
    if (SDL_Window* window = PlatformMainWindow()) SDL_GetWindowPosition(window, &x, &y);
}

bool PlatformGetCursorScreenPosition(int& x, int& y)
{
    // Always reports success, whatever SDL returns.
    SDL_GetGlobalMouseState(&x, &y);
    return true;
}

void PlatformSetCursorScreenPosition(int x, int y)
{
    // When the global warp fails, the screen position is turned into window coordinates by the
    // window's position and warped within the window instead.
    if (SDL_WarpMouseGlobal(x, y) != 0) {
        if (SDL_Window* window = PlatformMainWindow()) {
            int ox = 0, oy = 0;
            SDL_GetWindowPosition(window, &ox, &oy);
            SDL_WarpMouseInWindow(window, x - ox, y - oy);
        }
    }
}

void PlatformShowCursor(bool show) { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

// --- Game pad -----------------------------------------------------------------------------

namespace {

// The controller's buttons held now, as PAD_* bits.
uint16_t ReadPadButtons(SDL_GameController* pad)
{
    // Each SDL button sets one PAD_* bit; buttons not listed are never reported.
    static const struct {
        SDL_GameControllerButton button;
        uint16_t bit;
    } kButtons[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, PAD_DPAD_UP},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PAD_DPAD_DOWN},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PAD_DPAD_LEFT},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PAD_DPAD_RIGHT},
        {SDL_CONTROLLER_BUTTON_START, PAD_START},
        {SDL_CONTROLLER_BUTTON_BACK, PAD_BACK},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, PAD_LEFT_THUMB},
        {SDL_CONTROLLER_BUTTON_RIGHTSTICK, PAD_RIGHT_THUMB},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, PAD_LEFT_SHOULDER},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, PAD_RIGHT_SHOULDER},
        {SDL_CONTROLLER_BUTTON_A, PAD_A},
        {SDL_CONTROLLER_BUTTON_B, PAD_B},
        {SDL_CONTROLLER_BUTTON_X, PAD_X},
        {SDL_CONTROLLER_BUTTON_Y, PAD_Y},
    };
    uint16_t buttons = 0;
    for (const auto& b : kButtons)
        if (SDL_GameControllerGetButton(pad, b.button)) buttons |= b.bit;
    return buttons;
}

// Opening a controller resets its trigger readings, so it is opened as soon
// as it is known, not when a value is first wanted.
void FindController()
{
    // Cleared even when a controller is already open, so the scan runs once per device change.
    g_pads.rescan = false;
    if (g_pads.controller) return;
    // Opens the first joystick index SDL knows as a game controller; a failed open leaves the
    // pointer null and the search goes on.
    for (int i = 0, n = SDL_NumJoysticks(); i < n && !g_pads.controller; ++i)
        if (SDL_IsGameController(i)) g_pads.controller = SDL_GameControllerOpen(i);
}

}  // namespace

bool PlatformOpenPads()
{
    // Every successful call must be paired with one PlatformClosePads, which quits the subsystem
    // again.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return false;
    ++g_pads.sessions;
    FindController();
    return true;
}

void PlatformClosePads()
{
    if (g_pads.sessions == 0) return;
    // Only the last close releases the joystick and the controller.
    if (--g_pads.sessions == 0) {
        PlatformCloseJoystick();
        if (g_pads.controller) SDL_GameControllerClose(g_pads.controller);
        g_pads.controller = nullptr;
    }
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool PlatformReadPad(PlatformPadState& state)
{
    // Cleared first, so a false return leaves a zeroed state.
    state = PlatformPadState();
    if (g_pads.sessions == 0) return false;
    // A controller gone is closed here; another is looked for only when a device event has set
    // rescan.
    if (g_pads.controller && !SDL_GameControllerGetAttached(g_pads.controller)) {
        SDL_GameControllerClose(g_pads.controller);
        g_pads.controller = nullptr;
    }
    if (g_pads.rescan) FindController();
    SDL_GameController* pad = g_pads.controller;
    if (!pad) return false;

    const uint16_t buttons = ReadPadButtons(pad);
    // A held-over button stops being held over once released; while still held it is masked out,
    // so it reads as let go until pressed anew.
    g_pads.padHeldOver &= buttons;
    g_pads.padRead = uint16_t(buttons & ~g_pads.padHeldOver);
    state.buttons = g_pads.padRead;
    // Triggers run 0..32767 here and 0..255 in the pad state.
    state.leftTrigger = uint8_t(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT) >> 7);
    state.rightTrigger = uint8_t(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) >> 7);
    state.thumbLX = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX);
    state.thumbLY = Upward(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY));
    state.thumbRX = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTX);
    state.thumbRY = Upward(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTY));
    return true;
}

bool PlatformOpenJoystick()
{
    // The open joystick is reused; a new one needs an open pad session.
    if (g_pads.joystick) return true;
    if (g_pads.sessions == 0) return false;
    // Always joystick index 0, whether or not it is also the open controller.
    if (SDL_NumJoysticks() > 0) g_pads.joystick = SDL_JoystickOpen(0);
    return g_pads.joystick != nullptr;
}

void PlatformCloseJoystick()
{
    if (g_pads.joystick) SDL_JoystickClose(g_pads.joystick);
    g_pads.joystick = nullptr;
}

bool PlatformReadJoystick(PlatformJoystickState& state)
{
    state = PlatformJoystickState();
    SDL_Joystick* joystick = g_pads.joystick;
    if (!joystick || !SDL_JoystickGetAttached(joystick)) return false;
    state.lX = JoystickAxis(joystick, 0);
    state.lY = JoystickAxis(joystick, 1);
    state.lZ = JoystickAxis(joystick, 2);
    state.lRx = JoystickAxis(joystick, 3);
    state.lRy = JoystickAxis(joystick, 4);
    state.lRz = JoystickAxis(joystick, 5);
    const int hats = SDL_JoystickNumHats(joystick);
    // At most four hats are read, and no more than the joystick has.
    for (int i = 0; i < 4 && i < hats; ++i) state.pov[i] = HatAngle(SDL_JoystickGetHat(joystick, i));
    const int buttons = SDL_JoystickNumButtons(joystick);
    for (int i = 0; i < 128 && i < buttons; ++i) {
        const uint8_t held = SDL_JoystickGetButton(joystick, i) ? 0x80 : 0;
        // Same held-over rule as the controller: cleared on release, masked while still held.
        g_pads.joystickHeldOver[i] &= held;
        state.buttons[i] = g_pads.joystickRead[i] = uint8_t(held & ~g_pads.joystickHeldOver[i]);
    }
    return true;
}
