// UnsavedWorkQuestion: the one question the editors ask before work that no
// file holds goes (a scene, the level editor's level or script, the camera
// recorder's flight), and what its answer lets happen; beside it, what they
// say of a file read only in part, and ask before a save replaces it. The
// editors above this layer ask through their own message boxes.
#pragma once

#include <functional>
#include <string>
#include <vector>

// Shows a question with the message-box type flags given (platform/
// MessageBox.h) and returns the button pressed: IDYES, IDNO, anything else
// cancels.
using AskQuestion = std::function<int(const char* question, unsigned type)>;

// Work that can be saved asks "Save the changes to <what> before <leaving>?"
// (Yes, No, Cancel): Yes saves it with save. Work that cannot (no save)
// asks "<What> is kept nowhere. Lose it by <leaving>?" (Yes, No). leaving
// says why it would go ("closing the editor"), "going on" when null. True
// when it may go: saved, or dropped by the answer; false when it stays: a
// question cancelled or that nobody saw, or a save that failed or was
// cancelled.
bool MayLetWorkGo(const std::string& what, const char* leaving, const AskQuestion& ask,
                  const std::function<bool()>& save);

// What an editor says of a file it opened that was read only in part (cut
// short, or damaged inside): "<file> was read only in part: a save replaces
// it with what was read".
std::string ReadInPartNotice(const std::string& file);
// Before a save replaces a file that was read only in part: "<file> was
// read only in part. Replace the whole file with what was read?" (Yes, No).
// True for Yes alone: any other answer, or a question nobody saw, leaves the
// file as it is.
bool MayReplaceFileReadInPart(const std::string& file, const AskQuestion& ask);

// The saves a close of several questions has settled, each with its file
// chosen: written in their order only once every question is answered and
// none called the close off, so that a Cancel at any of them leaves
// everything as it was. Every one is tried, also after one failed: a write
// adds the files it could not write to notWritten (its own, the objects a
// scene's save writes with it) and returns false when there were any.
using SettledSave = std::function<bool(std::vector<std::string>& notWritten)>;
using SettledSaves = std::vector<SettledSave>;
