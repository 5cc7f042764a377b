// DFWorld: the playing field. It owns every entity and its own play scene,
// in which they are drawn over the host's background scene; the mesh and
// particle templates every entity and effect is cloned from; the level; and
// the game state around the ship (score, multiplier, lives, bombs, upgrade
// thresholds, pause, game speed, attract mode). Built once by the game mode
// after the shell; a game starts, restarts and ends with Reset. What the
// display shows of it the world announces as events (WorldEvents.h), which
// the head-up display, its listener, shows.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/MathTypes.h"
#include "game/entities/EntityWorld.h"
#include "game/entities/PlayerCommand.h"
#include "game/entities/ShipLoadout.h"
#include "game/levels/LevelHost.h"
#include "game/world/WorldEvents.h"
#include "scene/StageTextureLoan.h"

class DFAsteroid;
class DFBullet;
class DFCurrency;
class DFEnemy;
class DFEntity;
class DFGame;
class DFLevel;
class DFProfile;
class DFShip;
class MediaArchive;
class MemoryFile;
class MeshKV;
class Particles;
class PhysicsObject;
class RenderObject;
class Scene;
struct dContact;
struct EntityLinkFixup;

// A draw duplicate of an entity that overlaps a play-area edge: the node is
// drawn once more at the opposite edge, then put back where it was.
struct WrapDuplicate {
    D3DXVECTOR3 ownPosition;
    D3DXVECTOR3 position;
    RenderObject* node = nullptr;
};

class DFWorld final : public LevelHost, public EntityWorld {
public:
    // Builds the play scene over the camera of the host's current scene,
    // loads the templates, registers the contact pairs and the step's end
    // with the physics world and starts a fresh game with three asteroids.
    DFWorld(DFGame* game_, Scene* hostScene);
    // Removes the entities (no deaths), then the play scene, the level and
    // the templates.
    ~DFWorld();
    DFWorld(const DFWorld&) = delete;
    DFWorld& operator=(const DFWorld&) = delete;

    // A new game: every entity, shot and effect goes without its death
    // effects; score, lives, bombs and thresholds start again; the play area
    // is measured; with ring, three big asteroids drift in. The hi-score,
    // attract mode, pause, game speed and level stay. Then the status line
    // names the level (and a challenge's best to beat).
    void Reset(bool ring);
    // Removes every entity and shot without a death, so that no death effect
    // runs and no sound plays.
    void ClearEntities();
    void SetPaused(bool p);

    // What the screens ask of the world.
    // Play goes on after the pause screen: unpaused, and the game speed,
    // the physics world's too, ramps up again from standstill.
    void Resume();
    // The game speed ramps up again from standstill; the physics world's
    // follows as the ramp runs.
    void RampUpFromStandstill() { timeScale = 0.0f; }
    // A saved game continued comes back from standstill to full speed,
    // whatever ramp its state holds: one saved with the ramp held off (as
    // earlier builds saved a game the level panel stood over) ramps too.
    void ContinueFromStandstill()
    {
        timeScaleRamp = true;
        RampUpFromStandstill();
    }
    // The menus' demo ship flies itself, with the attract loadout.
    void StartAttract();
    // Ends the attract mode; false when it was not running.
    bool EndAttract();
    // A fresh field behind the menus: no ring, at full speed with the speed
    // ramp on, under full cover.
    void ResetForMenus();
    // The cover lifts at once (the attract demos show uncovered).
    void Uncover() { fadeAlpha = 0.0f; }
    // An attract demo never runs out of lives or bombs.
    void KeepStocked(int32_t minimum);
    // The score to beat in the next game.
    void SetHiScore(int32_t best) { hiScore = best; }
    // What the level's scripts ask of the world (LevelHost.h): the enemies
    // with their own weapons and the type's health, nothing quiet.
    void SpawnAsteroid(int type, const D3DXVECTOR3& position, const D3DXVECTOR3& velocity) override;
    void SpawnEnemy(int type, const D3DXVECTOR3& position, const D3DXVECTOR3& velocity) override;
    bool IsCampaignPlay() const override;
    void AnnounceLastWave(float seconds) override;
    // Lets the level held go (deleted unless the level editor keeps it too),
    // keeps the one given.
    void SetLevel(DFLevel* newLevel);
    void SetLevel(std::shared_ptr<DFLevel> newLevel) { level = std::move(newLevel); }
    DFLevel* GetLevel() const { return level.get(); }
    // The level held, for a holder that keeps it beyond the world's use of
    // it (the level editor's edited level outlives a launch and the game).
    std::shared_ptr<DFLevel> ShareLevel() const { return level; }
    // A game goes on in the world, whichever screen stands over it: its
    // level runs, and the ship or a life is left; the attract demos are no
    // game. What a save of the game in progress can keep.
    bool IsGameGoingOn() const;
    // ... and it is being played: the in-game screen is up.
    bool IsGameInProgress() const;

