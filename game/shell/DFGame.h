// DFGame: the game shell. Built first by the game mode, it loads once what
// the front end and the world share: the twenty screen forms with their
// handlers, the twenty-seven sounds with a cooldown each, the mission
// scenes, the tips, the six text tables and the music list, and reads the
// player's profiles and settings. Every other part of the game plays a
// sound, finds a form or reads a text through it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/EngineString.h"
#include "game/shell/DFProfile.h"
#include "game/shell/ShellMedia.h"

class MediaArchive;
class MemoryFile;
class Scene;
class SoundEffect;
class UIForm;
class UIPicture;

// The six text tables, in load order.
enum TextTable : int {
    kTableOk = 0,
    kTableYesNo,
    kTableStatus,
    kTableAchievements,
    kTableAchievementDescriptions,
    kTableChallengeScores,
    kTextTableCount
};

// What the player plays: the missions in their order, or one mission for
// the best score.
enum GameMode : int { kGameCampaign = 0, kGameChallenge = 1 };

// Whose game is in play (DFGame::GetGameInPlay).
enum class GameInPlay {
    // The menus, the attract demos, the level editor's own field.
    kNone,
    // A mission launched from the game's menus, or a saved game continued.
    kPilots,
    // A level the level editor's Test or Play put in play.
    kLevelTest,
};

// What the start-up found of "profiles.bin" that the player is to hear of.
enum class ProfilesNotice {
    kNone,
    // Damaged and copied aside: the profiles that passed every check are
    // played and saved, the others dropped.
    kDamagedKeptAside,
    // Damaged and copied aside, and not one profile passed: a first run.
    kDamagedNoneRead,
    // Damaged, and no copy could be kept: the profiles that passed are
    // played, and the file is never written over.
    kDamagedLeftAlone,
    // There but not to be read (or damaged, no copy kept and no profile
    // passed): left alone, and nothing is saved.
    kUnreadable,
};

class DFGame {
public:
    static constexpr int kMissionSceneCount = DFProfile::kCampaignMissions;  // "DFScene01.ksf".."DFScene30.ksf"
    static constexpr int kSceneCount = 31;  // the missions, then "DFSceneFail.ksf"

    // The screen forms, in GameForm order, each handed with its GameForm
    // number to the binder as it is loaded (an empty binder: no handlers).
    using FormBinder = std::function<void(int index, UIForm* form)>;
    explicit DFGame(const FormBinder& bindForm);
    // Makes the start scene current again and saves (when SaveBeforeShutdown
    // has not), then frees the sounds, the scenes and the lists.
    ~DFGame();
    DFGame(const DFGame&) = delete;
    DFGame& operator=(const DFGame&) = delete;

    // The first two steps of the shell's teardown, once: the start scene
    // becomes current again, then the profiles and the settings are written.
    // The game mode runs them while the world still holds the game to save.
    void SaveBeforeShutdown();

    // Plays the sound only when its cooldown has run out; the cooldown then
    // becomes the one given (0 lets it play again at once) and the voice
    // used goes to voiceOut. A silent call changes nothing.
    void PlaySound(int index, float cooldown, bool loop, float pan, int* voiceOut);
    // Every voice, rewound.
    void StopSound(int index);
    // After the world's update, every tick: cooldowns above 0 count down
    // (they may end slightly below 0).
    void TickSoundCooldowns(float dt);
    void SetSoundMasterVolume(float master);
    void SetSoundVolume(float volume);
    // Plays sound counter once, then moves the counter on, back to 0 after
    // the last sound.
    void PlayNextTestSound(int& counter);
    void Render() {}

    // Null for an index out of range.
    UIForm* GetForm(int i) const;
    int GetFormCount() const { return int(forms.size()); }
    SoundEffect* GetSound(int i) const;
    int GetSoundCount() const { return int(sounds.size()); }
    float GetSoundCooldown(int i) const;
    float GetSoundMasterVolume() const { return soundMasterVolume; }
    bool IsPlaying() const { return playing; }
    void SetPlaying(bool on) { playing = on; }
    // kGameCampaign or kGameChallenge.
    int GetGameMode() const { return gameMode; }
    void SetGameMode(int mode) { gameMode = mode; }
    int GetSelectedMission() const { return selectedMission; }
    void SetSelectedMission(int mission) { selectedMission = mission; }
    // Whose game the world plays, from its start until its save is written
    // or it is given up: a pilot's (a mission launched from the game's
    // menus, a saved game continued), the level editor's test of a level,
    // or none. The one answer for everything that saves, awards or leaves
    // alone the game in progress, whatever screen stands meanwhile (the
    // message after "Save and exit", the quit question, a mission's end
    // screens, the editor's questions at its close).
    GameInPlay GetGameInPlay() const { return gameInPlay; }
    void SetGameInPlay(GameInPlay whose) { gameInPlay = whose; }
    bool IsPilotsGameInPlay() const { return gameInPlay == GameInPlay::kPilots; }
    // The level editor's test is no pilot's game: it is never saved as the
    // current pilot's game, its end leaves the pilot's saved game as it
    // was, and its score is no record.
    bool IsLevelTest() const { return gameInPlay == GameInPlay::kLevelTest; }
    // Missions 0..29, then the fail scene; null out of range.
    Scene* GetScene(int i) const;
    Scene* GetShipWarpScene() const { return shipWarpScene.get(); }
    // The host's scene when the shell was built (not owned).
    Scene* GetStartScene() const { return startScene; }

