#include "game/shell/DFGame.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "audio/MusicPlayer.h"
#include "audio/SoundEffect.h"
#include "core/MediaArchive.h"
#include "core/MemoryFile.h"
#include "core/RegistrySettings.h"
#include "game/shell/DFProfile.h"
#include "game/shell/GameImports.h"
#include "game/shell/ProfileFiles.h"
#include "game/shell/ShellMediaFiles.h"
#include "game/shell/ShellTextFiles.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/Window.h"
#include "scene/CameraKV.h"
#include "scene/Scene.h"
#include "scene/SceneHost.h"
#include "ui/UIFormManager.h"
#include "ui/UIPicture.h"

namespace {
constexpr const char* kSettingsKey = "Software\\Quenmire\\Vantrel";
// Far above any real profile file (a saved game is some kilobytes): a larger
// file is not the game's and is not read.
constexpr size_t kMaxProfilesFile = 64u << 20;
int g_saves = 0;
void (*g_saveObserver)(DFGame&) = nullptr;

constexpr const char* kTextTableFiles[kTextTableCount] = {
    "uiOkStrings.txt",      "uiYesNoStrings.txt",      "uiStatusStrings.txt",
    "uiAchieveStrings.txt", "uiAchieveSubStrings.txt", "uiComScoresStrings.txt",
};

const EngineString& EmptyText()
{
    static const EngineString empty;
    return empty;
}
}  // namespace

MediaArchive* GameArchive() { return g_MediaArchiveList ? g_MediaArchiveList->FindByName(kGameArchiveName) : nullptr; }

DFGame::DFGame(const FormBinder& bindForm)
{
    MediaArchive* archive = GameArchive();
    if (g_UIFormManager)
        for (int i = 0; i < kFormCount; ++i) {
            UIForm* form = g_UIFormManager->LoadForm((std::string(kGameFormNames[i]) + kGameFormExtension).c_str(),
                                                     kGameMediaFolder, archive, nullptr, false, false, false, true);
            if (bindForm) bindForm(i, form);
            forms.push_back(form);
        }
    for (const GameSoundFile& entry : kGameSoundFiles)
        sounds.push_back(std::make_unique<SoundEffect>(entry.file, kGameMediaFolder, archive, entry.voices));
    cooldowns.assign(sounds.size(), 0.0f);

    startScene = g_SceneHost ? g_SceneHost->GetScene() : nullptr;
    shipWarpScene = std::make_unique<Scene>("ship_warp.ksf", kGameMediaFolder, nullptr, archive, nullptr);
    char name[32];
    for (int i = 1; i <= kMissionSceneCount; ++i) {
        std::snprintf(name, sizeof name, "DFScene%.2d.ksf", i);
        scenes.push_back(std::make_unique<Scene>(name, kGameScenesFolder, g_CurrentCamera, archive, nullptr));
    }
    scenes.push_back(std::make_unique<Scene>("DFSceneFail.ksf", kGameScenesFolder, g_CurrentCamera, archive, nullptr));

    soundMasterVolume = 1.0f;
    gameMode = kGameCampaign;
    selectedMission = 0;
    ReadProfiles();
    ReadSettings();
    CheckDataFolder();
    ReadMissionAdjacency("MissionAdjacency.txt", kGameMediaFolder, archive);
    ReadTips("igJITT.txt", kGameMediaFolder, archive);
    for (int table = 0; table < kTextTableCount; ++table)
        ReadStringTable(table, kTextTableFiles[table], kGameMediaFolder, archive);
    if (g_MusicPlayer)
        for (const GameMusicTrack& track : kGameMusicTracks)
            g_MusicPlayer->AddTrack(track.file, kGameMediaFolder, archive, track.group);
}

DFGame::~DFGame()
{
    SaveBeforeShutdown();
    // Sounds, then the ship-warp scene and the mission scenes; each scene
    // leaves the SceneManager as it goes.
    sounds.clear();
    shipWarpScene.reset();
    scenes.clear();
}