    // One tick (the unscaled step) on the player's command of this tick
    // (PlayerInput.h), whose device the world keeps as its input mode and
    // which the player's ship flies by: shots, play scene, entities and the
    // world's clocks unless paused, attract spawning, the level, the display,
    // shake, and the command's respawn, pause and bomb, the speed ramp and
    // the cover.
    void Update(float dt, const PlayerCommand& command);
    // The play scene, its wrap duplicates, the health bars and the cover.
    void Render();
    // Makes the device buffers of the templates, whose clones play draws,
    // and of the play scene's meshes, so that no first draw in play
    // allocates: done as a game starts, not before the splash.
    void MakeDrawingBuffers();
    // The bounds follow a new window size only at the next new game.
    void OnResize() {}

    // Ship spawn, lives and thresholds. A new ship at the origin with the
    // world's loadout; null when one exists and neither flag is set.
    DFShip* SpawnShip(bool force, bool restore);
    // A pod beside the ship, flown by the autopilot and passing through
    // everything; null without a ship or when it has four. Quiet: no ripple.
    DFShip* SpawnPod(bool quiet);
    // The ship leaves with a ripple, a sound, a shake and a push; lives stay.
    void WarpOutShip();
    // A demo without a ship gets a new one flown by the autopilot once the
    // respawn clock has passed the delay (attract mode, the credits).
    void RespawnDemoShip(float dt, float delay);
    // The next row of the weapon ladder: a loadout change, or a pod at the top.
    void UpgradeStep();
    // The last ship lost: the level stops and the post-game screen follows.
    void GameOver();
    // The achievements this game earned, into the list and ORed into the
    // profile's bits.
    void EvaluateAchievements(DFProfile* profile, std::vector<int>& earned);
    // Silences the ship's and enemies' looping sounds when the game pauses;
    // a ship still charging or boosting starts them again on its next tick.
    void StopLoopingSounds();

    // Factories. The next entity id.
    int NextId() { return nextId++; }
    // Types 3-9, 29, 30; null for any other type. Health -1 takes the type's
    // default; another health also sets both wrap flags to wrap.
    DFAsteroid* CreateAsteroid(int type, const D3DXVECTOR3& position, const D3DXVECTOR3& velocity, int health_,
                               bool wrap) override;
    // Type 2 or 31, in the play scene but not placed; null for another type.
    DFCurrency* CreateCurrency(int type);
    // count pickups (at least one) scattered around the source, moving with it.
    void DropCurrency(const DFEntity* source, int type, unsigned count) override;
    // Kinds 0, 1, 2 and 4; null for any other. An enemy's shot joins the
    // entity list, the player's the player-bullet list.
    DFBullet* CreateBullet(int kind, float lifeFactor, bool fromEnemy, const D3DXVECTOR3& position,
                           const D3DXVECTOR3& direction, int ownerId) override;
    // Types 11-27; null for any other. Quiet makes no warp-in, sound, shake,
    // push or boss turrets.
    DFEnemy* CreateEnemy(int type, const D3DXVECTOR3& position, const D3DXVECTOR3& velocity, int weaponKind,
                         int health_, bool wrap, bool quiet) override;
    // Kind 1 the spawn body, kind 2 a bomb (takes one, never below 0); both
    // rise from below the plane and reach it after about a second.
    void FireBomb(const D3DXVECTOR3& position, int kind, bool loud, bool ring) override;
    // count big asteroids around the centre, 10 to 23 units out.
    void SpawnAsteroidRing(unsigned count);
    // Index 0..9 puts "background<index + 1>.jpg" on the current scene's
    // backdrop for a while (the level editor's test of a level shows its
    // picture so); nothing when that picture is up already. The backdrop's
    // own picture waits aside for TakeDownBackground.
    void SetBackground(int index, MediaArchive* archive);
    // The picture SetBackground put up goes, and the backdrop shows its own
    // again, in every scene that shows it: as another game takes the field
    // (a launch, a saved state loaded), and with the world. Nothing while
    // none is up.
    void TakeDownBackground();

