// The editor's file and colour dialogs. Each first consumes the keys that may
// have opened it (Escape, Enter, Space, keypad Enter; the file dialogs also
// the left and right mouse buttons) so they do not act again when it closes.
// The dialogs themselves come with the editor; until then every dialog
// reports that the user cancelled.
#pragma once

#include <cstdint>

#include "core/MathTypes.h"

// filter: pairs of description and pattern; path holds 260 characters.
// Returns the chosen filter index (1-based) on confirmation, else 0; the
// current folder is back at StartDirectory afterwards.
int ShowOpenFileDialog(void* owner, const char* filter, int filterIndex, char* path, const char* initialFolder);
// As the open dialog; the default extension (without dot) is put on the chosen name.
int ShowSaveFileDialog(void* owner, const char* filter, int filterIndex, char* path, const char* initialFolder,
                       const char* defaultExtension);
// On confirmation fills the ARGB value and the colour (channels 0..1, either
// may be null) and returns true; false when cancelled.
bool ShowColorDialog(void* owner, const D3DXVECTOR3& initialColour, uint32_t customColours[16], uint32_t* argb,
                     D3DXVECTOR3* colour);