void DFGame::SaveBeforeShutdown()
{
    if (saved) return;
    saved = true;
    // The start scene is the one the host owns and deletes; a mission scene
    // left current would be deleted twice, once by the host and once here.
    if (g_SceneHost && startScene && g_SceneHost->GetScene() != startScene) g_SceneHost->SetScene(startScene, false);
    WriteProfiles();
    WriteSettings();
}

void DFGame::PlaySound(int index, float cooldown, bool loop, float pan, int* voiceOut)
{
    SoundEffect* sound = GetSound(index);
    if (!sound || cooldowns[size_t(index)] > 0.0f) return;
    DWORD voice = 0;
    sound->Play(loop, &voice);
    sound->SetPan(pan, int(voice));
    cooldowns[size_t(index)] = cooldown;
    if (voiceOut) *voiceOut = int(voice);
}

void DFGame::StopSound(int index)
{
    if (SoundEffect* sound = GetSound(index)) sound->Stop(-1, true);
}

void DFGame::TickSoundCooldowns(float dt)
{
    for (float& cooldown : cooldowns)
        if (cooldown > 0.0f) cooldown -= dt;
}

void DFGame::SetSoundMasterVolume(float master)
{
    soundMasterVolume = master;
    for (const auto& sound : sounds) sound->SetVolume(sound->GetVolume(), master);
}

void DFGame::SetSoundVolume(float volume)
{
    for (const auto& sound : sounds) sound->SetVolume(volume, 1.0f);
}

void DFGame::PlayNextTestSound(int& counter)
{
    PlaySound(counter, 0.0f, false, 0.0f, nullptr);
    if (++counter >= GetSoundCount()) counter = 0;
}

UIForm* DFGame::GetForm(int i) const { return i >= 0 && size_t(i) < forms.size() ? forms[size_t(i)] : nullptr; }

SoundEffect* DFGame::GetSound(int i) const
{
    return i >= 0 && size_t(i) < sounds.size() ? sounds[size_t(i)].get() : nullptr;
}

float DFGame::GetSoundCooldown(int i) const
{
    return i >= 0 && size_t(i) < cooldowns.size() ? cooldowns[size_t(i)] : 0.0f;
}

Scene* DFGame::GetScene(int i) const { return i >= 0 && size_t(i) < scenes.size() ? scenes[size_t(i)].get() : nullptr; }

const EngineString& DFGame::GetText(int table, int i) const
{
    if (table < 0 || table >= kTextTableCount || i < 0 || size_t(i) >= textTables[table].size()) return EmptyText();
    return textTables[table][size_t(i)];
}

int DFGame::GetTextCount(int table) const
{
    return table >= 0 && table < kTextTableCount ? int(textTables[table].size()) : 0;
}

const EngineString& DFGame::GetTipText(int i) const
{
    return i >= 0 && size_t(i) < tipTexts.size() ? tipTexts[size_t(i)] : EmptyText();
}

UIPicture* DFGame::GetTipPicture(int i) const
{
    return i >= 0 && size_t(i) < tipPictures.size() ? tipPictures[size_t(i)] : nullptr;
}

int DFGame::GetTipEffect(int i) const { return i >= 0 && size_t(i) < tipEffects.size() ? tipEffects[size_t(i)] : 0; }

void DFGame::ReadTips(const char* file, const char* folder, MediaArchive* archive)
{
    std::unique_ptr<MemoryFile> text = OpenShellTextFile(file, folder, archive);
    if (!text) return;
    const UIForm* tipsForm = GetForm(kFormJITT);
    for (TipRecord& tip : ReadTipRecords(*text)) {
        // The picture is looked up once, here; a name the form lacks stays null.
        UIBaseControl* control = tipsForm ? tipsForm->FindControl(tip.picture.c_str()) : nullptr;
        tipPictures.push_back(control && control->GetType() == kUIPicture ? static_cast<UIPicture*>(control) : nullptr);
        tipTexts.push_back(std::move(tip.text));
        tipEffects.push_back(tip.effect);
    }
}

