// The editor's media as its program finds them: the packed "Data.kzf" alone.
// Every editor form loads with everything it names and holds the controls the
// editor binds, of their kinds, every text clear of the controls beside it;
// the rubber band's tile, the beep, the label font and the camera recorder's
// mark are there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "MediaKitFixture.h"
#include "audio/WaveFile.h"
#include "game/leveleditor/LevelEditor.h"
#include "platform/ImageFile.h"
#include "render/Render2D.h"
#include "ui/UIBaseControl.h"
#include "tests/ui/UIInputFake.h"
#include "ui/UIButton.h"
#include "ui/UIComboBox.h"

namespace {

// The level editor's form bound to a state of its own, as the editor
// program binds it; the state outlives every form the audit loads.
void BindAuditedLevelEditor(UIForm* form)
{
    static LevelEditorState state;
    BindLevelEditor(form, state);
}

// The editor's forms by file, and the controls it looks up in them; the
// bind function arranges a form's controls as the editor shows them.
struct EditorForm {
    const char* file;
    std::vector<std::pair<const char*, int>> controls;
    UIFormLoaded bind = nullptr;
};

// The level editor's controls: outside its panels, the level panel, the
// script panel and its kind buttons.
std::vector<std::pair<const char*, int>> LevelEditorControls()
{
    std::vector<std::pair<const char*, int>> c = {
        {"bnClose", kUIButton},       {"bnNew", kUIButton},        {"bnOpen", kUIButton},
        {"bnSaveAs", kUIButton},      {"bnTest", kUIButton},       {"bnLevel", kUIButton},
        {"bnScript", kUIButton},      {"slAlpha", kUISlider},      {"slTime", kUISlider},
        {"slProgress", kUISlider},    {"bnPlay", kUIButton},       {"bnPause", kUIButton},
        {"bnStop", kUIButton},        {"lbLevel", kUILabel},       {"pcLevelDiv1", kUIPicture},
        {"pcLevelDiv2", kUIPicture},  {"lbBackground:", kUILabel}, {"cbBack", kUIComboBox},
        {"tbSectorName", kUITextBox}, {"lbHiScore:", kUILabel},    {"tbHiScore", kUITextBox},
        {"pcBack", kUIPicture},       {"lbLDuration:", kUILabel},  {"lbLDuration", kUILabel},
        {"lbScripts:", kUILabel},     {"lsScripts", kUIListBox},   {"bnAdd", kUIButton},
        {"bnRemove", kUIButton},      {"bnClear", kUIButton},      {"bnUp", kUIButton},
        {"bnDown", kUIButton},        {"lbScript", kUILabel},      {"pcScriptDiv1", kUIPicture},
        {"pcScriptDiv2", kUIPicture}, {"lsKeys", kUIListBox},      {"lbDifficulty:", kUILabel},
        {"cbDiff", kUIComboBox},      {"lbDuration:", kUILabel},   {"lbDuration", kUILabel},
        {"lbAmbients:", kUILabel},    {"lbAmbients", kUILabel},    {"lbEnemies:", kUILabel},
        {"lbEnemies", kUILabel},      {"lbBosses:", kUILabel},     {"lbBosses", kUILabel},
        {"bnReset", kUIButton},       {"bnRecord", kUIButton},     {"lbAmb", kUILabel},
        {"lbEne", kUILabel},          {"lbBos", kUILabel},
    };
    static std::vector<std::string> kinds;
    if (kinds.empty()) {
        for (int n = 1; n <= 6; ++n) kinds.push_back("bnAmbient" + std::to_string(n));
        for (int n = 1; n <= 8; ++n) kinds.push_back("bnEnemy" + std::to_string(n));
        for (int n = 1; n <= 6; ++n) kinds.push_back("bnBoss" + std::to_string(n));
    }
    for (const std::string& name : kinds) c.emplace_back(name.c_str(), kUIButton);
    return c;
}

const std::vector<EditorForm> kEditorForms = {
    {"edTools",
     {{"bnSelect", kUIButton},
      {"bnTranslate", kUIButton},
      {"bnRotate", kUIButton},
      {"bnZoom", kUIButton},
      {"bnArcRotate", kUIButton},
      {"bnWalkThru", kUIButton},
      {"tbParamX", kUITextBox},
      {"tbParamY", kUITextBox},
      {"tbParamZ", kUITextBox}}},
    {"edFiles",
     {{"bnOpenScene", kUIButton},
      {"bnSaveScene", kUIButton},
      {"bnSaveAsScene", kUIButton},
      {"bnOpenMesh", kUIButton},
      {"bnSaveMesh", kUIButton},
      {"bnSaveAsMesh", kUIButton},
      {"bnOpenSystem", kUIButton},
      {"bnSaveSystem", kUIButton},
      {"bnSaveAsSystem", kUIButton},
      {"bnOpenSpline", kUIButton},
      {"bnSaveSpline", kUIButton},
      {"bnSaveAsSpline", kUIButton}}},
    {"edTestSettings", {{"lsTests", kUIListBox}, {"bnRun", kUIButton}, {"bnClose", kUIButton}}},
    {"edObjectList", {{"lsObjects", kUIListBox}, {"bnClose", kUIButton}}},
    {"edMissingFiles", {{"lsFiles", kUIListBox}, {"bnClose", kUIButton}}},
    {"edLoadProgress", {{"lbTitle", kUILabel}, {"lbStatus", kUILabel}}},
    {"edHotkeys", {{"lsKeys", kUIListBox}, {"bnClose", kUIButton}}},
    {"edAbout", {{"lbTitle", kUILabel}, {"bnClose", kUIButton}}},
    {"edWindowSize", {{"lsLayouts", kUIListBox}, {"bnApply", kUIButton}, {"bnClose", kUIButton}}},
    {"edFontComposer", {{"bnClose", kUIButton}}},
    {"edMunger", {{"bnClose", kUIButton}}},
    {"edUIComposer", {{"bnClose", kUIButton}}},
    {"uiLevelEditor", LevelEditorControls(), BindAuditedLevelEditor},
};

class EditorMediaAudit : public MediaKitTest {
protected:
    void SetUp() override
    {
        MediaKitTest::SetUp();
        editorArchive = new MediaArchive((std::string(VANTREL_BINARY_DIR) + "/run/Data.kzf").c_str());
        ASSERT_GT(editorArchive->GetEntryCount(), 0) << "the build packs the editor's media into run/Data.kzf";
    }
    MediaArchive* editorArchive = nullptr;
};

TEST_F(EditorMediaAudit, EveryEditorFormLoadsWithTheControlsTheEditorBinds)
{
    for (const EditorForm& f : kEditorForms) {
        SCOPED_TRACE(f.file);
        UIForm* form = g_UIFormManager->LoadForm((std::string(f.file) + ".kfr").c_str(), nullptr, editorArchive, f.bind,
                                                 false, false, false, true);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->GetName(), f.file);
        for (const auto& [name, type] : f.controls) {
            UIBaseControl* control = form->FindControl(name);
            ASSERT_NE(control, nullptr) << name;
            EXPECT_EQ(control->GetType(), type) << name;
        }
        for (int i = 0; i < form->GetControlCount(); ++i) {
            const UIBaseControl* c = form->GetControl(i);
            EXPECT_LE(c->GetPosition().x + c->GetSize().x, form->GetArea().x) << c->GetName().CStr();
            EXPECT_LE(c->GetPosition().y + c->GetSize().y, form->GetArea().y) << c->GetName().CStr();
        }
    }
    EXPECT_EQ(Missing(), 0) << MissingText();
}

