// The registries' shared list: lookups and clone groups in registration
// order, and a shutdown that deletes every object once, whether the objects
// unregister themselves or delete one another meanwhile.
#include "core/Registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Item {
    static inline Registry<Item>* registry = nullptr;
    static inline std::vector<std::string> deleted;
    Item(std::string name_, int group_) : name(std::move(name_)), group(group_) { registry->Add(this); }
    ~Item()
    {
        deleted.push_back(name);
        // The owner of a registered part deletes it, as a mesh does its
        // shadow volume.
        delete part;
        registry->Remove(this);
    }
    std::string name;
    int group;
    Item* part = nullptr;
};

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Item::registry = &registry;
        Item::deleted.clear();
    }
    Registry<Item> registry;
};

TEST_F(RegistryTest, FindsAndGroupsInRegistrationOrder)
{
    Item a("a", 1), b("b", 2), c("c", 1), d("a", 1);
    EXPECT_EQ(registry.FindFirst([](const Item& i) { return i.name == "a"; }), &a);
    EXPECT_EQ(registry.FindFirst([](const Item& i) { return i.name == "z"; }), nullptr);
    std::vector<Item*> clones;
    registry.CollectClones(&c, clones, true, [](const Item& i) { return i.group; });
    EXPECT_EQ(clones, (std::vector<Item*>{&c, &a, &d}));
    clones.clear();
    registry.CollectClones(&b, clones, false, [](const Item& i) { return i.group; });
    EXPECT_TRUE(clones.empty());
    EXPECT_TRUE(registry.Remove(&b));
    EXPECT_FALSE(registry.Remove(&b));
    EXPECT_EQ(registry.GetCount(), 3);
}

TEST_F(RegistryTest, DeleteAllDeletesEachOnceWhileTheyUnregisterAndDeleteEachOther)
{
    auto* first = new Item("first", 0);
    auto* part = new Item("part", 0);
    first->part = part;
    auto* owner = new Item("owner", 0);
    owner->part = new Item("owner's part", 0);
    new Item("last", 0);
    registry.DeleteAll();
    EXPECT_EQ(Item::deleted, (std::vector<std::string>{"first", "part", "owner", "owner's part", "last"}));
    EXPECT_EQ(registry.GetCount(), 0);
    EXPECT_FALSE(registry.IsClearing());
    // The registry works on after a shutdown.
    Item again("again", 0);
    EXPECT_EQ(registry.GetCount(), 1);
}

}  // namespace
