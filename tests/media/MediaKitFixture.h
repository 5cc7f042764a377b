// The generated media kit as the program finds it: the build's packed
// archive "VTMedia.kzf" (asked alone, with no media folder behind it), an
// offscreen device at the forms' 800 x 600 and the engine's services, for
// the media audits. Forms load through the form manager as the shell loads
// them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/AppWindow.h"
#include "app/EngineServices.h"
#include "core/MediaArchive.h"
#include "core/MemoryFile.h"
#include "core/MissingFileLog.h"
#include "game/shell/ShellMediaFiles.h"
#include "platform/OffscreenDevice.h"
#include "render/Font.h"
#include "render/RenderStateCache.h"
#include "ui/UIBaseControl.h"
#include "ui/UIForm.h"
#include "ui/UIFormManager.h"
#include "ui/UILabel.h"

// The forms shown now, drawn over a cleared black frame of the forms'
// 800 x 600 layout and read back as RGBA rows; a frame that could not be
// read counts as black, never as a short buffer.
inline std::vector<uint8_t> DrawShownForms()
{
    g_GraphicsDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000u, 1.0f, 0);
    g_UIFormManager->DrawAll();
    if (g_RenderStateCache) g_RenderStateCache->DrawHeldQuads();
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    EXPECT_TRUE(g_GraphicsDevice->ReadBackBuffer(rgba, w, h));
    EXPECT_TRUE(w == 800 && h == 600) << w << " x " << h;
    rgba.resize(size_t(800) * 600 * 4);
    return rgba;
}

// Every one-line label's text, as its font measures it, keeps at least gap
// pixels from each other shown control on its row (one that covers half of
// the text's height or more), unless it lies on it (a caption on its
// frame): a label grows to its text, over whatever follows. Controls of two
// different groups other than 0 are shown by turns, never together.
inline void ExpectTextsClearOfTheirNeighbours(const UIForm& form, float gap)
{
    for (int i = 0; i < form.GetControlCount(); ++i) {
        const UIBaseControl* c = form.GetControl(i);
        if (c->GetType() != kUILabel || !c->IsVisible()) continue;
        const auto* label = static_cast<const UILabel*>(c);
        if (label->GetText().empty() || !label->GetLines().empty() || !label->GetFont()) continue;
        const float left = c->GetPosition().x + label->GetTextOffsetX(), right = left + label->GetTextWidth();
        const float top = c->GetPosition().y, bottom = top + float(label->GetFont()->GetHeight());
        for (int j = 0; j < form.GetControlCount(); ++j) {
            const UIBaseControl* other = form.GetControl(j);
            if (j == i || !other->IsVisible()) continue;
            const int groups[2] = {c->GetControlGroup(), other->GetControlGroup()};
            if (groups[0] != groups[1] && groups[0] != 0 && groups[1] != 0) continue;
            const D3DXVECTOR2 p = other->GetPosition(), q = p + other->GetSize();
            if (std::min(bottom, q.y) - std::max(top, p.y) < (bottom - top) * 0.5f) continue;  // another row
            if (p.x <= left && right <= q.x && p.y <= top && bottom <= q.y) continue;  // on it
            EXPECT_TRUE(right + gap <= p.x || q.x + gap <= left)
                << form.GetName().CStr() << ": \"" << label->GetText().CStr() << "\" (" << c->GetName().CStr() << ", "
                << left << " to " << right << ") and " << other->GetName().CStr() << " (" << p.x << " to " << q.x
                << ")";
        }
    }
}

class MediaKitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(screen.Device(), nullptr);
        g_GraphicsDevice = screen.Device();
        g_AppWindow.SetLayoutSize(1);
        services = std::make_unique<EngineServices>();
        // The archive list owns the archive from here on.
        archive = new MediaArchive((std::string(VANTREL_BINARY_DIR) + "/run/VTMedia.kzf").c_str());
        ASSERT_GT(archive->GetEntryCount(), 0) << "the build packs the media into run/VTMedia.kzf";
    }
    void TearDown() override
    {
        services.reset();
        g_GraphicsDevice = nullptr;
    }

    // A form of the kit by its name, loaded as the shell loads it (hidden,
    // managed), from the archive only.
    UIForm* Load(const std::string& name)
    {
        return g_UIFormManager->LoadForm((name + kGameFormExtension).c_str(), nullptr, archive, nullptr, false, false,
                                         false, true);
    }
    // A text file of the kit, from the archive only; null when it is not there.
    std::unique_ptr<MemoryFile> Open(const char* name) const
    {
        return std::unique_ptr<MemoryFile>(archive->OpenEntry(name));
    }
    int Missing() const { return g_MissingFileLog ? g_MissingFileLog->GetCount() : -1; }
    std::string MissingText() const { return g_MissingFileLog ? g_MissingFileLog->ToText() : ""; }

    OffscreenDevice screen{800, 600};
    std::unique_ptr<EngineServices> services;
    MediaArchive* archive = nullptr;
};
