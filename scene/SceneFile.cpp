#include "scene/SceneFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "core/AsyncLoader.h"
#include "core/FileNames.h"
#include "core/FilePath.h"
#include "core/Math.h"
#include "core/MediaArchive.h"
#include "core/MediaPrefetch.h"
#include "core/MemoryFile.h"
#include "core/MissingFileLog.h"
#include "core/PathResolver.h"
#include "platform/ByteOrderMark.h"
#include "render/CubeTexture.h"
#include "render/RenderTexture.h"
#include "scene/CameraKV.h"
#include "scene/CameraNode.h"
#include "scene/LightKV.h"
#include "scene/MeshDraw.h"
#include "scene/MeshKV.h"
#include "scene/MissingNode.h"
#include "scene/SceneFilePlan.h"
#include "scene/SceneImports.h"
#include "scene/RenderObject.h"
#include "scene/Scene.h"
#include "scene/SceneLoadRequest.h"
#include "audio/SoundEffect.h"
#include "scene/SoundNode.h"
#include "scene/Spline.h"

SceneViewState g_SceneViewState;

namespace {

constexpr const char* kKindKeys[7] = {nullptr, "$mesh", "$particles", "$spline", "$light", "$camera", "$sound"};
// The missing-file kind each node kind's loader reads its file under (and
// whose media folder it looks in); 0 for the kinds read from no file.
constexpr int kFileKinds[7] = {0, kMissingMesh, kMissingParticles, kMissingSpline, 0, 0, kMissingSound};

// Token and value reading over the memory file, with the notation of scene
// files: integers from their leading digits, floats as decimal text.
class SceneReader {
public:
    explicit SceneReader(MemoryFile& f) : file(f) {}

    bool HasData() const { return file.HasData(); }
    const uint8_t* Cursor() const { return file.GetCursor(); }
    const char* Token()
    {
        token[0] = 0;
        file.ReadToken(token, sizeof token);
        return token;
    }
    const char* Quoted()
    {
        quoted[0] = 0;
        file.ReadQuoted(quoted, sizeof quoted);
        return quoted;
    }
    int Int() { return ParseInt(Token()); }
    float Float() { return ParseFloat(Token()); }
    bool Flag() { return Int() != 0; }
    D3DXVECTOR3 Vector()
    {
        D3DXVECTOR3 v;
        v.x = Float();
        v.y = Float();
        v.z = Float();
        return v;
    }
    // Colours are written as byte / 255 to six digits, which can fall a hair
    // below the byte; truncating that would darken a colour at every save.
    D3DCOLOR Colour()
    {
        constexpr float kNudge = 0.001f / 255.0f;
        return ColorFromVector(Vector() + D3DXVECTOR3(kNudge, kNudge, kNudge));
    }
    void SkipPast(char c) { file.SkipPast(c, true); }
    // Spaces and tabs are passed; true at a CR, an LF or the end of the data.
    bool AtLineEnd()
    {
        const uint8_t* end = file.GetData() + file.GetSize();
        while (file.GetCursor() < end && (*file.GetCursor() == ' ' || *file.GetCursor() == '\t')) file.Skip(1);
        return file.GetCursor() >= end || *file.GetCursor() == '\r' || *file.GetCursor() == '\n';
    }

    static int ParseInt(const char* s)
    {
        long long v = 0;
        bool negative = false;
        if (*s == '-' || *s == '+') negative = *s++ == '-';
        for (; *s >= '0' && *s <= '9'; ++s)
            if (v < 0x7fffffffLL) v = v * 10 + (*s - '0');
        if (v > 0x7fffffffLL) v = 0x7fffffffLL;
        return int(negative ? -v : v);
    }
    static float ParseFloat(const char* s)
    {
        if (*s == '+') ++s;
        float v = 0.0f;
        const auto result = std::from_chars(s, s + std::strlen(s), v, std::chars_format::general);
        if (result.ec != std::errc() || !std::isfinite(v)) return 0.0f;
        return v;
    }

