// The scene file's reader and builder:
//   1. SceneReader: tokens and values in the scene file's notation.
//   2. Parsing: the text into its plan (ParseSceneFile), nothing built.
//   3. Building: the plan into the scene (SceneBuilder), a node at a time;
//      an editor's load keeps what it could not build (MissingNode,
//      Scene::GetKeptLines) for the writer to write back.
//   4. The background loader's fetch of the media a plan names, and the
//      loads from a file.
#include "scene/SceneFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

#include "core/AsyncLoader.h"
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

// Token and value reading over the memory file, with the notation of scene
// files: integers from their leading digits, floats as decimal text. The
// reader keeps whether what it found was as the format has it (Damaged).
class SceneReader {
public:
    explicit SceneReader(MemoryFile& f) : file(f) {}

    bool HasData() const { return file.HasData(); }
    // In a file cut short, the data ends inside what was read last: its last
    // value may be cut (a digit or a letter short) or missing (read as 0), so
    // nothing of that line or entry is kept. A whole file goes on past every
    // line to its end marker.
    bool EndsHere() const { return !file.HasData(); }
    const uint8_t* Cursor() const { return file.GetCursor(); }
    const char* Token()
    {
        token[0] = 0;
        file.ReadToken(token, sizeof token);
        return token;
    }
    // A string without its quotes, or longer than a name is read, is damage.
    const char* Quoted()
    {
        quoted[0] = 0;
        bool read = false;
        file.ReadQuoted(quoted, sizeof quoted, &read);
        if (!read) damaged = true;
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
    // The next byte past the blanks is c; damage when it is not. Nothing is
    // read: the reading goes on as it would.
    void Expect(char c)
    {
        const uint8_t* at = file.GetCursor();
        const uint8_t* end = at + file.GetRemaining();
        while (at < end && *at <= ' ') ++at;
        if (at == end || *at != uint8_t(c)) damaged = true;
    }
    // What the text held was not as the format has it: an expected brace not
    // there, a token that is no key, a count its entries do not meet.
    void Damage() { damaged = true; }
    bool Damaged() const { return damaged; }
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
    bool damaged = false;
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
    in.Expect('{');
    in.SkipPast('{');
    for (int i = 0; i < n && in.HasData(); ++i) {
        in.Token();  // index
        const char* kind = in.Token();
        int k = 1;
        while (k < 7 && std::strcmp(kind, kSceneNodeKeys[k]) != 0) ++k;
        if (k == 7) {
            in.Damage();
            continue;
        }
        SceneNodeLine line;
        line.kind = k;
        ParseCommon(in, line);
        ParseNodeRest(in, line);
        if (in.EndsHere()) break;
        section.nodes.push_back(std::move(line));
    }
    // Entries short of the count read on past the "}"; beyond it, stand before it.
    in.Expect('}');
    in.SkipPast('}');
}

void ParseEffects(SceneReader& in, SceneFileSection& section)
{
    const int n = in.Int();
    in.Expect('{');
    in.SkipPast('{');
    for (int i = 0; i < n && in.HasData(); ++i) {
        SceneEffectLine line;
        line.file = in.Quoted();
        line.object = in.Quoted();
        line.clone = in.Int();
        while (!in.AtLineEnd()) {
            // "$play" n is the instance's loop mode (1 loops, else it plays once).
            const char* item = in.Token();
            if (std::strcmp(item, kScenePlayKey) == 0) {
                line.plays.push_back(in.Int());
                continue;
            }
            // "$time" and its value are passed over; any other word is no
            // item of the line.
            if (std::strcmp(item, kSceneTimeKey) != 0 || in.AtLineEnd()) {
                in.Damage();
                continue;
            }
            in.Token();
        }
        if (in.EndsHere()) break;
        section.effects.push_back(std::move(line));
    }
    in.Expect('}');
    in.SkipPast('}');
}

// The entries of "$view" or "$scene", up to its closing brace; a key the
// section does not hold is passed over (the "{" first of all).
void ParseValues(SceneReader& in, SceneFileSection& section)
{
    in.Expect('{');
    bool first = true;
    while (in.HasData()) {
        const std::string key = in.Token();
        const bool opening = std::exchange(first, false) && key == "{";
        if (key[0] == '}') {
            if (key.size() != 1) in.Damage();
            break;
        }
        const auto* known = std::ranges::find_if(
            kSceneValueKeys, [&](const SceneValueKey& k) { return k.section == section.kind && key == k.key; });
        if (known == std::ranges::end(kSceneValueKeys)) {
            if (!opening) in.Damage();
            continue;
        }
        SceneValueEntry entry;
        entry.key = known->value;
        switch (known->form) {
        case SceneValueForm::kVector: entry.vector = in.Vector(); break;
        case SceneValueForm::kProjection:
            entry.text = in.Token();
            if (entry.text == kSceneOrthogonal) {
                entry.number = in.Int();
                entry.vector.x = in.Float();
                entry.vector.y = in.Float();
            } else if (entry.text == kScenePerspective) {
                entry.value = in.Float();
            }
            break;
        case SceneValueForm::kFloat: entry.value = in.Float(); break;
        case SceneValueForm::kColour: entry.colour = in.Colour(); break;
        case SceneValueForm::kFile: entry.text = in.Quoted(); break;
        case SceneValueForm::kFlag: entry.number = in.Flag() ? 1 : 0; break;
        }
        if (in.EndsHere()) break;
        section.values.push_back(std::move(entry));
    }
}

void ParseSelections(SceneReader& in, SceneFileSection& section)
{
    const int n = in.Int();
    in.Expect('{');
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
            if (in.Cursor() == at) {
                in.Damage();
                break;
            }
            set.names.emplace_back(name);
        }
        if (in.EndsHere()) break;
        section.selections.push_back(std::move(set));
    }
    in.Expect('}');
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
    // Whether "$dir" set the orientation since the last projection did.
    bool directed = false;
    for (const SceneValueEntry& entry : section.values) {
        switch (entry.key) {
        case SceneValue::kPosition: camera->SetPosition(entry.vector); break;
        case SceneValue::kDirection: {
            const D3DXVECTOR3 dir = entry.vector;
            camera->SetOrientation(QuaternionFromDirection(dir));
            camera->Update(0);
            const D3DXVECTOR3 target = camera->GetPosition() + dir * 100.0f;
            g_SceneViewState.orbitTarget = g_SceneViewState.gizmoPivot = target;
            directed = true;
            break;
        }
        case SceneValue::kLookAt:
            camera->SetLookAtTarget(entry.vector);
            g_SceneViewState.orbitTarget = g_SceneViewState.gizmoPivot = entry.vector;
            break;
        case SceneValue::kProjection:
            if (entry.text == kSceneOrthogonal) {
                const int type = entry.number;
                const float h = entry.vector.y;
                const float width = std::max(entry.vector.x, camera->GetAspect() * h);
                if (type >= 0 && type <= 2) g_SceneViewState.view = type + 1;
                camera->SetOrthographic(camera->GetPosition(), type, width, h);
                directed = false;
            } else if (entry.text == kScenePerspective) {
                camera->SetFOV(entry.value);
                // The camera looks where it looked, without roll. An
                // orientation "$dir" set has none and stays: made again from
                // its own look, one straight down would tilt (the pitch's
                // arcsine is coarse there) and a save and a load would tilt
                // it again.
                D3DXQUATERNION q = camera->GetOrientation();
                if (!directed) {
                    const D3DXVECTOR3 angles = OrientationFromDirection(camera->GetLook());
                    q = QuaternionFromYawPitchRoll(angles.y, angles.x, angles.z);
                }
                camera->SetPerspective(camera->GetPosition(), q, 0, 0, 0);
                g_SceneViewState.view = 0;
            }
            break;
        case SceneValue::kNear: camera->SetNear(entry.value); break;
        case SceneValue::kFar: camera->SetFar(entry.value); break;
        default: break;  // not a value of the view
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
        const char* file = entry.text.c_str();
        switch (entry.key) {
        case SceneValue::kBackground: s.backgroundColor = entry.colour; break;
        case SceneValue::kAmbient: s.ambientColor = entry.colour; break;
        case SceneValue::kFogColour: s.fog.colour = entry.colour; break;
        case SceneValue::kSky1:
        case SceneValue::kSky2:
        case SceneValue::kSky3:
        case SceneValue::kSky4:
        case SceneValue::kSky5:
        case SceneValue::kSky6: {
            const int slot = int(entry.key) - int(SceneValue::kSky1);
            Replace(s.skyTextures[slot], new RenderTexture(file, ctx.folder, ctx.archive, 0, 0, 0));
            keep(slot, s.skyTextures[slot]->GetFilePath(), entry.text);
            break;
        }
        case SceneValue::kSpecular:
            Replace(s.specularTexture, new RenderTexture(file, ctx.folder, ctx.archive, 0, 0, 0));
            keep(kKeptSpecularTexture, s.specularTexture->GetFilePath(), entry.text);
            break;
        case SceneValue::kReflection:
            Replace(s.reflectionTexture, new CubeTexture(file, ctx.folder, ctx.archive, 0, 0));
            keep(kKeptReflectionTexture, s.reflectionTexture->GetFilePath(), entry.text);
            break;
        case SceneValue::kFog: s.fog.enabled = uint8_t(entry.number); break;
        case SceneValue::kFogRange: s.fog.rangeFog = uint8_t(entry.number); break;
        case SceneValue::kFogNear: s.fog.nearDistance = entry.value; break;
        case SceneValue::kFogFar: s.fog.farDistance = entry.value; break;
        default: break;  // not a value of the settings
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

// A file that ended inside its first key (a copy broken off within its
// first bytes), inside the mark some editors put in front or right after it,
// holds no section; it began as a scene file all the same, and was cut.
// Text that begins otherwise is no scene file.
bool EndsInsideFirstKey(std::string_view text)
{
    if (!text.empty() && std::string_view(kUtf8ByteOrderMark).starts_with(text)) return true;
    text.remove_prefix(ByteOrderMarkLength(text.data(), text.size()));
    // Blanks and line ends before it, as the reader passes them.
    while (!text.empty() && uint8_t(text.front()) <= 0x20) text.remove_prefix(1);
    return !text.empty() &&
        std::ranges::any_of(kSceneSectionKeys, [text](std::string_view key) { return key.starts_with(text); });
}

// A file cut short (what came before the cut is built) or no scene file at
// all is logged as damaged media are, under its name as it is on disk or in
// the archive: a file asked for under two spellings of its name (the start
// scene's and mission 30's) is one file of the log.
void LogNotWhole(const FilePath& file)
{
    if (!g_MissingFileLog) return;
    const std::string path = file.GetArchive() ? file.GetFullPath() : ResolvePathForReading(file.GetFullPath());
    g_MissingFileLog->Add(kMissingScene, FilePath(path.c_str()).GetFileName());
}

}  // namespace

std::unique_ptr<SceneFilePlan> ParseSceneFile(MemoryFile& data, LoadProgress* progress, const FilePath* file)
{
    auto plan = std::make_unique<SceneFilePlan>();
    const std::string_view text(reinterpret_cast<const char*>(data.GetCursor()), size_t(data.GetRemaining()));
    // A mark some editors put in front would otherwise join the first key.
    if (data.GetCursor() == data.GetData()) data.Skip(int(ByteOrderMarkLength(data.GetData(), size_t(data.GetSize()))));
    SceneReader in(data);
    bool ended = false;
    while (in.HasData()) {
        const std::string key = in.Token();
        if (key.empty()) break;
        if (key.starts_with(kSceneEndMarker)) {
            ended = true;
            break;
        }
        const auto* found = std::ranges::find(kSceneSectionKeys, key);
        if (found == std::ranges::end(kSceneSectionKeys)) {
            in.Damage();
            continue;
        }
        SceneFileSection section;
        section.kind = SceneFileSection::Kind(found - std::ranges::begin(kSceneSectionKeys));
        switch (section.kind) {
        case SceneFileSection::kObjects: ParseRenderObjects(in, section, progress); break;
        case SceneFileSection::kEffects: ParseEffects(in, section); break;
        case SceneFileSection::kView:
        case SceneFileSection::kSettings: ParseValues(in, section); break;
        case SceneFileSection::kSelections: ParseSelections(in, section); break;
        case SceneFileSection::kCutScene:
            section.file = in.Quoted();
            section.loop = in.Int() != 0;
            break;
        }
        if (section.kind == SceneFileSection::kCutScene && in.EndsHere()) break;
        plan->sections.push_back(std::move(section));
    }
    // Text with no section of a scene file is no scene file (the editor says
    // it could not read it); a scene file without its end marker was cut.
    // Either is logged as damaged media are. Damage inside a file that ends
    // as it should leaves it not whole, and is not logged.
    plan->whole = ended && !in.Damaged();
    plan->cut = !ended && (!plan->sections.empty() || EndsInsideFirstKey(text));
    if (!ended && file) LogNotWhole(*file);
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
            else if (line.kind > 0 && line.kind < 7 && kSceneNodeFileKinds[line.kind])
                items.push_back({line.name, kSceneNodeFileKinds[line.kind], false});
        }
        for (const SceneEffectLine& line : section.effects) items.push_back({line.file, kMissingEffect, false});
        for (const SceneValueEntry& entry : section.values) {
            if (section.kind != SceneFileSection::kSettings || entry.text.empty()) continue;
            const bool cube = entry.key == SceneValue::kReflection;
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
    const std::unique_ptr<SceneFilePlan> plan = ParseSceneFile(*data, progress, &where);
    scene->GetFilePath().Set(where.GetFullPath(), where.GetArchive());
    scene->GetFilePath().SetLoaded(plan->whole);
    scene->SetModified(false, false);
    BuildSceneFromPlan(scene, *plan, folder, archive, progress);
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
