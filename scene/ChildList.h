// ChildList: the child links of a scene node in attach order. Up to two live
// inside the node itself, more on the heap: most nodes have none, one or
// two, and marking a moved subtree then reads each child straight from its
// parent without a further load. Non-owning, like every hierarchy link.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

class RenderObject;

class ChildList {
public:
    ChildList() = default;
    ~ChildList() { Release(); }
    ChildList(const ChildList&) = delete;
    ChildList& operator=(const ChildList&) = delete;

    RenderObject** begin() { return Data(); }
    RenderObject** end() { return Data() + count; }
    RenderObject* const* begin() const { return Data(); }
    RenderObject* const* end() const { return Data() + count; }
    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    RenderObject* operator[](size_t i) const { return Data()[i]; }

    void push_back(RenderObject* child)
    {
        if (count == capacity) Grow();
        Data()[count++] = child;
    }
    // Removes the first entry equal to child, keeping the order of the rest;
    // false when there is none.
    bool Remove(const RenderObject* child)
    {
        RenderObject** d = Data();
        for (uint32_t i = 0; i < count; ++i)
            if (d[i] == child) {
                std::memmove(d + i, d + i + 1, (count - i - 1) * sizeof(RenderObject*));
                --count;
                return true;
            }
        return false;
    }
    // Hands the entries to other (emptied first) and leaves this list empty.
    void MoveTo(ChildList& other)
    {
        other.Release();
        other.count = count;
        other.capacity = capacity;
        std::memcpy(&other.storage, &storage, sizeof storage);
        count = 0;
        capacity = kInline;
    }

private:
    static constexpr uint32_t kInline = 2;
    bool OnHeap() const { return capacity > kInline; }
    RenderObject** Data() { return OnHeap() ? storage.heap : storage.local; }
    RenderObject* const* Data() const { return OnHeap() ? storage.heap : storage.local; }
    void Grow()
    {
        const uint32_t newCapacity = capacity * 2;
        auto** bigger = new RenderObject*[newCapacity];
        std::memcpy(bigger, Data(), count * sizeof(RenderObject*));
        Release();
        storage.heap = bigger;
        capacity = newCapacity;
    }
    void Release()
    {
        if (OnHeap()) delete[] storage.heap;
        capacity = kInline;
    }

    union Storage {
        RenderObject* local[kInline];
        RenderObject** heap;
    } storage{};
    uint32_t count = 0;
    uint32_t capacity = kInline;
};
