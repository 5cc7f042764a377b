/*
 * Polled keyboard state over 256 key codes. Poll reads the platform's key array. IsKeyDown answers
 * held keys and can consume a key until it is released. GetChar turns one unreported press per
 * call into a character, from a fixed US table or, in text mode, from the platform's key mapping.
 */
#include "app/Keyboard.h"

#include "platform/Input.h"

Keyboard* g_Keyboard = nullptr;

namespace {

bool InRange(int key) { return key >= 0 && key < 256; }

// US characters by key code, unshifted and shifted; 0 where a key gives none.
struct FixedTable {
    char plain[256] = {};
    char shifted[256] = {};
    // Fills consecutive codes from first, one per character of p; s must be at least as long as p.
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

Keyboard::Keyboard(bool exclusive, bool textMode) : m_exclusive(exclusive), m_textMode(textMode) {}

Keyboard::~Keyboard() = default;

void Keyboard::Poll()
{
    PlatformReadKeyboard(m_state);
    for (int k = 0; k < 256; ++k) {
        // A reported key stays reported (2) while it is held and is cleared on release, so GetChar
        // gives each press only once.
        if (m_reported[k]) m_reported[k] = m_state[k] ? 2 : 0;
        if (m_consumed[k] && !Held(k)) m_consumed[k] = 0;
    }
}

bool Keyboard::IsKeyDown(int key, bool once)
{
    if (!InRange(key) || !Held(key) || m_consumed[key]) return false;
    if (once) m_consumed[key] = 1;
    return true;
}

void Keyboard::Consume(int key)
{
    if (InRange(key)) m_consumed[key] = 1;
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
    // Shift comes from the raw state, consumed or not: key 2 gives '1' plain and '!' shifted.
    const bool shifted = m_state[KEY_LEFT_SHIFT] || m_state[KEY_RIGHT_SHIFT];
    return shifted ? Table().shifted[key] : Table().plain[key];
}

char Keyboard::GetChar()
{
    // GetChar takes the lowest code that is held, not yet reported and not consumed; with several
    // such keys held, each call returns the next one.
    int key = 0;
    while (key < 256 && !(m_state[key] && !m_reported[key] && !m_consumed[key])) ++key;
    if (key == 256) return 0;
    m_reported[key] = 1;
    if (!m_textMode) return char(FixedTableChar(key));
    // In text mode both Enter keys give '\n', and a negative platform answer falls back to the
    // table.
    if (key == KEY_ENTER || key == KEY_KEYPAD_ENTER) return '\n';
    const int c = PlatformKeyCharacter(key);
    return char(c < 0 ? FixedTableChar(key) : c);
}
