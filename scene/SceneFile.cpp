#include "scene/SceneFile.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/AsyncLoader.h"
#include "core/FilePath.h"
#include "core/Math.h"
#include "core/MediaArchive.h"
#include "core/MemoryFile.h"
#include "core/MissingFileLog.h"
#include "render/CubeTexture.h"
#include "render/RenderTexture.h"
#include "scene/CameraKV.h"
#include "scene/CameraNode.h"
#include "scene/LightKV.h"
#include "scene/MeshDraw.h"
#include "scene/MeshKV.h"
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
    LoadProgress* progress;
};

struct NodeCommon {
    char name[260];
    int clone;
    bool visible;
    D3DXVECTOR3 position;
    D3DXQUATERNION orientation;
};

void ReadCommon(SceneReader& in, NodeCommon& c)
{
    std::strcpy(c.name, in.Quoted());
    c.clone = in.Int();
    c.visible = in.Flag();
    c.position = in.Vector();
    c.orientation.x = in.Float();
    c.orientation.y = in.Float();
    c.orientation.z = in.Float();
    c.orientation.w = in.Float();
}

// The parent part, then the node's place in the scene's lists; a node whose
// asset did not load is deleted instead (its loader logged the file).
void PlaceNode(SceneReader& in, Scene* scene, RenderObject* node, bool loaded, bool transparent)
{
    RenderObject* parent = nullptr;
    if (in.Flag()) {
        char parentName[260];
        std::strcpy(parentName, in.Quoted());
        const int parentClone = in.Int();
        parent = scene->FindRenderObject(parentName, parentClone);
    }
    if (!node) return;
    if (!loaded) {
        delete node;
        return;
    }
    if (parent && parent != node) AttachToParent(parent, node);
    if (transparent)
        scene->AddTransparentObject(node);
    else
        scene->AddRenderObject(node);
}

void FinishCommon(RenderObject* node, const NodeCommon& c, bool setPose)
{
    node->SetVisible(c.visible);
    if (setPose) {
        node->SetPosition(c.position);
        node->SetOrientation(c.orientation);
    }
    node->SetCloneIndex(c.clone);
}

void ReadMeshLine(SceneReader& in, const LoadContext& ctx)
{
    NodeCommon c;
    ReadCommon(in, c);
    auto* mesh = new MeshKV(ctx.scene, c.name, ctx.folder, ctx.archive, false);
    FinishCommon(mesh, c, true);
    PlaceNode(in, ctx.scene, mesh, mesh->GetAssetName().IsLoaded() != 0, mesh->GetRenderPass() != 0);
}

void ReadSplineLine(SceneReader& in, const LoadContext& ctx)
{
    NodeCommon c;
    ReadCommon(in, c);
    auto* spline = new Spline(ctx.scene, c.name, ctx.folder, ctx.archive);
    FinishCommon(spline, c, true);
    PlaceNode(in, ctx.scene, spline, spline->GetFilePath().IsLoaded() != 0, false);
}

// Particle systems come from the effects library; without it installed the
// line is read whole and leaves no node, as one whose file did not load.
void ReadParticlesLine(SceneReader& in, const LoadContext& ctx)
{
    NodeCommon c;
    ReadCommon(in, c);
    bool loaded = false;
    RenderObject* node = g_SceneImports.particles.create
        ? g_SceneImports.particles.create(ctx.scene, c.name, ctx.folder, ctx.archive, true, &loaded)
        : nullptr;
    if (node) FinishCommon(node, c, true);
    PlaceNode(in, ctx.scene, node, loaded, true);
}

void ReadSoundLine(SceneReader& in, const LoadContext& ctx)
{
    NodeCommon c;
    ReadCommon(in, c);
    const int32_t type = in.Int();
    const bool autoplay = in.Flag();
    const float volume = in.Float();
    const float range = in.Float();
    auto* node = new SoundNode(ctx.scene, c.name, ctx.folder, ctx.archive, type, volume, range);
    FinishCommon(node, c, true);
    if (autoplay) node->SetSoundFlags(kSoundPlayLooped);
    // A node without a sound counts as not loaded.
    PlaceNode(in, ctx.scene, node, node->IsSoundLoaded(), false);
}

void ReadCameraLine(SceneReader& in, const LoadContext& ctx)
{
    NodeCommon c;
    ReadCommon(in, c);
    const float fov = in.Float();
    auto* node = new CameraNode(ctx.scene, c.position, c.orientation, fov, c.name);
    FinishCommon(node, c, false);
    PlaceNode(in, ctx.scene, node, true, false);
}

