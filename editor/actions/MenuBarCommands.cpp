// The menu bar's behaviour: the editor binds its commands to the labels of
// "filemenu.txt". An item whose label is not bound here does nothing.
#include <initializer_list>

#include "editor/EditorTools.h"
#include "editor/commands/UndoStack.h"
#include "editor/menus/FileMenu.h"
#include "editor/base/EditorHost.h"

namespace {

// A refresh rule (action 0) and a command (action 1); either may be empty.
struct MenuBinding {
    // The text that menu.Bind matches against an item's label in filemenu.txt.
    const char* label;
    // Called when the item is chosen (action 1). Null means choosing it does nothing, as for
    // "Reload All Textures".
    void (*run)(EditorTools& editor);
    // Called on action 0 to set the item's checked or enabled state before it shows. Null leaves
    // the item as it is.
    void (*refresh)(EditorTools& editor, FileMenuItem& item);
};

// Shared by the entries that open a dialog, so each of them stays a one-line lambda.
void ShowForm(EditorTools& editor, int index) { editor.ShowEditorForm(index); }

// The view is a template argument, so each instantiation is a plain function with the signature of
// MenuBinding::run and fits the table without a capture.
template <int View>
void SetView(EditorTools& editor)
{
    editor.GetHost().SetView(View);
}

// Checks the item only when the host's current view equals View. The four view entries therefore
// behave as a radio group: exactly the one matching GetView() is checked.
template <int View>
void CheckView(EditorTools& editor, FileMenuItem& item)
{
    item.SetChecked(editor.GetHost().GetView() == View);
}

// Shared refresh rule for Hide, Clone and Delete Selected. With a count of 0 the items are greyed
// out; with 1 or more they are enabled.
void EnableWithSelection(EditorTools& editor, FileMenuItem& item)
{
    item.SetEnabled(editor.Selection().GetSelectionCount() > 0);
}

// Every lambda here captures nothing, which lets it convert to the function pointers MenuBinding
// holds. Refresh rules read editor state on each action 0, so checks follow changes made
// elsewhere, such as a view switched by hotkey.
const MenuBinding kMenuBindings[] = {
    {"Open...", [](EditorTools& e) { e.PressFormButton(kFormFiles, "bnOpenScene"); }, nullptr},
    {"Save", [](EditorTools& e) { e.PressFormButton(kFormFiles, "bnSaveScene"); }, nullptr},
    {"SaveAs...", [](EditorTools& e) { e.PressFormButton(kFormFiles, "bnSaveAsScene"); }, nullptr},
    {"Test Now", [](EditorTools& e) { e.GetHost().EnterTest(true); }, nullptr},
    {"Test...", [](EditorTools& e) { ShowForm(e, kFormTestSettings); }, nullptr},
    {"Exit",
     [](EditorTools& e) {
         // MayCloseEditor asks about unsaved work and performs the chosen saves. A Cancel, or any
         // save that fails, returns false and the editor stays open.
         if (e.MayCloseEditor()) e.RequestQuit();
     },
     nullptr},
    {"Undo", [](EditorTools& e) { e.GetUndoStack()->Undo(); },
     [](EditorTools& e, FileMenuItem& item) { item.SetEnabled(e.GetUndoStack()->GetPosition() > 0); }},
    {"Redo", [](EditorTools& e) { e.GetUndoStack()->Redo(); },
     [](EditorTools& e, FileMenuItem& item) {
         // Undo is enabled above position 0, and Redo below the step count. With 5 steps after two
         // undos, position is 3, so both are enabled. At position 5, Redo is greyed out.
         item.SetEnabled(e.GetUndoStack()->GetPosition() < e.GetUndoStack()->GetStepCount());
     }},
    {"Hide Selected", [](EditorTools& e) { e.HideSelected(false); }, EnableWithSelection},
    {"Clone Selected", [](EditorTools& e) { e.CloneSelection(); }, EnableWithSelection},
    {"Delete Selected", [](EditorTools& e) { e.DeleteSelected(); }, EnableWithSelection},
    {"Select All", [](EditorTools& e) { e.SelectAll(); }, nullptr},
    {"Select Inverse", [](EditorTools& e) { e.SelectInverse(); }, nullptr},
    {"Select Clones", [](EditorTools& e) { e.SelectClones(); },
     [](EditorTools& e, FileMenuItem& item) { item.SetEnabled(e.Selection().GetSelectionCount() == 1); }},
    {"Select Object(s)...", [](EditorTools& e) { ShowForm(e, kFormObjectList); }, nullptr},
    {"Select Tool", [](EditorTools& e) { e.PressFormButton(kFormTools, "bnSelect"); }, nullptr},
    {"Move Tool", [](EditorTools& e) { e.PressFormButton(kFormTools, "bnTranslate"); }, nullptr},
    {"Rotate Tool", [](EditorTools& e) { e.PressFormButton(kFormTools, "bnRotate"); }, nullptr},
    {"Perspective", SetView<kViewPerspective>, CheckView<kViewPerspective>},
    {"Top", SetView<kViewTop>, CheckView<kViewTop>},
    {"Front", SetView<kViewFront>, CheckView<kViewFront>},
    {"Left", SetView<kViewLeft>, CheckView<kViewLeft>},
    {"Zoom Selected", [](EditorTools& e) { e.ZoomSelected(); }, nullptr},
    {"Zoom Extents", [](EditorTools& e) { e.ZoomExtents(); }, nullptr},
    {"Zoom", [](EditorTools& e) { e.PressFormButton(kFormTools, "bnZoom"); }, nullptr},
    {"ArcRotate", [](EditorTools& e) { e.PressFormButton(kFormTools, "bnArcRotate"); }, nullptr},
    {"WalkThru", [](EditorTools& e) { e.PressFormButton(kFormTools, "bnWalkThru"); }, nullptr},
    {"Show Grid", [](EditorTools& e) { e.SetGridShown(!e.IsGridShown()); },
     [](EditorTools& e, FileMenuItem& item) { item.SetChecked(e.IsGridShown()); }},
    {"Physics World", [](EditorTools& e) { e.CyclePhysicsDisplay(); },
     [](EditorTools& e, FileMenuItem& item) { item.SetChecked(e.IsPhysicsDisplayOn()); }},
    {"UI Composer...", [](EditorTools& e) { ShowForm(e, kFormUIComposer); }, nullptr},
    {"Font Composer...", [](EditorTools& e) { ShowForm(e, kFormFontComposer); }, nullptr},
    {"Munger...", [](EditorTools& e) { ShowForm(e, kFormMunger); }, nullptr},
    {"Show FPS", [](EditorTools& e) { e.SetShowFps(!e.IsShowingFps()); },
     [](EditorTools& e, FileMenuItem& item) { item.SetChecked(e.IsShowingFps()); }},
    {"Show Mouse Coords", [](EditorTools& e) { e.SetShowMouseCoords(!e.IsShowingMouseCoords()); },
     [](EditorTools& e, FileMenuItem& item) { item.SetChecked(e.IsShowingMouseCoords()); }},
    {"Change Window Size...", [](EditorTools& e) { ShowForm(e, kFormWindowSize); }, nullptr},
    {"Toggle Refresh Cap",
     [](EditorTools& e) {
         // A shell may leave this hook empty. The check makes the item a silent no-op there
         // instead of calling an empty function.
         if (e.GetShellHooks().toggleRefreshCap) e.GetShellHooks().toggleRefreshCap();
     },
     nullptr},
    {"Toggle Fullscreen",
     [](EditorTools& e) {
         // Same guard as the refresh-cap hook: the item does nothing when the shell supplies no
         // fullscreen toggle.
         if (e.GetShellHooks().toggleFullscreen) e.GetShellHooks().toggleFullscreen();
     },
     nullptr},
    {"Toggle Effects", [](EditorTools& e) { e.SetEffectsOn(!e.AreEffectsOn()); }, nullptr},
    {"Reload All Textures", nullptr, [](EditorTools&, FileMenuItem& item) { item.SetEnabled(false); }},
    {"Hotkeys...", [](EditorTools& e) { ShowForm(e, kFormHotkeys); }, nullptr},
    {"About", [](EditorTools& e) { ShowForm(e, kFormAbout); }, nullptr},
    // The single mesh's extras, switched from the View menu.
    {"Show Normals", [](EditorTools& e) { e.SetShowNormals(!e.IsShowingNormals()); },
     [](EditorTools& e, FileMenuItem& item) { item.SetChecked(e.IsShowingNormals()); }},
    {"Show Bounds", [](EditorTools& e) { e.SetShowBounds(!e.IsShowingBounds()); },
     [](EditorTools& e, FileMenuItem& item) { item.SetChecked(e.IsShowingBounds()); }},
    {"Show Tag Points", [](EditorTools& e) { e.SetShowTagPoints(!e.IsShowingTagPoints()); },
     [](EditorTools& e, FileMenuItem& item) { item.SetChecked(e.IsShowingTagPoints()); }},
};

}  // namespace

// Registers one callback per table entry. The menu later calls each callback with action 0 to
// refresh the item and action 1 to run its command.
void EditorTools::BindFileMenu(FileMenu& menu)
{
    // Binding is a reference into the static table, so the address captured below stays valid for
    // the whole program.
    for (const MenuBinding& binding : kMenuBindings) {
        // The callback also captures this, so the EditorTools object must still exist whenever the
        // menu invokes it.
        menu.Bind(binding.label, [this, &binding](FileMenuItem* item, int action) {
            // Only actions 0 and 1 are handled; any other value, or a missing function for the
            // action, is ignored.
            if (action == 0 && binding.refresh)
                binding.refresh(*this, *item);
            else if (action == 1 && binding.run)
                binding.run(*this);
        });
    }
}
