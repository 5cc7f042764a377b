// formshot: draws one form of the generated media offscreen, the way the
// program draws it, and saves the frame as a PNG; or saves an image of the
// media enlarged over a checkerboard. For looking at the UI media without
// running the game; the build makes it but does not run it.
//
//   formshot form <media folder> <form.kfr> <layout index> <out.png> [step...]
//   formshot image <image file> <out.png> [scale]
//
// Steps, in order, after the form has been shown and its intros have run:
//   hide-all          hides every control
//   show=<group>      shows a control group
//   hide=<group>      hides a control group
//   <name>=<text>     sets the text of a label or text box
//   <name>+=<item>    adds an item to a list box
//   <name>:hide       hides one control
//   <name>:show       shows one control
// The platform layer holds the writer's implementation.
#include <stb/stb_image_write.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/AppWindow.h"
#include "app/EngineServices.h"
#include "core/MemoryFile.h"
#include "core/MissingFileLog.h"
#include "core/ScopedSingleton.h"
#include "platform/ImageFile.h"
#include "platform/OffscreenDevice.h"
#include "render/FrameControl.h"
#include "render/Render2D.h"
#include "ui/UIBaseControl.h"
#include "ui/UIForm.h"
#include "ui/UIFormManager.h"
#include "ui/UILabel.h"
#include "ui/UIListBox.h"
#include "ui/UITextBox.h"

namespace {

constexpr float kTick = 1.0f / 60.0f;

bool WritePng(const char* path, const std::vector<uint8_t>& rgba, int w, int h)
{
    std::vector<char> png;
    const auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<char>*>(context);
        out->insert(out->end(), static_cast<char*>(data), static_cast<char*>(data) + size);
    };
    if (!stbi_write_png_to_func(append, &png, w, h, 4, rgba.data(), w * 4)) return false;
    return WriteWholeFile(path, png.data(), png.size());
}

void ApplyStep(UIForm& form, const std::string& step)
{
    if (step == "hide-all") {
        for (int i = 0; i < form.GetControlCount(); ++i) form.GetControl(i)->SetVisible(false, false, true);
        return;
    }
    const size_t colon = step.find(':');
    const size_t equals = step.find('=');
    if (step.rfind("show=", 0) == 0 || step.rfind("hide=", 0) == 0) {
        form.SetGroupVisible(std::atoi(step.c_str() + 5), step[0] == 's', false);
    } else if (colon != std::string::npos && (equals == std::string::npos || colon < equals)) {
        if (UIBaseControl* c = form.FindControl(step.substr(0, colon).c_str()))
            c->SetVisible(step.substr(colon + 1) == "show", false, true);
    } else if (equals != std::string::npos && equals > 0 && step[equals - 1] == '+') {
        UIBaseControl* c = form.FindControl(step.substr(0, equals - 1).c_str());
        if (c && c->GetType() == kUIListBox) static_cast<UIListBox*>(c)->AddItem(step.substr(equals + 1).c_str());
    } else if (equals != std::string::npos) {
        UIBaseControl* c = form.FindControl(step.substr(0, equals).c_str());
        const std::string text = step.substr(equals + 1);
        if (c && c->GetType() == kUILabel) static_cast<UILabel*>(c)->SetText(text.c_str(), false);
        if (c && c->GetType() == kUITextBox) static_cast<UITextBox*>(c)->SetText(text.c_str(), false);
    }
}

int ShootForm(int argc, char** argv)
{
    const int layout = std::atoi(argv[4]);
    const IntSize size = LayoutSizeFromIndex(layout);
    if (size.width <= 0) return std::fprintf(stderr, "formshot: no layout %d\n", layout), 2;
    OffscreenDevice screen(size.width, size.height);
    if (!screen.Device()) return std::fprintf(stderr, "formshot: no graphics device\n"), 1;
    g_GraphicsDevice = screen.Device();
    g_AppWindow.SetLayoutSize(layout);
    int missing = 0;
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    {
        auto services = std::make_unique<EngineServices>();
        std::optional<ScopedSingleton<Render2D>> render2D;
        render2D.emplace(g_Render2D, screen.Device());
        FrameControl frame(screen.Device());
        UIForm* form = g_UIFormManager->LoadForm(argv[3], argv[2], nullptr, nullptr, true, false, false, true);
        for (int i = 0; i < 120; ++i) g_UIFormManager->Update(kTick);
        for (int i = 6; i < argc; ++i) ApplyStep(*form, argv[i]);
        for (int i = 0; i < 60; ++i) g_UIFormManager->Update(kTick);
        frame.ClearRGB(16, 22, 44);
        frame.BeginScene();
        g_UIFormManager->DrawAll();
        frame.EndScene();
        screen.Device()->ReadBackBuffer(rgba, w, h);
        for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;  // the screen shows no alpha
        missing = g_MissingFileLog ? g_MissingFileLog->GetCount() : 0;
        if (missing) std::fprintf(stderr, "formshot: missing files:\n%s", g_MissingFileLog->ToText().c_str());
        services.reset();
    }
    g_GraphicsDevice = nullptr;
    if (!WritePng(argv[5], rgba, w, h)) return std::fprintf(stderr, "formshot: cannot write %s\n", argv[5]), 1;
    return missing == 0 ? 0 : 1;
}

int ShootImage(int argc, char** argv)
{
    std::ifstream in(argv[2], std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    DecodedImage img;
    if (bytes.empty() || !DecodeImage(reinterpret_cast<const uint8_t*>(bytes.data()), int(bytes.size()), img))
        return std::fprintf(stderr, "formshot: cannot read %s\n", argv[2]), 1;
    const int scale = argc > 4 ? std::max(1, std::atoi(argv[4])) : 4;
    const int w = img.width * scale, h = img.height * scale;
    std::vector<uint8_t> out(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* s = &img.rgba[(size_t(y / scale) * size_t(img.width) + size_t(x / scale)) * 4];
            const float back = ((x / 8 + y / 8) % 2) ? 40.0f : 70.0f;
            uint8_t* d = &out[(size_t(y) * size_t(w) + size_t(x)) * 4];
            for (int c = 0; c < 3; ++c) d[c] = uint8_t(back + (float(s[c]) - back) * float(s[3]) / 255.0f);
            d[3] = 255;
        }
    return WritePng(argv[3], out, w, h) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 6 && std::strcmp(argv[1], "form") == 0) return ShootForm(argc, argv);
    if (argc >= 4 && std::strcmp(argv[1], "image") == 0) return ShootImage(argc, argv);
    std::fprintf(stderr,
                 "usage: formshot form <media folder> <form.kfr> <layout index> <out.png> [step...]\n"
                 "       formshot image <image file> <out.png> [scale]\n");
    return 2;
}
