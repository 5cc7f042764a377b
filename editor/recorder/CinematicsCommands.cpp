/*
 * Maps the editor's menu command labels onto the camera recorder and forwards the per-frame calls
 * to it. The recorder is made on first use under a fixed name. From Cut Scene instead replaces it
 * with one built from the scene's first cut scene, after asking whether a flight flown by hand may
 * be dropped. Without a recorder TakeKeys, Update and Draw do nothing, and FliesCamera and
 * HoldsFlight are false.
 */
#include "editor/recorder/CinematicsCommands.h"

#include <string>

#include "editor/base/EditorQuestion.h"
#include "editor/recorder/CameraRecorder.h"
#include "effects/CutScene.h"
#include "render/Render2D.h"
#include "scene/Scene.h"
#include "scene/SceneHost.h"
#include "ui/UnsavedWorkQuestion.h"

namespace {
constexpr const char* kRecorderName = "Recording";
}  // namespace

CinematicsCommands::CinematicsCommands(SceneHost& sceneHost, std::function<void(const char*)> statusLine)
    : host(sceneHost), status(std::move(statusLine))
{}

CinematicsCommands::~CinematicsCommands() = default;

CameraRecorder& CinematicsCommands::Recorder()
{
    // Made on demand, so any command works before a recorder exists.
    if (!recorder) recorder = std::make_unique<CameraRecorder>(kRecorderName);
    return *recorder;
}

const std::vector<std::string>& CinematicsCommands::Labels()
{
    // The labels Run accepts, built once.
    static const std::vector<std::string> labels = {
        "Activate",    "Deactivate",  "Mode 0",      "Mode 1", "Mode 2",     "Smoothing 0",   "Smoothing 1",
        "Smoothing 2", "Smoothing 3", "Smoothing 4", "Play",   "Clear Mode", "From Cut Scene"};
    return labels;
}

bool CinematicsCommands::Run(const std::string& command)
{
    // "Mode n" and "Smoothing n": the digit after the word.
    auto numbered = [&](const std::string& word, int last, int& n) {
        // Only the word, a space and one character match: "Mode 3" gives n = 3, past the last
        // mode, and "Mode 12" fails on length; both end with Run returning false.
        if (command.size() != word.size() + 2 || command.compare(0, word.size() + 1, word + " ") != 0) return false;
        n = command.back() - '0';
        return n >= 0 && n <= last;
    };
    int n = 0;
    if (command == "Activate")
        Recorder().Activate();
    else if (command == "Deactivate")
        Recorder().Deactivate();
    else if (numbered("Mode", 2, n))
        Recorder().SetMode(n);
    else if (numbered("Smoothing", 4, n))
        Recorder().SetSmoothing(n);
    else if (command == "Play")
        Recorder().StartPlayback(false);
    else if (command == "Clear Mode")
        Recorder().ClearMode();
    else if (command == "From Cut Scene")
        FromCutScene();
    else
        return false;
    return true;
}

void CinematicsCommands::FromCutScene()
{
    const Scene* scene = host.GetScene();
    const CutSceneSet* set = scene ? scene->GetCutScene() : nullptr;
    // Only the set's first cut scene is used.
    const CutScene* cut = set ? set->GetCutScene(0) : nullptr;
    if (!cut) {
        if (status) status("The scene has no cut scene to record from");
        return;
    }
    // Asked before building, so a refusal leaves the current recorder untouched.
    if (!MayDropFlight("taking the cut scene's in its place")) return;
    std::string why;
    auto built = CameraRecorder::FromCutScene(*cut, &why);
    if (!built) {
        // The recorder held so far stays.
        if (status) status(why.c_str());
        return;
    }
    // The old recorder, with its players and tracks, is released here.
    recorder = std::move(built);
}

bool CinematicsCommands::FliesCamera() const { return recorder && recorder->FliesCamera(); }

bool CinematicsCommands::HoldsFlight() const { return recorder && recorder->HoldsFlight(); }

bool CinematicsCommands::MayDropFlight(const char* leaving) const
{
    // With no hand-flown samples nothing is asked; otherwise MayLetWorkGo's answer, asked in an
    // editor box, decides.
    if (!HoldsFlight()) return true;
    return MayLetWorkGo("the camera recorder's flight", leaving, AskInEditorBox, nullptr);
}

void CinematicsCommands::TakeKeys()
{
    if (recorder) recorder->TakeRecordKey();
}

void CinematicsCommands::Update(float dt)
{
    if (recorder) recorder->Update(dt);
}

void CinematicsCommands::Draw() const
{
    // The blink keeps the value it had when recording stopped: only a
    // recording lights the icon.
    if (recorder && recorder->GetState() == CameraRecorder::kRecording && recorder->IsBlinkOn() &&
        recorder->GetIcon() && g_Render2D)
        g_Render2D->DrawSprite(recorder->GetIcon());
}