void DFGame::ReadStringTable(int table, const char* file, const char* folder, MediaArchive* archive)
{
    if (table < 0 || table >= kTextTableCount) return;
    if (std::unique_ptr<MemoryFile> text = OpenShellTextFile(file, folder, archive))
        textTables[table] = ::ReadStringTable(*text);
}

DFProfile* DFGame::GetProfile(int i) const
{
    return i >= 0 && size_t(i) < profiles.size() ? profiles[size_t(i)].get() : nullptr;
}

void DFGame::SetCurrentProfileIndex(int i)
{
    currentProfile = profiles.empty() ? 0 : std::clamp(i, 0, int(profiles.size()) - 1);
}

DFProfile* DFGame::AddProfile(const char* name)
{
    profiles.push_back(std::make_unique<DFProfile>());
    DFProfile* profile = profiles.back().get();
    profile->SetName(name);
    profile->SetEmpty(false);
    profile->Reset();
    return profile;
}

void DFGame::DeleteProfile(int i)
{
    if (i < 0 || size_t(i) >= profiles.size()) return;
    profiles.erase(profiles.begin() + i);
    // The player who was current stays current; one whose slot went keeps
    // the index, within the shorter list.
    SetCurrentProfileIndex(i < currentProfile ? currentProfile - 1 : currentProfile);
}

std::string DFGame::ProfilesPath() { return PlatformUserDataFolder() + "/profiles.bin"; }

std::string DFGame::SettingsPath() { return PlatformUserDataFolder() + "/settings.bin"; }

void DFGame::ReadProfiles()
{
    const std::string path = ProfilesPath();
    RemoveStaleTemporary(path);
    std::vector<uint8_t> bytes;
    const PlayerFileState state = ReadPlayerFile(path, kMaxProfilesFile, bytes);
    if (state == PlayerFileState::kMissing) return;
    if (state == PlayerFileState::kUnreadable) {
        LeaveProfilesAlone(ProfilesNotice::kUnreadable);
        std::fprintf(stderr, "%s: %s cannot be read; the game runs without profiles and leaves the file alone\n",
                     PlatformProgramName(), path.c_str());
        return;
    }
    // Only records that pass the record check are taken, and a saved game
    // only from bytes the file's check vouches for.
    ProfilesPayload read = ReadProfilesFile(bytes);
    profiles = std::move(read.profiles);
    SetCurrentProfileIndex(read.current);
    if (read.hasSnapshot && GetCurrentProfile()) {
        auto* copy = new uint8_t[read.snapshot.size()];
        std::memcpy(copy, read.snapshot.data(), read.snapshot.size());
        GetCurrentProfile()->AttachSnapshot(new MemoryFile(copy, int(read.snapshot.size())), true);
    }
    if (!read.damaged) {
        // No profile and a saved game, as earlier builds wrote the file: no
        // damage, but nobody to continue the game.
        if (read.savedGameLost)
            std::fprintf(stderr,
                         "%s: %s holds a saved game and no profile to continue it: the game is not offered, "
                         "and the next save of the profiles does not keep it\n",
                         PlatformProgramName(), path.c_str());
        return;
    }
    damagedKept = GetProfileCount();
    damagedDropped = read.dropped;
    damagedSavedGameLost = read.savedGameLost || (read.hasSnapshot && !GetCurrentProfile());
    damagedRestUnread = read.restUnread;
    // What else of the file could not be had.
    const char* lost = "";
    if (damagedRestUnread)
        lost = "; whatever came after the damage, a saved game too if there was one, could not be read";
    else if (damagedSavedGameLost)
        lost = "; its saved game could not be kept";
    // The original goes aside before anything can replace it; when it
    // cannot, the file is not written over at all.
    const std::string kept = KeepDamagedCopy(path, bytes);
    if (kept.empty()) {
        // With nothing read from it, the file is as good as unreadable.
        LeaveProfilesAlone(damagedKept > 0 ? ProfilesNotice::kDamagedLeftAlone : ProfilesNotice::kUnreadable);
        std::fprintf(stderr,
                     "%s: %s is damaged and no copy could be kept; it will not be written over "
                     "(profiles: kept %d, dropped %d%s)\n",
                     PlatformProgramName(), path.c_str(), damagedKept, damagedDropped, lost);
        return;
    }
    profilesNotice = damagedKept > 0 ? ProfilesNotice::kDamagedKeptAside : ProfilesNotice::kDamagedNoneRead;
    std::fprintf(stderr, "%s: %s was damaged; the original is kept as %s (profiles: kept %d, dropped %d%s)\n",
                 PlatformProgramName(), path.c_str(), kept.c_str(), damagedKept, damagedDropped, lost);
}

