// A designer's hands on the editor program, for the tests that run it: keys
// held from one pass to the next, the file dialogs answered in turn, and the
// level editor's boxes and buttons used as a click would use them.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/Dialogs.h"
#include "app/SceneEditor.h"
#include "core/InputFeed.h"
#include "editor/EditorForms.h"
#include "editor/EditorTools.h"
#include "ui/UIButton.h"
#include "ui/UIForm.h"
#include "ui/UIListBox.h"
#include "ui/UITextBox.h"
#include "tests/ui/ListBoxRows.h"

// A feed that hands the program the same frame until the test changes it.
struct HeldKeys : InputFeed {
    InputFrame frame;
    bool Read(InputFrame& out) override
    {
        out = frame;
        return true;
    }
};

// File dialogs answered with answers in turn; once none is left they are
// cancelled.
inline FileDialogHandler AnswerInTurn(std::vector<std::string>& answers)
{
    return [&answers](const FileDialogRequest&, char* path) {
        if (answers.empty()) return 0;
        std::snprintf(path, 260, "%s", answers.front().c_str());
        answers.erase(answers.begin());
        return 1;
    };
}

// A level-editor control's text, or empty when the form lacks it.
inline std::string ControlText(UIForm* form, const char* name)
{
    UIBaseControl* control = form ? form->FindControl(name) : nullptr;
    return control && control->GetType() == kUITextBox ? static_cast<UITextBox*>(control)->GetText().CStr() : "";
}
// Types text into a level-editor box and moves the focus off it, as a
// designer's click elsewhere does.
inline void TypeInto(UIForm* form, const char* name, const char* text)
{
    UIBaseControl* control = form ? form->FindControl(name) : nullptr;
    if (!control || control->GetType() != kUITextBox) return;
    static_cast<UITextBox*>(control)->SetText(text, false);
    control->RaiseCallback(kUIFocusLost);
}
inline void PressIn(UIForm* form, const char* name)
{
    if (UIBaseControl* button = form ? form->FindControl(name) : nullptr) static_cast<UIButton*>(button)->Press();
}

// The file panel's Open of a scene, pressed on the first pass that asks;
// Opened is true from the pass on which the scene it opened has been built.
struct SceneOpening {
    bool pressed = false;
    const Scene* before = nullptr;

    bool Opened(SceneEditor* host)
    {
        EditorTools* editor = host->GetEditor();
        if (!pressed) {
            pressed = true;
            before = host->GetScene();
            editor->PressFormButton(kFormFiles, "bnOpenScene");
            return false;
        }
        return host->GetScene() != before && !editor->GetEditorForm(kFormLoadProgress)->IsVisible();
    }
};

// A file's whole text; empty when it cannot be read.
inline std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
