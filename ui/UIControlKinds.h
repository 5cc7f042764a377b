// UIControlKinds: the one table through which forms create, write and delete
// controls by kind. Each kind plugs in by its type code with its form-file
// keyword, its file constructor, its writer and its deleter (controls have no
// virtual destructor); a test may plug a kind of its own in for a while.
#pragma once

#include <cstdint>
#include <ostream>

class MediaArchive;
class MemoryFile;
class UIBaseControl;
class UIForm;

struct UIControlKind {
    const char* keyword;  // "$button", ...; null for a code without a kind
    using Reader = UIBaseControl* (*)(UIForm* form, MemoryFile& file, const char* folder, MediaArchive* archive);
    // Reads the rest of the block (after the keyword) into a new control;
    // null creates nothing (movies).
    Reader read;
    // Writes the whole block; null writes nothing.
    void (*write)(const UIBaseControl& control, std::ostream& out);
    // Deletes the control as its own class.
    void (*destroy)(UIBaseControl* control);
};

// The entry of a control class that reads its block in its file constructor
// and writes it with its Write; with readsBlock false its block creates no
// control.
template <class Control>
constexpr UIControlKind UIKindOf(const char* keyword, bool readsBlock = true)
{
    UIControlKind::Reader read = [](UIForm* form, MemoryFile& file, const char* folder,
                                    MediaArchive* archive) -> UIBaseControl* {
        return new Control(form, file, folder, archive);
    };
    return {keyword, readsBlock ? read : nullptr,
            [](const UIBaseControl& control, std::ostream& out) { static_cast<const Control&>(control).Write(out); },
            [](UIBaseControl* control) { delete static_cast<Control*>(control); }};
}

// Plugs a kind in under its type code (0..15) and returns the entry it
// replaces, so that a caller can put it back.
UIControlKind SetControlKind(int32_t type, const UIControlKind& kind);
// The kind of a type code, or null for a code no kind has.
const UIControlKind* FindControlKind(int32_t type);
// The type code of a form-file keyword, or 0.
int32_t ControlTypeFromKeyword(const char* keyword);
// Deletes through the kind's deleter; a control of an unknown code is left
// alone, as no kind can free it.
void DeleteControl(UIBaseControl* control);
// Gives the form the group, reset and drop-list operations of the kinds that
// have them (radio buttons, option boxes, sliders, combo boxes). The forms'
// own set-up, not an import: the program shell calls it once at start-up
// (with the imports), tests in their fixtures.
void InstallControlKindOps();
void WriteControl(const UIBaseControl& control, std::ostream& out);
