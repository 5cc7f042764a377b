#include "editor/EditorTools.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "audio/SoundEffect.h"
#include "core/AsyncLoader.h"
#include "core/FileNames.h"
#include "core/Keyboard.h"
#include "core/Messages.h"
#include "core/MissingFileLog.h"
#include "core/Mouse.h"
#include "editor/EditorFiles.h"
#include "editor/EditorForms.h"
#include "editor/FilesReadInPart.h"
#include "editor/commands/UndoStack.h"
#include "editor/menus/FileMenu.h"
#include "editor/menus/QuadMenu.h"
#include "render/Font.h"
#include "render/FontManager.h"
#include "render/Render2D.h"
#include "render/RenderTexture.h"
#include "render/Texture.h"
#include "scene/RenderObject.h"
#include "scene/Scene.h"
#include "editor/base/EditorHost.h"
#include "ui/UIButton.h"
#include "ui/UIFormManager.h"
#include "ui/UILabel.h"
#include "ui/UIListBox.h"
#include "ui/UITextBox.h"
#include "ui/UnsavedWorkQuestion.h"

namespace {

constexpr float kStatusSeconds = 3.0f;
// The longest notice of files read only in part the status line takes.
constexpr size_t kMaxStatusLength = 259;
// Between the side panels and the window's right edge.
constexpr float kPanelMargin = 5.0f;
// The menu bar's strip: the face and rim of the menus' own panels.
const D3DXVECTOR3 kMenuBarFace{0.94f, 0.94f, 0.92f};
const D3DXVECTOR3 kMenuBarRim{0.45f, 0.48f, 0.55f};

// The editor's form files by index; the indices between are unused.
struct EditorFormFile {
    int index;
    const char* file;
    bool shown;  // shown when the editor starts
};
constexpr EditorFormFile kEditorFormFiles[] = {
    {kFormTools, "edTools.kfr", true},
    {kFormFiles, "edFiles.kfr", true},
    {kFormTestSettings, "edTestSettings.kfr", false},
    {kFormObjectList, "edObjectList.kfr", false},
    {kFormMissingFiles, "edMissingFiles.kfr", false},
    {kFormLoadProgress, "edLoadProgress.kfr", false},
    {kFormHotkeys, "edHotkeys.kfr", false},
    {kFormAbout, "edAbout.kfr", false},
    {kFormWindowSize, "edWindowSize.kfr", false},
    {kFormFontComposer, "edFontComposer.kfr", false},
    {kFormMunger, "edMunger.kfr", false},
    {kFormUIComposer, "edUIComposer.kfr", false},
};

// The tool panel's buttons and the tools they select.
struct ToolButton {
    const char* name;
    int tool;
};
constexpr ToolButton kToolButtons[] = {{"bnSelect", kToolSelect},       {"bnTranslate", kToolTranslate},
                                       {"bnRotate", kToolRotate},       {"bnZoom", kToolZoom},
                                       {"bnArcRotate", kToolArcRotate}, {"bnWalkThru", kToolWalkThrough}};

void OnToolButton(UIForm*, UIBaseControl* control)
{
    if (!g_EditorTools || !control) return;
    for (const ToolButton& b : kToolButtons)
        if (control->GetName() == b.name) g_EditorTools->SetTool(b.tool);
}

// The parameter boxes apply their three values when one of them is submitted.
void OnParamSubmitted(UIForm* form, UIBaseControl*)
{
    if (!g_EditorTools || !form) return;
    D3DXVECTOR3 values(0, 0, 0);
    float* slots[3] = {&values.x, &values.y, &values.z};
    const char* names[3] = {"tbParamX", "tbParamY", "tbParamZ"};
    for (int i = 0; i < 3; ++i) {
        UIBaseControl* control = form->FindControl(names[i]);
        if (!control || control->GetType() != kUITextBox) return;
        *slots[i] = float(std::atof(static_cast<UITextBox*>(control)->GetText().CStr()));
    }
    g_EditorTools->ApplyParamValues(values);
}

// The load-progress form follows the background loader's counters.
void OnLoadProgressUpdate(UIForm* form, float)
{
    if (!form || !g_AsyncLoader) return;
    int declared = 0, read = 0;
    g_AsyncLoader->GetProgress(declared, read);
    UIBaseControl* status = form->FindControl("lbStatus");
    if (!status || status->GetType() != kUILabel) return;
    char text[64] = "";
    if (declared > 0) std::snprintf(text, sizeof text, "%d / %d objects", read, declared);
    if (static_cast<UILabel*>(status)->GetText() != text) static_cast<UILabel*>(status)->SetText(text);
}

// The missing-files form lists what the log took in since the last scene
// load began: the files that load missed, none an earlier one did.
void OnMissingFilesShown(UIForm* form)
{
    UIBaseControl* list = form ? form->FindControl("lsFiles") : nullptr;
    if (!list || list->GetType() != kUIListBox || !g_MissingFileLog) return;
    auto* box = static_cast<UIListBox*>(list);
    box->Clear();
    const int count = g_MissingFileLog->GetCount();
    for (int i = g_EditorTools ? std::min(g_EditorTools->GetMissingFilesFrom(), count) : 0; i < count; ++i)
        box->AddItem(g_MissingFileLog->GetRecord(i).name);
}

}  // namespace