// As the editor shows them: the level editor with its level panel, then
// with its script panel in the same place.
TEST_F(EditorMediaAudit, EveryTextKeepsClearOfTheControlsBesideIt)
{
    for (const EditorForm& f : kEditorForms) {
        UIForm* form = g_UIFormManager->LoadForm((std::string(f.file) + ".kfr").c_str(), nullptr, editorArchive, f.bind,
                                                 false, false, false, true);
        ASSERT_NE(form, nullptr) << f.file;
        if (std::string(f.file) != "uiLevelEditor") {
            ExpectTextsClearOfTheirNeighbours(*form, 4.0f);
            continue;
        }
        for (const char* panel : {"bnLevel", "bnScript"}) {
            SCOPED_TRACE(panel);
            auto* button = static_cast<UIButton*>(form->FindControl(panel));
            ASSERT_TRUE(button && button->GetType() == kUIButton);
            button->Press();
            ExpectTextsClearOfTheirNeighbours(*form, 4.0f);
        }
    }
}

// The script panel's Difficulty list, opened as a designer opens it (the
// focus on it, Space), lies over the labels beneath it: inside its rectangle
// the screen is the same with those labels shown as with them hidden, and
// each of its entries is drawn there, light on its dark face.
TEST_F(EditorMediaAudit, TheOpenDifficultyListHidesTheLabelsBeneathIt)
{
    ScopedSingleton<Render2D> render2D(g_Render2D, g_GraphicsDevice);
    UIForm* form = g_UIFormManager->LoadForm("uiLevelEditor.kfr", nullptr, editorArchive, BindAuditedLevelEditor, false,
                                             false, false, true);
    ASSERT_NE(form, nullptr);
    form->Show(true, false, true);
    g_UIFormManager->SetActiveForm(form);
    auto* script = static_cast<UIButton*>(form->FindControl("bnScript"));
    auto* combo = static_cast<UIComboBox*>(form->FindControl("cbDiff"));
    ASSERT_TRUE(script && script->GetType() == kUIButton && combo && combo->GetType() == kUIComboBox);
    script->Press();
    FakeInput::Reset();
    form->SetFocus(combo);
    FakeInput::Press(KEY_SPACE);
    FakeInput::Poll();
    g_UIFormManager->Update(1.0f / 60.0f);
    FakeInput::Release(KEY_SPACE);
    FakeInput::Poll();
    g_UIFormManager->Update(1.0f / 60.0f);
    FakeInput::Remove();
    ASSERT_TRUE(combo->IsOpen());
    ASSERT_FALSE(combo->OpensUpward());
    const IntRect list = combo->GetDropDownRect();

    // The labels the open list covers: the four captions and their values.
    std::vector<UIBaseControl*> beneath;
    for (int i = 0; i < form->GetControlCount(); ++i) {
        UIBaseControl* c = form->GetControl(i);
        const IntRect r = c->GetScreenRect(false);
        if (c == combo || !c->IsVisible() || r.right <= list.left || list.right <= r.left || r.bottom <= list.top ||
            list.bottom <= r.top)
            continue;
        beneath.push_back(c);
    }
    std::vector<std::string> names;
    for (const UIBaseControl* c : beneath) names.emplace_back(c->GetName().CStr());
    for (const char* label : {"lbDuration:", "lbAmbients:", "lbEnemies:", "lbBosses:"})
        EXPECT_NE(std::find(names.begin(), names.end(), label), names.end()) << label;

    const std::vector<uint8_t> shown = DrawShownForms();
    for (UIBaseControl* c : beneath) c->SetVisible(false, false, false);
    const std::vector<uint8_t> hidden = DrawShownForms();
    for (UIBaseControl* c : beneath) c->SetVisible(true, false, false);
    int differ = 0;
    for (int y = std::max(list.top, 0); y < std::min(list.bottom, 600); ++y)
        for (int x = std::max(list.left, 0); x < std::min(list.right, 800); ++x) {
            const size_t at = (size_t(y) * 800 + size_t(x)) * 4;
            const bool d = std::abs(shown[at] - hidden[at]) + std::abs(shown[at + 1] - hidden[at + 1]) +
                    std::abs(shown[at + 2] - hidden[at + 2]) >
                0;
            differ += d;
        }
    EXPECT_EQ(differ, 0) << "pixels of the labels beneath show through the open list";

    // Each entry's row holds light text, and the face around it is dark (but
    // for the highlighted row's).
    const float fh = float(combo->GetFont()->GetHeight());
    for (int row = 0; row < combo->GetItemCount(); ++row) {
        SCOPED_TRACE(row);
        const int top = list.top + 2 + int(fh * float(row)), bottom = int(float(top) + fh);
        int light = 0, dark = 0, pixels = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = list.left + 3; x < list.right - 24; ++x) {
                const uint8_t* p = &shown[(size_t(y) * 800 + size_t(x)) * 4];
                light += p[0] + p[1] + p[2] > 450;
                dark += p[0] + p[1] + p[2] < 90;
                ++pixels;
            }
        EXPECT_GT(light, 4) << "no entry drawn";
        if (row != combo->GetHover()) EXPECT_GT(dark, pixels / 2) << "no dark face under the entry";
    }
    g_UIFormManager->RemoveForm(form);
}