    // String i of its table; "" for an index the table does not have.
    const EngineString& GetText(int table, int i) const;
    const EngineString& GetOkString(int i) const { return GetText(kTableOk, i); }
    const EngineString& GetYesNoString(int i) const { return GetText(kTableYesNo, i); }
    const EngineString& GetStatusString(int i) const { return GetText(kTableStatus, i); }
    const EngineString& GetAchieveString(int i) const { return GetText(kTableAchievements, i); }
    const EngineString& GetAchieveSubString(int i) const { return GetText(kTableAchievementDescriptions, i); }
    const EngineString& GetComScoresString(int i) const { return GetText(kTableChallengeScores, i); }
    int GetTextCount(int table) const;

    // Tip i: its text, the picture of the tips form it shows (null when the
    // form has none of that name) and the effect that picture plays.
    int GetTipCount() const { return int(tipTexts.size()); }
    const EngineString& GetTipText(int i) const;
    UIPicture* GetTipPicture(int i) const;
    int GetTipEffect(int i) const;

    // The readers of the shell's text media; a file found nowhere leaves its
    // list empty.
    void ReadTips(const char* file, const char* folder, MediaArchive* archive);
    void ReadStringTable(int table, const char* file, const char* folder, MediaArchive* archive);

    // The players' profiles and the current one (null while there is none).
    int GetProfileCount() const { return int(profiles.size()); }
    DFProfile* GetProfile(int i) const;
    DFProfile* GetCurrentProfile() const { return GetProfile(currentProfile); }
    int GetCurrentProfileIndex() const { return currentProfile; }
    // Clamped to the list (0 while it is empty).
    void SetCurrentProfileIndex(int i);
    // A new, real profile at the end of the list, reset; returns it. The
    // caller makes it current.
    DFProfile* AddProfile(const char* name);
    // Nothing for an index out of range. The current player stays current
    // when another one goes; when the current one goes, the index stays
    // where it was, clamped to the shorter list.
    void DeleteProfile(int i);
    DFSettings& GetSettings() { return settings; }

    // The player's files, in $XDG_DATA_HOME/Vantrel: profiles and settings
    // are read when the shell is built, written when it goes and whenever
    // progress changes (SaveProgress). A file that could not be read is
    // never written over; a damaged "profiles.bin" is copied aside first.
    void ReadProfiles();
    void ReadSettings();
    void ReadMissionAdjacency(const char* file, const char* folder, MediaArchive* archive);
    void WriteProfiles();
    // The window's state (full screen, layout) is the player's setting only
    // in the game's own window: inside the editor the window is the
    // editor's, and the game keeps the values it read and leaves the
    // registry's alone.
    void WriteSettings();
    // Whether the window is the game's own, not the editor program's.
    static bool IsWindowTheGames();
    // Writes the profiles now (a mission awarded, a game saved and left).
    void SaveProgress() { WriteProfiles(); }
    static std::string ProfilesPath();
    static std::string SettingsPath();
    // What the start-up found of "profiles.bin", until the splash tells the
    // player (OK string 6, 12, 13 or 8, in ProfilesNotice's order; 14, 20
    // and 15 for 6, 12 and 13 when its saved game was lost, 16, 19 and 17
    // when the reading stopped at the damage) and clears it.
    ProfilesNotice GetProfilesNotice() const { return profilesNotice; }
    void ClearProfilesNotice() { profilesNotice = ProfilesNotice::kNone; }
    // Of a damaged "profiles.bin": the profiles kept, the records read whole
    // and dropped, whether the saved game it says it holds is not offered
    // (its player dropped, or its bytes not to be trusted), and whether the
    // reading stopped at the damage, so that whatever came after it (a
    // saved game too, if the file held one) could not be read.
    int GetDamagedProfilesKept() const { return damagedKept; }
    int GetDamagedProfilesDropped() const { return damagedDropped; }
    bool IsDamagedSavedGameLost() const { return damagedSavedGameLost; }
    bool IsDamagedRestUnread() const { return damagedRestUnread; }
    // True once, after the start-up could not make the folder of the
    // player's files: the splash tells the player (OK string 7) that
    // progress cannot be saved, and clears it.
    bool IsCannotSaveNoticePending() const { return cannotSaveNotice; }
    void ClearCannotSaveNotice() { cannotSaveNotice = false; }
    // True once in a session, after a save of progress failed when the
    // player had not been told already that nothing is saved: the screens
    // tell the player (OK string 9) at the first moment out of play, and
    // clear it.
    bool IsSaveFailedNoticePending() const { return saveFailedNotice; }
    void ClearSaveFailedNotice() { saveFailedNotice = false; }
    // True once, after the start-up found "settings.bin" there but could not
    // read it or keep a copy of it: the options screens tell the player (OK
    // string 10) and clear it.
    bool IsSettingsNoticePending() const { return settingsNotice; }
    void ClearSettingsNotice() { settingsNotice = false; }
    bool AreProfilesWritable() const { return !profilesLocked; }
    // Whether the session's progress reaches the disk: false while
    // "profiles.bin" is left alone, and after a save (or the start-up's
    // making of the folder) failed until a save succeeds.
    bool IsProgressSaved() const { return !profilesLocked && progressSaved; }

