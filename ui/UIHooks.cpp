#include "ui/UIHooks.h"

#include "effects/AnimatedChannels.h"
#include "effects/EffectLibrary.h"
#include "ui/UIComboBox.h"
#include "ui/UIControlKinds.h"
#include "ui/UIEffectSet.h"

float* UIControlChannel(UIBaseControl* control, int channel);

namespace {
UIWindowHooks g_hooks;
constexpr int kDefaultLayout = 1;

// The default layout's size, all the forms know of sizes until the window's
// hooks are installed.
constexpr IntSize kDefaultSize{800, 600};
}  // namespace

void InstallUIHooks(const UIWindowHooks& hooks, const UIInputHooks& input)
{
    g_hooks = hooks;
    SetUIInputHooks(input);
    InstallControlKindOps();
    // The effect library below holds the sets and the channel table drives
    // the controls' offsets; both learn the interface layer's types here.
    g_UIEffectSetOps.load = [](const char* file, const char* folder, MediaArchive* archive) {
        return new UIEffectSet(file, folder, archive);
    };
    g_UIEffectSetOps.destroy = [](UIEffectSet* set) { delete set; };
    g_UIEffectSetOps.fileName = [](const UIEffectSet* set) { return set->GetFilePath().GetFileName(); };
    g_RelativeChannelResolver = UIControlChannel;
    InstallComboBoxOps();
}

int UILayoutIndex() { return g_hooks.layoutIndex ? g_hooks.layoutIndex() : kDefaultLayout; }

IntSize UILayoutSize() { return g_hooks.layoutSize ? g_hooks.layoutSize() : kDefaultSize; }

IntSize UIDesignLayoutSize(int index)
{
    if (!g_hooks.sizeFromIndex) return kDefaultSize;
    const IntSize size = g_hooks.sizeFromIndex(index);
    if (size.width > 0 && size.height > 0) return size;
    const IntSize fallback = g_hooks.sizeFromIndex(kDefaultLayout);
    return fallback.width > 0 && fallback.height > 0 ? fallback : kDefaultSize;
}