    // Saved game states (DFWorldState.cpp). Appends a snapshot at the file's
    // write cursor: the entities (no section when there are none), the
    // level's progress and the 169-byte game-state block; the player's shots
    // are not kept. A null file writes nothing.
    void SaveState(MemoryFile* file);
    // The snapshot of a pilot's game as the game runs it: the clock is the
    // game's own. The ramp is held off only by a tool standing over the
    // field (the level panel, whose slider sets the speed meanwhile); the
    // game is then saved as it runs without it, the ramp on and at full
    // speed, where the ramp brings it. The world's own clock stays held.
    void SaveGameAsPlayed(MemoryFile* file);
    // Replaces the game with the snapshot at the file's cursor: a new game
    // without the ring, the entities made again by their factories (no
    // warp-ins, no new turrets) with their saved ids, links, level and game
    // state; then the restored mission's scene becomes the host's and the
    // display refreshes. Every read is bounded: a damaged snapshot stops the
    // load and leaves the world reset and empty, and the result is false.
    bool LoadState(MemoryFile* file, const char* folder, MediaArchive* archive);
    // The game-state block's reader: it puts the shell's mode (0 or 1) and
    // mission (0..29) back, clamped to what the shell has.
    bool ReadGameState(MemoryFile& file);

    // Play area.
    // Moves an entity that left across an edge, moving outward, to the
    // opposite edge; true when it moved.
    bool WrapPosition(DFEntity* entity, bool wrapX_, bool wrapZ_) override;
    // Marks the axes along which the entity's sphere is wholly inside.
    void UpdateInsideFlags(DFEntity* entity) override;
    // A point on a bound is inside.
    bool IsOutsidePlayArea(const RenderObject* node, bool checkX, bool checkZ) const override;
    // Up to three draw duplicates per entity that overlaps an edge.
    void BuildWrapDuplicates();
    // Every body back on the plane y = 0, level, keeping its heading.
    void FlattenToPlane();

    // Forces, explosions and targeting: passes over the entity list.
    // Pushes (strength > 0) or pulls every entity of type below 19 within
    // the radius, falling off linearly to the radius.
    void RadialForce(const D3DXVECTOR3& centre, float radius, float strength, bool velocityBias) override;
    // Pulls every entity of type below 19 outside the play area toward the origin.
    void PullStraysInside(float strength);
    void StartShake(float duration, float magnitude) override;
    // An explosion at a point: the shake, and every body near pushed away.
    void Blast(const D3DXVECTOR3& at);
    void UpdateShake(float dt);
    // count pieces of the type flying apart from the body; their velocities
    // add up to the body's.
    void SplitAsteroid(int pieceType, PhysicsObject* body, unsigned count, float speed) override;
    void DrawHealthBars();
    void DrawHealthBar(const DFEntity* entity);
    DFEntity* FindEntity(int entityId) const override;
    bool GetEntityPosition(int entityId, D3DXVECTOR3& out) const override;
    // The entity nearest to the segment, the earlier one on a tie; -1 when
    // none but the excluded one is listed.
    // With hostileOnly, only entities a player's shot may hunt are considered.
    int FindNearestToSegment(const D3DXVECTOR3& start, const D3DXVECTOR3& end, int excludedId,
                             bool hostileOnly = false) const override;