EditorTools::EditorTools(EditorHost& host_)
    : host(host_),
      undoStack(std::make_unique<UndoStack>(32,
                                            [this](const UndoRecord& record, bool undo) {
                                                ApplyUndoAction(record, undo,
                                                                static_cast<RenderObject*>(record.target));
                                            })),
      selection(*undoStack),
      gizmos(host_)
{
    g_EditorTools = this;

    // Two axis lines through the origin, then the lines every 10 units
    // across, 140 long, on the plane y = 0.
    gridVertices[0] = {0, 0, 70};
    gridVertices[1] = {0, 0, -70};
    gridVertices[2] = {70, 0, 0};
    gridVertices[3] = {-70, 0, 0};
    int v = 4;
    for (int k = 1; k <= 7; ++k) {
        for (float side : {1.0f, -1.0f}) {
            const float c = side * 10.0f * float(k);
            gridVertices[v++] = {c, 0, -70};
            gridVertices[v++] = {c, 0, 70};
            gridVertices[v++] = {-70, 0, c};
            gridVertices[v++] = {70, 0, c};
        }
    }

    focusSprite = std::make_unique<Sprite>("focimage.tga", kEditorMediaFolder, nullptr, 1, 0, 0);
    if (g_FontManager) labelFont = g_FontManager->GetFont("arial.kft", kEditorMediaFolder, nullptr);
    gizmos.SetLabelFont(labelFont);
    beep = std::make_unique<SoundEffect>("kvBeep.wav", kEditorMediaFolder, nullptr, 2);
    files = std::make_unique<EditorFiles>(*this);
    forms = std::make_unique<EditorForms>(*this);
    LoadEditorForms();
    paramBoxesDirty = true;
    fileMenu = std::make_unique<FileMenu>("filemenu.txt");
    fileMenu->SetBusyCheck([this] { return selectTool.IsRubberBandActive(); });
    BindFileMenu(*fileMenu);
    quadMenuOwned = std::make_unique<QuadMenu>("quadmenu.txt");
    BindQuadMenu(*quadMenuOwned);
    quadMenu = quadMenuOwned.get();
}

EditorTools::~EditorTools()
{
    // The history goes first: the objects it owns may hang under objects of
    // the scene, which the host deletes after this.
    undoStack.reset();
    ReleaseNormalLines();
    if (g_EditorTools == this) g_EditorTools = nullptr;
}

Scene* EditorTools::CurrentScene() const { return host.GetScene(); }

bool EditorTools::TestRunning() const { return host.GetTest() != nullptr; }

