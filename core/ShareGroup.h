// ShareGroup: the set of objects sharing one loaded asset's parts (a mesh and
// its clones, the sounds or textures of one file). Owned together by its
// members through a shared_ptr and freed with the last of them; its address
// tells sets apart, and the number of other members says who frees the parts.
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
