/*
 * Implements a form's file side and its control list. The constructor locates the form file and
 * rejects data cut short; LoadFormFile then sends the $form block to ReadFormProperties and each
 * control keyword to its kind's reader, in file order. WriteForm emits the $form block, then every
 * control through its kind's writer, then end_file, and WriteFormFile saves that text whole. The
 * form deletes its controls through DeleteControl; a removal during UpdateControls is held in
 * removedControls until FlushRemovedControls. Level changes re-sort the global form manager, and
 * the destructor makes the manager forget the form.
 */
#include "ui/UIForm.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "core/ClonePtr.h"
#include "core/MemoryFile.h"
#include "core/MissingFileLog.h"
#include "core/Utilities.h"
#include "render/Font.h"
#include "render/FontManager.h"
#include "render/Texture.h"
#include "ui/UIBaseControl.h"
#include "ui/UIControlKinds.h"
#include "ui/UIEffectSets.h"
#include "ui/UIFileText.h"
#include "ui/UIFormManager.h"

namespace {

// Whether a form file's data are whole: they hold the "end_file" token, where
// the reader stops, or end with a block's "}". A file cut short ends inside a
// block.
bool FormFileIsWhole(const uint8_t* data, int size)
{
    // Trailing bytes up to ' ' (whitespace and control bytes) are ignored before the last byte is
    // checked.
    int end = size;
    while (end > 0 && data[end - 1] <= ' ') --end;
    if (end > 0 && data[end - 1] == '}') return true;
    // "end_file" counts only at a token start, at offset 0 or after a byte up to ' ': "x end_file"
    // matches, "myend_file" does not.
    for (int i = 0; i + 8 <= end; ++i)
        if ((i == 0 || data[i - 1] <= ' ') && std::memcmp(data + i, "end_file", 8) == 0) return true;
    return false;
}

}  // namespace

UIForm::UIForm(const char* file, const char* folder, MediaArchive* archive)
{
    // A null or empty name keeps the defaults: the name DefaultForm, no controls, hidden.
    if (!file || !*file) return;
    MediaLookup lookup;
    lookup.folder = folder;
    lookup.archive = archive;
    // An empty data-archive path is passed as null.
    lookup.dataArchive = DataArchivePath[0] ? DataArchivePath : nullptr;
    // The empty "DefaultForm" stands in for a missing form file, which is
    // logged, and for a damaged one, logged the same way.
    lookup.logKind = kMissingForm;
    std::unique_ptr<MemoryFile> data = OpenMediaFile(file, lookup, &filePath);
    // Not found: the form keeps its defaults, and logKind was passed for that case.
    if (!data) return;
    if (!FormFileIsWhole(data->GetData(), data->GetSize())) {
        // The path OpenMediaFile filled in is cleared, so a damaged file is not recorded as this
        // form's source.
        filePath = FilePath();
        if (g_MissingFileLog) g_MissingFileLog->Add(kMissingForm, file);
        return;
    }
    LoadFormFile(*data, folder, archive);
}

UIForm::~UIForm()
{
    // Set before the destroyed callback runs, so IsBeingDestroyed is already true inside it.
    destroying = true;
    if (callbacks[kUIFormDestroyed]) callbacks[kUIFormDestroyed](this);
    // The manager must not keep pointing at a form that is gone, whoever
    // deletes it.
    if (g_UIFormManager) g_UIFormManager->Forget(this);
    // Cleared before the controls are deleted, so the form holds no pointer into a freed control.
    focusControl = nullptr;
    for (UIBaseControl* control : controls) DeleteControl(control);
    controls.clear();
    // Controls whose deletion was put off during an update pass are freed here too.
    for (UIBaseControl* control : removedControls) DeleteControl(control);
    removedControls.clear();
}

