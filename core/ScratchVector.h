// ScratchVector: a list a function fills and drops on every call (the nodes
// of a hierarchy, the clone indices taken), borrowed empty from the calling
// thread's spare list of its type and given back with its room when the scope
// ends. Once the spare has grown to the largest list asked for, filling one
// allocates nothing. A borrower nested inside another gets a list of its own
// (which then becomes the spare).
#pragma once

#include <utility>
#include <vector>

template <class T>
class ScratchVector {
public:
    ScratchVector() : list(std::move(Spare())) { list.clear(); }
    ~ScratchVector()
    {
        std::vector<T>& spare = Spare();
        if (list.capacity() > spare.capacity()) spare = std::move(list);
    }
    ScratchVector(const ScratchVector&) = delete;
    ScratchVector& operator=(const ScratchVector&) = delete;

    std::vector<T>& operator*() { return list; }
    std::vector<T>* operator->() { return &list; }

private:
    // One spare list per thread and element type: the scratch lists are
    // per-thread state by nature, and a global of each type keeps their room
    // from call to call.
    static std::vector<T>& Spare()
    {
        thread_local std::vector<T> spare;
        return spare;
    }
    std::vector<T> list;
};
