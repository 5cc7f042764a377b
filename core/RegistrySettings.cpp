#include "core/RegistrySettings.h"

#include "platform/Settings.h"

RegistryKey RegistryReadDword(const char* subkey, const char* valueName, DWORD& value, int& missing)
{
    missing = 1;
    bool created = false;
    SettingsKey* key = SettingsOpenKey(subkey, &created);
    if (!key) return nullptr;
    uint32_t read = 0;
    // A key made just now cannot hold a value the caller should trust.
    if (!created && SettingsQueryDword(key, valueName, &read)) {
        value = read;
        missing = 0;
    }
    return key;
}

bool RegistryWriteDword(RegistryKey key, const char* valueName, DWORD value)
{
    return SettingsSetDword(key, valueName, value);
}

void RegistryClose(RegistryKey key) { SettingsCloseKey(key); }
