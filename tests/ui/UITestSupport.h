// Shared set-up of the form tests: a folder of their own for form files, the
// form manager and the missing-file log as the program makes them, and a
// probe control kind whose update runs a function, plugged in under a type
// code for the length of a test.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "core/MemoryFile.h"
#include "core/MissingFileLog.h"
#include "core/ScopedSingleton.h"
#include "tests/ui/UITestImports.h"
#include "ui/UIBaseControl.h"
#include "ui/UIControlKinds.h"
#include "ui/UIFileText.h"
#include "ui/UIForm.h"
#include "ui/UIFormManager.h"
#include "ui/UIHooks.h"
#include "effects/EffectLibrary.h"

// A control that counts its updates, remembers the input flag and runs the
// test's function from its update.
class ProbeControl final : public UIBaseControl {
public:
    explicit ProbeControl(UIForm* form) : UIBaseControl(form) { type = kUIButton; }
    void Update(float dt, uint8_t takesInput) override
    {
        ++updates;
        lastTakesInput = takesInput;
        if (onUpdate) onUpdate(this);
        UpdateEffects(dt);
    }
    // Lets a probe stand in for another kind.
    void SetTypeForTest(int32_t code) { type = code; }
    static inline std::function<void(ProbeControl*)> onUpdate;
    static inline int destroyed = 0;
    ~ProbeControl() { ++destroyed; }
    int updates = 0;
    uint8_t lastTakesInput = 0;
};

class UITest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = std::filesystem::temp_directory_path() /
            (std::string("ui-") + info->test_suite_name() + "-" + info->name() + "-" + std::to_string(getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        g_MissingFileLog = &log;
        FillUITestImports();
        effectLibrary.emplace(g_EffectLibrary);
        uiFormManager.emplace(g_UIFormManager);
        manager = g_UIFormManager;
        ProbeControl::onUpdate = nullptr;
        ProbeControl::destroyed = 0;
        previousKind = SetControlKind(kUIButton, {"$button", ReadProbe, WriteProbe, DeleteProbe});
    }
    void TearDown() override
    {
        uiFormManager.reset();
        manager = nullptr;
        effectLibrary.reset();
        g_MissingFileLog = nullptr;
        SetControlKind(kUIButton, previousKind);
        ProbeControl::onUpdate = nullptr;
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    std::string Path(const std::string& name) const { return (folder / name).string(); }
    void WriteText(const std::string& name, const std::string& text) const
    {
        std::ofstream(Path(name), std::ios::binary) << text;
    }
    static std::string ReadText(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    UIForm* Load(const std::string& name, UIFormLoaded onLoaded = nullptr, bool show = false)
    {
        return manager->LoadForm(name.c_str(), folder.c_str(), nullptr, onLoaded, show, false, false, true);
    }

    static UIBaseControl* ReadProbe(UIForm* form, MemoryFile& file, const char*, MediaArchive*)
    {
        auto* probe = new ProbeControl(form);
        UIFileReader in(file);
        while (in.HasData()) {
            const std::string key = in.Token();
            if (key == "}") break;
            probe->ReadCommonProperty(key.c_str(), file);
        }
        return probe;
    }
    static void WriteProbe(const UIBaseControl& control, std::ostream& out)
    {
        out << "$button {" << kUIEol;
        control.WriteCommonProperties(out);
        out << "}" << kUIEol;
    }
    static void DeleteProbe(UIBaseControl* control) { delete static_cast<ProbeControl*>(control); }

    std::filesystem::path folder;
    MissingFileLog log;
    std::optional<ScopedSingleton<EffectLibrary>> effectLibrary;
    std::optional<ScopedSingleton<UIFormManager>> uiFormManager;
    UIFormManager* manager = nullptr;
    UIControlKind previousKind{};
};

// A form file of n probe controls named "bnProbeNN" at the given level.
inline std::string ProbeForm(const char* name, int probes, int level = 0)
{
    std::string text =
        std::string("$form {\r\n\t$name\t\"") + name + "\"\r\n\t$level\t" + std::to_string(level) + "\r\n}\r\n";
    for (int i = 0; i < probes; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "$button {\r\n\t$name\t\"bnProbe%.2d\"\r\n}\r\n", i);
        text += line;
    }
    return text + "end_file\r\n";
}
