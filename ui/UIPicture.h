// UIPicture: the image control of a form. It draws one image stretched over
// its rectangle, scaled about a pivot, as a nine-slice frame with a border,
// or cut by a fill fraction as a progress bar. A click or a press on it fires
// the action callback; a second one within half a second the double click.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "core/ClonePtr.h"
#include "ui/UIBaseControl.h"
#include "ui/UIControlInput.h"

class MediaArchive;
class MemoryFile;
class Sprite;

class UIPicture final : public UIBaseControl {
public:
    // Reads the block after its "$picture" keyword. Without "$area" the
    // picture has size 0 x 0.
    UIPicture(UIForm* form, MemoryFile& file, const char* folder, MediaArchive* archive);
    // "pcPicture01" at (x, y), as large as its image.
    UIPicture(UIForm* form, float x, float y, const char* imageFile);
    UIPicture(const UIPicture& other);
    ~UIPicture();

    void Update(float dt, uint8_t takesInput) override;
    void Render() override;
    void DrawFocus() override {}

    // Takes ownership of the new image (which may be null).
    void SetImage(Sprite* value, bool resize, bool deleteOld);
    void SetFill(float value);
    void SetFillY(float value);
    void SetFillXY(const D3DXVECTOR2& value);
    // 0 the fill cuts the picture from its top-left corner, 1 from its
    // bottom-right corner.
    void SetFillDirection(int value) { fillDirection = value; }
    void SetPivot(int mode);
    void SetLod(bool value);
    void ResizeToImage();

    Sprite* GetImage() const { return image.get(); }
    const D3DXVECTOR2& GetFill() const { return fill; }
    int GetFillDirection() const { return fillDirection; }
    int GetPivot() const { return pivotMode; }
    int GetBorder() const { return border; }
    bool IsLod() const { return lod; }
    float GetClickTimer() const { return clickTimer.GetTimeLeft(); }

    void Write(std::ostream& out) const;

private:
    void Read(MemoryFile& file, const char* folder, MediaArchive* archive);
    void Click();
    void ReloadImage(int mipLevels);

    ClonePtr<Sprite> image;
    bool lod = false;
    int32_t pivotMode = 1;
    D3DXVECTOR2 fill;
    int32_t fillDirection = 0;
    int32_t border = 0;
    UIClickTimer clickTimer;
    // The image name as read, written back also when the file is missing.
    std::string imageName;
};

// The picture's entry in the control kind table.
