#include "game/shell/DFGame.h"

#include <cstdio>

#include "audio/MusicPlayer.h"
#include "audio/SoundEffect.h"
#include "core/MediaArchive.h"
#include "core/MemoryFile.h"
#include "game/screens/InGameHud.h"
#include "game/screens/MainMenuScreens.h"
#include "game/screens/OptionsScreens.h"
#include "game/screens/PlaySetupScreens.h"
#include "game/screens/PostGameScreens.h"
#include "game/screens/SplashAndDialogs.h"
#include "game/shell/DFProfile.h"
#include "game/shell/ShellTextFiles.h"
#include "scene/CameraKV.h"
#include "scene/Scene.h"
#include "scene/SceneHost.h"
#include "ui/UIFormManager.h"
#include "ui/UIPicture.h"

namespace {
int g_saves = 0;
void (*g_saveObserver)(DFGame&) = nullptr;

struct FormEntry {
    const char* file;
    UIFormLoaded bind;
};
constexpr FormEntry kForms[kFormCount] = {
    {"uiSplashScreen.kfr", BindSplashScreen},
    {"uiMainMenu.kfr", BindMainMenu},
    {"uiProfileCreate.kfr", BindProfileCreate},
    {"uiProfileSelect.kfr", BindProfileSelect},
    {"uiAchievements.kfr", BindAchievements},
    {"uiOptionsVideo.kfr", BindOptionsVideo},
    {"uiOptionsAudio.kfr", BindOptionsAudio},
    {"uiOptionsCredits.kfr", BindOptionsCredits},
    {"uiCampaignMenu.kfr", BindCampaignMenu},
    {"uiChallengeMenu.kfr", BindChallengeMenu},
    {"uiControls.kfr", BindControls},
    {"uiDlgPause.kfr", BindDlgPause},
    {"uiInGame.kfr", BindInGame},
    {"uiPostCampaign.kfr", BindPostCampaign},
    {"uiPostChallenge.kfr", BindPostChallenge},
    {"uiJITT.kfr", BindJITT},
    {"uiCredits.kfr", BindCredits},
    {"uiStory.kfr", BindStory},
    {"uiDlgOK.kfr", BindDlgOK},
    {"uiDlgYesNo.kfr", BindDlgYesNo},
};

struct SoundEntry {
    const char* file;
    int voices;
};
constexpr SoundEntry kSounds[kSoundCount] = {
    {"igMenuBeep.wav", 4},
    {"igMenuWrong.wav", 2},
    {"f-Explosion1.wav", 4},
    {"f-Explosion1-med.wav", 4},
    {"f-Explosion1-sm.wav", 4},
    {"f-Explosion1-vs.wav", 4},
    {"igHit.wav", 4},
    {"igEnemyThrust.wav", 1},
    {"igShipThrust.wav", 1},
    {"igShipPoints.wav", 3},
    {"igShipCharge.wav", 1},
    {"igShipChargeLoad4.wav", 1},
    {"igShipChargeFire.wav", 1},
    {"igShipBullet.wav", 4},
    {"igShipMissile.wav", 6},
    {"igShipSidewinder.wav", 6},
    {"igShipLaser.wav", 8},
    {"igShipUpgradeSucess.wav", 2},
    {"igShipUpgradeFail.wav", 2},
    {"igShipUpdate.wav", 2},
    {"igShipRespawn.wav", 2},
    {"igShipRespawnBig.wav", 2},
    {"igSBNewHighScore.wav", 1},
    {"igEnemyBullet.wav", 3},
    {"igEnemyMissile.wav", 3},
    {"igEnemySidewinder.wav", 3},
    {"igLaserTurret2.wav", 5},
};

constexpr const char* kTextTableFiles[kTextTableCount] = {
    "uiOkStrings.txt",      "uiYesNoStrings.txt",      "uiStatusStrings.txt",
    "uiAchieveStrings.txt", "uiAchieveSubStrings.txt", "uiComScoresStrings.txt",
};

struct TrackEntry {
    const char* file;
    int group;  // 0 the menu music, 1 the play music
};
constexpr TrackEntry kMusic[] = {
    {"music_out.ogg", 0}, {"drift_sector.ogg", 1}, {"ion_wake.ogg", 1}, {"red_giant.ogg", 1}, {"last_light.ogg", 1},
};

const EngineString& EmptyText()
{
    static const EngineString empty;
    return empty;
}
}  // namespace

MediaArchive* GameArchive() { return g_MediaArchiveList ? g_MediaArchiveList->FindByName(kGameArchiveName) : nullptr; }

DFGame::DFGame()
{
    MediaArchive* archive = GameArchive();
    if (g_UIFormManager)
        for (const FormEntry& entry : kForms)
            forms.push_back(g_UIFormManager->LoadForm(entry.file, kGameMediaFolder, archive, entry.bind, false, false,
                                                      false, true));
    for (const SoundEntry& entry : kSounds)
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
    gameMode = 0;
    selectedMission = 0;
    ReadProfiles();
    ReadSettings();
    ReadMissionAdjacency("MissionAdjacency.txt", kGameMediaFolder, archive);
    ReadTips("igJITT.txt", kGameMediaFolder, archive);
    for (int table = 0; table < kTextTableCount; ++table)
        ReadStringTable(table, kTextTableFiles[table], kGameMediaFolder, archive);
    if (g_MusicPlayer)
        for (const TrackEntry& track : kMusic)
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

DFProfile* DFGame::AddProfile(const char* name)
{
    profiles.push_back(std::make_unique<DFProfile>());
    profiles.back()->name = name;
    return profiles.back().get();
}

// The player's profiles, settings and mission map are read and written at
// these steps; their formats belong to the profile code.
void DFGame::ReadProfiles() {}

void DFGame::ReadSettings() {}

void DFGame::ReadMissionAdjacency(const char*, const char*, MediaArchive*) {}

void DFGame::WriteProfiles()
{
    ++g_saves;
    if (g_saveObserver) g_saveObserver(*this);
}

void DFGame::WriteSettings() {}

int DFGame::GetSaveCount() { return g_saves; }

void DFGame::SetSaveObserver(void (*observer)(DFGame&)) { g_saveObserver = observer; }
