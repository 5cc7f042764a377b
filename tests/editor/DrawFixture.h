// The offscreen device with the 2-D helpers the editor draws with, made in
// order and gone in reverse, and the back buffer read back as pixels.
#pragma once

#include <optional>
#include <vector>

#include "core/ScopedSingleton.h"
#include "platform/OffscreenDevice.h"
#include "render/FrameControl.h"
#include "render/Render2D.h"
#include "render/RenderStateCache.h"
#include "render/ShaderManager.h"
#include "tests/editor/EditorFixture.h"

namespace editortest {

struct Rgb {
    int r, g, b;
};

class OffscreenDrawing {
public:
    OffscreenDrawing()
    {
        if (!screen.Device()) return;
        renderStateCache.emplace(g_RenderStateCache, screen.Device());
        shaderManager.emplace(g_ShaderManager);
        render2D.emplace(g_Render2D, screen.Device());
        frameControl.emplace(g_FrameControl, screen.Device());
    }
    ~OffscreenDrawing()
    {
        frameControl.reset();
        render2D.reset();
        shaderManager.reset();
        renderStateCache.reset();
    }
    OffscreenDrawing(const OffscreenDrawing&) = delete;
    OffscreenDrawing& operator=(const OffscreenDrawing&) = delete;

    GraphicsDevice* Device() const { return screen.Device(); }
    void Clear(D3DCOLOR colour)
    {
        g_FrameControl->ClearColor(colour);
        g_RenderStateCache->ClearZBuffer();
    }
    // The back buffer into frame, RGBA, top row first.
    bool Read()
    {
        int w = 0, h = 0;
        return screen.Device()->ReadBackBuffer(frame, w, h) && w == kWidth && h == kHeight;
    }
    Rgb Pixel(int x, int y) const
    {
        const size_t i = (size_t(y) * kWidth + size_t(x)) * 4;
        return {frame[i], frame[i + 1], frame[i + 2]};
    }

    OffscreenDevice screen{kWidth, kHeight};
    std::vector<uint8_t> frame;

private:
    std::optional<ScopedSingleton<RenderStateCache>> renderStateCache;
    std::optional<ScopedSingleton<ShaderManager>> shaderManager;
    std::optional<ScopedSingleton<Render2D>> render2D;
    std::optional<ScopedSingleton<FrameControl>> frameControl;
};

// A fixture of the editor with its fonts (MenuTest or one made from it) whose
// editor, forms and fonts are made again once the offscreen device exists,
// so that their pictures are made with it.
template <class Base>
class WithDrawing : public Base {
public:
    void SetUp() override
    {
        Base::SetUp();
        drawing.emplace();
        ASSERT_NE(drawing->Device(), nullptr);
        this->RemakeEditorWithFonts();
    }
    void TearDown() override
    {
        this->DropEditorWithFonts();
        drawing.reset();
        Base::TearDown();
    }

    std::optional<OffscreenDrawing> drawing;
};

}  // namespace editortest