void DFGame::ReadSettings()
{
    const std::string path = SettingsPath();
    RemoveStaleTemporary(path);
    std::vector<uint8_t> bytes;
    bool usable = false;
    switch (ReadPlayerFile(path, 4096, bytes)) {
    case PlayerFileState::kMissing: break;
    case PlayerFileState::kUnreadable:
        settingsLocked = settingsNotice = true;
        std::fprintf(stderr, "%s: %s cannot be read; default settings, the file is left alone\n", PlatformProgramName(),
                     path.c_str());
        break;
    case PlayerFileState::kRead:
        usable = settings.FromBytes(bytes.data(), bytes.size());
        if (usable) break;
        if (const std::string kept = KeepDamagedCopy(path, bytes); !kept.empty()) {
            std::fprintf(stderr, "%s: %s was damaged; default settings, the original is kept as %s\n",
                         PlatformProgramName(), path.c_str(), kept.c_str());
        } else {
            settingsLocked = settingsNotice = true;
            std::fprintf(stderr, "%s: %s is damaged and no copy could be kept; default settings\n",
                         PlatformProgramName(), path.c_str());
        }
        break;
    }
    // Without a usable file the window's values are the registry's, which the
    // game's window was made with, so that shutdown does not write a default
    // over the player's choice.
    if (!usable) {
        DWORD value = 0;
        int missing = 1;
        if (RegistryKey key = RegistryReadDword(kSettingsKey, "LayoutSize", value, missing)) RegistryClose(key);
        if (!missing && IsListedLayout(int32_t(value))) settings.layoutSize = int32_t(value);
        if (RegistryKey key = RegistryReadDword(kSettingsKey, "Fullscreen", value, missing)) RegistryClose(key);
        if (!missing) settings.fullscreen = value != 0 ? 1 : 0;
    }
    if (g_MusicPlayer) g_MusicPlayer->SetVolume(settings.musicVolume);
    SetSoundVolume(settings.soundVolume);
}

void DFGame::ReadMissionAdjacency(const char* file, const char* folder, MediaArchive* archive)
{
    if (std::unique_ptr<MemoryFile> text = OpenShellTextFile(file, folder, archive))
        for (std::vector<uint8_t>& record : ::ReadMissionAdjacency(*text)) adjacency.push_back(std::move(record));
}

void DFGame::UnlockAdjacentMissions(int mission, DFProfile* profile)
{
    newlyUnlocked.clear();
    if (!profile || mission < 0 || size_t(mission) >= adjacency.size()) return;
    for (uint8_t m : adjacency[size_t(mission)]) {
        if (profile->IsMissionUnlocked(m)) continue;
        profile->SetMissionUnlocked(m, true);
        newlyUnlocked.push_back(m);
    }
}

bool DFGame::MakeDataFolder(const std::string& failure) const
{
    const std::string folder = PlatformUserDataFolder();
    if (PlatformCreateFolders(folder)) return true;
    std::fprintf(stderr, "%s: %s: the folder %s cannot be made: %s\n", PlatformProgramName(), failure.c_str(),
                 folder.c_str(), std::strerror(errno));
    return false;
}