    char token[256];
    char quoted[260];

private:
    MemoryFile& file;
};

struct LoadContext {
    Scene* scene;
    const char* folder;
    MediaArchive* archive;
    LoadProgress* progress;  // counts the nodes built (null: counted elsewhere)
    bool keepMissing;  // a node whose file did not load stays as a MissingNode
};

// --- Parsing: the file's text into its plan, nothing built ------------------

void ParseCommon(SceneReader& in, SceneNodeLine& line)
{
    line.name = in.Quoted();
    line.clone = in.Int();
    line.visible = in.Flag();
    line.position = in.Vector();
    line.orientation.x = in.Float();
    line.orientation.y = in.Float();
    line.orientation.z = in.Float();
    line.orientation.w = in.Float();
}

// What follows the common part, by kind, then the parent part.
void ParseNodeRest(SceneReader& in, SceneNodeLine& line)
{
    if (line.kind == kTypeSoundNode) {
        line.soundType = in.Int();
        line.autoplay = in.Flag();
        line.volume = in.Float();
        line.range = in.Float();
    } else if (line.kind == kTypeCameraNode) {
        line.fov = in.Float();
    } else if (line.kind == kTypeLight) {
        line.enabled = in.Flag();
        line.diffuse = in.Vector();
        line.lightType = in.Int();
        line.range = line.lightType == 1 ? in.Float() : 0.0f;
    }
    line.hasParent = in.Flag();
    if (line.hasParent) {
        line.parentName = in.Quoted();
        line.parentClone = in.Int();
    }
}

void ParseRenderObjects(SceneReader& in, SceneFileSection& section, LoadProgress* progress)
{
    int n = in.Int();
    if (n < 0) n = 0;
    if (progress) progress->SetObjectCount(n);
    in.SkipPast('{');
    for (int i = 0; i < n && in.HasData(); ++i) {
        in.Token();  // index
        const char* kind = in.Token();
        int k = 1;
        while (k < 7 && std::strcmp(kind, kKindKeys[k]) != 0) ++k;
        if (k == 7) continue;
        SceneNodeLine line;
        line.kind = k;
        ParseCommon(in, line);
        ParseNodeRest(in, line);
        section.nodes.push_back(std::move(line));
    }
    in.SkipPast('}');
}

void ParseEffects(SceneReader& in, SceneFileSection& section)
{
    const int n = in.Int();
    in.SkipPast('{');
    for (int i = 0; i < n && in.HasData(); ++i) {
        SceneEffectLine line;
        line.file = in.Quoted();
        line.object = in.Quoted();
        line.clone = in.Int();
        while (!in.AtLineEnd()) {
            // "$play" n is the instance's loop mode (1 loops, else it plays once).
            if (std::strcmp(in.Token(), "$play") != 0) continue;
            line.plays.push_back(in.Int());
        }
        section.effects.push_back(std::move(line));
    }
    in.SkipPast('}');
}

void ParseView(SceneReader& in, SceneFileSection& section)
{
    while (in.HasData()) {
        SceneValueEntry entry;
        entry.key = in.Token();
        if (entry.key[0] == '}') break;
        if (entry.key == "$pos" || entry.key == "$dir" || entry.key == "$at") {
            entry.vector = in.Vector();
        } else if (entry.key == "$proj") {
            entry.text = in.Token();
            if (entry.text == "orthogonal") {
                entry.number = in.Int();
                entry.vector.x = in.Float();
                entry.vector.y = in.Float();
            } else if (entry.text == "perspective") {
                entry.value = in.Float();
            }
        } else if (entry.key == "$znear" || entry.key == "$zfar") {
            entry.value = in.Float();
        } else {
            continue;
        }
        section.values.push_back(std::move(entry));
    }
}

void ParseSettings(SceneReader& in, SceneFileSection& section)
{
    while (in.HasData()) {
        SceneValueEntry entry;
        entry.key = in.Token();
        if (entry.key[0] == '}') break;
        const std::string& key = entry.key;
        if (key == "$backcolor" || key == "$globamb" || key == "$fogcolor")
            entry.colour = in.Colour();
        else if ((key.size() == 5 && key.starts_with("$tex") && key[4] >= '1' && key[4] <= '6') || key == "$spec" ||
                 key == "$reflect")
            entry.text = in.Quoted();
        else if (key == "$fog" || key == "$fogrange")
            entry.number = in.Flag() ? 1 : 0;
        else if (key == "$fognear" || key == "$fogfar")
            entry.value = in.Float();
        else
            continue;
        section.values.push_back(std::move(entry));
    }
}

void ParseSelections(SceneReader& in, SceneFileSection& section)
{
    const int n = in.Int();
    in.SkipPast('{');
    for (int i = 0; i < n && in.HasData(); ++i) {
        SceneSelectionLine set;
        set.name = in.Quoted();
        const int k = in.Int();
        for (int j = 0; j < k && in.HasData(); ++j) {
            // A quoted read stops short of anything that is not a string;
            // a damaged count must not spin there.
            const uint8_t* at = in.Cursor();
            const char* name = in.Quoted();
            if (in.Cursor() == at) break;
            set.names.emplace_back(name);
        }
        section.selections.push_back(std::move(set));
    }
    in.SkipPast('}');
}

// --- Building: the plan into the scene --------------------------------------

// The node's place in the scene's lists, under its parent. A node whose
// asset did not load is deleted (its loader logged the file), and a
// MissingNode holding its line takes its place when the load keeps them.
void PlaceNode(const SceneNodeLine& line, const LoadContext& ctx, RenderObject* node, bool loaded, bool transparent)
{
    Scene* scene = ctx.scene;
    RenderObject* parent =
        line.hasParent ? scene->FindRenderObject(line.parentName.c_str(), line.parentClone) : nullptr;
    if (!loaded) {
        delete node;
        if (!ctx.keepMissing) return;
        node = new MissingNode(scene, line);
        transparent = false;
    }
    if (!node) return;
    if (parent && parent != node) AttachToParent(parent, node);
    if (transparent)
        scene->AddTransparentObject(node);
    else
        scene->AddRenderObject(node);
}

void FinishCommon(RenderObject* node, const SceneNodeLine& line, bool setPose)
{
    node->SetVisible(line.visible);
    if (setPose) {
        node->SetPosition(line.position);
        node->SetOrientation(line.orientation);
    }
    node->SetCloneIndex(line.clone);
}

void BuildNode(const SceneNodeLine& line, const LoadContext& ctx)
{
    const char* name = line.name.c_str();
    switch (line.kind) {
    case kTypeMesh: {
        auto* mesh = new MeshKV(ctx.scene, name, ctx.folder, ctx.archive, false);
        FinishCommon(mesh, line, true);
        PlaceNode(line, ctx, mesh, mesh->GetAssetName().IsLoaded() != 0, mesh->GetRenderPass() != 0);
        break;
    }
    case kTypeParticles: {
        // Particle systems come from the effects library; without it installed
        // the line leaves no node, as one whose file did not load.
        bool loaded = false;
        RenderObject* node = g_SceneImports.particles.create
            ? g_SceneImports.particles.create(ctx.scene, name, ctx.folder, ctx.archive, true, &loaded)
            : nullptr;
        if (node) FinishCommon(node, line, true);
        PlaceNode(line, ctx, node, loaded, true);
        break;
    }
    case kTypeSpline: {
        auto* spline = new Spline(ctx.scene, name, ctx.folder, ctx.archive);
        FinishCommon(spline, line, true);
        PlaceNode(line, ctx, spline, spline->GetFilePath().IsLoaded() != 0, false);
        break;
    }
    case kTypeLight: {
        auto* light = new LightKV(ctx.scene, name, line.lightType == 1 ? 1 : 0, line.position, line.orientation,
                                  line.diffuse, line.enabled);
        if (line.lightType == 1) light->SetRange(line.range);
        FinishCommon(light, line, false);
        PlaceNode(line, ctx, light, true, false);
        break;
    }
    case kTypeCameraNode: {
        auto* node = new CameraNode(ctx.scene, line.position, line.orientation, line.fov, name);
        FinishCommon(node, line, false);
        PlaceNode(line, ctx, node, true, false);
        break;
    }
    case kTypeSoundNode: {
        auto* node = new SoundNode(ctx.scene, name, ctx.folder, ctx.archive, line.soundType, line.volume, line.range);
        FinishCommon(node, line, true);
        if (line.autoplay) node->SetSoundFlags(kSoundPlayLooped);
        // A node without a sound counts as not loaded.
        PlaceNode(line, ctx, node, node->IsSoundLoaded(), false);
        break;
    }
    default: return;
    }
    if (ctx.progress) ctx.progress->AddObjectRead();
}

// A line whose effect does not attach (its file missing or unreadable, no
// node of its name) leaves nothing on the nodes; when the load keeps what is
// missing, the scene keeps the line as read. A later line that attaches an
// effect to the node replaces a kept line, as it replaces an effect loaded.
void BuildEffects(const SceneFileSection& section, const LoadContext& ctx)
{
    std::vector<KeptEffectLine>& kept = ctx.scene->GetKeptLines().effects;
    for (const SceneEffectLine& line : section.effects) {
        RenderObject* node = ctx.scene->FindRenderObject(line.object.c_str(), line.clone);
        EffectInstance* attached = nullptr;
        if (node && g_SceneImports.effects.createFromFile) {
            attached = g_SceneImports.effects.createFromFile(node, line.file.c_str(), ctx.folder, ctx.archive, false);
            if (attached) node->SetEffect(attached, true);
        }
        for (int play : line.plays)
            if (attached && g_SceneImports.effects.setLoopMode) g_SceneImports.effects.setLoopMode(attached, play);
        if (attached)
            std::erase_if(kept, [&](const KeptEffectLine& k) {
                return k.hadNode && ctx.scene->FindRenderObject(k.object.c_str(), k.clone) == node;
            });
        else if (ctx.keepMissing)
            kept.push_back({line.file, line.object, line.clone, line.plays, node != nullptr});
    }
}

void BuildView(const SceneFileSection& section, Scene* scene)
{
    CameraKV* camera = scene->GetCamera();
    if (!camera) return;
    for (const SceneValueEntry& entry : section.values) {
        const std::string& key = entry.key;
        if (key == "$pos") {
            camera->SetPosition(entry.vector);
        } else if (key == "$dir") {
            const D3DXVECTOR3 dir = entry.vector;
            camera->SetOrientation(QuaternionFromDirection(dir));
            camera->Update(0);
            const D3DXVECTOR3 target = camera->GetPosition() + dir * 100.0f;
            g_SceneViewState.orbitTarget = g_SceneViewState.gizmoPivot = target;
        } else if (key == "$at") {
            camera->SetLookAtTarget(entry.vector);
            g_SceneViewState.orbitTarget = g_SceneViewState.gizmoPivot = entry.vector;
        } else if (key == "$proj" && entry.text == "orthogonal") {
            const int type = entry.number;
            const float h = entry.vector.y;
            const float width = std::max(entry.vector.x, camera->GetAspect() * h);
            if (type >= 0 && type <= 2) g_SceneViewState.view = type + 1;
            camera->SetOrthographic(camera->GetPosition(), type, width, h);
        } else if (key == "$proj" && entry.text == "perspective") {
            camera->SetFOV(entry.value);
            const D3DXVECTOR3 angles = OrientationFromDirection(camera->GetLook());
            const D3DXQUATERNION q = QuaternionFromYawPitchRoll(angles.y, angles.x, angles.z);
            camera->SetPerspective(camera->GetPosition(), q, 0, 0, 0);
            g_SceneViewState.view = 0;
        } else if (key == "$znear") {
            camera->SetNear(entry.value);
        } else if (key == "$zfar") {
            camera->SetFar(entry.value);
        }
    }
}

// A slot's old texture goes when the file names a new one or the section
// empties the slots: a second load must not leak the first one's textures.
template <class T>
void Replace(T*& slot, T* fresh)
{
    if (slot && slot != fresh) delete slot;
    slot = fresh;
}

void BuildSettings(const SceneFileSection& section, const LoadContext& ctx)
{
    SceneSettings& s = *ctx.scene->GetSettings();
    std::string* kept = ctx.scene->GetKeptLines().textures;
    for (int i = 0; i < 6; ++i) {
        Replace(s.skyTextures[i], static_cast<RenderTexture*>(nullptr));
        kept[i].clear();
    }
    // The editor keeps the name of a texture whose file did not load (the
    // texture then records none), so that a save writes it back.
    auto keep = [&ctx, kept](int slot, const FilePath& loaded, const std::string& name) {
        if (ctx.keepMissing) kept[slot] = *loaded.GetFileName() ? std::string() : name;
    };
    for (const SceneValueEntry& entry : section.values) {
        const std::string& key = entry.key;
        const char* file = entry.text.c_str();
        if (key == "$backcolor") {
            s.backgroundColor = entry.colour;
        } else if (key == "$globamb") {
            s.ambientColor = entry.colour;
        } else if (key == "$fogcolor") {
            s.fog.colour = entry.colour;
        } else if (key.starts_with("$tex")) {
            const int slot = key[4] - '1';
            Replace(s.skyTextures[slot], new RenderTexture(file, ctx.folder, ctx.archive, 0, 0, 0));
            keep(slot, s.skyTextures[slot]->GetFilePath(), entry.text);
        } else if (key == "$spec") {
            Replace(s.specularTexture, new RenderTexture(file, ctx.folder, ctx.archive, 0, 0, 0));
            keep(kKeptSpecularTexture, s.specularTexture->GetFilePath(), entry.text);
        } else if (key == "$reflect") {
            Replace(s.reflectionTexture, new CubeTexture(file, ctx.folder, ctx.archive, 0, 0));
            keep(kKeptReflectionTexture, s.reflectionTexture->GetFilePath(), entry.text);
        } else if (key == "$fog") {
            s.fog.enabled = uint8_t(entry.number);
        } else if (key == "$fogrange") {
            s.fog.rangeFog = uint8_t(entry.number);
        } else if (key == "$fognear") {
            s.fog.nearDistance = entry.value;
        } else if (key == "$fogfar") {
            s.fog.farDistance = entry.value;
        }
    }
}

void BuildSelections(const SceneFileSection& section, Scene* scene)
{
    std::vector<SelectionSet> sets;
    for (const SceneSelectionLine& line : section.selections) {
        SelectionSet set;
        set.name = line.name.c_str();
        for (const std::string& name : line.names)
            if (RenderObject* node = scene->FindRenderObject(name.c_str(), -1)) set.nodes.push_back(node);
        sets.push_back(std::move(set));
    }
    g_SceneViewState.selectionSets = std::move(sets);
}

void BuildCutScene(const SceneFileSection& section, const LoadContext& ctx)
{
    const CutSceneOps& ops = g_SceneImports.cutScenes;
    CutSceneSet* set = ops.load ? ops.load(section.file.c_str(), ctx.folder, ctx.archive) : nullptr;
    const bool read = set && (!ops.isLoaded || ops.isLoaded(set));
    if (!read && ctx.keepMissing && (!set || ops.destroy)) {
        // The empty set of a missing file would be saved under the file's
        // bare name: the line is kept as read instead, in the set's place.
        if (set) ops.destroy(set);
        ctx.scene->SetCutScene(nullptr, true);
        KeptSceneLines& kept = ctx.scene->GetKeptLines();
        kept.hasCutScene = true;
        kept.cutSceneFile = section.file;
        kept.cutSceneLoop = section.loop;
        return;
    }
    if (!set) return;  // no cut-scene library: the entry is dropped
    if (section.loop && g_SceneImports.cutScenes.setLoop) g_SceneImports.cutScenes.setLoop(set, true);
    // A further load replaces the set; the one it replaces is deleted, not leaked.
    ctx.scene->SetCutScene(set, true);
}

// --- Writing ------------------------------------------------------------------

void AppendQuoted(std::string& out, const char* s);

// Compares pointers only: safe for nodes that no longer exist.
bool InScene(const Scene* scene, const RenderObject* node)
{
    return scene->ContainsOpaque(node) || scene->ContainsTransparent(node);
}

void AppendFloat(std::string& out, float v)
{
    out += ' ';
    out += FormatSceneFloat(v);
}

void AppendVector(std::string& out, const D3DXVECTOR3& v)
{
    AppendFloat(out, v.x);
    AppendFloat(out, v.y);
    AppendFloat(out, v.z);
}

void AppendInt(std::string& out, int v)
{
    out += ' ';
    out += std::to_string(v);
}

// Whether a name written between quotes (AppendQuoted) reads back as the
// same name: the reader ends it at a quote or a control byte, drops blanks
// in front of it and keeps 259 bytes.
bool ReadsBack(const std::string& name)
{
    for (const char c : name)
        if (c == '"' || uint8_t(c) < 0x20) return false;
    const std::string quoted = '"' + name + '"';
    const uint8_t* cursor = reinterpret_cast<const uint8_t*>(quoted.data());
    int remaining = int(quoted.size());
    char read[260];
    TextReadQuoted(read, cursor, remaining, sizeof read);
    return remaining == 0 && name == read;
}

// A quote or a control byte in a name would end it early and shift every
// value after it on the line; such bytes are written as '_'. A name that
// does not read back is never the one a node's file is found by
// (AssetNames lists those): this keeps the line readable.
void AppendQuoted(std::string& out, const char* s)
{
    out += '"';
    for (const char* c = s ? s : ""; *c; ++c) out += *c == '"' || uint8_t(*c) < 0x20 ? '_' : *c;
    out += '"';
}

// The names a scene file stores for the files it refers to (the nodes'
// files, the effects, the cut-scene set, the settings' textures), chosen so
// that a load of the scene from its folder finds each file again. The loader
// looks a name up as written (from the media folder), in the scene's folder,
// in the kind's media folder, then in the data archive. A file that lookup
// finds by its bare name keeps the bare name; one elsewhere is named by its
// path from the scene's folder ("..\Meshes\box.kmf"). What neither finds is
// kept by its bare name and listed as not found.
class AssetNames {
public:
    // sceneFile: the file the text is for; a load of it looks in its folder.
    explicit AssetNames(const char* sceneFile)
    {
        if (!sceneFile || !*sceneFile) return;
        char directory[260] = {};
        GetDirectoryPart(directory, sceneFile);
        folder = directory;
        std::error_code ec;
        const std::filesystem::path file = ResolvePathForWriting(sceneFile);
        folderOnDisk = std::filesystem::weakly_canonical(std::filesystem::absolute(file, ec).parent_path(), ec);
        active = true;
    }