void UIForm::LoadFormFile(MemoryFile& file, const char* folder, MediaArchive* archive)
{
    UIFileReader in(file);
    while (in.HasData()) {
        const char* token = in.Token();
        // A prefix compare: any token starting with end_file stops reading, and the rest of the
        // data is ignored.
        if (!std::strncmp(token, "end_file", 8)) break;
        if (!std::strcmp(token, "$form")) {
            ReadFormProperties(file, folder, archive);
            continue;
        }
        // A keyword with no kind maps to code 0 and reads nothing; the movie kind has no reader,
        // so its block adds no control here.
        if (const UIControlKind* kind = FindControlKind(ControlTypeFromKeyword(token)); kind && kind->read)
            if (UIBaseControl* control = kind->read(this, file, folder, archive)) controls.push_back(control);
    }
    tooltipText.clear();
    tooltipSize = {0, 0};
}

void UIForm::ReadFormProperties(MemoryFile& file, const char* folder, MediaArchive* archive)
{
    UIFileReader in(file);
    while (in.HasData()) {
        // Copied into a std::string because the value reads below (Int, Float, UInt32) overwrite
        // the reader's token buffer.
        const std::string key = in.Token();
        if (key == "}") break;
        if (key == "$name") {
            name = in.Quoted();
        } else if (key == "$color") {
            color.x = in.Float();
            color.y = in.Float();
            color.z = in.Float();
        } else if (key == "$size") {
            designLayoutSize = in.Int();
        } else if (key == "$image") {
            backgroundImageName = in.Quoted();
            // A repeated key replaces the earlier sprite, and unique_ptr frees it.
            backgroundImage.reset(new Sprite(backgroundImageName.c_str(), folder, archive, 0, 0, 0));
        } else if (key == "$area") {
            area.x = in.Float();
            area.y = in.Float();
        } else if (key == "$trim") {
            trim = in.Int();
        } else if (key == "$center") {
            centred = in.Int() != 0;
        } else if (key == "$scale") {
            scaled = in.Int() != 0;
        } else if (key == "$move") {
            movable = in.Int() != 0;
        } else if (key == "$foe") {
            focusOnEnter = in.Int() != 0;
        } else if (key == "$ftme") {
            focusTriggersEnterExit = in.Int() != 0;
        } else if (key == "$alpha") {
            // Passing true makes the current alpha equal the file's value at once, clamped to
            // 0..1.
            SetAlpha(in.Float(), true);
        } else if (key == "$level") {
            // SetLevel also re-sorts the form manager for every $level that is read.
            SetLevel(in.UInt32());
        } else if (key == "$basctl") {
            baseControlImageName = in.Quoted();
        } else if (key == "$basfnt") {
            baseFontName = in.Quoted();
        } else if (key == "$ttfont") {
            tooltipFontName = in.Quoted();
            // The font belongs to the FontManager. Without a manager the name is still kept and
            // the font stays null.
            if (g_FontManager) tooltipFont = g_FontManager->GetFont(tooltipFontName.c_str(), folder, archive);
        } else if (key == "$ttfontcol") {
            tooltipColor.x = in.Float();
            tooltipColor.y = in.Float();
            tooltipColor.z = in.Float();
        } else if (key == "$ttimg") {
            tooltipImageName = in.Quoted();
            tooltipImage.reset(new Texture(tooltipImageName.c_str(), folder, archive, 1, 0));
        } else if (key == "$focimg") {
            focusImageName = in.Quoted();
            focusImage.reset(new Sprite(focusImageName.c_str(), folder, archive, 0, 0, 0));
            // Centre set to 0,0, as SetFocusImage also does, so both ways of setting the image
            // draw it alike.
            focusImage->SetCentre(0, 0);
        } else if (key == "$effects") {
            effectSetName = in.Quoted();
            // With no library or an empty name, effectSet stays null while effectSetName still
            // holds the name, so the name is written back.
            effectSet = GetUIEffectSet(effectSetName.c_str(), folder, archive);
        }
        // Anything else is skipped, the keys older files carry ("$visible",
        // "$font", ...) among it: their values are then skipped as tokens
        // that are no key.
    }
}

bool UIForm::WriteFormFile(const char* path) const
{
    std::ostringstream out(std::ios::binary);
    WriteForm(out);
    const std::string text = out.str();
    // Through the atomic writer: a failed save leaves the old file whole.
    return WriteWholeFile(path, text.data(), text.size());
}

