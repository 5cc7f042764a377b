// CinematicsCommands: the editor's one camera recorder and the commands that
// drive it, by the labels of the quad menu's "Cinematics" list: "Activate",
// "Deactivate", "Mode 0".."Mode 2", "Smoothing 0".."Smoothing 4", "Play",
// "Clear Mode" and "From Cut Scene" (the current scene's first cut scene).
// The host runs it every frame and draws its icon; until the quad menu
// exists, callers and tests run the commands through Run.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CameraRecorder;
class SceneHost;

class CinematicsCommands {
public:
    // The host's scene holds the cut scenes; status shows a line on the
    // editor's status line.
    CinematicsCommands(SceneHost& host, std::function<void(const char*)> status);
    ~CinematicsCommands();
    CinematicsCommands(const CinematicsCommands&) = delete;
    CinematicsCommands& operator=(const CinematicsCommands&) = delete;

    // The labels Run knows, in the order the pop-up list shows them.
    static const std::vector<std::string>& Labels();
    // Runs the command of that label; false for a label it does not know.
    // Commands on the recorder make one first when there is none.
    bool Run(const std::string& command);
    // Once per frame while a recorder exists.
    void Update(float dt);
    // Before the forms read the keyboard: the keys the recorder owns while it
    // flies the camera (Space), so that no focused button also takes them.
    void TakeKeys();
    // The recording icon at its place while recording, as it blinks.
    void Draw() const;
    CameraRecorder* GetRecorder() const { return recorder.get(); }
    // The recorder flies the camera (flying or recording): the walk-through's
    // keys and mouse are its.
    bool FliesCamera() const;
    // Whether the recorder holds a flight flown by hand. No command writes
    // one anywhere, so before it goes (leaving says how, as in "closing the
    // editor") the designer is asked; true when it may go: there is none, or
    // the answer is Yes.
    bool HoldsFlight() const;
    bool MayDropFlight(const char* leaving) const;

private:
    CameraRecorder& Recorder();
    void FromCutScene();

    SceneHost& host;
    std::unique_ptr<CameraRecorder> recorder;
    std::function<void(const char*)> status;
};
