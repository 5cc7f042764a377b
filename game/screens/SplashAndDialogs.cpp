#include "game/screens/SplashAndDialogs.h"

#include "core/MemoryFile.h"
#include "game/DFWorld.h"
#include "game/TestDriftfold.h"
#include "game/levels/DFLevel.h"
#include "game/screens/ScreenSupport.h"
#include "game/shell/DFGame.h"
#include "ui/UIForm.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"

YesNoRequest g_YesNoRequest;
OkRequest g_OkRequest;

void BindSplashScreen(UIForm*) {}

void BindDlgOK(UIForm*) {}

void BindDlgYesNo(UIForm*) {}

void ShowQuitPrompt()
{
    // Only a "No" keeps the game running: when the question cannot be shown
    // the close request the user made stands.
    if (PlatformMessageBox("Do you really want to quit?", "Vantrel", MB_YESNO | MB_ICONQUESTION) != IDNO)
        QuitYes(nullptr);
}

void QuitYes(UIForm*) { PostMessage(PlatformMainWindow(), WM_DESTROY, 0, 0); }

void DeleteProfileYes(UIForm*)
{
    DFGame* game = RunningShell();
    if (!game) return;
    if (g_YesNoRequest.argument >= 0 && g_YesNoRequest.argument < game->GetProfileCount())
        game->DeleteProfile(g_YesNoRequest.argument);
    if (UIForm* next = ShellForm(game->GetProfileCount() > 0 ? kFormProfileSelect : kFormProfileCreate))
        next->ShowDelayed(true, 0.5f, false, false);
}

void DeleteProfileNo(UIForm*)
{
    if (UIForm* list = ShellForm(kFormProfileSelect)) list->ShowDelayed(true, 0.5f, false, false);
}

void ReturnToProfileCreate(UIForm*)
{
    if (UIForm* create = ShellForm(kFormProfileCreate)) create->ShowDelayed(true, 0.75f, false, false);
}

void SaveGameAndExit(UIForm*)
{
    TestDriftfold* running = GetRunningGame();
    DFGame* game = running ? running->GetGame() : nullptr;
    DFWorld* world = running ? running->GetWorld() : nullptr;
    if (!game || !world) return;
    world->SetPaused(false);
    auto* snapshot = new MemoryFile(128);
    world->SaveState(snapshot);
    if (DFProfile* profile = game->GetCurrentProfile()) {
        profile->AttachSnapshot(snapshot, true);
        profile->SetSavedMode(game->GetGameMode());
    } else {
        delete snapshot;
    }
    if (DFLevel* level = world->GetLevel()) level->SetRunning(false);
    world->Reset(true);
    // The saved game is on disk before the player can do anything else.
    game->SaveProgress();
    if (UIForm* menu = game->GetForm(kFormMainMenu)) menu->ShowDelayed(true, 0.5f, false, false);
    game->PlaySound(kSoundUpgradeSuccess, 0.0f, false, 0.0f, nullptr);
}

void ContinueSavedGame(UIForm*)
{
    TestDriftfold* running = GetRunningGame();
    DFGame* game = running ? running->GetGame() : nullptr;
    DFWorld* world = running ? running->GetWorld() : nullptr;
    DFProfile* profile = game ? game->GetCurrentProfile() : nullptr;
    if (!world || !profile || !profile->GetSnapshot()) return;
    for (int menu : {kFormCampaignMenu, kFormChallengeMenu})
        if (UIForm* form = game->GetForm(menu); form && form->IsVisible()) form->Show(false, false, false);
    game->SetSoundMasterVolume(1.0f);
    profile->GetSnapshot()->Rewind();
    world->LoadState(profile->GetSnapshot(), kGameMediaFolder, GameArchive());
    world->timeScale = 0.0f;
    world->SetPaused(false);
    if (UIForm* inGame = game->GetForm(kFormInGame)) inGame->Show(true, false, false);
}

void ResumeGame(UIForm*)
{
    TestDriftfold* running = GetRunningGame();
    DFWorld* world = running ? running->GetWorld() : nullptr;
    if (!world || !running->GetGame() || !running->GetGame()->IsPlaying()) return;
    world->SetPaused(false);
    world->timeScale = 0.0f;
}
