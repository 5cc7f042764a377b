// Registry: the list every engine registry keeps of the live objects of one
// kind, in registration order. It owns nothing while they live: an object
// adds itself when made and removes itself when deleted. At shutdown
// DeleteAll deletes what is still registered with the clearing flag set: the
// list is empty meanwhile, and a removal (an object unregistering itself, or
// one deleted by another's destructor) only empties its entry among those
// being deleted, so each object is deleted exactly once.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

template <class T>
class Registry {
public:
    void Add(T* object) { entries.push_back(object); }
    // Takes out the first entry equal to object; false when there is none.
    bool Remove(T* object)
    {
        if (clearing) {
            const auto dead = std::find(dying.begin(), dying.end(), object);
            if (dead != dying.end()) {
                *dead = nullptr;
                return true;
            }
        }
        const auto it = std::find(entries.begin(), entries.end(), object);
        if (it == entries.end()) return false;
        entries.erase(it);
        return true;
    }
    // The first registered object match accepts, or null.
    template <class Match>
    T* FindFirst(Match match) const
    {
        for (T* object : entries)
            if (match(*object)) return object;
        return nullptr;
    }
    // The other objects whose share key (the counter or group they share
    // with their clones) equals object's, after object itself when asked.
    template <class Out, class ShareKey>
    void CollectClones(const T* object, std::vector<Out*>& out, bool includeSelf, ShareKey shareKey) const
    {
        if (includeSelf) out.push_back(const_cast<T*>(object));
        for (T* other : entries)
            if (other != object && shareKey(*other) == shareKey(*object)) out.push_back(other);
    }
    // Call it where T is a complete type, so that its destructor runs.
    void DeleteAll()
    {
        static_assert(sizeof(T) > 0, "deleting an incomplete type skips its destructor");
        clearing = true;
        dying.swap(entries);
        for (size_t i = 0; i < dying.size(); ++i) {
            T* object = dying[i];
            dying[i] = nullptr;
            delete object;
        }
        dying.clear();
        dying.shrink_to_fit();
        clearing = false;
    }
    // Forgets every entry without deleting any.
    void Clear() { entries.clear(); }
    bool IsClearing() const { return clearing; }
    int GetCount() const { return int(entries.size()); }
    // In registration order.
    const std::vector<T*>& GetAll() const { return entries; }

private:
    std::vector<T*> entries;
    std::vector<T*> dying;  // while clearing: those still to delete
    bool clearing = false;
};
