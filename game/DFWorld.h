// DFWorld: the playing field. It owns every entity and its own play scene,
// in which they are drawn over the host's background scene; the mesh and
// particle templates every entity and effect is cloned from; the level; and
// the game state around the ship (score, multiplier, lives, bombs, upgrade
// thresholds, pause, game speed, attract mode). Built once by the game mode
// after the shell; a game starts, restarts and ends with Reset. Other parts
// of the game read and write its fields directly.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/MathTypes.h"
#include "game/entities/ShipLoadout.h"

class DFAsteroid;
class DFBullet;
class DFEntity;
class DFGame;
class DFLevel;
class DFShip;
class MeshKV;
class Particles;
class PhysicsObject;
class Scene;
class UILabel;
struct dContact;

// Maintained by the entities, read by the achievement check.
struct AchievementProgress {
    int32_t values[5] = {-1, -1, -1, 0, 0};
};

// A draw duplicate of an entity that overlaps a play-area edge.
struct WrapDuplicate {
    DFEntity* entity = nullptr;
    D3DXVECTOR3 position;
};

class DFWorld {
public:
    // Builds the play scene over the camera of the host's current scene,
    // loads the templates, registers the contact pairs, finds the display's
    // labels and starts a fresh game with three asteroids.
    DFWorld(DFGame* game_, Scene* hostScene);
    // Clears the entities (no death effects), then the play scene, the level
    // and the templates.
    ~DFWorld();
    DFWorld(const DFWorld&) = delete;
    DFWorld& operator=(const DFWorld&) = delete;

    // A new game: every entity, shot and effect goes without its death
    // effects; score, lives, bombs and thresholds start again; the play area
    // is measured; with ring, three big asteroids drift in. The hi-score,
    // attract mode, pause, game speed and level stay.
    void Reset(bool ring);
    // Deletes every entity and shot with clearing set, so that no death
    // effect runs and no sound plays.
    void ClearEntities();
    void SetPaused(bool p);
    // Deletes the level held, keeps the one given.
    void SetLevel(DFLevel* newLevel);
    DFLevel* GetLevel() const { return level.get(); }
    DFShip* GetShip() const { return ship; }
    bool IsGameInProgress() const;

    // One tick (the unscaled step) and the drawing over the host's scene.
    void Update(float dt);
    void Render();
    void OnResize() {}

    // Factories. The next entity id.
    int NextId() { return nextId++; }
    // Types 3-9, 29, 30; null for any other type. Health -1 takes the type's
    // default; another health also sets both wrap flags to wrap.
    DFAsteroid* CreateAsteroid(int type, const D3DXVECTOR3& position, const D3DXVECTOR3& velocity, int health_,
                               bool wrap);
    // count big asteroids around the centre, 10 to 23 units out.
    void SpawnAsteroidRing(unsigned count);
    void RemoveEntity(DFEntity* entity);
    void RemoveBullet(DFBullet* bullet);
    void StartShake(float duration, float magnitude);
    void UpdateShake(float dt);

    // The contact callback of the world's collision-category pairs: refused
    // unless both bodies carry an entity.
    static bool OnContact(PhysicsObject* a, PhysicsObject* b, dContact& contact);
    // The pair table, filed with the physics world.
    static void RegisterContactPairs();

    // Tests and tools: ticks seen and the step of the last one.
    int GetUpdateCount() const { return updates; }
    float GetLastStep() const { return lastStep; }
    void SetTimeScale(float scale) { timeScale = scale; }
    float GetTimeScale() const { return timeScale; }

    float flattenClock = 0.0f;
    float levelEndClock = 0.0f;
    std::unique_ptr<Scene> scene;  // the play scene
    DFShip* ship = nullptr;  // also in entities; its destructor clears this
    ShipLoadout loadout = ShipLoadout::Init(false);
    float invulnerableTime = 0.0f;
    bool spawnBlastArmed = false;
    float respawnCooldown = 1.0f;
    bool attractMode = false;
    float attractRespawnClock = 0.0f;
    bool paused = false;
    bool timeScaleRamp = true;
    float timeScale = 1.0f;
    // Owning, in creation order. Lists of raw pointers: each entity's
    // destructor takes itself out of its list, which an owning container
    // would then free a second time.
    std::vector<DFEntity*> entities;  // every entity but the player's shots
    std::vector<DFBullet*> playerBullets;
    std::vector<std::unique_ptr<MeshKV>> meshTemplates;
    std::vector<Particles*> particleTemplates;  // owned by the play scene
    std::vector<WrapDuplicate> wrapDuplicates;
    int32_t nextId = 0;
    float areaMinX = 0.0f;
    float areaMaxX = 0.0f;
    float areaMinZ = 0.0f;
    float areaMaxZ = 0.0f;
    uint32_t score = 0;
    bool scoreDirty = true;
    uint32_t multiplier = 1;
    bool multiplierDirty = true;
    bool livesDirty = true;
    bool upgradeDirty = true;
    float tipClock = 0.0f;
    int32_t secondsPlayed = 0;
    int32_t tipCounter = 0;
    AchievementProgress achievementProgress;
    int32_t hiScore = 1000;
    bool hiScoreBeaten = false;
    int32_t lives = 3;
    int32_t bombs = 0;
    std::unique_ptr<DFLevel> level;
    bool clearing = false;  // entity destructors skip their death effects
    bool gameOver = false;
    float fadeAlpha = 0.5f;
    int32_t inputMode = 0;  // 0 mouse, 1 game pad
    float respawnPromptClock = 0.0f;
    int32_t upgradeLevel = 0;
    uint32_t nextUpgradeScore = 0;
    uint32_t lastUpgradeScore = 0;
    uint32_t nextLifeScore = 0;
    uint32_t nextBombScore = 0;
    int32_t reserved = 20;  // read by nothing; kept in saved game states
    int32_t hostileWeight = 0;
    int32_t reserved2 = 0;  // never set; kept in saved game states
    float shakeDuration = 0.0f;
    float shakeMagnitude = 0.0f;
    float shakeRemaining = 0.0f;
    D3DXVECTOR3 cameraRestPosition;
    int32_t backgroundIndex = 10;  // none loaded; 0..9 are the pictures
    int32_t asteroidVariant = 0;
    DFGame* game;
    UILabel* scoreLabel = nullptr;
    UILabel* hiScoreLabel = nullptr;
    UILabel* progressLabel = nullptr;
    UILabel* multiplierLabel = nullptr;

private:
    void LoadTemplates();
    void MeasurePlayArea();
    // The device the ship aims with follows the one last used.
    void UpdateInputMode();

    int updates = 0;
    float lastStep = 0.0f;
};
