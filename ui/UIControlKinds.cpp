/*
 * Keeps one table, indexed by control type code, of each kind's keyword, block reader, writer and
 * deleter, and routes keyword lookup, writing and deleting of controls through it. SetControlKind
 * swaps an entry at run time and hands back the old one, so a caller can restore it later.
 * InstallControlKindOps separately passes the button, option-box, slider and combo-box operations
 * to the form side.
 */
#include "ui/UIControlKinds.h"

#include <cstring>

#include "ui/UIBaseControl.h"
#include "ui/UIButton.h"
#include "ui/UICheckBox.h"
#include "ui/UIComboBox.h"
#include "ui/UIControlInput.h"
#include "ui/UILabel.h"
#include "ui/UIListBox.h"
#include "ui/UIMovie.h"
#include "ui/UINodeControl.h"
#include "ui/UIPicture.h"
#include "ui/UISlider.h"
#include "ui/UISpinner.h"
#include "ui/UITextBox.h"
#include "ui/UIViewport.h"

namespace {

// Indexed by type code: each kind's keyword, reader, writer and deleter.
// Codes 0 and 1 have no kind; a movie block creates no control.
UIControlKind kKinds[] = {
    {nullptr, nullptr, nullptr, nullptr}, {nullptr, nullptr, nullptr, nullptr}, UIKindOf<UIPicture>("$picture"),
    UIKindOf<UILabel>("$label"),          UIKindOf<UIButton>("$button"),        UIKindOf<UICheckBox>("$checkbox"),
    UIKindOf<UIOptionBox>("$optionbox"),  UIKindOf<UITextBox>("$textbox"),      UIKindOf<UIListBox>("$listbox"),
    UIKindOf<UIComboBox>("$combobox"),    UIKindOf<UISpinner>("$spinner"),      UIKindOf<UISlider>("$slider"),
    UIKindOf<UIMovie>("$movie", false),   UIKindOf<UIViewport>("$viewport"),    UIKindOf<UIMesh>("$mesh"),
    UIKindOf<UIParticle>("$particle"),
};
// Derived from the initializer, so the bounds checks below follow the table when a kind is
// appended; with the entries above it is 16 (codes 0..15).
constexpr int32_t kKindCount = int32_t(sizeof kKinds / sizeof kKinds[0]);

}  // namespace

UIControlKind SetControlKind(int32_t type, const UIControlKind& kind)
{
    // An out-of-range code changes nothing and returns an all-null entry.
    if (type < 0 || type >= kKindCount) return {};
    const UIControlKind previous = kKinds[type];
    kKinds[type] = kind;
    return previous;
}

const UIControlKind* FindControlKind(int32_t type)
{
    // Codes 0 and 1 have a null keyword, so they give null just like out-of-range codes.
    return type >= 0 && type < kKindCount && kKinds[type].keyword ? &kKinds[type] : nullptr;
}

int32_t ControlTypeFromKeyword(const char* keyword)
{
    for (int32_t type = 0; type < kKindCount; ++type)
        if (kKinds[type].keyword && !std::strcmp(kKinds[type].keyword, keyword)) return type;
    // 0 doubles as "not found": FindControlKind maps it to null because code 0 has no keyword, so
    // an unknown token in a form file creates nothing.
    return 0;
}

void DeleteControl(UIBaseControl* control)
{
    if (!control) return;
    // A control whose code has no kind, or whose kind has no deleter, is not freed here.
    if (const UIControlKind* kind = FindControlKind(control->GetType()); kind && kind->destroy) kind->destroy(control);
}

void WriteControl(const UIBaseControl& control, std::ostream& out)
{
    if (const UIControlKind* kind = FindControlKind(control.GetType()); kind && kind->write) kind->write(control, out);
}

void InstallControlKindOps()
{
    SetUIKindOps(kUIButton, ButtonKindOps());
    SetUIKindOps(kUIOptionBox, OptionBoxKindOps());
    SetUIKindOps(kUISlider, SliderKindOps());
    InstallComboBoxOps();
}
