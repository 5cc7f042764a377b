// Controls made in code and copied: default names, sizes and texts, the
// form's base font and control skin, and copies that own their images.
#include <memory>

#include "UIControlTestSupport.h"
#include "render/Texture.h"
#include "ui/UIButton.h"
#include "ui/UICheckBox.h"
#include "ui/UIControlKinds.h"
#include "ui/UISlider.h"
#include "ui/UISpinner.h"

using namespace uitest;

namespace {

using ControlsInCodeTest = UIControlTest;

TEST_F(ControlsInCodeTest, DefaultsComeFromTheFormAndCopiesStandAlone)
{
    UIForm* form = Show(Block("$button", "bnX", 0, 0, 10, 10));
    auto* button = new UIButton(form, 5, 6, "red.tga");
    auto* check = new UICheckBox(form, 5, 30);
    auto* option = new UIOptionBox(form, 5, 50);
    auto* slider = new UISlider(form, 5, 70, "bar.tga");
    auto* spinner = new UISpinner(form, 5, 90);
    EXPECT_EQ(button->GetName(), "bnButton01");
    EXPECT_EQ(button->GetSize(), (D3DXVECTOR2{32, 16}));
    EXPECT_EQ(button->GetText(), "Button");
    EXPECT_EQ(button->GetTextWidth(), 32.0f);  // "B" advances 8
    EXPECT_EQ(button->GetJustify(), 1);
    EXPECT_EQ(check->GetName(), "chCheck01");
    EXPECT_EQ(check->GetSize(), (D3DXVECTOR2{18 + 8 + 7 * 5, 17}));
    EXPECT_NE(check->GetImage(), nullptr);
    EXPECT_EQ(option->GetName(), "opOption01");
    EXPECT_EQ(option->GetText(), "OptionBox");
    EXPECT_EQ(slider->GetName(), "slSlider01");
    EXPECT_EQ(slider->GetSize(), (D3DXVECTOR2{100, 10}));
    EXPECT_EQ(spinner->GetName(), "spSpinner01");
    EXPECT_EQ(spinner->GetSize(), (D3DXVECTOR2{120, 18}));
    EXPECT_EQ(spinner->GetText(), "0");
    EXPECT_EQ(spinner->GetBoxSize(), (D3DXVECTOR2{2 * 5 + 22, 18}));

    // Copies share the images' textures but own their own objects: deleting
    // the originals leaves the copies whole (the sanitizer watches).
    std::unique_ptr<UIButton> buttonCopy(new UIButton(*button));
    std::unique_ptr<UICheckBox> checkCopy(new UICheckBox(*check));
    std::unique_ptr<UISlider> sliderCopy(new UISlider(*slider));
    std::unique_ptr<UISpinner> spinnerCopy(new UISpinner(*spinner));
    for (UIBaseControl* c : std::initializer_list<UIBaseControl*>{button, check, option, slider, spinner})
        DeleteControl(c);
    EXPECT_NE(buttonCopy->GetImage()->GetD3DTexture(), nullptr);
    EXPECT_NE(checkCopy->GetImage()->GetD3DTexture(), nullptr);
    EXPECT_NE(sliderCopy->GetBar()->GetD3DTexture(), nullptr);
    for (UIBaseControl* c : std::initializer_list<UIBaseControl*>{buttonCopy.get(), checkCopy.get(), sliderCopy.get(),
                                                                  spinnerCopy.get()}) {
        form->AddControl(c);
    }
    Draw();  // the copies draw
    for (UIBaseControl* c :
         std::initializer_list<UIBaseControl*>{buttonCopy.get(), checkCopy.get(), sliderCopy.get(), spinnerCopy.get()})
        form->RemoveControl(c, false);
    EXPECT_RGB_NEAR(Pixel(6, 7), 255, 0, 0);  // the button's image
    EXPECT_RGB_NEAR(Pixel(10, 10), 255, 255, 255);  // its centred caption
}

}  // namespace
