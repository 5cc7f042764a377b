// Small helpers every subsystem shares: the process-wide random generator,
// clamping, file-name surgery, the two message boxes, the window title, the
// current folder and the settings values ("registry") of the current user.
#pragma once

#include <cstdint>

#include "core/EngineString.h"
#include "platform/WinTypes.h"

struct SettingsKey;

// Path buffers handed to these functions hold this many characters
// (terminator included); longer results are cut.
constexpr int kPathBufferSize = 260;

// The current folder taken at start-up; the file dialogs return to it.
extern char StartDirectory[kPathBufferSize];

// --- Random numbers -------------------------------------------------------
// One process-wide generator giving 0..32767. The game's spawn orders,
// shuffles and particle seeds depend on that range and on the exact
// arithmetic below, and a fixed seed replays exactly.
constexpr int kRandomMax = 32767;
void SeedRandom();                 // from the current time in seconds
void SetRandomSeed(uint32_t seed); // for tests and replays
int RandomNext();                  // 0..kRandomMax
// a + r / 32768 * (b - a): uniform in [a, b); a when a == b, drawing nothing.
float RandomFloat(float a, float b);
// RandomFloat(a, b + 0.99) truncated toward zero: a..b inclusive, b slightly
// less likely; a when a == b, drawing nothing.
int RandomInt(int a, int b);

// min when value < min, else max when value > max (tested in that order).
float ClampFloat(float value, float minValue, float maxValue);
int ClampInt(int value, int minValue, int maxValue);
// Doubles base (1 when 0) until it is at least n.
unsigned NextPowerOfTwo(unsigned n, unsigned base);

// --- File names -------------------------------------------------------------
// '\' and '/' both separate folders. Out buffers hold kPathBufferSize chars.

// The path up to its last separator (removed); empty when there is none.
void GetDirectoryPart(char* out, const char* path);
// The text after the last separator, or the whole path; an empty path leaves
// out as it was.
void GetFileNamePart(char* out, const char* path);
void GetFileNamePartString(EngineString& out, const char* path);
// Replaces the file name's extension (the text after its last '.') or
// appends "." + extension. A dot in a folder name, or a leading dot of the
// file name, is not an extension.
void SetExtension(char* path, const char* extension);
void SetExtensionString(EngineString& path, const char* extension);
// extension carries its dot. Nothing when the path already ends with it (in
// any letter case); else overwrites a dot among the file name's last three
// characters, else appends.
void ForceExtension(char* path, const char* extension);

// Copies source to folder + fileName (joined as given: the folder carries its
// own separator); fails when the target exists.
bool CopyFileToFolder(const char* source, const char* folder, const char* fileName);
// True when the current folder can be set to path; the current folder is
// restored afterwards.
bool FolderExists(const char* path);
bool SetCurrentFolder(const char* path);
// buffer holds kPathBufferSize characters; empty (and false) on failure.
bool GetCurrentFolder(char* buffer);

// --- Messages and the window title --------------------------------------------
// "Error opening file: %s" (cut to 127 characters), caption "Load Error".
void ShowLoadError(const char* path);
// The text with the caption "Error".
void ShowError(const char* text);
void SetMainWindowTitle(const char* text);

// --- Settings values ("registry") ----------------------------------------------
using RegistryKey = SettingsKey*;
// missing := 1; opens the subkey, creating it when it is not there. Only when
// it already existed and holds valueName as a double word are value set and
// missing cleared. Returns the open key (null when it cannot be opened); the
// caller closes it.
RegistryKey RegistryReadDword(const char* subkey, const char* valueName, DWORD& value, int& missing);
bool RegistryWriteDword(RegistryKey key, const char* valueName, DWORD value);
void RegistryClose(RegistryKey key);
