// SceneAssetNames: the names a saved scene file stores for the files it
// refers to (the nodes' files, the effects, the cut-scene set, the settings'
// textures), chosen so that a load of the scene from its folder finds each
// file again, and the list of those it would not find. A saving caller (the
// editor) makes one for the file it saves to and hands it to the writer
// (scene/SceneFile.h); a writer given none stores every name bare.
//
// The loader looks a name up as written (from the media folder), in the
// scene's folder, in the kind's media folder, then in the data archive. A
// file that lookup finds by its bare name keeps the bare name; one elsewhere
// is named by its path from the scene's folder ("..\Meshes\box.kmf"), and
// a mesh or particle system so named finds the files it names beside it
// first, then where they are looked up anyway (core/FilePath.h,
// NamedFilesFolder). What neither finds is kept by its bare name and listed
// as not found.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

class FilePath;

class SceneAssetNames {
public:
    // sceneFile: the file the text is for; a load of it looks in its folder.
    // Without one, every name stays as given and nothing is listed.
    explicit SceneAssetNames(const char* sceneFile);

    // The name for a file of a kind (a MissingFileKind, which says the
    // loader's media folder) read from file, whose file-name part is bare.
    // Without a file (nothing records where it came from) or a kind, the
    // bare name.
    std::string NameFor(const std::string& bare, int kind, const FilePath* file);
    // A name written as a kept line names it (scene/KeptSceneLines.h), listed
    // while a load of the scene would not find it.
    void ListIfMissing(const std::string& name, int kind);

    // The files a load of the scene would not find, each once, in the order
    // they were named; among them a name the reader would not read back as
    // written (a quote or control byte in it, a leading blank).
    const std::vector<std::string>& NotFound() const { return notFound; }

private:
    void List(const std::string& name);
    bool Exists(const std::string& name, int kind) const;
    bool Finds(const std::string& name, int kind, const std::filesystem::path& source) const;

    bool active = false;
    std::string folder;
    std::filesystem::path folderOnDisk;
    std::vector<std::string> notFound;
};
