// The world's tick and drawing: DFWorld::Update, on the player's command it
// is handed, runs every entity, the play scene and the world's clocks,
// attract mode, the level, the head-up display, the respawn, pause and bomb
// the command asks for, the game-speed ramp and the screen cover, in that
// fixed order; DFWorld::Render draws the play scene over the host's with the
// wrap duplicates, the health bars and the cover.
//
// Time: entity updates, the level and the display take the unscaled step;
// the play scene and the world's own clocks (flattening, invulnerability,
// the level-end pull) take the step times the game speed.
#include <algorithm>

#include "core/Math.h"
#include "core/Random.h"
#include "effects/Particles.h"
#include "game/entities/DFBullet.h"
#include "game/entities/DFShip.h"
#include "game/entities/EntityTypes.h"
#include "game/entities/WorldTemplates.h"
#include "game/levels/DFLevel.h"
#include "game/shell/DFGame.h"
#include "game/shell/DFProfile.h"
#include "game/shell/StatusMessages.h"
#include "game/world/DFWorld.h"
#include "game/world/PlayerInput.h"
#include "physics/PhysicsWorld.h"
#include "render/Render2D.h"
#include "scene/MeshKV.h"
#include "scene/Scene.h"
#include "ui/UIForm.h"
#include "ui/UIImports.h"

namespace {
// One pass over a list: every entry updates, those that ask to go retire
// after the pass. Entities made during the pass update from the next tick
// on; one taken out during the pass (a beam its turret drops) moves the
// later ones down a place. done: the world's list kept from pass to pass.
template <class T>
void RunEntityPass(DFWorld& world, std::vector<std::unique_ptr<T>>& list, float dt, std::vector<DFEntity*>& done)
{
    done.clear();
    const size_t count = list.size();
    for (size_t i = 0; i < count && i < list.size(); ++i)
        if (list[i]->Update(dt)) done.push_back(list[i].get());
    for (DFEntity* entity : done) world.Retire(entity);
}

// The attract field: one big asteroid a tick until the weight reaches this.
constexpr int32_t kAttractWeight = 50;

D3DXVECTOR3 ShipPosition(const DFShip* ship)
{
    D3DXVECTOR3 p{0.0f, 0.0f, 0.0f};
    if (ship->mesh) ship->mesh->GetPosition(&p, false);
    return p;
}
}  // namespace

void DFWorld::Update(float dt, const PlayerCommand& command)
{
    ++updates;
    lastStep = dt;
    events.clear();
    inputMode = command.inputMode;
    // The player's ship flies by the command in this tick's entity pass.
    if (ship) ship->SetPlayerCommand(command);
    if (!paused) UpdatePlay(dt);
    if (attractMode) UpdateAttract(dt);
    if (!attractMode && level && ship && level->running && !paused) UpdateLevel(dt);
    if (!attractMode) UpdateDisplay();
    if (shakeRemaining != 0.0f) UpdateShake(dt);
    // The upgrade burst follows the ship while it plays.
    Particles* upgrade = particleTemplates.empty() ? nullptr : particleTemplates[kParticleUpgrade];
    if (ship && upgrade && upgrade->GetLiveCount() > 0) upgrade->SetPosition(ShipPosition(ship));
    UpdateRespawnClick(dt, command);
    UpdatePauseKeys(command);
    UpdateBombKey(command);
    // A lowered game speed climbs back to 1 at 0.4 per second.
    if (timeScaleRamp && timeScale < 1.0f) {
        timeScale = std::min(timeScale + dt * 0.4f, 1.0f);
        if (g_PhysicsWorld) g_PhysicsWorld->SetTimeScale(timeScale);
    }
    UpdateCover(dt);
}

void DFWorld::UpdatePlay(float dt)
{
    const float scaled = dt * timeScale;
    RunEntityPass(*this, playerBullets, dt, retiring);
    scene->Update(scaled);
    RunEntityPass(*this, entities, dt, retiring);
    flattenClock += scaled;
    if (flattenClock >= 1.0f) {
        flattenClock = 0.0f;
        FlattenToPlane();
    }
    if (invulnerableTime != 0.0f) invulnerableTime = std::max(invulnerableTime - scaled, 0.0f);
    BuildWrapDuplicates();
    if (!ship && lives != 0) {
        respawnPromptClock += dt;
        if (respawnPromptClock > 8.0f) {
            respawnPromptClock = 0.0f;
            Announce(kEventStatus, kStatusLaunchPrompt, 1.0f);
        }
    }
    UpdateScoreThresholds();
    if (ship && !attractMode) UpdatePlayTime(dt);
}