void ReadLightLine(SceneReader& in, const LoadContext& ctx)
{
    NodeCommon c;
    ReadCommon(in, c);
    const bool enabled = in.Flag();
    const D3DXVECTOR3 diffuse = in.Vector();
    const int type = in.Int();
    const float range = type == 1 ? in.Float() : 0.0f;
    auto* light = new LightKV(ctx.scene, c.name, type == 1 ? 1 : 0, c.position, c.orientation, diffuse, enabled);
    if (type == 1) light->SetRange(range);
    FinishCommon(light, c, false);
    PlaceNode(in, ctx.scene, light, true, false);
}

void ReadRenderObjects(SceneReader& in, const LoadContext& ctx)
{
    int n = in.Int();
    if (n < 0) n = 0;
    if (ctx.progress) ctx.progress->SetObjectCount(n);
    in.SkipPast('{');
    using LineReader = void (*)(SceneReader&, const LoadContext&);
    static constexpr LineReader kReaders[7] = {nullptr,       ReadMeshLine,   ReadParticlesLine, ReadSplineLine,
                                               ReadLightLine, ReadCameraLine, ReadSoundLine};
    for (int i = 0; i < n && in.HasData(); ++i) {
        in.Token();  // index
        const char* kind = in.Token();
        int k = 1;
        while (k < 7 && std::strcmp(kind, kKindKeys[k]) != 0) ++k;
        if (k == 7) continue;
        kReaders[k](in, ctx);
        if (ctx.progress) ctx.progress->AddObjectRead();
    }
    in.SkipPast('}');
}

void ReadEffects(SceneReader& in, const LoadContext& ctx)
{
    const int n = in.Int();
    in.SkipPast('{');
    for (int i = 0; i < n && in.HasData(); ++i) {
        const std::string effectFile = in.Quoted();
        const std::string objectName = in.Quoted();
        const int clone = in.Int();
        RenderObject* node = ctx.scene->FindRenderObject(objectName.c_str(), clone);
        EffectInstance* attached = nullptr;
        if (node && g_SceneImports.effects.createFromFile) {
            attached = g_SceneImports.effects.createFromFile(node, effectFile.c_str(), ctx.folder, ctx.archive, false);
            if (attached) node->SetEffect(attached, true);
        }
        while (!in.AtLineEnd()) {
            // "$play" n is the instance's loop mode (1 loops, else it plays once).
            if (std::strcmp(in.Token(), "$play") != 0) continue;
            const int play = in.Int();
            if (attached && g_SceneImports.effects.setLoopMode) g_SceneImports.effects.setLoopMode(attached, play);
        }
    }
    in.SkipPast('}');
}

