// UIForm: one screen of the user interface, read from a ".kfr" form file: a
// rectangle with an optional nine-slice background, an ordered list of
// controls (file order is drawing, update and tab-tie order), a state
// (hidden, showing, shown, hiding), the focus, and the callbacks through
// which the game reacts. It owns its controls and images; its tooltip font
// belongs to the FontManager and its effect set to the EffectLibrary.
//
// UIForm.cpp holds the data, the file reader and writer and destruction;
// UIFormRuntime.cpp showing, the update and drawing.
#pragma once

#include <memory>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "core/EngineString.h"
#include "core/FilePath.h"
#include "core/MathTypes.h"
#include "ui/UIControlInput.h"

class Font;
class MediaArchive;
class MemoryFile;
class Sprite;
class Texture;
class UIBaseControl;
class UIEffectSet;
class UIForm;

using UIFormCallback = void (*)(UIForm* form);
using UIFormUpdateCallback = void (*)(UIForm* form, float dt);
using UIFormControlHook = void (*)(UIForm* form, UIBaseControl* control);

enum UIFormState : int { kUIHidden = 0, kUIShowing = 1, kUIShown = 2, kUIHiding = 3 };

// Form callback slots.
enum UIFormEvent : int {
    kUIFormActivated = 0,
    kUIFormDeactivated = 1,
    kUIFormShown = 2,
    kUIFormHidden = 3,
    kUIFormDestroyed = 5,
    kUIFormPerFrame = 6,
    kUIFormAfterControls = 7,
};
inline constexpr int kUIFormCallbackCount = 8;

class UIForm {
public:
    // Never fails: a file found nowhere, or cut short inside a block, gives
    // the empty form "DefaultForm" and is logged as missing.
    UIForm(const char* file, const char* folder, MediaArchive* archive);
    // The empty "DefaultForm", read from no file.
    UIForm() : UIForm(nullptr, nullptr, nullptr) {}
    ~UIForm();
    UIForm(const UIForm&) = delete;
    UIForm& operator=(const UIForm&) = delete;

    // Form file.
    void LoadFormFile(MemoryFile& file, const char* folder, MediaArchive* archive);
    void ReadFormProperties(MemoryFile& file, const char* folder, MediaArchive* archive);
    // False when the file could not be written.
    bool WriteFormFile(const char* path) const;
    void WriteForm(std::ostream& out) const;

    // Controls.
    void AddControl(UIBaseControl* control);
    // A control removed while the form updates its controls is deleted once
    // that pass ends, so the pass never touches freed memory.
    void RemoveControl(UIBaseControl* control, bool deleteIt);
    int GetControlCount() const { return int(controls.size()); }
    UIBaseControl* GetControl(int i) const;
    UIBaseControl* FindControl(const char* controlName) const;
    // The name is formatted from a printf format with one integer into at
    // most 31 characters; a longer one is cut, never overrun.
    UIBaseControl* FindControlF(const char* format, int n) const;
    bool HasName(const char* text) const { return name.Equals(text); }

    // Settings.
    void SetAlpha(float value, bool applyNow);
    void SetLevel(uint32_t value);
    void SetTooltipImage(Texture* texture, bool deleteOld);
    void SetFocusImage(Sprite* sprite, bool deleteOld);
    void SetPosition(float x, float y) { position = {x, y}; }