void DFWorld::UpdateScoreThresholds()
{
    // Each threshold at most once a tick: a jump over two is caught up on
    // the next tick.
    if (score >= nextUpgradeScore) UpgradeStep();
    // An extra life or bomb: its threshold moves on, its message and (in a
    // game being played) the fanfare, its pictures.
    auto extra = [&](int32_t& count, uint32_t& threshold, uint32_t step, int message, WorldEventKind changed) {
        if (score < threshold) return;
        ++count;
        threshold += step;
        Announce(kEventStatus, message, 1.0f);
        if (game && game->IsPlaying()) game->PlaySound(kSoundNewHighScore, 0.0f, false, 0.0f, nullptr);
        Announce(changed);
    };
    extra(lives, nextLifeScore, 10000, kStatusExtraLife, kEventLives);
    extra(bombs, nextBombScore, 5000, kStatusExtraBomb, kEventBombs);
}

void DFWorld::UpdatePlayTime(float dt)
{
    tipClock += dt;
    if (tipClock < 1.0f) return;
    tipClock -= 1.0f;
    ++secondsPlayed;
    if (++tipCounter < 10) return;
    tipCounter = 0;
    // Tips are for a game being played, never for a backdrop behind the
    // menus or the credits.
    if (game && game->IsPlaying()) ShowNextTip();
}

void DFWorld::ShowNextTip()
{
    DFProfile* profile = game->GetCurrentProfile();
    if (!profile || !profile->AreTipsEnabled()) return;
    const int tip = profile->GetNextTip();
    if (tip < 0 || tip >= game->GetTipCount()) return;
    // The next tip only once this one is on the screen.
    if (Announce(kEventTip, tip)) profile->SetNextTip(tip + 1);
}

void DFWorld::RespawnDemoShip(float dt, float delay)
{
    if (ship) return;
    attractRespawnClock += dt;
    if (attractRespawnClock <= delay) return;
    attractRespawnClock = 0.0f;
    SpawnShip(false, false);
    spawnBlastArmed = true;
    if (ship) ship->autopilot = true;
}

void DFWorld::UpdateAttract(float dt)
{
    RespawnDemoShip(dt, 1.0f);
    if (hostileWeight >= kAttractWeight) return;
    // A big asteroid from 55 units out, heading roughly at the centre.
    const float dx = RandomFloat(-1.0f, 1.0f);
    const float dz = RandomFloat(-1.0f, 1.0f);
    const D3DXVECTOR3 d{dx, 0.0f, dz};
    const D3DXVECTOR3 p = (VectorIsZero(d) ? D3DXVECTOR3{0.0f, 0.0f, 1.0f} : VectorNormalize(d)) * 55.0f;
    const float speed = RandomFloat(5.0f, 10.0f);
    const float yaw = RandomFloat(-0.4f, 0.4f);
    const D3DXVECTOR3 velocity =
        RotateVectorByQuaternion(VectorNormalize(-p) * speed * 0.25f, QuaternionFromYawPitchRoll(yaw, 0.0f, 0.0f));
    CreateAsteroid(kEntityAsteroidBig, p, velocity, -1, false);
}

void DFWorld::UpdateLevel(float dt)
{
    level->Update(this, dt);
    const float duration = level->GetDuration();
    const float progress = duration > 0.0f ? std::min(level->GetElapsed() / duration, 1.0f) : 1.0f;
    int ninths = 0;
    while (ninths < 9 && float(ninths + 1) / 9.0f <= progress) ++ninths;
    Announce(kEventProgress, ninths);
    const int mode = game ? game->GetGameMode() : kGameCampaign;
    const bool timeUp = level->running && level->GetElapsed() >= duration;
    if (mode == kGameCampaign && timeUp) {
        // Strays drift back in to be destroyed.
        levelEndClock += dt * timeScale;
        if (levelEndClock >= 1.0f) {
            levelEndClock = 0.0f;
            PullStraysInside(25.0f);
        }
    }
    if (mode == 0 && timeUp && hostileWeight <= 0) {
        level->running = false;
        Announce(kEventMissionWon);
    }
    // A challenge never ends by time: its hardest scripts play on.
    if (mode == 1 && level->running && level->GetPosition() >= level->GetOrderCount())
        level->StartAtDifficulty(6, true);
}