    // How entities leave the world (DFWorldDeaths.cpp); each is freed at the
    // end. Quietly: off its list, its wrap duplicates and hostile weight
    // gone, the sounds it kept playing stopped, and the beam a turret or
    // lancer fired taken along. A new game removes everything this way.
    void RemoveEntity(DFEntity* entity) override;
    // Its end: what goes with it first (a ship's escort explodes, a boss's
    // turrets go, the first loss and the bosses destroyed are counted), then
    // it is removed. Entities that ask to go, a ship that warps out or is
    // replaced. Nothing for an entity the world no longer holds.
    void Retire(DFEntity* entity);
    // Killed as a contact at that point kills it: its type's death effects
    // (burst, sound, blast, pickups and pieces), a game over when the ship
    // took the last life, then Retire. byShot: the other side was a shot.
    void Destroy(DFEntity* entity, const D3DXVECTOR3& at, bool byShot);
    // Whether one of the lists holds it (the pointer is only compared).
    bool Holds(const DFEntity* entity) const;

    // The contact callback of the world's collision-category pairs: damage,
    // pushes, pickups and blasts at once; the sparks, sounds and deaths it
    // decides wait for the step's end. True makes a bouncing contact.
    // Refused unless both bodies carry a live entity that is not dying.
    static bool OnContact(PhysicsObject* a, PhysicsObject* b, dContact& contact);
    // The pair table, filed with the physics world.
    static void RegisterContactPairs();
    // The end of a physics step: the effects its contacts decided, in their
    // order, each dying entity's death with them; the dead are freed.
    void SweepContacts();
    // An effect from a particle template at a point, optionally tinted and
    // with its sprites turned.
    void Emit(int particleTemplate, const D3DXVECTOR3& position, const D3DXVECTOR3* colour,
              const float* rotation = nullptr);

    // The events announced since this tick began (the ones since the last
    // tick, between ticks), in their order.
    const std::vector<WorldEvent>& GetEvents() const { return events; }
    // The display that shows the events as they happen; the events listed
    // so far (a new world's first game) are handed to it at once.
    void SetEventListener(WorldEventListener listener);
    // Lists the event and hands it to the listener; true when the display
    // shows it, false without one.
    bool Announce(WorldEventKind kind, int32_t value = 0, float seconds = 0.0f);

    // Tests and tools: ticks seen and the step of the last one.
    int GetUpdateCount() const { return updates; }
    float GetLastStep() const { return lastStep; }
    // The game speed, of the world and of the physics world alike.
    void SetTimeScale(float scale);
    float GetTimeScale() const { return timeScale; }