    // The name for a file of a kind (a MissingFileKind, which says the
    // loader's media folder) read from file, whose file-name part is bare.
    // Without a file (nothing records where it came from) the bare name.
    std::string NameFor(const std::string& bare, int kind, const FilePath* file)
    {
        if (!active || !kind || !file) return bare;
        if (file->GetArchive() || !*file->GetFullPath()) {
            // From the scene's own archive: found there by its bare name.
            if (!ReadsBack(bare)) List(bare);
            return bare;
        }
        namespace fs = std::filesystem;
        std::error_code ec;
        const fs::path source = fs::weakly_canonical(fs::absolute(ResolvePathForReading(file->GetFullPath()), ec), ec);
        if (!fs::is_regular_file(source, ec)) {
            // Read from the data archive (or gone since): only the lookup
            // by its bare name can find it.
            if (!Exists(bare, kind)) List(bare);
            return bare;
        }
        if (Finds(bare, kind, source)) return bare;
        std::string relative = source.lexically_relative(folderOnDisk).generic_string();
        std::replace(relative.begin(), relative.end(), '/', '\\');
        if (!relative.empty() && Finds(relative, kind, source)) return relative;
        List(bare);
        return bare;
    }

    std::string NameOf(const RenderObject* node)
    {
        if (node->GetType() == kTypeMissingNode) return NameOfMissing(static_cast<const MissingNode&>(*node));
        return NameFor(node->GetName() ? node->GetName() : "", kFileKinds[std::clamp(node->GetType(), 0, 6)],
                       node->GetAssetFile());
    }

