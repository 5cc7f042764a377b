// DFGame: the game shell (forms, sounds, scenes, profiles, settings). Until
// the game work lands it loads nothing; its deletion stands for saving the
// player's profiles and settings, which must happen once per run.
#pragma once

#include <cstddef>
#include <vector>

class UIForm;

class DFGame {
public:
    DFGame() = default;
    ~DFGame();
    DFGame(const DFGame&) = delete;
    DFGame& operator=(const DFGame&) = delete;

    // Form i in load order, or null.
    UIForm* GetForm(int i) const;
    void UpdateCooldowns(float dt) {}

    // How many times the profiles and settings were saved in this process.
    static int GetSaveCount();

private:
    std::vector<UIForm*> forms;
};

// Opens the yes/no quit prompt; on yes the application window receives
// WM_DESTROY, which runs the shutdown sequence.
void ShowQuitPrompt(UIForm* form, bool flag);