void UIForm::WriteForm(std::ostream& out) const
{
    out << "$form {" << kUIEol;
    UIQuoted(UIKey(out, "$name"), name) << kUIEol;
    // Written only when it differs from white, which is also the value a form starts with.
    if (color.x != 1.0f || color.y != 1.0f || color.z != 1.0f)
        UIKey(out, "$color") << UIFloatText(color.x) << ' ' << UIFloatText(color.y) << ' ' << UIFloatText(color.z)
                             << kUIEol;
    UIKey(out, "$size") << designLayoutSize << kUIEol;
    UIKey(out, "$level") << level << kUIEol;
    // Written when the image loaded or a name was read; UIMediaName prefers the loaded file's own
    // name.
    if (tooltipImage || !tooltipImageName.empty())
        UIQuoted(UIKey(out, "$ttimg"),
                 UIMediaName(tooltipImage ? &tooltipImage->GetFilePath() : nullptr, tooltipImageName))
            << kUIEol;
    // $ttfontcol is written only together with a font, so a tooltip color without a font is not
    // saved.
    if (tooltipFont || !tooltipFontName.empty()) {
        UIQuoted(UIKey(out, "$ttfont"),
                 UIMediaName(tooltipFont ? &tooltipFont->GetFilePath() : nullptr, tooltipFontName))
            << kUIEol;
        UIKey(out, "$ttfontcol") << UIFloatText(tooltipColor.x) << ' ' << UIFloatText(tooltipColor.y) << ' '
                                 << UIFloatText(tooltipColor.z) << kUIEol;
    }
    UIQuoted(UIKey(out, "$basctl"), baseControlImageName) << kUIEol;
    UIQuoted(UIKey(out, "$basfnt"), baseFontName) << kUIEol;
    if (focusImage || !focusImageName.empty())
        UIQuoted(UIKey(out, "$focimg"), UIMediaName(focusImage ? &focusImage->GetFilePath() : nullptr, focusImageName))
            << kUIEol;
    if (backgroundImage || !backgroundImageName.empty())
        UIQuoted(UIKey(out, "$image"),
                 UIMediaName(backgroundImage ? &backgroundImage->GetFilePath() : nullptr, backgroundImageName))
            << kUIEol;
    // Area, trim and alpha are kept also without a background image, so a
    // form read and written keeps everything it read.
    UIKey(out, "$area") << UIFloatText(area.x) << ' ' << UIFloatText(area.y) << kUIEol;
    // Written as unsigned, so a negative trim round-trips through UIParseInt: -1 writes
    // 4294967295, which reads back as -1.
    UIKey(out, "$trim") << uint32_t(trim) << kUIEol;
    // Only a non-default designAlpha is written, never the current alpha.
    if (designAlpha != 1.0f) UIKey(out, "$alpha") << UIFloatText(designAlpha) << kUIEol;
    // Flags are written only when set, as 1; the reader takes any nonzero value as true.
    if (centred) UIKey(out, "$center") << 1 << kUIEol;
    if (scaled) UIKey(out, "$scale") << 1 << kUIEol;
    if (movable) UIKey(out, "$move") << 1 << kUIEol;
    if (focusOnEnter) UIKey(out, "$foe") << 1 << kUIEol;
    if (focusTriggersEnterExit) UIKey(out, "$ftme") << 1 << kUIEol;
    if (effectSet || !effectSetName.empty())
        UIQuoted(UIKey(out, "$effects"),
                 UIMediaName(effectSet ? GetUIEffectSetPath(effectSet) : nullptr, effectSetName))
            << kUIEol;
    out << '}' << kUIEol;
    // Controls are written in list order, the same order in which reading appends them; a kind
    // with no writer writes nothing.
    for (const UIBaseControl* control : controls) WriteControl(*control, out);
    out << "end_file" << kUIEol;
}

void UIForm::AddControl(UIBaseControl* control)
{
    // Null is ignored; the form deletes the control when it is destroyed.
    if (control) controls.push_back(control);
}

