// The settings file: a small text file of keys holding named double-word
// values, standing where the program would keep values in a per-user
// registry. A key is a "[name]" line, each value a "name=dword:XXXXXXXX" line
// under it; names compare without regard to letter case. Every change is
// written through at once, so the file is always current.
#pragma once

#include <cstdint>
#include <string>

#include <utility>
#include <vector>

struct SettingsKey;

// One "[name]" key of the file with its values (name, raw text after '=').
struct SettingsSection {
    std::string name;
    std::vector<std::pair<std::string, std::string>> values;
};
// The file's text into its keys; a UTF-8 byte-order mark in front is
// dropped. Lines that are neither a key, a double-word value under one, a
// comment nor blank (a value cut short among them) are skipped, and the
// result is then false.
bool ParseSettingsText(const std::string& text, std::vector<SettingsSection>& sections);
// A value's text as a double word ("dword:" and eight hex digits); false for anything else.
bool SettingsParseDword(const std::string& text, uint32_t* value);

// The file: PlatformConfigFolder() + "/registry.cfg".
std::string SettingsFilePath();

// Opens the key, adding it to the file when it is not there yet; *created
// (when given) tells which happened. Null when the key cannot be added, and
// when the file exists but cannot be read: then it is left alone and the
// caller runs on its defaults. A file holding lines the reader skipped is
// kept as "registry.cfg.bad" before it is first rewritten. Trouble with the
// settings folder is said on stderr, once per run.
SettingsKey* SettingsOpenKey(const char* subkey, bool* created);
// True, with the value, when the key holds the name as a double word; a
// value line that is none was dropped as unreadable and counts as not there.
bool SettingsQueryDword(const SettingsKey* key, const char* name, uint32_t* value);
bool SettingsSetDword(SettingsKey* key, const char* name, uint32_t value);
void SettingsCloseKey(SettingsKey* key);