    // Accessors.
    const FilePath& GetFilePath() const { return filePath; }
    const EngineString& GetName() const { return name; }
    int GetState() const { return state; }
    bool IsVisible() const { return state != kUIHidden; }
    bool IsModal() const { return modal; }
    UIBaseControl* GetFocusControl() const { return focusControl; }
    IntRect GetRect() const;
    Sprite* GetBackgroundImage() const { return backgroundImage.get(); }
    Texture* GetTooltipImage() const { return tooltipImage.get(); }
    Font* GetTooltipFont() const { return tooltipFont; }
    Sprite* GetFocusImage() const { return focusImage.get(); }
    UIEffectSet* GetEffectSet() const { return effectSet; }
    EngineString GetBaseFontName() const { return baseFontName; }
    EngineString GetBaseControlImageName() const { return baseControlImageName; }
    bool IsLayoutScaled() const { return scaled; }
    const D3DXVECTOR2& GetPosition() const { return position; }
    const D3DXVECTOR2& GetArea() const { return area; }
    const D3DXVECTOR3& GetColor() const { return color; }
    const D3DXVECTOR3& GetTooltipColor() const { return tooltipColor; }
    int GetTrim() const { return trim; }
    int GetDesignLayoutSize() const { return designLayoutSize; }
    uint32_t GetLevel() const { return level; }
    float GetAlpha() const { return alpha; }
    float GetDesignAlpha() const { return designAlpha; }
    bool IsCentred() const { return centred; }
    bool IsMovable() const { return movable; }
    bool IsFocusOnEnter() const { return focusOnEnter; }
    bool IsFocusTriggersEnterExit() const { return focusTriggersEnterExit; }
    float GetCaretTime() const { return caretClock; }
    // True from the start of the destructor: a destroyed callback that asks
    // for the form's removal again is refused.
    bool IsBeingDestroyed() const { return destroying; }
    void ResetCaretTime() { caretClock = 0.0f; }

    // Callbacks.
    void SetCallback(UIFormCallback callback, int type);
    void SetUpdateCallback(UIFormUpdateCallback callback, int type);
    void SetControlCallback(const char* controlName, void (*callback)(UIForm*, UIBaseControl*), int type);
    // Run after the mouse-enter (exit) callback of any control of the form.
    void SetControlEnterCallback(UIFormControlHook hook) { controlEnterHook = hook; }
    void SetControlExitCallback(UIFormControlHook hook) { controlExitHook = hook; }
    UIFormControlHook GetControlEnterCallback() const { return controlEnterHook; }
    UIFormControlHook GetControlExitCallback() const { return controlExitHook; }
    // The owner's own pointer for its callbacks; the form never reads it.
    void SetUserData(void* data) { userData = data; }
    void* GetUserData() const { return userData; }
    void RaiseCallback(int type, float dt);

    // Showing, update and drawing (UIFormRuntime.cpp).
    void Show(bool show, bool modalShow, bool noEffects);
    void ShowDelayed(bool show, float seconds, bool modalShow, bool noEffects);
    void Update(float dt, bool takesInput);
    void UpdateControls(float dt, bool takesInput);
    void HandleInput(float dt, bool takesInput);
    void UpdateDrag(float dt);
    void Render();
    void RenderControls();
    void DrawBackground();
    bool IsDragging() const { return dragging; }

    // Tooltip (UIFormDrawing.cpp).
    void UpdateTooltip(float dt);
    void PrepareTooltip();
    void MeasureTooltip();
    void DrawTooltip();
    const EngineString& GetTooltipText() const { return tooltipText; }
    const D3DXVECTOR2& GetTooltipPosition() const { return tooltipPosition; }
    float GetTooltipFade() const { return tooltipFade; }
    bool IsTooltipPrepared() const { return tooltipPrepared; }
    // The dotted outline a focused control draws around itself.
    void DrawFocusImage(int left, int top, int right, int bottom);

    // Focus.
    void SetFocus(UIBaseControl* control);
    void SetFocusChange(UIBaseControl* oldFocus, UIBaseControl* newFocus);
    void FocusNext();
    void FocusPrev();
    void ResetFocus();
    // Callers check that there is a focused control.
    int32_t GetFocusedControlType() const;