    // A node whose file was missing when the scene was read keeps the name
    // it was read with; it is listed while that name finds nothing.
    std::string NameOfMissing(const MissingNode& node)
    {
        const SceneNodeLine& line = node.GetLine();
        ListIfMissing(line.name, kFileKinds[std::clamp(line.kind, 0, 6)]);
        return line.name;
    }

    // A file that a kept line names (scene/KeptSceneLines.h), listed while a
    // load of the scene would not find it.
    void ListIfMissing(const std::string& name, int kind)
    {
        if (active && !Exists(name, kind)) List(name);
    }

    // The files a load of the scene would not find, each once, in the order
    // of the file's lines.
    std::vector<std::string> notFound;

private:
    void List(const std::string& name)
    {
        if (std::find(notFound.begin(), notFound.end(), name) == notFound.end()) notFound.push_back(name);
    }
    // Whether a load of the scene finds a file by the name as written.
    bool Exists(const std::string& name, int kind) const
    {
        return ReadsBack(name) &&
            MediaFileExists(name.c_str(), folder.empty() ? nullptr : folder.c_str(), MediaKindFolder(kind),
                            DataArchivePath[0] ? DataArchivePath : nullptr);
    }
    // Whether a load of the scene reads that file for the name as written:
    // the loader's first hit on disk.
    bool Finds(const std::string& name, int kind, const std::filesystem::path& source) const
    {
        if (!ReadsBack(name)) return false;
        char found[260];
        if (!FindMediaPathOnDisk(name.c_str(), folder.empty() ? nullptr : folder.c_str(), MediaKindFolder(kind), found))
            return false;
        std::error_code ec;
        return std::filesystem::equivalent(ResolvePathForReading(found), source, ec);
    }

