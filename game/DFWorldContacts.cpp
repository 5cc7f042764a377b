// The world's contact pairs: which pairs of collision categories meet in the
// game and which pass through each other. Categories: 1 the ship and pods,
// 2 enemy shots, 3 asteroids and debris, 4 player shots, 5 enemies,
// 6 pickups, 7 bombs and the spawn blast, 8 bosses, turrets and beams.
#include "game/DFWorld.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsWorld.h"

namespace {
struct CategoryPair {
    int a, b;
    bool meet;  // true: DFWorld::OnContact decides; false: they pass through
};
// In the order they are filed; a pair and its mirror are one entry, and
// (1, 1) has none (the physics world's rule for unlisted pairs holds).
constexpr CategoryPair kPairs[] = {
    {1, 4, false}, {3, 5, false}, {4, 4, false}, {5, 5, false}, {5, 8, false}, {2, 2, false}, {2, 3, false},
    {3, 8, false}, {2, 8, false}, {7, 8, false}, {8, 8, false}, {6, 6, false}, {2, 6, false}, {3, 6, false},
    {4, 6, false}, {5, 6, false}, {6, 8, false}, {1, 2, true},  {2, 4, true},  {2, 5, true},  {3, 4, true},
    {4, 8, true},  {4, 5, true},  {1, 5, true},  {1, 3, true},  {1, 6, true},  {1, 8, true},  {3, 3, true},
    {1, 7, true},  {2, 7, true},  {3, 7, true},  {4, 7, true},  {5, 7, true},  {6, 7, true},  {7, 7, false},
};

DFEntity* EntityOf(PhysicsObject* object)
{
    return object ? static_cast<DFEntity*>(*object->GetUserDataSlot(0)) : nullptr;
}
}  // namespace

void DFWorld::RegisterContactPairs()
{
    for (const CategoryPair& pair : kPairs)
        PhysicsWorld::SetPairCallback(pair.a, pair.b, pair.meet ? &DFWorld::OnContact : &NoContact);
}

bool DFWorld::OnContact(PhysicsObject* a, PhysicsObject* b, dContact& contact)
{
    // A template, or any body that carries no entity, is not part of the game.
    if (!EntityOf(a) || !EntityOf(b)) return false;
    return DefaultContactSurface(a, b, contact);
}
