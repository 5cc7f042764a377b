/*
 * Keeps a control block whose kind has no class of its own. Read hands known keys to
 * ReadCommonProperty and stores every other "$" key with its raw value text in ownKeys, in file
 * order. Write emits the common properties and then those pairs unchanged. The free functions
 * adapt this to the kind table: a control made by ReadGenericControl must be released by
 * DeleteGenericControl.
 */
#include "ui/UIGenericControl.h"

#include "core/MemoryFile.h"
#include "ui/UIFileText.h"

namespace {
// Skipped before a value. A newline is not skipped, so a key with nothing after it on its line
// gets an empty value.
bool IsBlank(uint8_t b) { return b == ' ' || b == '\t' || b == '\r'; }
bool IsSpace(uint8_t b) { return b <= 0x20; }
}  // namespace

UIGenericControl::UIGenericControl(UIForm* form, int32_t typeCode) : UIBaseControl(form) { type = typeCode; }

void UIGenericControl::Read(MemoryFile& file)
{
    UIFileReader in(file);
    while (in.HasData()) {
        const std::string key = in.Token();
        if (key == "}") break;
        if (key.empty() || ReadCommonProperty(key.c_str(), file)) continue;
        // Only "$" keys are kept here; any other token is passed over.
        if (key[0] != '$') continue;
        // The value runs to the line end (a quoted string may span lines), or
        // to a "}" or a further key on the same line.
        const uint8_t* p = file.GetCursor();
        const uint8_t* const end = file.GetData() + file.GetSize();
        while (p < end && IsBlank(*p)) ++p;
        const uint8_t* const start = p;
        std::string value;
        bool quoted = false;
        bool firstToken = true;
        while (p < end) {
            const uint8_t b = *p;
            if (quoted) {
                if (b == '"') {
                    quoted = false;
                } else if (b < 0x20 && b != '\n' && b != '\r') {
                    // A control byte ends a quoted string as the reader does;
                    // the kept text closes it, so it reads back the same.
                    value += '"';
                    quoted = false;
                    // The control byte is not consumed. The loop sees it again outside the quote,
                    // where any byte below space counts as a separator.
                    continue;
                }
                value += char(b);
                ++p;
                continue;
            }
            if (b == '\n') break;
            // For example, "$a 1 2 $b x" gives $a the value "1 2": the "$b" token starts the next
            // key, while a "$" inside the first token stays in the value.
            const bool tokenStart = !IsSpace(b) && (p == start || IsSpace(p[-1]));
            if (tokenStart) {
                const bool closing = b == '}' && (p + 1 == end || IsSpace(p[1]));
                if (closing || (b == '$' && !firstToken)) break;
                firstToken = false;
            }
            if (b == '"') quoted = true;
            value += char(b);
            ++p;
        }
        if (quoted) value += '"';
        while (!value.empty() && IsSpace(uint8_t(value.back()))) value.pop_back();
        ownKeys.emplace_back(key, value);
        // Moves the file cursor past exactly the scanned bytes. A stopping "}", "$" key or newline
        // is left for the next Token call.
        file.Skip(int(p - file.GetCursor()));
    }
}

void UIGenericControl::Write(const char* keyword, std::ostream& out) const
{
    out << keyword << " {" << kUIEol;
    WriteCommonProperties(out);
    for (const auto& [key, value] : ownKeys) UIKey(out, key.c_str()) << value << kUIEol;
    out << '}' << kUIEol;
}

UIBaseControl* ReadGenericControl(UIForm* form, int32_t type, MemoryFile& file)
{
    auto* control = new UIGenericControl(form, type);
    control->Read(file);
    return control;
}

void WriteGenericControl(const UIBaseControl& control, std::ostream& out)
{
    const UIControlKind* kind = FindControlKind(control.GetType());
    static_cast<const UIGenericControl&>(control).Write(kind ? kind->keyword : "", out);
}

// The cast assumes the dynamic type, so this only fits controls made by ReadGenericControl.
void DeleteGenericControl(UIBaseControl* control) { delete static_cast<UIGenericControl*>(control); }