TEST_F(EditorMediaAudit, TheBandTileTheBeepTheFontAndTheRecordingMarkAreThere)
{
    std::unique_ptr<MemoryFile> tile(editorArchive->OpenEntry("focimage.tga"));
    ASSERT_NE(tile, nullptr);
    DecodedImage image;
    ASSERT_TRUE(DecodeImage(tile->GetData(), tile->GetSize(), image));
    // Dark and light dashes, so the band shows on any background.
    EXPECT_EQ(image.height, 1);
    EXPECT_LT(image.rgba[0], 64);
    EXPECT_GT(image.rgba[size_t(image.width - 1) * 4], 192);

    std::unique_ptr<MemoryFile> beep(editorArchive->OpenEntry("kvBeep.wav"));
    ASSERT_NE(beep, nullptr);
    WaveFile wave;
    ASSERT_EQ(wave.Open(nullptr, nullptr, WaveFile::kRead, beep->GetData(), DWORD(beep->GetSize())), S_OK);
    ASSERT_NE(wave.GetFormat(), nullptr);
    EXPECT_EQ(wave.GetFormat()->nChannels, 1);
    const double seconds = double(wave.GetDataSize()) / double(wave.GetFormat()->nAvgBytesPerSec);
    EXPECT_GT(seconds, 0.05);
    EXPECT_LT(seconds, 0.5);

    EXPECT_TRUE(editorArchive->HasEntry("arial.kft"));

    // The camera recorder's mark: a red light.
    std::unique_ptr<MemoryFile> mark(editorArchive->OpenEntry("Recording.tga"));
    ASSERT_NE(mark, nullptr);
    DecodedImage icon;
    ASSERT_TRUE(DecodeImage(mark->GetData(), mark->GetSize(), icon));
    const uint8_t* centre = &icon.rgba[(size_t(icon.height / 2) * size_t(icon.width) + size_t(icon.width / 2)) * 4];
    EXPECT_GT(centre[0], 192);
    EXPECT_LT(centre[1], 64);
}