void EditorTools::LoadEditorForms()
{
    if (!g_UIFormManager) return;
    for (const EditorFormFile& f : kEditorFormFiles) {
        UIForm* form =
            g_UIFormManager->LoadForm(f.file, kEditorMediaFolder, nullptr, nullptr, f.shown, false, true, true);
        if (size_t(f.index) >= editorForms.size()) editorForms.resize(size_t(f.index) + 1, nullptr);
        editorForms[size_t(f.index)] = form;
    }
    if (UIForm* tools = GetEditorForm(kFormTools)) {
        for (const ToolButton& b : kToolButtons) tools->SetControlCallback(b.name, OnToolButton, kUIAction);
        for (const char* box : {"tbParamX", "tbParamY", "tbParamZ"})
            tools->SetControlCallback(box, OnParamSubmitted, kUITextSubmitted);
        ShowToolOnPanel();
    }
    LayOutPanels();
    if (UIForm* progress = GetEditorForm(kFormLoadProgress)) progress->SetUpdateCallback(OnLoadProgressUpdate, 6);
    if (UIForm* missing = GetEditorForm(kFormMissingFiles)) missing->SetCallback(OnMissingFilesShown, kUIFormShown);
    files->Bind(GetEditorForm(kFormFiles));
    forms->Bind();
}

void EditorTools::LayOutPanels()
{
    // The two panels stand right of the 3-D view, one below the other, as
    // far from the window's right edge as the view leaves them.
    const IntRect view = host.GetViewportRect();
    const int width = host.GetLayoutSize().width;
    float y = float(view.top);
    for (int index : {int(kFormTools), int(kFormFiles)}) {
        UIForm* form = GetEditorForm(index);
        if (!form) continue;
        form->SetPosition(float(width) - form->GetArea().x - kPanelMargin, y);
        y += form->GetArea().y + 8;
    }
}

UIForm* EditorTools::GetEditorForm(int index) const
{
    return index >= 0 && size_t(index) < editorForms.size() ? editorForms[size_t(index)] : nullptr;
}

ToolBehaviour& EditorTools::Behaviour(int tool_)
{
    switch (tool_) {
    case kToolSelect: return selectTool;
    case kToolTranslate:
    case kToolRotate:
    case kToolSelectTripod: return transformTool;
    case kToolZoom: return zoomTool;
    case kToolArcRotate: return arcRotateTool;
    case kToolWalkThrough: return walkThroughTool;
    case kToolLink: return linkTool;
    default: return idleTool;
    }
}

void EditorTools::SetTool(int tool_)
{
    // The old tool lets go of its drag; the select tool's band goes only
    // when the new tool does not pick.
    ToolBehaviour& from = Behaviour(tool);
    ToolBehaviour& to = Behaviour(tool_);
    if (&from != &to && &from != &selectTool) from.End();
    if (from.Picks() && !to.Picks()) selectTool.End();
    tool = tool_;
    ShowToolOnPanel();
    paramBoxesDirty = true;
    // The handle the old tool's gizmo had under the mouse is not the new
    // one's: left set, it would keep the select tool from ever banding.
    gizmos.SetActiveHandle(kHandleNone);
}

void EditorTools::ShowToolOnPanel()
{
    // However the tool was chosen (its button, a key, a menu, the end of a
    // test), its button alone shows pressed.
    UIForm* panel = GetEditorForm(kFormTools);
    if (!panel) return;
    for (const ToolButton& b : kToolButtons)
        if (UIBaseControl* control = panel->FindControl(b.name); control && control->GetType() == kUIButton)
            static_cast<UIButton*>(control)->SetState(b.tool == tool ? kUIButtonDown : kUIButtonNormal);
}

void EditorTools::UpdateForms()
{
    if (forms && forms->HandleEscape()) return;
    // With no form to close, Escape closes an open menu.
    const bool menuOpen = (fileMenu && fileMenu->GetOpenMenu()) || (quadMenu && quadMenu->IsOpen()) ||
        (quadMenuOwned && quadMenuOwned->IsPopupOpen());
    if (menuOpen && g_Keyboard && g_Keyboard->IsKeyDown(KEY_ESCAPE, true)) CloseMenus();
}

