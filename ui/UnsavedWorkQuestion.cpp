/*
 * Builds the question texts for unsaved or partly read work and turns the button pressed into a
 * yes or no on letting the work or the file go.
 */
#include "ui/UnsavedWorkQuestion.h"

#include <cctype>

#include "platform/MessageBox.h"

bool MayLetWorkGo(const std::string& what, const char* leaving, const AskQuestion& ask,
                  const std::function<bool()>& save)
{
    const std::string why = leaving ? leaving : "going on";
    if (!save) {
        std::string subject = what;
        // The subject starts the sentence, so it is capitalised; "scene" becomes "Scene is kept
        // nowhere. Lose it by going on?". The unsigned char cast keeps toupper defined for bytes
        // above 127.
        if (!subject.empty()) subject[0] = char(std::toupper(static_cast<unsigned char>(subject[0])));
        const std::string question = subject + " is kept nowhere. Lose it by " + why + "?";
        // No, or a question nobody saw: the work stays.
        return ask && ask(question.c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES;
    }
    const std::string question = "Save the changes to " + what + " before " + why + "?";
    // No ask counts as Cancel. Yes returns save's result, so a failed save keeps the work.
    switch (ask ? ask(question.c_str(), MB_YESNOCANCEL | MB_ICONQUESTION) : IDCANCEL) {
    case IDYES: return save();
    case IDNO: return true;
    // Cancel, or a question nobody saw: the work stays.
    default: return false;
    }
}

std::string ReadInPartNotice(const std::string& file)
{
    return file + " was read only in part: a save replaces it with what was read";
}

bool MayReplaceFileReadInPart(const std::string& file, const AskQuestion& ask)
{
    const std::string question = file + " was read only in part. Replace the whole file with what was read?";
    return ask && ask(question.c_str(), MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
}
