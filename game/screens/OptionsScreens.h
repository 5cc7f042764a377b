// OptionsScreens: the screens reached from the main menu besides play: the
// achievements, the video, audio and credits options, the credits and the
// story.
#pragma once

class UIForm;

void BindAchievements(UIForm* form);
void BindOptionsVideo(UIForm* form);
void BindOptionsAudio(UIForm* form);
void BindOptionsCredits(UIForm* form);
void BindCredits(UIForm* form);
void BindStory(UIForm* form);