void EditorTools::UpdateInput(float dt, bool recorderFlies_)
{
    recorderFlies = recorderFlies_;
    fpsTime += dt;
    ++fpsFrames;
    if (fpsTime >= 1.0f) {
        fpsShown = float(fpsFrames) / fpsTime;
        fpsTime = 0.0f;
        fpsFrames = 0;
    }
    UpdateMenus();
    HandleHotkeys(dt);
    // The recorder flies the camera with the walk-through's keys and mouse:
    // no tool acts on them meanwhile, and the walk-through tool does not take
    // a second step.
    if (recorderFlies) return;
    // The handle tools run before the select tool, which then leaves a press
    // on a handle alone.
    ToolBehaviour& current = Behaviour(tool);
    current.Update(*this, dt);
    if (current.Picks() && &current != &selectTool) selectTool.Update(*this, dt);
}

void EditorTools::RefreshTitle()
{
    const int count = int(selection.size());
    if (count == titledCount && selection.GetFirstSelected() == titledFirst) return;
    titledCount = count;
    titledFirst = selection.GetFirstSelected();
    if (count == 1) {
        selection.front()->UpdateEditorLabel();
    } else if (count > 1) {
        char title[64];
        std::snprintf(title, sizeof title, "%d objects selected", count);
        SetMainWindowTitle(title);
    } else {
        SetMainWindowTitle(kEditorWindowTitle);
    }
}

void EditorTools::UpdateRefresh()
{
    // Every command that changes the selection, silent ones too, is seen here.
    RefreshTitle();
    selection.RefreshPivot();
    if (paramBoxesDirty) {
        paramBoxesDirty = false;
        RefreshParamBoxes();
    }
}

void EditorTools::UpdateIdle(float dt)
{
    TickStatus(dt);
    // A drag ends with the left button.
    if (!g_Mouse || !g_Mouse->IsDown(0)) transformTool.ButtonUp();
    linkTool.Tick(dt);
}

void EditorTools::OnSceneReplaced(bool oldDeleted, bool testRunning)
{
    // The records name objects of the scene that goes: none may be applied
    // to them, and what the records own may hang under them. Changes not
    // saved were that scene's: the one that comes has none yet.
    if (oldDeleted || !testRunning) {
        undoStack->Clear();
        undoStack->MarkSaved();
    }
    selection.ClearSelection(true);
    selectTool.Reset();
    transformTool.Reset();
    linkTool.Reset();
    gizmos.SetActiveHandle(kHandleNone);
    ReleaseNormalLines();
    if (oldDeleted) physicsHiddenObjects.clear();
    if (forms) forms->ForgetObjects();
    paramBoxesDirty = true;
    // The title may name the old scene or one of its objects: the next
    // refresh sets it again.
    titledCount = -1;
    titledFirst = nullptr;
}

void EditorTools::ForgetObject(RenderObject* object)
{
    selection.RemoveFromSelection(object, false);
    selection.Forget(object);
    selectTool.Forget(object);
    linkTool.Forget(object);
    if (normalLinesOf == object) ReleaseNormalLines();
    // A later object at the same address is not the one the title names.
    if (titledFirst == object) titledCount = -1;
    if (forms) forms->ForgetObject(object);
    if (undoStack->Names(object)) undoStack->Clear();
}

void EditorTools::Record(RenderObject* target, int32_t code, int32_t beforeValue, int32_t afterValue, void* beforeData,
                         void* afterData, int32_t ownership)
{
    undoStack->Record(target, kUndoSceneObject, code, beforeValue, afterValue, beforeData, afterData, nullptr,
                      ownership);
}

void EditorTools::CloseStep(const char* label) { undoStack->BeginStep(label); }

void EditorTools::TickStatus(float dt)
{
    const UIForm* modal = g_UIFormManager ? g_UIFormManager->GetModalForm() : nullptr;
    if (modal && std::ranges::find(editorForms, modal) != editorForms.end()) return;
    statusTime = std::max(0.0f, statusTime - dt);
}

void EditorTools::ShowStatus(const char* text)
{
    statusText = text ? text : "";
    statusTime = kStatusSeconds;
    ++statusShown;
}