    bool active = false;
    std::string folder;
    std::filesystem::path folderOnDisk;
};

void WriteNodeLine(std::string& out, RenderObject* node, int index, const Scene* scene, AssetNames& names)
{
    // A node whose file was missing is written as the kind it stands for,
    // with the values it was read with.
    const MissingNode* missing = node->GetType() == kTypeMissingNode ? static_cast<const MissingNode*>(node) : nullptr;
    const int kind = missing ? missing->GetLine().kind : node->GetType();
    out += '\t';
    out += std::to_string(index);
    out += ' ';
    out += kKindKeys[kind];
    out += ' ';
    AppendQuoted(out, names.NameOf(node).c_str());
    out += kind == kTypeMesh ? ' ' : '\t';
    out += std::to_string(node->GetCloneIndex());
    AppendInt(out, node->IsVisible() ? 1 : 0);
    AppendVector(out, node->GetPositionValue(false));
    const D3DXQUATERNION q = node->GetOrientationValue(false);
    AppendFloat(out, q.x);
    AppendFloat(out, q.y);
    AppendFloat(out, q.z);
    AppendFloat(out, q.w);
    if (missing) {
        if (kind == kTypeSoundNode) {
            const SceneNodeLine& line = missing->GetLine();
            AppendInt(out, line.soundType);
            AppendInt(out, line.autoplay ? 1 : 0);
            AppendFloat(out, line.volume);
            AppendFloat(out, line.range);
        }
    } else if (kind == kTypeCameraNode) {
        AppendFloat(out, static_cast<CameraNode*>(node)->GetFOV());
    } else if (kind == kTypeSoundNode) {
        auto* sound = static_cast<SoundNode*>(node);
        AppendInt(out, sound->GetSoundType());
        // Autoplay is written as whether the sound plays at save time.
        AppendInt(out, sound->IsPlaying() ? 1 : 0);
        AppendFloat(out, sound->GetVolume());
        AppendFloat(out, sound->GetRange());
    } else if (kind == kTypeLight) {
        auto* light = static_cast<LightKV*>(node);
        AppendInt(out, light->IsOn() ? 1 : 0);
        AppendVector(out, light->GetDiffuseColor());
        if (light->GetLightType() == D3DLIGHT_POINT) {
            AppendInt(out, 1);
            AppendFloat(out, light->GetRange());
        } else {
            AppendInt(out, 0);
        }
    }
    out += ' ';
    RenderObject* parent = node->GetParent();
    if (parent && InScene(scene, parent)) {
        out += "1 ";
        AppendQuoted(out, parent->GetName());
        AppendInt(out, parent->GetCloneIndex());
    } else {
        out += '0';
    }
    out += "\r\n";
}

bool Written(int kind)
{
    return kind == kTypeMesh || kind == kTypeParticles || kind == kTypeSpline || kind == kTypeLight ||
        kind == kTypeCameraNode || kind == kTypeSoundNode || kind == kTypeMissingNode;
}

void WriteRenderObjects(std::string& out, Scene* scene, AssetNames& names)
{
    // Top-level nodes, and nodes whose parent is not in this scene, each
    // followed by its descendants: parents always come before children.
    std::vector<RenderObject*> roots;
    for (int i = 0; i < scene->GetOpaqueCount(); ++i) roots.push_back(scene->GetOpaqueObject(i));
    for (int i = 0; i < scene->GetTransparentCount(); ++i) roots.push_back(scene->GetTransparentObject(i));
    std::vector<RenderObject*> all;
    for (RenderObject* node : roots)
        if (!node->GetParent() || !InScene(scene, node->GetParent())) node->GetHierarchy(all, true);
    std::vector<RenderObject*> lines;
    for (RenderObject* node : all)
        if (Written(node->GetType()) && InScene(scene, node)) lines.push_back(node);
    if (lines.empty()) return;
    out += "$render_objects " + std::to_string(lines.size()) + " {\r\n";
    for (size_t i = 0; i < lines.size(); ++i) WriteNodeLine(out, lines[i], int(i), scene, names);
    out += "}\r\n";
}

// The effects on the nodes, then the kept lines (after them: a kept line
// stands for a line that came after any effect its node holds).
void WriteEffects(std::string& out, Scene* scene, AssetNames& names)
{
    std::vector<RenderObject*> nodes;
    if (g_SceneImports.effects.getFileName && g_SceneImports.effects.getLoopMode) {
        for (int i = 0; i < scene->GetOpaqueCount(); ++i) nodes.push_back(scene->GetOpaqueObject(i));
        for (int i = 0; i < scene->GetTransparentCount(); ++i) nodes.push_back(scene->GetTransparentObject(i));
        std::erase_if(nodes, [](RenderObject* node) { return !node->GetEffect(); });
    }
    // A kept line goes with its node, as an effect loaded would.
    std::vector<const KeptEffectLine*> kept;
    for (const KeptEffectLine& line : scene->GetKeptLines().effects)
        if (!line.hadNode || scene->FindRenderObject(line.object.c_str(), line.clone)) kept.push_back(&line);
    if (nodes.empty() && kept.empty()) return;
    out += "$effects " + std::to_string(nodes.size() + kept.size()) + " {\r\n";
    for (RenderObject* node : nodes) {
        const EffectInstance* effect = node->GetEffect();
        const FilePath* file = g_SceneImports.effects.getFile ? g_SceneImports.effects.getFile(effect) : nullptr;
        out += '\t';
        AppendQuoted(out, names.NameFor(g_SceneImports.effects.getFileName(effect), kMissingEffect, file).c_str());
        out += ' ';
        AppendQuoted(out, node->GetName());
        AppendInt(out, node->GetCloneIndex());
        out += " $play";
        AppendInt(out, g_SceneImports.effects.getLoopMode(node->GetEffect()));
        out += "\r\n";
    }
    for (const KeptEffectLine* line : kept) {
        names.ListIfMissing(line->file, kMissingEffect);
        out += '\t';
        AppendQuoted(out, line->file.c_str());
        out += ' ';
        AppendQuoted(out, line->object.c_str());
        AppendInt(out, line->clone);
        for (int play : line->plays) {
            out += " $play";
            AppendInt(out, play);
        }
        out += "\r\n";
    }
    out += "}\r\n";
}

void WriteView(std::string& out, Scene* scene)
{
    out += "$view {\r\n";
    if (CameraKV* camera = scene->GetCamera()) {
        out += "\t$pos";
        AppendVector(out, camera->GetPosition());
        out += "\r\n\t$dir";
        AppendVector(out, camera->GetLook());
        out += "\r\n\t$at";
        AppendVector(out, g_SceneViewState.orbitTarget);
        out += "\r\n\t$proj ";
        if (camera->IsOrthographic()) {
            out += "orthogonal";
            AppendInt(out, camera->GetOrthoType());
            AppendFloat(out, camera->GetOrthoSize().x);
            AppendFloat(out, camera->GetOrthoSize().y);
        } else {
            out += "perspective";
            AppendFloat(out, camera->GetFOV());
        }
        out += "\r\n\t$znear";
        AppendFloat(out, camera->GetNear());
        out += "\r\n\t$zfar";
        AppendFloat(out, camera->GetFar());
        out += "\r\n";
    }
    out += "}\r\n";
}

void WriteSettings(std::string& out, Scene* scene, AssetNames& names)
{
    const SceneSettings& s = *scene->GetSettings();
    auto colour = [&out](const char* key, D3DCOLOR c) {
        out += '\t';
        out += key;
        AppendVector(out, VectorFromColor(c));
        out += "\r\n";
    };
    // A texture whose file was missing at the editor's load records no name:
    // the name the file held is written in its place, listed while it finds
    // nothing. A loaded texture set in the slot since is written instead, and
    // an emptied slot writes nothing.
    const std::string* kept = scene->GetKeptLines().textures;
    auto texture = [&out, &names, kept](const std::string& key, int slot, const FilePath* file, int kind) {
        if (!file) return;
        std::string name;
        if (!*file->GetFileName() && !kept[slot].empty()) {
            name = kept[slot];
            names.ListIfMissing(name, kind);
        } else {
            name = names.NameFor(file->GetFileName(), kind, file);
        }
        out += '\t' + key + ' ';
        AppendQuoted(out, name.c_str());
        out += "\r\n";
    };
    out += "$scene {\r\n";
    colour("$backcolor", s.backgroundColor);
    colour("$globamb", s.ambientColor);
    for (int i = 0; i < 6; ++i)
        texture("$tex" + std::to_string(i + 1), i, s.skyTextures[i] ? &s.skyTextures[i]->GetFilePath() : nullptr,
                kMissingRenderTexture);
    texture("$spec", kKeptSpecularTexture, s.specularTexture ? &s.specularTexture->GetFilePath() : nullptr,
            kMissingRenderTexture);
    texture("$reflect", kKeptReflectionTexture, s.reflectionTexture ? &s.reflectionTexture->GetFilePath() : nullptr,
            kMissingCubeTexture);
    out += "\t$fog " + std::to_string(s.fog.enabled ? 1 : 0) + "\r\n";
    colour("$fogcolor", s.fog.colour);
    out += "\t$fognear";
    AppendFloat(out, s.fog.nearDistance);
    out += "\r\n\t$fogfar";
    AppendFloat(out, s.fog.farDistance);
    out += "\r\n\t$fogrange " + std::to_string(s.fog.rangeFog ? 1 : 0) + "\r\n";
    out += "}\r\n";
}

void WriteSelections(std::string& out, Scene* scene)
{
    // The sets may outlive nodes (or a whole earlier scene): only pointers
    // that are live nodes of this scene are looked at.
    const auto& sets = g_SceneViewState.selectionSets;
    if (sets.empty()) return;
    out += "$selections " + std::to_string(sets.size()) + " {\r\n";
    for (const SelectionSet& set : sets) {
        std::vector<RenderObject*> live;
        for (RenderObject* node : set.nodes)
            if (InScene(scene, node)) live.push_back(node);
        out += '\t';
        AppendQuoted(out, set.name.c_str());
        AppendInt(out, int(live.size()));
        for (RenderObject* node : live) {
            out += ' ';
            AppendQuoted(out, node->GetName());
        }
        out += "\r\n";
    }
    out += "}\r\n";
}

void WriteCutScene(std::string& out, Scene* scene, AssetNames& names)
{
    const KeptSceneLines& kept = scene->GetKeptLines();
    std::string file;
    bool loop = false;
    if (CutSceneSet* set = scene->GetCutScene()) {
        const CutSceneOps& ops = g_SceneImports.cutScenes;
        if (!ops.getFileName) return;
        file = names.NameFor(ops.getFileName(set), kMissingCutScene, ops.getFile ? ops.getFile(set) : nullptr);
        loop = g_SceneImports.cutScenes.getLoop && g_SceneImports.cutScenes.getLoop(set);
    } else if (kept.hasCutScene) {
        file = kept.cutSceneFile;
        loop = kept.cutSceneLoop;
        names.ListIfMissing(file, kMissingCutScene);
    } else {
        return;
    }
    out += "$cutscene ";
    AppendQuoted(out, file.c_str());
    out += loop ? " 1\r\n" : " 0\r\n";
}

}  // namespace

