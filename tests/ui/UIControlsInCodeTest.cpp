// Controls made in code and copied: default names, sizes and texts, the
// form's base font and control skin, and copies that own their images.
#include <memory>

#include "UIControlTestSupport.h"
#include "render/Texture.h"
#include "ui/UIButton.h"
#include "ui/UICheckBox.h"
#include "ui/UIComboBox.h"
#include "ui/UIControlKinds.h"
#include "ui/UILabel.h"
#include "ui/UIListBox.h"
#include "ui/UIPicture.h"
#include "ui/UISlider.h"
#include "ui/UISpinner.h"
#include "ui/UITextBox.h"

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

// The kinds read from a form copy as the button does: each copy has its own
// image object on the same device texture, and outlives its source.
TEST_F(ControlsInCodeTest, CopiesOfReadControlsOwnTheirImagesAndShareTheTextures)
{
    const std::string image = "\t$image\t\"skin.tga\"\r\n\t$font\t\"ui.kft\"\r\n";
    UIForm* form = Show(Block("$picture", "pc", 0, 0, 32, 16, "\t$image\t\"red.tga\"\r\n") +
                        Block("$label", "lb", 0, 20, 60, 20, image + "\t$text\t\"Ab\"\r\n\t$group\t1\r\n") +
                        Block("$listbox", "ls", 0, 50, 60, 40, image + "\t$text\t\"a;b\"\r\n") +
                        Block("$combobox", "cb", 70, 0, 60, 16, image + "\t$text\t\"a;b\"\r\n") +
                        Block("$textbox", "tb", 70, 30, 60, 16, image + "\t$text\t\"t\"\r\n"));
    auto* picture = static_cast<UIPicture*>(form->FindControl("pc"));
    auto* list = static_cast<UIListBox*>(form->FindControl("ls"));
    auto* combo = static_cast<UIComboBox*>(form->FindControl("cb"));
    const IDirect3DTexture8* pictureTexture = picture->GetImage()->GetD3DTexture();
    const IDirect3DTexture8* skinTexture = list->GetImage()->GetD3DTexture();
    ASSERT_NE(pictureTexture, nullptr);
    ASSERT_NE(skinTexture, nullptr);

    std::vector<UIBaseControl*> copies = {
        new UIPicture(*picture), new UILabel(*static_cast<UILabel*>(form->FindControl("lb"))),     new UIListBox(*list),
        new UIComboBox(*combo),  new UITextBox(*static_cast<UITextBox*>(form->FindControl("tb"))),
    };
    auto* pictureCopy = static_cast<UIPicture*>(copies[0]);
    auto* listCopy = static_cast<UIListBox*>(copies[2]);
    EXPECT_NE(pictureCopy->GetImage(), picture->GetImage());
    EXPECT_NE(listCopy->GetImage(), list->GetImage());
    for (const char* name : {"pc", "lb", "ls", "cb", "tb"}) form->RemoveControl(form->FindControl(name), true);
    Step();
    EXPECT_EQ(pictureCopy->GetImage()->GetD3DTexture(), pictureTexture);
    EXPECT_EQ(listCopy->GetImage()->GetD3DTexture(), skinTexture);
    EXPECT_EQ(static_cast<UIComboBox*>(copies[3])->GetImage()->GetD3DTexture(), skinTexture);
    // The copies draw and go on their own (the sanitizer watches both).
    for (UIBaseControl* c : copies) form->AddControl(c);
    Draw();
    EXPECT_RGB_NEAR(Pixel(6, 7), 255, 0, 0);  // the picture's image
}

}  // namespace
