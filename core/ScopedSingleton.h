// ScopedSingleton: one engine singleton (g_X) for a scope, for the tests,
// fuzzers and benchmarks that need a few of them rather than the whole set
// EngineServices makes. It constructs T into the global and, when it goes,
// deletes it and nulls the global. A global that is already set is left
// alone: nothing is made, and that one is never deleted. Fixtures that make
// theirs in SetUp hold it in a std::optional and emplace it there.
#pragma once

#include <utility>

template <class T>
class ScopedSingleton {
public:
    template <class... Args>
    explicit ScopedSingleton(T*& global_, Args&&... args) : global(global_)
    {
        if (!global) global = made = new T(std::forward<Args>(args)...);
    }
    ~ScopedSingleton() { Reset(); }
    ScopedSingleton(const ScopedSingleton&) = delete;
    ScopedSingleton& operator=(const ScopedSingleton&) = delete;

    // Deletes the one this made, now; a global that no longer holds it was
    // handed on by someone else and is theirs.
    void Reset()
    {
        if (made && global == made) {
            delete made;  // as the program does: the global still set while it goes
            global = nullptr;
        }
        made = nullptr;
    }
    // Whether this made the global (false when one was there already).
    bool Made() const { return made != nullptr; }

private:
    T*& global;
    T* made = nullptr;
};
