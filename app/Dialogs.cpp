#include "app/Dialogs.h"

#include "core/FileNames.h"
#include "core/Keyboard.h"
#include "core/Mouse.h"

namespace {

void ConsumeOpeningInput(bool mouseButtons)
{
    if (g_Keyboard) {
        for (int key : {KEY_ESCAPE, KEY_ENTER, KEY_SPACE, KEY_KEYPAD_ENTER}) g_Keyboard->Consume(key);
    }
    if (mouseButtons && g_Mouse) {
        g_Mouse->Consume(0);
        g_Mouse->Consume(1);
    }
}

// The dialogs may change the current folder; media lookups rely on it.
void RestoreStartDirectory()
{
    if (StartDirectory[0]) SetCurrentFolder(StartDirectory);
}

}  // namespace

int ShowOpenFileDialog(void*, const char* filter, int, char* path, const char*)
{
    if (!filter || !path) return 0;
    ConsumeOpeningInput(true);
    path[0] = '\0';
    RestoreStartDirectory();
    return 0;
}

int ShowSaveFileDialog(void*, const char* filter, int, char* path, const char*, const char*)
{
    if (!filter || !path) return 0;
    ConsumeOpeningInput(true);
    RestoreStartDirectory();
    return 0;
}

bool ShowColorDialog(void*, const D3DXVECTOR3&, uint32_t*, uint32_t*, D3DXVECTOR3*)
{
    ConsumeOpeningInput(false);
    return false;
}