void EditorTools::MessageBeep()
{
    // Silent without a sound device: the sound then has no voices.
    if (beep) beep->Play(false, nullptr);
}

void EditorTools::UpdateMenus()
{
    if (quadMenuOwned && quadMenuOwned->IsPopupOpen()) quadMenuOwned->UpdatePopup();
    if (quadMenuOwned && quadMenu == quadMenuOwned.get() && quadMenuOwned->IsOpen()) quadMenuOwned->Update();
    const bool quadOpen = quadMenu && quadMenu->IsOpen();
    if (fileMenu && !quadOpen && fileMenu->IsVisible()) fileMenu->Update();
}

void EditorTools::CloseMenus()
{
    if (fileMenu) fileMenu->Close();
    if (quadMenu) quadMenu->RefreshItems(false);
    if (quadMenuOwned) quadMenuOwned->ClosePopup();
}

void EditorTools::OpenCinematicsList()
{
    if (!quadMenuOwned || cinematicsCommands.empty()) return;
    quadMenuOwned->OpenPopup(quadMenuOwned->GetPosition(), "Cinematics");
    for (const PopupCommand& command : cinematicsCommands)
        quadMenuOwned->AddPopupItem(
            command.label.c_str(),
            [run = command.run](QuadMenuItem*) {
                if (run) run();
            },
            false, true, false);
}

void EditorTools::DrawMenus()
{
    if (labelFont && (showFps || showMouseCoords)) {
        const IntRect view = host.GetViewportRect();
        char text[64];
        labelFont->SetColor(1, 1, 0.6f);
        labelFont->SetAlpha(1);
        float y = float(view.top + 4);
        if (showFps) {
            std::snprintf(text, sizeof text, "FPS: %.1f", double(fpsShown));
            labelFont->DrawText(float(view.left + 6), y, text);
            y += float(labelFont->GetHeight());
        }
        if (showMouseCoords && g_Mouse) {
            std::snprintf(text, sizeof text, "Mouse: %d, %d", g_Mouse->GetX(), g_Mouse->GetY());
            labelFont->DrawText(float(view.left + 6), y, text);
        }
    }
    if (fileMenu) fileMenu->Render();
    if (quadMenuOwned && quadMenu == quadMenuOwned.get() && quadMenuOwned->IsOpen()) quadMenuOwned->Render();
    if (quadMenuOwned) quadMenuOwned->RenderPopup();
}

void EditorTools::DrawAfterUI()
{
    if (!g_Render2D) return;
    const IntRect view = host.GetViewportRect();
    if (fileMenu && fileMenu->IsVisible()) {
        // The bar's black titles stand on a pale strip across the window
        // above the 3-D view, whatever the scene's colours. It goes first:
        // the recorder's mark stands on it, the titles and menus over both.
        const int width = host.GetLayoutSize().width;
        g_Render2D->DrawSolidRect({0, 0, width, view.top - 1}, kMenuBarFace, 1.0f);
        g_Render2D->DrawSolidRect({0, view.top - 2, width, view.top - 1}, kMenuBarRim, 1.0f);
    }
    DrawStatusLine();
}

void EditorTools::DrawStatusLine()
{
    if (!g_Render2D || statusTime <= 0.0f || statusText.empty() || !labelFont) return;
    const IntRect view = host.GetViewportRect();
    const int height = labelFont->GetHeight() + 4;
    const IntRect bar{view.left, view.bottom - height, view.right, view.bottom};
    g_Render2D->DrawSolidRect(bar, D3DXVECTOR3(0.1f, 0.1f, 0.12f), 0.75f);
    labelFont->SetColor(1, 1, 1);
    labelFont->SetAlpha(1);
    labelFont->DrawText(float(bar.left + 6), float(bar.top + 2), statusText.c_str());
}

