// SceneFile: reads and writes the text scene file (.ksf) that fills a Scene:
// its nodes with their hierarchy, attached effects, the camera and view, the
// environment, named selection sets and the cut-scene set. Loading appends to
// what the scene already holds. The reader and the builder are in
// SceneFileReader.cpp (their parts in SceneFilePlan.h), the writer in
// SceneFileWriter.cpp. The program shell plugs LoadSceneFile into
// Scene::Load (SceneImports) and MakeSceneLoadRequest into the background
// loader (CoreImports).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/EngineString.h"
#include "core/MathTypes.h"

class CameraKV;
class FilePath;
class LoadProgress;
class MediaArchive;
class MemoryFile;
class RenderObject;
class Scene;
class SceneAssetNames;

struct SelectionSet {
    EngineString name;
    std::vector<RenderObject*> nodes;
};

// What the scene file exchanges with the scene host: the view it switches to,
// the orbit target and gizmo pivot, and the named selection sets. The host
// may read and change it; without a host the values simply stay here.
struct SceneViewState {
    int view = 0;  // 0 perspective, 1 top, 2 side, 3 front
    D3DXVECTOR3 orbitTarget{0, 0, 0};
    D3DXVECTOR3 gizmoPivot{0, 0, 0};
    std::vector<SelectionSet> selectionSets;
};
extern SceneViewState g_SceneViewState;

// Reads a scene file into the scene; false when the file could not be read
// (the scene keeps what it had). The scene's file path counts as loaded
// (FilePath::IsLoaded) when the file read whole (SceneFilePlan::whole); a
// file cut short gives what came before the cut and is logged as damaged
// (kMissingScene), one damaged inside gives what was read.
bool LoadSceneFile(Scene* scene, const char* file, const char* folder, CameraKV* camera, MediaArchive* archive,
                   LoadProgress* progress);
// The two halves of LoadSceneFile. Opening finds and reads the file into
// memory (no device work: the background loader runs it on its worker);
// where names the path or archive entry it came from. Reading the opened file
// fills the scene and makes its device objects; false without data.
std::unique_ptr<MemoryFile> OpenSceneFile(const char* file, const char* folder, MediaArchive* archive, FilePath& where);
bool ReadOpenedSceneFile(Scene* scene, MemoryFile* data, const FilePath& where, const char* folder,
                         MediaArchive* archive, LoadProgress* progress);
// The same reading from data already in memory (tests, tools); nothing is
// logged.
void ReadSceneData(Scene* scene, MemoryFile& data, const char* folder, MediaArchive* archive, LoadProgress* progress);

// The scene file's text, lines ending with CR LF. The name stored for each
// file the scene refers to comes from names, the caller's SceneAssetNames
// made for the file the text is for (scene/SceneAssetNames.h), which lists
// the files a load would not find; without it every file is stored by its
// bare name. A MissingNode is stored as the line it was read from, and so
// are the effect, cut-scene and texture lines the scene kept
// (Scene::GetKeptLines; an effect line only while its node is in the scene,
// a texture line while its slot holds the texture that did not load), their
// files listed while a load would not find them.
std::string WriteSceneText(Scene* scene, SceneAssetNames* names = nullptr);
// Saves modified assets first, then writes the file; false when it could not
// be written. The scene's file path becomes the file. names as for
// WriteSceneText, made for fileName.
bool SaveSceneAs(Scene* scene, const char* fileName, SceneAssetNames* names = nullptr);
// To the scene's own file when it has one.
bool SaveScene(Scene* scene, SceneAssetNames* names = nullptr);

// Six significant digits, the shorter of fixed and exponent notation, "C" locale.
std::string FormatSceneFloat(float v);