    float flattenClock = 0.0f;
    float levelEndClock = 0.0f;
    ShipLoadout loadout = ShipLoadout::Init(false);
    float invulnerableTime = 0.0f;
    bool spawnBlastArmed = false;
    float respawnCooldown = 1.0f;
    bool attractMode = false;
    float attractRespawnClock = 0.0f;
    bool paused = false;
    // The speed ramp; off only while a tool holds the game speed (the level
    // panel while it shows), never a game's own.
    bool timeScaleRamp = true;
    // Owning, in creation order (the other entities: EntityWorld).
    std::vector<std::unique_ptr<DFBullet>> playerBullets;
    std::vector<std::unique_ptr<MeshKV>> meshTemplates;
    std::vector<WrapDuplicate> wrapDuplicates;
    int32_t nextId = 0;
    uint32_t score = 0;
    bool scoreDirty = true;
    uint32_t multiplier = 1;
    bool multiplierDirty = true;
    bool livesDirty = true;
    bool upgradeDirty = true;
    float tipClock = 0.0f;
    int32_t tipCounter = 0;
    int32_t hiScore = 1000;
    bool hiScoreBeaten = false;
    int32_t lives = 3;
    std::shared_ptr<DFLevel> level;
    bool gameOver = false;
    float fadeAlpha = 0.5f;
    int32_t inputMode = kInputMouse;  // an InputMode
    float respawnPromptClock = 0.0f;
    int32_t upgradeLevel = 0;
    uint32_t nextUpgradeScore = 0;
    uint32_t lastUpgradeScore = 0;
    uint32_t nextLifeScore = 0;
    uint32_t nextBombScore = 0;
    int32_t reserved = 20;  // read by nothing; kept in saved game states
    int32_t reserved2 = 0;  // never set; kept in saved game states
    float shakeDuration = 0.0f;
    float shakeMagnitude = 0.0f;
    float shakeRemaining = 0.0f;
    D3DXVECTOR3 cameraRestPosition;
    int32_t backgroundIndex = 10;  // none loaded; 0..9 are the pictures
    StageTextureLoan backgroundLoan;  // the picture SetBackground put up
    int32_t asteroidVariant = 0;
    DFGame* game;

private:
    // The snapshot, and its game-state block, with the clock given (its
    // speed ramp and game speed).
    void WriteState(MemoryFile* file, bool ramp, float scale);
    void WriteGameState(MemoryFile& file, bool ramp, float scale) const;
    // Reset without its announcements.
    void ResetGame(bool ring);
    // What a new game shows first: the level's name over a cleared status
    // line, and a challenge's best to beat.
    void AnnounceLevelStart();
    void LoadTemplates();
    void MeasurePlayArea();
    // The steps of a tick, in their order.
    void UpdatePlay(float dt);
    void UpdateScoreThresholds();
    void UpdatePlayTime(float dt);
    void ShowNextTip();
    void UpdateAttract(float dt);
    void UpdateLevel(float dt);
    void UpdateDisplay();
    void UpdateRespawnClick(float dt, const PlayerCommand& command);
    void UpdatePauseKeys(const PlayerCommand& command);
    void UpdateBombKey(const PlayerCommand& command);
    void UpdateCover(float dt);
    // A clone of template index, unplaced or placed; null without the template.
    MeshKV* CloneTemplate(int index);
    MeshKV* CloneTemplate(int index, const D3DXVECTOR3& position);
    // Puts a new entity's body where its node is, with its velocity and
    // the entity in user-data slot 0 (nothing for a mesh without a body).
    void PlaceBody(DFEntity* entity, const D3DXVECTOR3& velocity);
    // The entity section of a saved state, after its key; false when damaged.
    bool ReadEntities(MemoryFile& file);
    // Laser beams to their owners once every entity exists; turret lists
    // keep turrets only.
    void ResolveLinks(const std::vector<EntityLinkFixup>& fixups);

    // What a contact decided that waits for the step's end: a burst of a
    // particle template, a sound, a death's effects, or the end of an entity
    // the contact removed.
    struct ContactEffect {
        enum Kind : uint8_t { kBurst, kSound, kDeath, kEnd } kind = kBurst;
        int index = -1;  // the particle template or the sound
        D3DXVECTOR3 at;  // the contact's position
        bool tinted = false;
        D3DXVECTOR3 colour;
        bool turned = false;  // a spark turned to the contact's heading
        float heading = 0.0f;
        float cooldown = 0.0f;  // of the sound
        DFEntity* entity = nullptr;  // dying, or ending
        bool byShot = false;  // the other side was a shot
    };
    // What one contact does, side by side (DFWorldContacts.cpp).
    class ContactRules;
    // The death effects of the entity's type; the blast only when asked
    // (a contact blasts at once).
    void RunDeathEffects(DFEntity* entity, const D3DXVECTOR3& at, bool byShot, bool blast);
    // The entity off its list, handed over; null when no list holds it.
    std::unique_ptr<DFEntity> TakeEntity(DFEntity* entity);

    int updates = 0;
    float lastStep = 0.0f;
    // In the order the step's contacts decided them.
    std::vector<ContactEffect> contactEffects;
    // Where DropCurrency puts each pickup, worked out before any is made;
    // kept from drop to drop so that a drop allocates nothing.
    struct DropPlacement {
        D3DXVECTOR3 position, velocity;
    };
    std::vector<DropPlacement> dropPlacements;
    // The entities an update pass retires after it, kept from pass to pass.
    std::vector<DFEntity*> retiring;
    std::vector<WorldEvent> events;
    WorldEventListener eventListener = nullptr;
};