std::string FormatSceneFloat(float v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", double(v));
    // A decimal comma would break every reader: scene files use the "C" notation.
    for (char* p = buf; *p; ++p)
        if (*p == ',') *p = '.';
    return buf;
}

std::unique_ptr<SceneFilePlan> ParseSceneFile(MemoryFile& data, LoadProgress* progress)
{
    auto plan = std::make_unique<SceneFilePlan>();
    // A mark some editors put in front would otherwise join the first key.
    if (data.GetCursor() == data.GetData()) data.Skip(int(ByteOrderMarkLength(data.GetData(), size_t(data.GetSize()))));
    SceneReader in(data);
    while (in.HasData()) {
        const std::string key = in.Token();
        if (key.empty()) break;
        if (key.starts_with("end_file")) break;
        SceneFileSection section;
        if (key == "$render_objects") {
            section.kind = SceneFileSection::kObjects;
            ParseRenderObjects(in, section, progress);
        } else if (key == "$effects") {
            section.kind = SceneFileSection::kEffects;
            ParseEffects(in, section);
        } else if (key == "$view") {
            section.kind = SceneFileSection::kView;
            ParseView(in, section);
        } else if (key == "$scene") {
            section.kind = SceneFileSection::kSettings;
            ParseSettings(in, section);
        } else if (key == "$selections") {
            section.kind = SceneFileSection::kSelections;
            ParseSelections(in, section);
        } else if (key == "$cutscene") {
            section.kind = SceneFileSection::kCutScene;
            section.file = in.Quoted();
            section.loop = in.Int() != 0;
        } else {
            continue;
        }
        plan->sections.push_back(std::move(section));
    }
    return plan;
}