    // Groups.
    void SelectOption(UIBaseControl* optionBox);
    void SelectButtonInGroup(UIBaseControl* button);
    void FocusNextOption(UIBaseControl* optionBox);
    void FocusPrevOption(UIBaseControl* optionBox);
    bool IsKeyRepeatReady() const { return optionRepeat.Ready(); }
    void SetGroupVisible(int32_t group, bool show, bool withEffects);
    void SetGroupEnabled(int32_t group, bool enable);
    void CollectGroup(int32_t group, std::vector<UIBaseControl*>& out) const;
    D3DXVECTOR2 GetControlsExtent() const;
    void ResetAllStates();

    // Layout scaling: design layout pixels to the current layout.
    bool NeedsLayoutScale() const;
    D3DXVECTOR2 GetLayoutScale() const;
    IntRect ScaleRect(const IntRect& rect) const;
    IntPoint ScalePoint(const IntPoint& point) const;
    D3DXVECTOR2 ScaleVector(const D3DXVECTOR2& v) const;
    D3DXVECTOR2 UnscaleVector(const D3DXVECTOR2& v) const;

private:
    void MoveFocus(bool forward);
    void StepOption(UIBaseControl* optionBox, bool forward);
    // The tab order into the scratch list, ascending or descending.
    const std::vector<UIBaseControl*>& TabOrder(bool forward);
    // Starts the effect of that kind on every visible control that has one;
    // true when any started.
    bool StartControlEffects(int kind);
    void FlushRemovedControls();

    EngineString name{"DefaultForm"};
    D3DXVECTOR3 color{1, 1, 1};
    int32_t designLayoutSize = 1;
    D3DXVECTOR2 position;
    D3DXVECTOR2 area{200, 150};
    uint32_t level = 0;
    int state = kUIHidden;
    EngineString baseFontName;
    EngineString baseControlImageName;
    std::unique_ptr<Sprite> backgroundImage;
    int32_t trim = 20;
    bool centred = false;
    bool scaled = false;
    bool movable = false;
    bool modal = false;
    bool dragging = false;
    D3DXVECTOR2 dragOffset;
    float alpha = 0.0f;
    float designAlpha = 1.0f;
    Font* tooltipFont = nullptr;
    D3DXVECTOR3 tooltipColor{1, 1, 1};
    std::unique_ptr<Texture> tooltipImage;
    EngineString tooltipText;
    bool tooltipPrepared = false;
    float restTime = 0.0f;
    float tooltipFade = 0.0f;
    D3DXVECTOR2 tooltipSize;
    D3DXVECTOR2 tooltipPosition;
    float caretClock = 0.0f;
    // The option-group arrow repeat.
    UIKeyRepeat optionRepeat;
    UIBaseControl* focusControl = nullptr;
    std::unique_ptr<Sprite> focusImage;
    bool focusOnEnter = false;
    bool focusTriggersEnterExit = false;
    std::vector<UIBaseControl*> controls;
    UIFormCallback callbacks[kUIFormCallbackCount] = {};
    UIFormUpdateCallback updateCallback = nullptr;
    UIFormControlHook controlEnterHook = nullptr;
    UIFormControlHook controlExitHook = nullptr;
    void* userData = nullptr;
    UIEffectSet* effectSet = nullptr;
    FilePath filePath;

    // The media names as read, written back also when the medium did not
    // load (a missing image or set keeps no name of its own).
    std::string backgroundImageName;
    std::string tooltipImageName;
    std::string focusImageName;
    std::string tooltipFontName;
    std::string effectSetName;

    bool destroying = false;
    // Controls taken out while UpdateControls walks them, deleted after it.
    bool updatingControls = false;
    std::vector<UIBaseControl*> removedControls;
    // Lists reused from frame to frame, so a warm frame allocates nothing.
    std::vector<UIBaseControl*> walkScratch;
    std::vector<UIBaseControl*> orderScratch;
    std::vector<UIBaseControl*> enteredScratch;
    std::vector<UIBaseControl*> leftScratch;
    std::vector<UIBaseControl*> effectScratch;
    bool startingEffects = false;
};
