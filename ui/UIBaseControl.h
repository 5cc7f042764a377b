// UIBaseControl: what every control of a form has: type code, name, rectangle
// relative to its form, colour and alpha, the enabled, visible and tab-stop
// flags with the tab order, a control group, a tooltip, the eight control
// callbacks and the state of the control's effects. It reads and writes the
// common keys of a control block and gives the drawing values (position,
// colour, alpha, scale) with the running effect's offsets applied.
//
// Controls are deleted through their kind's entry in the kind table
// (UIControlKinds.h), chosen by the type code; the destructor is protected so
// that nothing deletes a control through the base class.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

#include "core/EngineString.h"
#include "core/MathTypes.h"
#include "scene/NodeMemory.h"

class EffectInstance;
class Font;
class MemoryFile;
class UIBaseControl;
class UIForm;

// Control type codes; the form file names them by keyword (UIControlKinds.h).
enum UIControlType : int32_t {
    kUIPicture = 2,
    kUILabel = 3,
    kUIButton = 4,
    kUICheckBox = 5,
    kUIOptionBox = 6,
    kUITextBox = 7,
    kUIListBox = 8,
    kUIComboBox = 9,
    kUISpinner = 10,
    kUISlider = 11,
    kUIMovie = 12,
    kUIViewport = 13,
    kUIMesh = 14,
    kUIParticle = 15,
};

// Control callback slots.
enum UIControlEvent : int {
    kUIFocusGained = 0,
    kUIFocusLost = 1,
    kUIAction = 2,
    kUIValueChanged = 3,
    kUIDoubleClick = 4,
    kUITextSubmitted = 5,
    kUIMouseEnter = 6,
    kUIMouseExit = 7,
};
inline constexpr int kUIControlCallbackCount = 8;

using UIControlCallback = void (*)(UIForm* form, UIBaseControl* control);

// Effect kinds of a control; kind k owns bits 4k..4k+3 of the effect bits
// and of the effect delays.
enum UIEffectKind : int32_t {
    kUIEffectIntro = 0,
    kUIEffectOutro = 1,
    kUIEffectFocusStay = 2,
    kUIEffectFocusLoop = 3,
    kUIEffectMouseEnter = 4,
    kUIEffectMouseExit = 5,
    kUIEffectAction = 6,
    kUIEffectCustom = 7,
};
inline constexpr uint32_t UIEffectMask(int kind) { return 0xFu << (4 * kind); }

// The current effect of a control with the offsets its instance drives, and
// the element of its effect queue (which uses bits and kind only).
struct UIEffectEntry {
    uint32_t bits = 0xFFFFFFFFu;
    int32_t kind = -1;
    uint8_t decaying = 0;
    D3DXVECTOR2 positionOffset;
    D3DXVECTOR3 colorOffset;
    float alphaOffset = 0.0f;
    D3DXVECTOR2 scaleOffset;

    UIEffectEntry() = default;
    UIEffectEntry(uint32_t bits, int32_t kind) : bits(bits), kind(kind) {}
};

class UIBaseControl {
public:
    explicit UIBaseControl(UIForm* form);
    UIBaseControl& operator=(const UIBaseControl&) = delete;

    virtual void Update(float dt, uint8_t takesInput);
    virtual void Render();
    virtual void DrawFocus();

    // Copies everything but the effect instance and the callbacks.
    void CopyFrom(const UIBaseControl& other);

