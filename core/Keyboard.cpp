#include "core/Keyboard.h"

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

void Keyboard::ReadDevice(InputFrame& frame) const { PlatformReadKeyboard(frame.keys); }

void Keyboard::Poll()
{
    InputFrame frame;
    ReadDevice(frame);
    Poll(frame, InputSource::kDevice);
}

void Keyboard::Poll(const InputFrame& frame, InputSource source_)
{
    source = source_;
    std::memcpy(state, frame.keys, sizeof state);
    for (int k = 0; k < 256; ++k) {
        if (reported[k]) reported[k] = state[k] ? 2 : 0;
        if (consumed[k] && !Held(k)) consumed[k] = 0;
    }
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

int Keyboard::FixedTableChar(int key) const
{
    const bool shifted = state[KEY_LEFT_SHIFT] || state[KEY_RIGHT_SHIFT];
    return shifted ? Table().shifted[key] : Table().plain[key];
}

// What a US layout gives: the fixed table, and Ctrl with a letter its
// control character; Backspace and Escape their ASCII codes.
int Keyboard::FedChar(int key) const
{
    if (key == KEY_BACKSPACE) return 8;
    if (key == KEY_ESCAPE) return 27;
    const int c = FixedTableChar(key);
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return letter && IsCtrlDown() ? (c & 0x1F) : c;
}

char Keyboard::GetChar()
{
    int key = 0;
    while (key < 256 && !(state[key] && !reported[key] && !consumed[key])) ++key;
    if (key == 256) return 0;
    reported[key] = 1;
    if (!textMode) return char(FixedTableChar(key));
    if (key == KEY_ENTER || key == KEY_KEYPAD_ENTER) return '\n';
    if (source == InputSource::kFeed) return char(FedChar(key));
    const int c = PlatformKeyCharacter(key);
    return char(c < 0 ? FixedTableChar(key) : c);
}
