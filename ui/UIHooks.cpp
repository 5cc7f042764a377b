#include "ui/UIHooks.h"

#include "effects/AnimatedChannels.h"
#include "effects/EffectLibrary.h"
#include "ui/UIEffectSet.h"

float* UIControlChannel(UIBaseControl* control, int channel);

namespace {
UIWindowHooks g_hooks;
constexpr int kDefaultLayout = 1;

IntSize FixedLayoutSize(int index)
{
    switch (index) {
    case 0: return {640, 480};
    case 1: return {800, 600};
    case 2: return {1024, 768};
    case 3: return {1152, 864};
    case 4: return {1280, 960};
    case 7: return {480, 360};
    default: return {0, 0};
    }
}
}  // namespace

void InstallUIHooks(const UIWindowHooks& hooks)
{
    g_hooks = hooks;
    // The effect library below holds the sets and the channel table drives
    // the controls' offsets; both learn the interface layer's types here.
    g_UIEffectSetOps.load = [](const char* file, const char* folder, MediaArchive* archive) {
        return new UIEffectSet(file, folder, archive);
    };
    g_UIEffectSetOps.destroy = [](UIEffectSet* set) { delete set; };
    g_UIEffectSetOps.fileName = [](const UIEffectSet* set) { return set->GetFilePath().GetFileName(); };
    g_RelativeChannelResolver = UIControlChannel;
}

int UILayoutIndex() { return g_hooks.layoutIndex ? g_hooks.layoutIndex() : kDefaultLayout; }

IntSize UILayoutSize() { return g_hooks.layoutSize ? g_hooks.layoutSize() : FixedLayoutSize(kDefaultLayout); }

IntSize UIDesignLayoutSize(int index)
{
    IntSize size = g_hooks.sizeFromIndex ? g_hooks.sizeFromIndex(index) : FixedLayoutSize(index);
    if (size.width <= 0 || size.height <= 0)
        size = g_hooks.sizeFromIndex ? g_hooks.sizeFromIndex(kDefaultLayout) : FixedLayoutSize(kDefaultLayout);
    return size;
}