void DFWorld::UpdateDisplay()
{
    // A score or multiplier stays pending while no display shows it.
    if (scoreDirty && Announce(kEventScore, int32_t(score))) {
        scoreDirty = false;
        // Only a pilot's challenge is recorded (the level editor's test and
        // the demos are none, whatever mode was played before them): no
        // other beats the best.
        if (!hiScoreBeaten && score > uint32_t(hiScore) && game && game->GetGameMode() == kGameChallenge &&
            game->IsPilotsGameInPlay()) {
            hiScoreBeaten = true;
            Announce(kEventStatus, kStatusNewHiScore, 3.0f);
            game->PlaySound(kSoundNewHighScore, 0.0f, false, 0.0f, nullptr);
        }
        if (hiScoreBeaten) {
            hiScore = int32_t(score);
            Announce(kEventHiScore, hiScore);
        }
    }
    if (multiplierDirty && Announce(kEventMultiplier, int32_t(multiplier))) multiplierDirty = false;
    if (livesDirty) {
        livesDirty = false;
        Announce(kEventLives);
        Announce(kEventBombs);
    }
    if (upgradeDirty) {
        upgradeDirty = false;
        Announce(kEventUpgradeRefresh);
    }
}

void DFWorld::UpdateRespawnClick(float dt, const PlayerCommand& command)
{
    if (ship || lives == 0 || paused) return;
    if (respawnCooldown != 0.0f) respawnCooldown = std::max(respawnCooldown - dt, 0.0f);
    const UIForm* inGame = game ? game->GetForm(kFormInGame) : nullptr;
    if (!command.respawn || respawnCooldown != 0.0f || !inGame || !inGame->IsVisible()) return;
    TakeRespawnClick();
    SpawnShip(false, false);
    spawnBlastArmed = true;
    respawnCooldown = 1.0f;
}

void DFWorld::UpdatePauseKeys(const PlayerCommand& command)
{
    if (!command.pause) return;
    if (!ship && lives == 0) return;
    const UIForm* inGame = game ? game->GetForm(kFormInGame) : nullptr;
    UIForm* pause = game ? game->GetForm(kFormDlgPause) : nullptr;
    // While the pause form shows, its own handlers take the keys.
    if (!inGame || !inGame->IsVisible() || !pause || pause->IsVisible()) return;
    SetPaused(true);
    StopLoopingSounds();
    Announce(kEventPaused);
    game->PlaySound(kSoundUpgradeSuccess, 0.0f, false, 0.0f, nullptr);
    TakePauseKeys();
}

void DFWorld::UpdateBombKey(const PlayerCommand& command)
{
    if (!ship || ship->bombTimer != 0.0f || paused) return;
    // Enter is used up only where a bomb could drop.
    TakeBombKey();
    if (!command.bomb) return;
    if (bombs != 0) {
        ship->bombTimer = 1.0f;
        FireBomb(ShipPosition(ship), 2, true, true);
    } else if (game) {
        game->PlaySound(kSoundMenuWrong, 0.0f, false, 0.0f, nullptr);
    }
}

void DFWorld::UpdateCover(float dt)
{
    // Half dark behind the menus and after game over, clear in play.
    const UIForm* inGame = game ? game->GetForm(kFormInGame) : nullptr;
    const int state = inGame ? inGame->GetState() : kUIHidden;
    if (state == kUIHidden || state == kUIHiding || gameOver) {
        if (fadeAlpha < 0.5f)
            fadeAlpha = std::min(fadeAlpha + dt, 0.5f);
        else
            fadeAlpha = std::max(fadeAlpha - dt, 0.5f);
    } else {
        fadeAlpha = std::max(fadeAlpha - dt, 0.0f);
    }
}

void DFWorld::MakeDrawingBuffers()
{
    for (const std::unique_ptr<MeshKV>& mesh : meshTemplates) mesh->MakeDeviceBuffers();
    scene->MakeMeshDeviceBuffers();
}

void DFWorld::Render()
{
    scene->Render(0, nullptr, nullptr, nullptr);
    // The same node drawn once more across the edge, then put back.
    for (const WrapDuplicate& duplicate : wrapDuplicates) {
        duplicate.node->SetPosition(duplicate.position);
        duplicate.node->Render(0);
        duplicate.node->SetPosition(duplicate.ownPosition);
    }
    DrawHealthBars();
    if (!g_Render2D) return;
    const IntSize layout = g_UIImports.window.layoutSize ? g_UIImports.window.layoutSize() : IntSize{800, 600};
    g_Render2D->DrawSolidRect({0, 0, layout.width, layout.height}, {0.0f, 0.0f, 0.0f}, fadeAlpha);
}