void EditorTools::OpenSceneInBackground(const char* path, const char* folder, void* owner)
{
    if (!path) return;
    char directory[260] = {};
    char name[260] = {};
    GetDirectoryPart(directory, path);
    GetFileNamePart(name, path);
    missingFilesFrom = g_MissingFileLog ? g_MissingFileLog->GetCount() : 0;
    const auto loaded = [](LoadNode* node) {
        if (g_EditorTools && node) g_EditorTools->OnSceneLoaded(static_cast<Scene*>(node->result), node->name);
    };
    if (!g_AsyncLoader) {
        // No background loader: the scene is read at once.
        LoadNode node;
        std::snprintf(node.name, sizeof node.name, "%s", name);
        std::snprintf(node.folder, sizeof node.folder, "%s", folder ? folder : directory);
        node.owner = owner;
        AsyncLoader::LoadNow(node);
        loaded(&node);
        return;
    }
    g_AsyncLoader->Request(name, folder ? folder : directory, owner, loaded, 0);
    if (UIForm* progress = GetEditorForm(kFormLoadProgress)) {
        progress->Show(true, true, false);
        if (UIBaseControl* title = progress->FindControl("lbTitle"); title && title->GetType() == kUILabel)
            static_cast<UILabel*>(title)->SetText(name);
        if (UIBaseControl* status = progress->FindControl("lbStatus"); status && status->GetType() == kUILabel)
            static_cast<UILabel*>(status)->SetText("");
    }
}

void EditorTools::OnSceneLoaded(Scene* loaded, const char* fileName)
{
    UIForm* progress = GetEditorForm(kFormLoadProgress);
    // A file that could not be read, or did not read as a scene, gives no
    // scene or an empty one with no file: the scene being edited stays, its
    // objects, unsaved work and history with it.
    const bool read = loaded && loaded->GetFilePath().GetFullPath()[0] != '\0';
    if (read) {
        host.SetScene(loaded, true);
        // A file read only in part (cut short, or damaged inside) is named on
        // the status line, and a save over it asks first.
        sceneReadInPart = loaded->GetFilePath().IsLoaded() ? "" : loaded->GetFilePath().GetFullPath();
        // The title names the scene opened, until the selection changes.
        loaded->UpdateEditorLabel();
        titledCount = 0;
        titledFirst = nullptr;
    }
    // The progress form is modal: left open, it would hold every input.
    if (progress) progress->Show(false, false, false);
    if (g_MissingFileLog && g_MissingFileLog->GetCount() > missingFilesFrom)
        if (UIForm* missing = GetEditorForm(kFormMissingFiles)) missing->Show(true, true, false);
    if (!read) {
        delete loaded;
        // The file's name whole.
        ShowStatus((std::string("could not read the scene file") + (fileName && *fileName ? ": " : "") +
                    (fileName ? fileName : ""))
                       .c_str());
        MessageBeep();
        return;
    }
    for (int i = 0; i < loaded->GetOpaqueCount(); ++i)
        Record(loaded->GetOpaqueObject(i), kUndoCreated, 0, 0, nullptr, loaded->GetOpaqueObject(i), kUndoOwnObject);
    for (int i = 0; i < loaded->GetTransparentCount(); ++i)
        Record(loaded->GetTransparentObject(i), kUndoCreated, 0, 0, nullptr, loaded->GetTransparentObject(i),
               kUndoOwnObject);
    CloseStep("Open Scene");
    MarkSceneSaved();
    // The scene's own file first, then each particle system's and effect's
    // file of it that was read only in part, as one notice.
    std::vector<std::string> inPart;
    if (!sceneReadInPart.empty()) inPart.emplace_back(loaded->GetFilePath().GetFileName());
    std::vector<RenderObject*> objects;
    GetAllObjects(objects);
    for (const FileReadInPart& file : FilesReadInPartOf(objects, true)) inPart.push_back(file.name);
    if (!inPart.empty()) ShowStatus(FilesReadInPartNotice(inPart, kMaxStatusLength).c_str());
}

void EditorTools::ChooseSelection(const std::vector<RenderObject*>& objects)
{
    const int countAtEntry = int(selection.size());
    selection.SetSelection(objects, false);
    selection.MarkPivotDirty();
    selectTool.AfterSelectionChange(*this, countAtEntry);
}
