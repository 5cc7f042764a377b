// UndoRecord: one action of the editor's undo stack, as the handlers that
// apply it read it: the action code and the new and old values, each inline
// (colours, small values) and as a pointer to the value (bytes, floats).
#pragma once

#include <cstdint>

struct UndoRecord {
    int32_t action = 0;
    uint32_t newValue = 0;
    void* newValuePtr = nullptr;
    uint32_t oldValue = 0;
    void* oldValuePtr = nullptr;
};
