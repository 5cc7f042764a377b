// ClonePtr: an owning pointer whose copy owns a copy of the object. Copying
// the owner gives the copy its own object, made from the source's by the
// Copier (by default T's copy constructor); moving hands the object on; the
// last owner deletes it. For parts every copy of their owner has its own of,
// such as a control's images, which share their device texture through
// Texture's copy constructor while each keeps its own position and colour;
// the owner's copy constructor can then be defaulted.
#pragma once

#include <memory>
#include <utility>

// Puts object in place of what owner (a ClonePtr or a unique_ptr) holds: the
// old object is deleted when deleteOld, else its other holder, the caller,
// keeps it. The object already held changes nothing.
template <class Owner, class T>
void ReplaceOwned(Owner& owner, T* object, bool deleteOld)
{
    if (owner.get() == object) return;
    if (!deleteOld) owner.release();
    owner.reset(object);
}

template <class T>
struct CopyConstruct {
    T* operator()(const T& source) const { return new T(source); }
};

template <class T, class Copier = CopyConstruct<T>>
class ClonePtr {
public:
    ClonePtr() = default;
    // Takes ownership.
    explicit ClonePtr(T* object) : owned(object) {}
    ClonePtr(const ClonePtr& other) : owned(other ? Copier()(*other) : nullptr) {}
    ClonePtr(ClonePtr&&) noexcept = default;
    ClonePtr& operator=(const ClonePtr& other)
    {
        if (this != &other) owned.reset(other ? Copier()(*other) : nullptr);
        return *this;
    }
    ClonePtr& operator=(ClonePtr&&) noexcept = default;

    T* get() const { return owned.get(); }
    T* operator->() const { return owned.get(); }
    T& operator*() const { return *owned; }
    explicit operator bool() const { return owned != nullptr; }

    // Deletes the object owned (if any) and takes the new one.
    void reset(T* object = nullptr) { owned.reset(object); }
    // Gives up the object without deleting it.
    T* release() { return owned.release(); }

private:
    std::unique_ptr<T> owned;
};