    // The mission map: per mission the 0-based missions next to it.
    const std::vector<std::vector<uint8_t>>& GetMissionAdjacency() const { return adjacency; }
    // Opens the missions next to the one completed that the profile has not
    // opened yet, and lists them as newly unlocked.
    void UnlockAdjacentMissions(int mission, DFProfile* profile);
    const std::vector<int>& GetNewlyUnlocked() const { return newlyUnlocked; }

    // How many times the profiles and settings were saved in this process.
    static int GetSaveCount();
    // Tests: called at the save step, before the profiles are written.
    static void SetSaveObserver(void (*observer)(DFGame& game));
    // What the profiles' save keeps as the game in progress: the writer
    // appends it to the file and returns true, or returns false when no game
    // is in progress (then the current player's saved game is kept). Set by
    // the game that owns the shell and the world.
    void SetGameInProgressWriter(bool (*writer)(MemoryFile& file)) { gameInProgressWriter = writer; }

private:
    // At start-up: makes the folder of the player's files, or says on
    // stderr that nothing will be saved and marks the notice.
    void CheckDataFolder();
    // Makes the folder of the player's files; when it cannot be made, says
    // on stderr the failure given, the folder and the reason.
    bool MakeDataFolder(const std::string& failure) const;
    // "profiles.bin" cannot be read or kept aside: it is never written, and
    // the player is to be told so.
    void LeaveProfilesAlone(ProfilesNotice notice);
    // The outcome of a save of the profiles.
    void NoteProfilesSaved(bool ok);

    bool playing = false;
    std::vector<UIForm*> forms;  // owned by the form manager
    std::vector<std::unique_ptr<SoundEffect>> sounds;
    std::vector<float> cooldowns;
    float soundMasterVolume = 1.0f;
    int gameMode = kGameCampaign;
    int selectedMission = 0;
    GameInPlay gameInPlay = GameInPlay::kNone;
    std::vector<std::unique_ptr<Scene>> scenes;
    Scene* startScene = nullptr;
    std::unique_ptr<Scene> shipWarpScene;
    std::vector<EngineString> tipTexts;
    std::vector<UIPicture*> tipPictures;
    std::vector<int> tipEffects;
    std::vector<EngineString> textTables[kTextTableCount];
    std::vector<std::unique_ptr<DFProfile>> profiles;
    int currentProfile = 0;
    DFSettings settings;
    std::vector<std::vector<uint8_t>> adjacency;
    std::vector<int> newlyUnlocked;
    bool profilesLocked = false;  // "profiles.bin" could not be read or kept aside
    bool settingsLocked = false;
    ProfilesNotice profilesNotice = ProfilesNotice::kNone;
    int damagedKept = 0;
    int damagedDropped = 0;
    bool damagedSavedGameLost = false;
    bool damagedRestUnread = false;
    bool cannotSaveNotice = false;
    bool saveFailedNotice = false;
    bool settingsNotice = false;
    bool progressSaved = true;  // the last save of the profiles (or the folder at start) worked
    bool toldNotSaved = false;  // the player heard that progress is not saved
    bool saved = false;
    bool (*gameInProgressWriter)(MemoryFile& file) = nullptr;
};
