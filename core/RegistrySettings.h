// The current user's settings values, kept the way the program's registry
// keys were: a subkey path and named double words.
#pragma once

#include "platform/WinTypes.h"

struct SettingsKey;

using RegistryKey = SettingsKey*;
// missing := 1; opens the subkey, creating it when it is not there. Only when
// it already existed and holds valueName as a double word are value set and
// missing cleared. Returns the open key (null when it cannot be opened); the
// caller closes it.
RegistryKey RegistryReadDword(const char* subkey, const char* valueName, DWORD& value, int& missing);
bool RegistryWriteDword(RegistryKey key, const char* valueName, DWORD value);
void RegistryClose(RegistryKey key);