void DFGame::CheckDataFolder()
{
    if (MakeDataFolder("progress and settings will not be saved")) return;
    cannotSaveNotice = true;
    progressSaved = false;
    toldNotSaved = true;
}

void DFGame::LeaveProfilesAlone(ProfilesNotice notice)
{
    profilesLocked = true;
    profilesNotice = notice;
    toldNotSaved = true;
}

void DFGame::NoteProfilesSaved(bool ok)
{
    progressSaved = ok;
    // The first failure of a session is told, unless the player knows
    // already that nothing is saved.
    if (ok || toldNotSaved) return;
    saveFailedNotice = true;
    toldNotSaved = true;
}

void DFGame::WriteProfiles()
{
    ++g_saves;
    if (g_saveObserver) g_saveObserver(*this);
    if (profilesLocked) return;
    if (!MakeDataFolder(ProfilesPath() + " could not be saved")) {
        NoteProfilesSaved(false);
        return;
    }
    std::vector<DFProfile*> list;
    for (const auto& profile : profiles) list.push_back(profile.get());
    // The game being played is saved; with none, the game the current
    // player saved and left is, so that quitting from the menus keeps it.
    // A saved game is the current pilot's: with no pilot there is none.
    MemoryFile state(1024);
    if (DFProfile* current = GetCurrentProfile(); current && gameInProgressWriter && gameInProgressWriter(state)) {
        // The saved game is offered again on the screen of its own mode.
        current->SetSavedMode(gameMode);
    } else if (current && current->GetSnapshot()) {
        MemoryFile* attached = current->GetSnapshot();
        attached->Rewind();
        state.Write(attached->GetCursor(), attached->GetRemaining());
    }
    MemoryFile payload(1024);
    WriteProfilesPayload(payload, list, currentProfile, state.GetData(), size_t(state.GetCursor() - state.GetData()));
    const bool ok = payload.SaveCompressed(ProfilesPath().c_str());
    if (!ok)
        std::fprintf(stderr, "%s: %s could not be saved: %s\n", PlatformProgramName(), ProfilesPath().c_str(),
                     std::strerror(errno));
    NoteProfilesSaved(ok);
}

bool DFGame::IsWindowTheGames()
{
    const GameWindowHooks& window = g_GameImports.window;
    return !(window.isEditorsWindow && window.isEditorsWindow());
}

void DFGame::WriteSettings()
{
    // The window's state as the player leaves it; start-up reads only the
    // registry value for it. The editor's window is none of the player's.
    const bool ownWindow = IsWindowTheGames();
    if (ownWindow && PlatformMainWindow()) settings.fullscreen = PlatformIsMainWindowFullscreen() ? 1 : 0;
    if (!settingsLocked && MakeDataFolder(SettingsPath() + " could not be saved")) {
        uint8_t bytes[DFSettings::kFileSize];
        settings.ToBytes(bytes);
        if (!WriteFileAtomically(SettingsPath(), bytes, sizeof bytes))
            std::fprintf(stderr, "%s: %s could not be saved: %s\n", PlatformProgramName(), SettingsPath().c_str(),
                         std::strerror(errno));
    }
    // The window's own values, read at the next start-up before the game
    // exists; the game inside the editor leaves them as it found them.
    if (!ownWindow) return;
    const std::pair<const char*, DWORD> values[2] = {{"LayoutSize", DWORD(settings.layoutSize)},
                                                     {"Fullscreen", DWORD(settings.fullscreen)}};
    for (const auto& [name, value] : values) {
        DWORD old = 0;
        int missing = 0;
        if (RegistryKey key = RegistryReadDword(kSettingsKey, name, old, missing)) {
            // An unchanged value leaves the file as the player keeps it.
            if (missing || old != value) RegistryWriteDword(key, name, value);
            RegistryClose(key);
        }
    }
}

int DFGame::GetSaveCount() { return g_saves; }

void DFGame::SetSaveObserver(void (*observer)(DFGame&)) { g_saveObserver = observer; }