void ReadView(SceneReader& in, Scene* scene)
{
    CameraKV* camera = scene->GetCamera();
    while (in.HasData()) {
        const char* key = in.Token();
        if (key[0] == '}') break;
        if (!camera) continue;
        if (!std::strcmp(key, "$pos")) {
            camera->SetPosition(in.Vector());
        } else if (!std::strcmp(key, "$dir")) {
            const D3DXVECTOR3 dir = in.Vector();
            camera->SetOrientation(QuaternionFromDirection(dir));
            camera->Update(0);
            const D3DXVECTOR3 target = camera->GetPosition() + dir * 100.0f;
            g_SceneViewState.orbitTarget = g_SceneViewState.gizmoPivot = target;
        } else if (!std::strcmp(key, "$at")) {
            const D3DXVECTOR3 at = in.Vector();
            camera->SetLookAtTarget(at);
            g_SceneViewState.orbitTarget = g_SceneViewState.gizmoPivot = at;
        } else if (!std::strcmp(key, "$proj")) {
            const std::string kind = in.Token();
            if (kind == "orthogonal") {
                const int type = in.Int();
                const float w = in.Float();
                const float h = in.Float();
                const float width = std::max(w, camera->GetAspect() * h);
                if (type >= 0 && type <= 2) g_SceneViewState.view = type + 1;
                camera->SetOrthographic(camera->GetPosition(), type, width, h);
            } else if (kind == "perspective") {
                camera->SetFOV(in.Float());
                const D3DXVECTOR3 angles = OrientationFromDirection(camera->GetLook());
                const D3DXQUATERNION q = QuaternionFromYawPitchRoll(angles.y, angles.x, angles.z);
                camera->SetPerspective(camera->GetPosition(), q, 0, 0, 0);
                g_SceneViewState.view = 0;
            }
        } else if (!std::strcmp(key, "$znear")) {
            camera->SetNear(in.Float());
        } else if (!std::strcmp(key, "$zfar")) {
            camera->SetFar(in.Float());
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

void ReadSettings(SceneReader& in, const LoadContext& ctx)
{
    SceneSettings& s = *ctx.scene->GetSettings();
    for (RenderTexture*& t : s.skyTextures) Replace(t, static_cast<RenderTexture*>(nullptr));
    while (in.HasData()) {
        const std::string key = in.Token();
        if (key[0] == '}') break;
        if (key == "$backcolor")
            s.backgroundColor = in.Colour();
        else if (key == "$globamb")
            s.ambientColor = in.Colour();
        else if (key == "$fogcolor")
            s.fog.colour = in.Colour();
        else if (key.size() == 5 && key.starts_with("$tex") && key[4] >= '1' && key[4] <= '6')
            Replace(s.skyTextures[key[4] - '1'], new RenderTexture(in.Quoted(), ctx.folder, ctx.archive, 0, 0, 0));
        else if (key == "$spec")
            Replace(s.specularTexture, new RenderTexture(in.Quoted(), ctx.folder, ctx.archive, 0, 0, 0));
        else if (key == "$reflect")
            Replace(s.reflectionTexture, new CubeTexture(in.Quoted(), ctx.folder, ctx.archive, 0, 0));
        else if (key == "$fog")
            s.fog.enabled = in.Flag() ? 1 : 0;
        else if (key == "$fogrange")
            s.fog.rangeFog = in.Flag() ? 1 : 0;
        else if (key == "$fognear")
            s.fog.nearDistance = in.Float();
        else if (key == "$fogfar")
            s.fog.farDistance = in.Float();
    }
}

void ReadSelections(SceneReader& in, Scene* scene)
{
    const int n = in.Int();
    in.SkipPast('{');
    std::vector<SelectionSet> sets;
    for (int i = 0; i < n && in.HasData(); ++i) {
        SelectionSet set;
        set.name = in.Quoted();
        const int k = in.Int();
        for (int j = 0; j < k && in.HasData(); ++j) {
            // A quoted read stops short of anything that is not a string;
            // a damaged count must not spin there.
            const uint8_t* at = in.Cursor();
            const char* name = in.Quoted();
            if (in.Cursor() == at) break;
            if (RenderObject* node = scene->FindRenderObject(name, -1)) set.nodes.push_back(node);
        }
        sets.push_back(std::move(set));
    }
    g_SceneViewState.selectionSets = std::move(sets);
    in.SkipPast('}');
}

void ReadCutScene(SceneReader& in, const LoadContext& ctx)
{
    const std::string file = in.Quoted();
    const int loop = in.Int();
    if (!g_SceneImports.cutScenes.load) return;  // no cut-scene library: the entry is dropped
    CutSceneSet* set = g_SceneImports.cutScenes.load(file.c_str(), ctx.folder, ctx.archive);
    if (!set) return;
    if (loop && g_SceneImports.cutScenes.setLoop) g_SceneImports.cutScenes.setLoop(set, true);
    // A further load replaces the set; the one it replaces is deleted, not leaked.
    ctx.scene->SetCutScene(set, true);
}

// --- Writing ------------------------------------------------------------------

void WriteCutScene(std::string& out, Scene* scene)
{
    CutSceneSet* set = scene->GetCutScene();
    if (!set || !g_SceneImports.cutScenes.getFileName) return;
    const bool loop = g_SceneImports.cutScenes.getLoop && g_SceneImports.cutScenes.getLoop(set);
    out += "$cutscene \"";
    out += g_SceneImports.cutScenes.getFileName(set);
    out += loop ? "\" 1\r\n" : "\" 0\r\n";
}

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

void AppendQuoted(std::string& out, const char* s)
{
    out += '"';
    out += s ? s : "";
    out += '"';
}

void WriteNodeLine(std::string& out, RenderObject* node, int index, const Scene* scene)
{
    const int kind = node->GetType();
    out += '\t';
    out += std::to_string(index);
    out += ' ';
    out += kKindKeys[kind];
    out += ' ';
    AppendQuoted(out, node->GetName());
    out += kind == kTypeMesh ? ' ' : '\t';
    out += std::to_string(node->GetCloneIndex());
    AppendInt(out, node->IsVisible() ? 1 : 0);
    AppendVector(out, node->GetPositionValue(false));
    const D3DXQUATERNION q = node->GetOrientationValue(false);
    AppendFloat(out, q.x);
    AppendFloat(out, q.y);
    AppendFloat(out, q.z);
    AppendFloat(out, q.w);
    if (kind == kTypeCameraNode) {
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
        kind == kTypeCameraNode || kind == kTypeSoundNode;
}

void WriteRenderObjects(std::string& out, Scene* scene)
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
    for (size_t i = 0; i < lines.size(); ++i) WriteNodeLine(out, lines[i], int(i), scene);
    out += "}\r\n";
}

void WriteEffects(std::string& out, Scene* scene)
{
    if (!g_SceneImports.effects.getFileName || !g_SceneImports.effects.getLoopMode) return;
    std::vector<RenderObject*> nodes;
    for (int i = 0; i < scene->GetOpaqueCount(); ++i) nodes.push_back(scene->GetOpaqueObject(i));
    for (int i = 0; i < scene->GetTransparentCount(); ++i) nodes.push_back(scene->GetTransparentObject(i));
    std::erase_if(nodes, [](RenderObject* node) { return !node->GetEffect(); });
    if (nodes.empty()) return;
    out += "$effects " + std::to_string(nodes.size()) + " {\r\n";
    for (RenderObject* node : nodes) {
        out += '\t';
        AppendQuoted(out, g_SceneImports.effects.getFileName(node->GetEffect()));
        out += ' ';
        AppendQuoted(out, node->GetName());
        AppendInt(out, node->GetCloneIndex());
        out += " $play";
        AppendInt(out, g_SceneImports.effects.getLoopMode(node->GetEffect()));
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

void WriteSettings(std::string& out, Scene* scene)
{
    const SceneSettings& s = *scene->GetSettings();
    auto colour = [&out](const char* key, D3DCOLOR c) {
        out += '\t';
        out += key;
        AppendVector(out, VectorFromColor(c));
        out += "\r\n";
    };
    out += "$scene {\r\n";
    colour("$backcolor", s.backgroundColor);
    colour("$globamb", s.ambientColor);
    for (int i = 0; i < 6; ++i)
        if (s.skyTextures[i]) {
            out += "\t$tex" + std::to_string(i + 1) + " \"..\\KVTextures\\";
            out += s.skyTextures[i]->GetFilePath().GetFileName();
            out += "\"\r\n";
        }
    if (s.specularTexture) {
        out += "\t$spec ";
        AppendQuoted(out, s.specularTexture->GetFilePath().GetFileName());
        out += "\r\n";
    }
    if (s.reflectionTexture) {
        out += "\t$reflect ";
        AppendQuoted(out, s.reflectionTexture->GetFilePath().GetFileName());
        out += "\r\n";
    }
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

void ReadSceneData(Scene* scene, MemoryFile& data, const char* folder, MediaArchive* archive, LoadProgress* progress)
{
    SceneReader in(data);
    const LoadContext ctx{scene, folder, archive, progress};
    while (in.HasData()) {
        const std::string key = in.Token();
        if (key.empty()) break;
        if (key.starts_with("end_file")) break;
        if (key == "$render_objects")
            ReadRenderObjects(in, ctx);
        else if (key == "$effects")
            ReadEffects(in, ctx);
        else if (key == "$view")
            ReadView(in, scene);
        else if (key == "$scene")
            ReadSettings(in, ctx);
        else if (key == "$selections")
            ReadSelections(in, scene);
        else if (key == "$cutscene")
            ReadCutScene(in, ctx);
    }
    if (CameraKV* camera = scene->GetCamera()) camera->Update(0);
    if (scene->GetIndex() == 0) scene->ApplyEnvironment(0xffffffffu);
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

std::string WriteSceneText(Scene* scene)
{
    std::string out;
    WriteRenderObjects(out, scene);
    WriteEffects(out, scene);
    WriteView(out, scene);
    WriteSettings(out, scene);
    WriteSelections(out, scene);
    WriteCutScene(out, scene);
    out += "end_file\r\n";
    return out;
}

bool SaveSceneAs(Scene* scene, const char* fileName)
{
    if (!scene || !fileName) return false;
    for (int i = 0; i < scene->GetOpaqueCount(); ++i)
        if (scene->GetOpaqueObject(i)->IsModified()) scene->GetOpaqueObject(i)->Save();
    for (int i = 0; i < scene->GetTransparentCount(); ++i)
        if (scene->GetTransparentObject(i)->IsModified()) scene->GetTransparentObject(i)->Save();
    const std::string text = WriteSceneText(scene);
    // A failed write leaves the scene as it was: still modified, under its old name.
    if (!WriteWholeFile(fileName, text.data(), text.size())) return false;
    scene->GetFilePath().Set(fileName, nullptr);
    scene->SetModified(false, true);
    return true;
}

bool SaveScene(Scene* scene)
{
    if (!scene || !scene->GetFilePath().GetFullPath()[0]) return false;
    const std::string path = scene->GetFilePath().GetFullPath();
    return SaveSceneAs(scene, path.c_str());
}