SceneBuilder::SceneBuilder(Scene* scene_, const SceneFilePlan& plan_, const char* folder_, MediaArchive* archive_,
                           LoadProgress* progress_, bool keepMissing_)
    : scene(scene_),
      plan(plan_),
      folder(folder_ ? folder_ : ""),
      archive(archive_),
      progress(progress_),
      keepMissing(keepMissing_)
{}

bool SceneBuilder::Build(std::chrono::steady_clock::duration budget)
{
    const auto start = std::chrono::steady_clock::now();
    const LoadContext ctx{scene, folder.c_str(), archive, progress, keepMissing};
    while (section < plan.sections.size()) {
        const SceneFileSection& s = plan.sections[section];
        if (s.kind == SceneFileSection::kObjects && node < s.nodes.size()) {
            BuildNode(s.nodes[node++], ctx);
        } else {
            switch (s.kind) {
            case SceneFileSection::kObjects: break;
            case SceneFileSection::kEffects: BuildEffects(s, ctx); break;
            case SceneFileSection::kView: BuildView(s, scene); break;
            case SceneFileSection::kSettings: BuildSettings(s, ctx); break;
            case SceneFileSection::kSelections: BuildSelections(s, scene); break;
            case SceneFileSection::kCutScene: BuildCutScene(s, ctx); break;
            }
            ++section;
            node = 0;
        }
        if (section < plan.sections.size() && std::chrono::steady_clock::now() - start >= budget) return false;
    }
    if (!finished) {
        finished = true;
        if (CameraKV* camera = scene->GetCamera()) camera->Update(0);
        if (scene->GetIndex() == 0) scene->ApplyEnvironment(0xffffffffu);
    }
    return true;
}

