// UIGenericControl: the stand-in of a control kind whose own class is not
// built yet. It reads the common keys like every control and keeps each
// other key of its block with its value text verbatim, writing them back
// after the common keys, so a form file round-trips without losing data.
#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "ui/UIBaseControl.h"
#include "ui/UIControlKinds.h"

class MemoryFile;

class UIGenericControl final : public UIBaseControl {
public:
    UIGenericControl(UIForm* form, int32_t typeCode);
    ~UIGenericControl() = default;

    // Reads the block's keys up to its "}".
    void Read(MemoryFile& file);
    void Write(const char* keyword, std::ostream& out) const;

    // The block's own keys in file order, each with its value text.
    const std::vector<std::pair<std::string, std::string>>& GetOwnKeys() const { return ownKeys; }

private:
    std::vector<std::pair<std::string, std::string>> ownKeys;
};

// The kind-table entry that keeps a kind's blocks as generic controls: for a
// kind whose class is not built, and for tests of the generic path.
UIBaseControl* ReadGenericControl(UIForm* form, int32_t type, MemoryFile& file);
void WriteGenericControl(const UIBaseControl& control, std::ostream& out);
void DeleteGenericControl(UIBaseControl* control);

template <int32_t Type>
constexpr UIControlKind GenericControlKind(const char* keyword)
{
    return {
        keyword,
        [](UIForm* form, MemoryFile& file, const char*, MediaArchive*) { return ReadGenericControl(form, Type, file); },
        WriteGenericControl, DeleteGenericControl};
}