TEST_F(EditorMediaAudit, TheNodeIconsAreSquaresWithAShapeOnAClearGround)
{
    for (const char* name : {"IconCamera.tga", "IconPointLight.tga", "IconSound.tga"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<MemoryFile> file(editorArchive->OpenEntry(name));
        ASSERT_NE(file, nullptr);
        DecodedImage image;
        ASSERT_TRUE(DecodeImage(file->GetData(), file->GetSize(), image));
        EXPECT_EQ(image.width, image.height);
        // The corners are clear; a good part of the tile is opaque.
        EXPECT_EQ(image.rgba[3], 0);
        size_t opaque = 0;
        for (size_t i = 3; i < image.rgba.size(); i += 4) opaque += image.rgba[i] > 200 ? 1 : 0;
        EXPECT_GT(opaque, size_t(image.width * image.height) / 6);
    }
}

TEST_F(EditorMediaAudit, TheMenuImagesAndFilesAreThereAtTheSizesTheMenusCutThemBy)
{
    struct Image {
        const char* name;
        int width, height;
    };
    // Nine-slice frames of 32 x 32, the 12-pixel marks, the quad menu's 64 x 64 skin.
    const Image images[] = {{"filemenu1.tga", 32, 32},      {"filemenu2.tga", 32, 32},     {"filemenu3.tga", 32, 32},
                            {"fileMenuOption.tga", 12, 12}, {"fileMenuCheck.tga", 12, 12}, {"QuadMenu.tga", 64, 64}};
    for (const Image& expected : images) {
        SCOPED_TRACE(expected.name);
        std::unique_ptr<MemoryFile> file(editorArchive->OpenEntry(expected.name));
        ASSERT_NE(file, nullptr);
        DecodedImage image;
        ASSERT_TRUE(DecodeImage(file->GetData(), file->GetSize(), image));
        EXPECT_EQ(image.width, expected.width);
        EXPECT_EQ(image.height, expected.height);
    }
    for (const char* name : {"filemenu.txt", "quadmenu.txt"}) EXPECT_TRUE(editorArchive->HasEntry(name)) << name;
}

}  // namespace
