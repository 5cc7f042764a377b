#include "core/Keyboard.h"

#include <algorithm>
#include <cstring>

#include "platform/Input.h"

Keyboard* g_Keyboard = nullptr;

namespace {

bool InRange(int key) { return key >= 0 && key < 256; }

// US characters by key code, unshifted and shifted; 0 where a key gives none.
struct FixedTable {
    char plain[256] = {};
    char shifted[256] = {};
    void Row(int first, const char* p, const char* s)
    {
        for (int i = 0; p[i]; ++i) {
            plain[first + i] = p[i];
            shifted[first + i] = s[i];
        }
    }
    void Both(int key, char c) { plain[key] = shifted[key] = c; }
    FixedTable()
    {
        Row(2, "1234567890-=", "!@#$%^&*()_+");
        Both(14, char(255));
        Both(15, '\t');
        Row(16, "qwertyuiop[]", "QWERTYUIOP{}");
        Both(28, '\n');
        Both(156, '\n');
        Row(30, "asdfghjkl;'`", "ASDFGHJKL:\"~");
        Row(43, "\\zxcvbnm,./", "|ZXCVBNM<>?");
        Both(55, '*');
        Both(57, ' ');
        Row(71, "789-456+1230.", "789-456+1230.");
        Both(181, '/');
    }
};

const FixedTable& Table()
{
    static const FixedTable table;
    return table;
}

}  // namespace

Keyboard::Keyboard(bool exclusive_, bool textMode_) : exclusive(exclusive_), textMode(textMode_) {}

Keyboard::~Keyboard() = default;

void Keyboard::ReadDevice(InputFrame& frame) const
{
    PlatformReadKeyboard(frame.keys);
    frame.typedCount = uint8_t(PlatformReadTypedKeys(frame.typed, InputFrame::kTypedKeys));
}

void Keyboard::Poll()
{
    InputFrame frame;
    ReadDevice(frame);
    Poll(frame, InputSource::kDevice);
}

void Keyboard::Poll(const InputFrame& frame, InputSource source_)
{
    source = source_;
    QueueTyped(frame);
    std::memcpy(state, frame.keys, sizeof state);
    for (int k = 0; k < 256; ++k)
        if (consumed[k] && !Held(k)) consumed[k] = 0;
}

void Keyboard::QueueTyped(const InputFrame& frame)
{
    // Presses wait for their reader from one pass to the next; a pass in
    // which nobody asked for one means nobody is typing, and they go. Those
    // that type nothing are kept too: a text box takes its editing keys so.
    if (!typedAsked) typedNext = typedCount;
    typedAsked = false;
    std::copy(typed + typedNext, typed + typedCount, typed);
    typedCount -= typedNext;
    typedNext = 0;
    auto queue = [this](const PlatformTypedKey& press) {
        if (typedCount < kTypedQueue)
            typed[typedCount++] = {press.key, Typed(press), (press.modifiers & kTypedShift) != 0};
    };
    const int listed = std::min<int>(frame.typedCount, InputFrame::kTypedKeys);
    for (int i = 0; i < listed; ++i) queue(frame.typed[i]);
    if (listed > 0 || source != InputSource::kFeed) return;
    // A fed frame that lists no presses counts a press of each key newly
    // held in it.
    const auto held = [&frame](int k) { return (frame.keys[k] & 0x80) != 0; };
    const uint8_t modifiers = uint8_t((held(KEY_LEFT_SHIFT) || held(KEY_RIGHT_SHIFT) ? kTypedShift : 0) |
                                      (held(KEY_LEFT_CTRL) || held(KEY_RIGHT_CTRL) ? kTypedCtrl : 0));
    for (int k = 1; k < 256; ++k)
        if (held(k) && !Held(k)) queue({uint8_t(k), modifiers, -1});
}

bool Keyboard::IsKeyDown(int key, bool once)
{
    if (!InRange(key) || !Held(key) || consumed[key]) return false;
    if (once) consumed[key] = 1;
    return true;
}

void Keyboard::Consume(int key)
{
    if (InRange(key)) consumed[key] = 1;
}

bool Keyboard::IsShiftDown() const { return Held(KEY_LEFT_SHIFT) || Held(KEY_RIGHT_SHIFT); }
bool Keyboard::IsCtrlDown() const { return Held(KEY_LEFT_CTRL) || Held(KEY_RIGHT_CTRL); }
bool Keyboard::IsAltDown() const { return Held(KEY_LEFT_ALT) || Held(KEY_RIGHT_ALT); }

bool Keyboard::IsAnyKeyDown() const
{
    for (int k = 0; k < 256; ++k)
        if (Held(k)) return true;
    return false;
}

// The press's character: through the fixed US table when not in text mode;
// in text mode Enter is a new line, what the system typed for the press is
// taken as it is, and the rest follows a US layout (Ctrl with a letter its
// control character, Backspace and Escape their ASCII codes) for fed input
// and the fixed table for the keys the device's layout could not tell.
char Keyboard::Typed(const PlatformTypedKey& press) const
{
    const int key = press.key;
    const bool shift = (press.modifiers & kTypedShift) != 0;
    const int table = shift ? Table().shifted[key] : Table().plain[key];
    if (!textMode) return char(table);
    if (key == KEY_ENTER || key == KEY_KEYPAD_ENTER) return '\n';
    if (press.character >= 0) return char(press.character);
    if (source != InputSource::kFeed) return char(table);
    if (key == KEY_BACKSPACE) return char(8);
    if (key == KEY_ESCAPE) return char(27);
    const bool letter = (table >= 'a' && table <= 'z') || (table >= 'A' && table <= 'Z');
    return char(letter && (press.modifiers & kTypedCtrl) ? (table & 0x1F) : table);
}

char Keyboard::GetChar()
{
    KeyPress press;
    return GetPress(press, {}) ? press.c : char(0);
}

bool Keyboard::GetPress(KeyPress& press, std::span<const int> keys)
{
    typedAsked = true;
    while (typedNext < typedCount) {
        const TypedChar t = typed[typedNext++];
        if (consumed[t.key]) continue;
        if (t.c == 0 && std::find(keys.begin(), keys.end(), int(t.key)) == keys.end()) continue;
        press = {t.key, t.c, t.shift};
        return true;
    }
    return false;
}