    int32_t GetType() const { return type; }
    const EngineString& GetName() const { return name; }
    void SetName(const char* text) { name = text; }
    const EngineString& GetTooltip() const { return tooltip; }
    uint32_t GetEffectBits() const { return effectBits; }
    uint32_t GetEffectDelays() const { return effectDelays; }
    bool IsNamed(const char* text) const { return name.Equals(text); }
    const D3DXVECTOR2& GetPosition() const { return position; }
    void SetPosition(float x, float y) { position = {x, y}; }
    const D3DXVECTOR2& GetSize() const { return size; }
    void SetSize(float w, float h) { size = {w, h}; }
    const D3DXVECTOR3& GetColor() const { return color; }
    void SetColor(const D3DXVECTOR3& c) { color = c; }
    float GetAlpha() const { return alpha; }
    void SetAlpha(float a) { alpha = a; }
    bool IsEnabled() const { return enabled != 0; }
    void SetEnabled(bool on) { enabled = on ? 1 : 0; }
    bool IsVisible() const { return visible != 0; }
    bool IsTabStop() const { return tabStop != 0; }
    int32_t GetTabIndex() const { return tabIndex; }
    int32_t GetControlGroup() const { return controlGroup; }
    bool IsMouseOver() const { return mouseOver != 0; }
    void SetMouseOver(bool on) { mouseOver = on ? 1 : 0; }
    UIForm* GetForm() const { return form; }
    // Visible, enabled and a tab stop.
    bool CanTakeFocus() const { return visible && enabled && tabStop; }

    UIControlCallback GetCallback(int slot) const;
    void SetCallback(int slot, UIControlCallback callback);
    // Calls the slot's function when one is set.
    void RaiseCallback(int slot);

    void SetVisible(bool show, bool withEffects, bool moveFocus);
    void SetTabIndex(int32_t index);

    IntRect GetScreenRect(bool scaled) const;
    D3DXVECTOR2 GetDrawPosition() const;
    D3DXVECTOR3 GetDrawColor() const;
    float GetDrawAlpha() const;
    D3DXVECTOR2 GetDrawScale(float sx, float sy) const;

    // Effects (UIControlEffects.cpp).
    bool HasEffectBits(uint32_t mask) const { return (effectBits & mask) != 0; }
    bool IsEffectKindRunning(int kind) const;
    void StartEffect(uint32_t bits, int kind, bool interrupt);
    void UpdateEffects(float dt);
    EffectInstance* GetEffectInstance() const { return effectInstance.get(); }
    const UIEffectEntry& GetCurrentEffect() const { return currentEffect; }
    UIEffectEntry& CurrentEffect() { return currentEffect; }
    float GetEffectDelay() const { return effectDelay; }
    const NodeList<UIEffectEntry>& GetEffectQueue() const { return effectQueue; }
    // Empties the queue and stops a playing instance where it stands.
    void ClearEffects();
    // Drops queued requests of one kind.
    void DropQueuedKind(int kind);
    // Stops a playing instance where it stands.
    void StopEffect();
    bool IsEffectPlaying() const;

    // Form file: one common key with its value; false (nothing read) for any
    // other key.
    bool ReadCommonProperty(const char* key, MemoryFile& file);
    void WriteCommonProperties(std::ostream& out) const;

protected:
    // A control kind's copy: CopyFrom, so the copy has no effect instance and
    // no callbacks. Kinds copy only as themselves.
    UIBaseControl(const UIBaseControl& other);
    ~UIBaseControl();

    int32_t type = 0;
    EngineString name;
    D3DXVECTOR2 position;
    D3DXVECTOR2 size;
    D3DXVECTOR2 scale{1, 1};
    D3DXVECTOR3 color{1, 1, 1};
    float alpha = 1.0f;
    uint8_t enabled = 1;
    uint8_t visible = 1;
    uint8_t tabStop = 1;
    int32_t tabIndex = 0;
    int32_t controlGroup = 0;
    EngineString tooltip;
    uint8_t mouseOver = 0;
    UIForm* form = nullptr;
    std::unique_ptr<EffectInstance> effectInstance;
    UIEffectEntry currentEffect;
    float effectDelay = 0.0f;
    uint32_t effectBits = 0;
    uint32_t effectDelays = 0;
    // Kept with the effect instance (scene/NodeMemory.h): queueing in play
    // takes nothing from the heap.
    NodeList<UIEffectEntry> effectQueue;
    UIControlCallback callbacks[kUIControlCallbackCount] = {};
};

// Width of the first length characters (all for a negative length) at the
// scale, without the spacing after the last one; 0 without a font or text.
float UITextWidth(const Font* font, const char* text, int length, float scale);
// The tallest of the first length characters.
float UITextHeight(const Font* font, const char* text, int length);
