// ShareGroup: the set of objects made from one original that share nothing
// to free but their identity (a light, camera node or sound node and its
// clones; the sounds of one file, whose samples their voices share). Owned
// together by its members through a shared_ptr; its address tells sets
// apart and gives clone indices their scope. Parts that must be freed go in
// a record held by a shared_ptr instead (MeshSharedParts, SplineArrays).
#pragma once

#include <memory>

class ShareGroup {
public:
    static ShareGroup Make()
    {
        ShareGroup group;
        group.token = std::make_shared<const int>(0);
        return group;
    }
    explicit operator bool() const { return bool(token); }
    const void* Id() const { return token.get(); }
    // How many other members the set has; 0 for the last one.
    int Others() const { return token ? int(token.use_count()) - 1 : 0; }
    void Leave() { token.reset(); }

private:
    std::shared_ptr<const int> token;
};