void UIForm::RemoveControl(UIBaseControl* control, bool deleteIt)
{
    // A control that is not in this form is left untouched, neither removed nor deleted.
    if (std::find(controls.begin(), controls.end(), control) == controls.end()) return;
    // Focus is cleared first, so the focus change happens while the control is still listed.
    if (focusControl == control) SetFocus(nullptr);
    // The focus-lost callback may have changed the list.
    const auto it = std::find(controls.begin(), controls.end(), control);
    if (it == controls.end()) return;
    controls.erase(it);
    if (!deleteIt) return;
    // During UpdateControls the deletion waits in removedControls until FlushRemovedControls runs
    // after the pass.
    if (updatingControls)
        removedControls.push_back(control);
    else
        DeleteControl(control);
}

void UIForm::FlushRemovedControls()
{
    std::vector<UIBaseControl*> removed;
    // Swapped out first, so a deleter that removes more controls appends to a fresh list rather
    // than the one being walked.
    removed.swap(removedControls);
    for (UIBaseControl* control : removed) DeleteControl(control);
}

UIBaseControl* UIForm::GetControl(int i) const
{
    return i >= 0 && i < GetControlCount() ? controls[size_t(i)] : nullptr;
}

UIBaseControl* UIForm::FindControl(const char* controlName) const
{
    if (!controlName) return nullptr;
    for (UIBaseControl* control : controls)
        if (control->IsNamed(controlName)) return control;
    return nullptr;
}

UIBaseControl* UIForm::FindControlF(const char* format, int n) const
{
    if (!format) return nullptr;
    char text[32];
    // snprintf cuts the text to 31 characters plus the terminator; the format must take exactly
    // one int.
    std::snprintf(text, sizeof text, format, n);
    return FindControl(text);
}

void UIForm::SetAlpha(float value, bool applyNow)
{
    // Clamped to 0..1. Without applyNow only designAlpha changes, and the alpha that is drawn
    // stays as it was.
    designAlpha = std::clamp(value, 0.0f, 1.0f);
    if (applyNow) alpha = designAlpha;
}

void UIForm::SetLevel(uint32_t value)
{
    level = value;
    // Every level change asks the manager to re-sort, including each level read from a file.
    if (g_UIFormManager) g_UIFormManager->SortByLevel();
}

void UIForm::SetTooltipImage(Texture* texture, bool deleteOld) { ReplaceOwned(tooltipImage, texture, deleteOld); }

void UIForm::SetFocusImage(Sprite* sprite, bool deleteOld)
{
    ReplaceOwned(focusImage, sprite, deleteOld);
    // Every new sprite is re-centred at 0,0, the same as when it is read from the file.
    if (focusImage) focusImage->SetCentre(0, 0);
}

IntRect UIForm::GetRect() const
{
    IntRect rect;
    rect.FromPositionSize(position, area);
    return rect;
}

void UIForm::SetCallback(UIFormCallback callback, int type)
{
    // The per-frame slot is refused here because its callback takes a dt and goes through
    // SetUpdateCallback; out-of-range types are ignored.
    if (type >= 0 && type < kUIFormCallbackCount && type != kUIFormPerFrame) callbacks[type] = callback;
}

void UIForm::SetUpdateCallback(UIFormUpdateCallback callback, int type)
{
    // Only kUIFormPerFrame is accepted; any other type is ignored.
    if (type == kUIFormPerFrame) updateCallback = callback;
}

void UIForm::SetControlCallback(const char* controlName, void (*callback)(UIForm*, UIBaseControl*), int type)
{
    // An unknown control name does nothing.
    if (UIBaseControl* control = FindControl(controlName)) control->SetCallback(type, callback);
}

void UIForm::RaiseCallback(int type, float dt)
{
    // dt reaches only the per-frame callback; the other slots take the form alone.
    if (type == kUIFormPerFrame) {
        if (updateCallback) updateCallback(this, dt);
    } else if (type >= 0 && type < kUIFormCallbackCount && callbacks[type]) {
        callbacks[type](this);
    }
}
