/*
 * Answers the forms' layout questions through the window hooks in g_UIImports, falling back to
 * layout 1 at 800 x 600 for each hook left null. It also gives the effects layer calls that create
 * effect sets with new and free them with delete.
 */
#include "ui/UIHooks.h"

#include "ui/UIEffectSet.h"
#include "ui/UIImports.h"

namespace {
const UIWindowHooks& Window() { return g_UIImports.window; }
constexpr int kDefaultLayout = 1;

// The default layout's size, all the forms know of sizes until the shell
// fills the window's imports.
constexpr IntSize kDefaultSize{800, 600};
}  // namespace

UIEffectSetOps FormEffectSetOps()
{
    UIEffectSetOps ops;
    ops.load = [](const char* file, const char* folder, MediaArchive* archive) {
        return new UIEffectSet(file, folder, archive);
    };
    ops.destroy = [](UIEffectSet* set) { delete set; };
    ops.fileName = [](const UIEffectSet* set) { return set->GetFilePath().GetFileName(); };
    return ops;
}

int UILayoutIndex() { return Window().layoutIndex ? Window().layoutIndex() : kDefaultLayout; }

IntSize UILayoutSize() { return Window().layoutSize ? Window().layoutSize() : kDefaultSize; }

IntSize UIDesignLayoutSize(int index)
{
    if (!Window().sizeFromIndex) return kDefaultSize;
    const IntSize size = Window().sizeFromIndex(index);
    if (size.width > 0 && size.height > 0) return size;
    // A size that is not positive on both axes, such as 0 x 0, falls back to layout 1's size, and
    // then to the default.
    const IntSize fallback = Window().sizeFromIndex(kDefaultLayout);
    return fallback.width > 0 && fallback.height > 0 ? fallback : kDefaultSize;
}
