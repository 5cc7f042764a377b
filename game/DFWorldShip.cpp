// The player's side of a game as the world keeps it: a new ship into the
// field with the world's loadout, and the steps the ship's own code hooks
// into (the upgrade ladder, the looping sounds on pause).
#include "effects/Particles.h"
#include "game/DFWorld.h"
#include "game/WorldTemplates.h"
#include "game/entities/DFShip.h"
#include "game/entities/EntityTypes.h"
#include "game/levels/DFLevel.h"
#include "game/screens/InGameHud.h"
#include "game/shell/DFGame.h"
#include "physics/PhysicsObject.h"
#include "scene/MeshKV.h"
#include "scene/Scene.h"

DFShip* DFWorld::SpawnShip(bool force, bool restore)
{
    if (ship && !force && !restore) return nullptr;
    const D3DXVECTOR3 origin{0.0f, 0.0f, 0.0f};
    if (!restore) {
        // A new ship skips the rest of the wave that was under way.
        if (level) level->SkipCurrentScript();
        if (spawnBlastArmed) FireBomb(origin, 1, false, false);
        const D3DXVECTOR3 blue{0.5f, 0.5f, 1.0f};
        Emit(kParticleWarpRippleSml, origin, &blue);
        RadialForce(origin, 50.0f, 200.0f, false);
        invulnerableTime = 1.0f;
        respawnPromptClock = 0.0f;
    }
    if (ship) {
        delete ship;
        ship = nullptr;
    }
    if (!restore) {
        if (lives != 0) --lives;
        if (UIForm* inGame = game ? game->GetForm(kFormInGame) : nullptr) UpdateLivesDisplay(inGame);
    }
    MeshKV* clone = CloneTemplate(kMeshShip, origin);
    if (!clone) return nullptr;
    ship = new DFShip(game, this, kEntityShip, NextId(), 1, clone);
    entities.push_back(ship);
    scene->AddRenderObject(clone);
    if (PhysicsObject* body = clone->GetPhysicsObject()) {
        body->SetPosition(origin);
        body->SetUserData(0, ship);
    }
    std::copy(std::begin(loadout.weapons), std::end(loadout.weapons), ship->weapons);
    std::copy(std::begin(loadout.cooldownFactors), std::end(loadout.cooldownFactors), ship->cooldownFactors);
    ship->turnRate = loadout.turnRate;
    ship->autopilot = loadout.autopilot != 0;
    if (!restore && game) game->PlaySound(kSoundShipRespawn, 0.0f, false, 0.0f, nullptr);
    if (PhysicsObject* body = clone->GetPhysicsObject()) body->SetCollision(true);
    multiplier = 1;
    multiplierDirty = true;
    return ship;
}

void DFWorld::UpgradeStep() {}

void DFWorld::StopLoopingSounds() {}
