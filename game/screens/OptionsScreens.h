// OptionsScreens: the screens reached from the main menu besides play: the
// achievements, the video, audio and credits options, and the credits and
// the story, whose pages show one by one over a demo game kept alive.
#pragma once

class UIBaseControl;
class UIForm;
struct ScreenContext;

// The pages of the credits or the story: control group n is page n. The
// first shows when the clock passes the period from its start value. The
// game's screen set owns one of each.
struct PageShow {
    float start;
    float period;
    int lastPage;
    bool lastHidesFirst;
    float clock = 0.0f;
    int page = 0;
};
inline constexpr PageShow kCreditsPages{6.0f, 7.0f, 7, true};
inline constexpr PageShow kStoryPages{12.0f, 13.0f, 5, false};

void BindAchievements(UIForm* form);
void BindOptionsVideo(UIForm* form);
void BindOptionsAudio(UIForm* form);
void BindOptionsCredits(UIForm* form);
void BindCredits(UIForm* form);
void BindStory(UIForm* form);

// uiAchievements: earned ones in full, the others dimmed; hovering one
// names and describes it.
void AchievementsShow(UIForm* form);
void ShowAchievementText(UIForm* form, int achievement);
void ClearAchievementText(UIForm* form);

// uiOptionsVideo: the display's layouts, the fullscreen tick, and apply,
// which stores what the window took (inside the editor it resizes the
// editor's window and stores nothing).
void OptionsVideoShow(UIForm* form);
void ToggleFullscreenCheckBox(UIForm* form, UIBaseControl* control);
void ApplyVideoOptions(UIForm* form, UIBaseControl* control);
bool IsFullscreenTicked();

// uiOptionsAudio: the two volume sliders and the test sound, which cycles
// through the shell's sounds.
void OptionsAudioShow(UIForm* form);
void SoundSliderChanged(UIForm* form, UIBaseControl* control);
void PlayTestSound(UIForm* form, UIBaseControl* control);

// uiCredits and uiStory: each page is a control group; a click leaves to
// the campaign screen.
void CreditsShow(UIForm* form);
void CreditsUpdate(UIForm* form, float dt);
void StoryShow(UIForm* form);
void StoryUpdate(UIForm* form, float dt);
// Keeps the demo behind the pages going: its level loops at difficulty 4,
// lives and bombs stay at 2 or more, and a lost ship comes back on
// autopilot after 2 s.
void KeepDemoAlive(const ScreenContext& screens, float dt);
