// The generated media kit as the program finds it: the build's packed
// archive "VTMedia.kzf" (asked alone, with no media folder behind it), an
// offscreen device at the forms' 800 x 600 and the engine's services, for
// the media audits. Forms load through the form manager as the shell loads
// them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/AppWindow.h"
#include "app/EngineServices.h"
#include "core/MediaArchive.h"
#include "core/MemoryFile.h"
#include "core/MissingFileLog.h"
#include "game/shell/ShellMediaFiles.h"
#include "platform/OffscreenDevice.h"
#include "ui/UIForm.h"
#include "ui/UIFormManager.h"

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