void BuildSceneFromPlan(Scene* scene, const SceneFilePlan& plan, const char* folder, MediaArchive* archive,
                        LoadProgress* progress)
{
    SceneBuilder(scene, plan, folder, archive, progress).Build(std::chrono::steady_clock::duration::max());
}

SceneMediaFetch::SceneMediaFetch(const SceneFilePlan& plan, const char* folder_) : folder(folder_ ? folder_ : "")
{
    for (const SceneFileSection& section : plan.sections) {
        for (const SceneNodeLine& line : section.nodes) {
            if (line.kind == kTypeMesh)
                items.push_back({line.name, 0, false});
            else if (line.kind > 0 && line.kind < 7 && kFileKinds[line.kind])
                items.push_back({line.name, kFileKinds[line.kind], false});
        }
        for (const SceneEffectLine& line : section.effects) items.push_back({line.file, kMissingEffect, false});
        for (const SceneValueEntry& entry : section.values) {
            if (section.kind != SceneFileSection::kSettings || entry.text.empty()) continue;
            const bool cube = entry.key == "$reflect";
            items.push_back({entry.text, cube ? kMissingCubeTexture : kMissingRenderTexture, !cube});
        }
        if (section.kind == SceneFileSection::kCutScene) items.push_back({section.file, kMissingCutScene, false});
    }
}

bool SceneMediaFetch::Fetch(MediaPrefetch& into, std::chrono::steady_clock::duration budget)
{
    const auto start = std::chrono::steady_clock::now();
    while (next < items.size()) {
        const Item& item = items[next++];
        if (item.kind == 0)
            FetchMeshMedia(item.name.c_str(), folder.c_str(), into);
        else
            into.Fetch(item.name.c_str(), folder.c_str(), nullptr, item.kind, item.decode);
        if (std::chrono::steady_clock::now() - start >= budget) break;
    }
    return next >= items.size();
}

void ReadSceneData(Scene* scene, MemoryFile& data, const char* folder, MediaArchive* archive, LoadProgress* progress)
{
    const std::unique_ptr<SceneFilePlan> plan = ParseSceneFile(data, progress);
    BuildSceneFromPlan(scene, *plan, folder, archive, progress);
}

std::unique_ptr<MemoryFile> OpenSceneFile(const char* file, const char* folder, MediaArchive* archive, FilePath& where)
{
    if (!file) return nullptr;
    MediaLookup lookup;
    lookup.folder = folder;
    lookup.archive = archive;
    lookup.kindFolder = "KVScenes";
    lookup.dataArchive = DataArchivePath[0] ? DataArchivePath : nullptr;
    lookup.logKind = kMissingScene;
    return OpenMediaFile(file, lookup, &where);
}

bool ReadOpenedSceneFile(Scene* scene, MemoryFile* data, const FilePath& where, const char* folder,
                         MediaArchive* archive, LoadProgress* progress)
{
    if (!scene || !data) return false;
    scene->GetFilePath().Set(where.GetFullPath(), where.GetArchive());
    scene->SetModified(false, false);
    ReadSceneData(scene, *data, folder, archive, progress);
    return true;
}

bool LoadSceneFile(Scene* scene, const char* file, const char* folder, CameraKV*, MediaArchive* archive,
                   LoadProgress* progress)
{
    if (!scene || !file) return false;
    FilePath where;
    std::unique_ptr<MemoryFile> data = OpenSceneFile(file, folder, archive, where);
    return ReadOpenedSceneFile(scene, data.get(), where, folder, archive, progress);
}

std::string WriteSceneText(Scene* scene, const char* fileName, std::vector<std::string>* notFound)
{
    std::string out;
    AssetNames names(fileName);
    WriteRenderObjects(out, scene, names);
    WriteEffects(out, scene, names);
    WriteView(out, scene);
    WriteSettings(out, scene, names);
    WriteSelections(out, scene);
    WriteCutScene(out, scene, names);
    out += "end_file\r\n";
    if (notFound) *notFound = std::move(names.notFound);
    return out;
}

bool SaveSceneAs(Scene* scene, const char* fileName, std::vector<std::string>* notFound)
{
    if (!scene || !fileName) return false;
    for (int i = 0; i < scene->GetOpaqueCount(); ++i)
        if (scene->GetOpaqueObject(i)->IsModified()) scene->GetOpaqueObject(i)->Save();
    for (int i = 0; i < scene->GetTransparentCount(); ++i)
        if (scene->GetTransparentObject(i)->IsModified()) scene->GetTransparentObject(i)->Save();
    const std::string text = WriteSceneText(scene, fileName, notFound);
    // A failed write leaves the scene as it was: still modified, under its old name.
    if (!WriteWholeFile(fileName, text.data(), text.size())) return false;
    scene->GetFilePath().Set(fileName, nullptr);
    scene->SetModified(false, true);
    return true;
}

bool SaveScene(Scene* scene, std::vector<std::string>* notFound)
{
    if (!scene || !scene->GetFilePath().GetFullPath()[0]) return false;
    const std::string path = scene->GetFilePath().GetFullPath();
    return SaveSceneAs(scene, path.c_str(), notFound);
}
