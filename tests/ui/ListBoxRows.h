// A list box's rows as the form shows them, for tests that read a form.
#pragma once

#include <string>
#include <vector>

#include "core/EngineString.h"
#include "ui/UIForm.h"
#include "ui/UIListBox.h"

// The rows of the form's list box of that name; none when the form lacks it.
inline std::vector<std::string> ListRows(const UIForm* form, const char* name)
{
    std::vector<std::string> rows;
    const UIBaseControl* control = form ? form->FindControl(name) : nullptr;
    if (!control || control->GetType() != kUIListBox) return rows;
    const auto* list = static_cast<const UIListBox*>(control);
    for (int i = 0; i < list->GetItemCount(); ++i) {
        EngineString text;
        list->GetItemText(i, text);
        rows.emplace_back(text.CStr());
    }
    return rows;
}
