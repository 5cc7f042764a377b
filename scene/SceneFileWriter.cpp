// The scene file's writer, in two steps:
//   1. The scene into records (SceneFilePlan, the reader's own), section by
//      section in the order the file lists them; every file a record names
//      is named by the caller's SceneAssetNames. What the scene kept of lines
//      whose files its load did not find goes in from one place, KeptLines.
//   2. The records into text, line for line as the reader reads them.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/FilePath.h"
#include "core/Math.h"
#include "core/MemoryFile.h"
#include "core/MissingFileLog.h"
#include "render/CubeTexture.h"
#include "render/RenderTexture.h"
#include "scene/CameraKV.h"
#include "scene/CameraNode.h"
#include "scene/LightKV.h"
#include "scene/MissingNode.h"
#include "scene/RenderObject.h"
#include "scene/Scene.h"
#include "scene/SceneAssetNames.h"
#include "scene/SceneFile.h"
#include "scene/SceneFilePlan.h"
#include "scene/SceneImports.h"
#include "scene/SoundNode.h"

namespace {

std::string Text(const char* s) { return s ? s : ""; }

// Compares pointers only: safe for nodes that no longer exist.
bool InScene(const Scene& scene, const RenderObject* node)
{
    return scene.ContainsOpaque(node) || scene.ContainsTransparent(node);
}

// --- The lines the scene kept -------------------------------------------------

// What an editor's load kept of the lines whose files it could not read
// (scene/MissingNode.h, scene/KeptSceneLines.h) goes back into the file as
// it was read, each file named as the line names it and listed while a load
// of the scene would not find it: a missing node's line where its node
// stands, the kept effect lines after the effects on the nodes, a texture
// line while its slot holds the texture that did not load, the cut-scene
// line while the scene holds no set.
class KeptLines {
public:
    KeptLines(Scene& scene_, SceneAssetNames& names_) : scene(scene_), kept(scene_.GetKeptLines()), names(names_) {}

    // The node's line when it stands for one whose file was missing: the
    // kind it stands for, with the values it was read with.
    bool NodeLine(const RenderObject& node, SceneNodeLine& line)
    {
        if (node.GetType() != kTypeMissingNode) return false;
        line = static_cast<const MissingNode&>(node).GetLine();
        names.ListIfMissing(line.name, kSceneNodeFileKinds[std::clamp(line.kind, 0, 6)]);
        return true;
    }

    // A kept effect line goes with its node, as an effect loaded would: one
    // read while its node was there is written while the node still is.
    void AddEffectLines(std::vector<SceneEffectLine>& lines)
    {
        for (const KeptEffectLine& line : kept.effects) {
            if (line.hadNode && !scene.FindRenderObject(line.object.c_str(), line.clone)) continue;
            names.ListIfMissing(line.file, kMissingEffect);
            lines.push_back({line.file, line.object, line.clone, line.plays});
        }
    }

    // The name the slot's line had, while the slot holds the texture that
    // did not load (a texture records no name then). A loaded texture set in
    // the slot since is written instead.
    bool TextureName(int slot, const FilePath& file, int kind, std::string& name)
    {
        if (*file.GetFileName() || kept.textures[slot].empty()) return false;
        name = kept.textures[slot];
        names.ListIfMissing(name, kind);
        return true;
    }

    // The cut-scene line, when the scene holds no set for it.
    bool CutSceneLine(SceneFileSection& section)
    {
        if (!kept.hasCutScene) return false;
        section.file = kept.cutSceneFile;
        section.loop = kept.cutSceneLoop;
        names.ListIfMissing(section.file, kMissingCutScene);
        return true;
    }

private:
    Scene& scene;
    const KeptSceneLines& kept;
    SceneAssetNames& names;
};

// --- The scene into records ---------------------------------------------------

bool Written(int kind)
{
    return kind == kTypeMesh || kind == kTypeParticles || kind == kTypeSpline || kind == kTypeLight ||
        kind == kTypeCameraNode || kind == kTypeSoundNode || kind == kTypeMissingNode;
}

// The kind's own values of a node whose file loaded.
void LiveValues(RenderObject& node, SceneNodeLine& line)
{
    if (line.kind == kTypeCameraNode) {
        line.fov = static_cast<CameraNode&>(node).GetFOV();
    } else if (line.kind == kTypeSoundNode) {
        auto& sound = static_cast<SoundNode&>(node);
        line.soundType = sound.GetSoundType();
        // Autoplay is written as whether the sound plays at save time.
        line.autoplay = sound.IsPlaying();
        line.volume = sound.GetVolume();
        line.range = sound.GetRange();
    } else if (line.kind == kTypeLight) {
        auto& light = static_cast<LightKV&>(node);
        line.enabled = light.IsOn();
        line.diffuse = light.GetDiffuseColor();
        line.lightType = light.GetLightType() == D3DLIGHT_POINT ? 1 : 0;
        line.range = line.lightType == 1 ? light.GetRange() : 0.0f;
    }
}

SceneNodeLine NodeLine(RenderObject& node, Scene& scene, SceneAssetNames& names, KeptLines& kept)
{
    SceneNodeLine line;
    if (!kept.NodeLine(node, line)) {
        line.kind = node.GetType();
        line.name =
            names.NameFor(Text(node.GetName()), kSceneNodeFileKinds[std::clamp(line.kind, 0, 6)], node.GetAssetFile());
        LiveValues(node, line);
    }
    // Where the node stands now, under a parent in this scene.
    line.clone = node.GetCloneIndex();
    line.visible = node.IsVisible();
    line.position = node.GetPositionValue(false);
    line.orientation = node.GetOrientationValue(false);
    RenderObject* parent = node.GetParent();
    line.hasParent = parent && InScene(scene, parent);
    if (line.hasParent) {
        line.parentName = Text(parent->GetName());
        line.parentClone = parent->GetCloneIndex();
    }
    return line;
}

void AddObjects(SceneFilePlan& plan, Scene& scene, SceneAssetNames& names, KeptLines& kept)
{
    // Top-level nodes, and nodes whose parent is not in this scene, each
    // followed by its descendants: parents always come before children.
    std::vector<RenderObject*> roots;
    for (int i = 0; i < scene.GetOpaqueCount(); ++i) roots.push_back(scene.GetOpaqueObject(i));
    for (int i = 0; i < scene.GetTransparentCount(); ++i) roots.push_back(scene.GetTransparentObject(i));
    std::vector<RenderObject*> all;
    for (RenderObject* node : roots)
        if (!node->GetParent() || !InScene(scene, node->GetParent())) node->GetHierarchy(all, true);
    SceneFileSection section;
    section.kind = SceneFileSection::kObjects;
    for (RenderObject* node : all)
        if (Written(node->GetType()) && InScene(scene, node))
            section.nodes.push_back(NodeLine(*node, scene, names, kept));
    if (!section.nodes.empty()) plan.sections.push_back(std::move(section));
}

// The effects on the nodes, then the kept lines (after them: a kept line
// stands for a line that came after any effect its node holds).
void AddEffects(SceneFilePlan& plan, Scene& scene, SceneAssetNames& names, KeptLines& kept)
{
    const EffectOps& ops = g_SceneImports.effects;
    SceneFileSection section;
    section.kind = SceneFileSection::kEffects;
    if (ops.getFileName && ops.getLoopMode) {
        std::vector<RenderObject*> nodes;
        for (int i = 0; i < scene.GetOpaqueCount(); ++i) nodes.push_back(scene.GetOpaqueObject(i));
        for (int i = 0; i < scene.GetTransparentCount(); ++i) nodes.push_back(scene.GetTransparentObject(i));
        for (RenderObject* node : nodes) {
            const EffectInstance* effect = node->GetEffect();
            if (!effect) continue;
            const FilePath* file = ops.getFile ? ops.getFile(effect) : nullptr;
            section.effects.push_back({names.NameFor(ops.getFileName(effect), kMissingEffect, file),
                                       Text(node->GetName()),
                                       node->GetCloneIndex(),
                                       {ops.getLoopMode(effect)}});
        }
    }
    kept.AddEffectLines(section.effects);
    if (!section.effects.empty()) plan.sections.push_back(std::move(section));
}

SceneValueEntry Vector(SceneValue key, const D3DXVECTOR3& v)
{
    SceneValueEntry entry;
    entry.key = key;
    entry.vector = v;
    return entry;
}

SceneValueEntry Value(SceneValue key, float v)
{
    SceneValueEntry entry;
    entry.key = key;
    entry.value = v;
    return entry;
}

SceneValueEntry Colour(SceneValue key, D3DCOLOR c)
{
    SceneValueEntry entry;
    entry.key = key;
    entry.colour = c;
    return entry;
}

SceneValueEntry Number(SceneValue key, int n)
{
    SceneValueEntry entry;
    entry.key = key;
    entry.number = n;
    return entry;
}

void AddView(SceneFilePlan& plan, Scene& scene)
{
    SceneFileSection section;
    section.kind = SceneFileSection::kView;
    if (CameraKV* camera = scene.GetCamera()) {
        std::vector<SceneValueEntry>& values = section.values;
        values.push_back(Vector(SceneValue::kPosition, camera->GetPosition()));
        values.push_back(Vector(SceneValue::kDirection, camera->GetLook()));
        values.push_back(Vector(SceneValue::kLookAt, g_SceneViewState.orbitTarget));
        SceneValueEntry projection;
        projection.key = SceneValue::kProjection;
        if (camera->IsOrthographic()) {
            projection.text = kSceneOrthogonal;
            projection.number = camera->GetOrthoType();
            projection.vector = {camera->GetOrthoSize().x, camera->GetOrthoSize().y, 0};
        } else {
            projection.text = kScenePerspective;
            projection.value = camera->GetFOV();
        }
        values.push_back(projection);
        values.push_back(Value(SceneValue::kNear, camera->GetNear()));
        values.push_back(Value(SceneValue::kFar, camera->GetFar()));
    }
    plan.sections.push_back(std::move(section));
}

void AddSettings(SceneFilePlan& plan, Scene& scene, SceneAssetNames& names, KeptLines& kept)
{
    const SceneSettings& s = *scene.GetSettings();
    SceneFileSection section;
    section.kind = SceneFileSection::kSettings;
    std::vector<SceneValueEntry>& values = section.values;
    // An emptied slot writes nothing.
    auto texture = [&](SceneValue key, int slot, const FilePath* file, int kind) {
        if (!file) return;
        SceneValueEntry entry;
        entry.key = key;
        if (!kept.TextureName(slot, *file, kind, entry.text))
            entry.text = names.NameFor(file->GetFileName(), kind, file);
        values.push_back(std::move(entry));
    };
    values.push_back(Colour(SceneValue::kBackground, s.backgroundColor));
    values.push_back(Colour(SceneValue::kAmbient, s.ambientColor));
    for (int i = 0; i < 6; ++i)
        texture(SceneValue(int(SceneValue::kSky1) + i), i,
                s.skyTextures[i] ? &s.skyTextures[i]->GetFilePath() : nullptr, kMissingRenderTexture);
    texture(SceneValue::kSpecular, kKeptSpecularTexture,
            s.specularTexture ? &s.specularTexture->GetFilePath() : nullptr, kMissingRenderTexture);
    texture(SceneValue::kReflection, kKeptReflectionTexture,
            s.reflectionTexture ? &s.reflectionTexture->GetFilePath() : nullptr, kMissingCubeTexture);
    values.push_back(Number(SceneValue::kFog, s.fog.enabled ? 1 : 0));
    values.push_back(Colour(SceneValue::kFogColour, s.fog.colour));
    values.push_back(Value(SceneValue::kFogNear, s.fog.nearDistance));
    values.push_back(Value(SceneValue::kFogFar, s.fog.farDistance));
    values.push_back(Number(SceneValue::kFogRange, s.fog.rangeFog ? 1 : 0));
    plan.sections.push_back(std::move(section));
}

void AddSelections(SceneFilePlan& plan, Scene& scene)
{
    // The sets may outlive nodes (or a whole earlier scene): only pointers
    // that are live nodes of this scene are looked at.
    const auto& sets = g_SceneViewState.selectionSets;
    if (sets.empty()) return;
    SceneFileSection section;
    section.kind = SceneFileSection::kSelections;
    for (const SelectionSet& set : sets) {
        SceneSelectionLine line;
        line.name = Text(set.name.c_str());
        for (RenderObject* node : set.nodes)
            if (InScene(scene, node)) line.names.push_back(Text(node->GetName()));
        section.selections.push_back(std::move(line));
    }
    plan.sections.push_back(std::move(section));
}

void AddCutScene(SceneFilePlan& plan, Scene& scene, SceneAssetNames& names, KeptLines& kept)
{
    SceneFileSection section;
    section.kind = SceneFileSection::kCutScene;
    if (CutSceneSet* set = scene.GetCutScene()) {
        const CutSceneOps& ops = g_SceneImports.cutScenes;
        if (!ops.getFileName) return;
        section.file = names.NameFor(ops.getFileName(set), kMissingCutScene, ops.getFile ? ops.getFile(set) : nullptr);
        section.loop = ops.getLoop && ops.getLoop(set);
    } else if (!kept.CutSceneLine(section)) {
        return;
    }
    plan.sections.push_back(std::move(section));
}

// In the order the reader's sections are written; a name is listed in the
// order of the file's lines.
SceneFilePlan PlanOf(Scene& scene, SceneAssetNames& names)
{
    SceneFilePlan plan;
    KeptLines kept(scene, names);
    AddObjects(plan, scene, names, kept);
    AddEffects(plan, scene, names, kept);
    AddView(plan, scene);
    AddSettings(plan, scene, names, kept);
    AddSelections(plan, scene);
    AddCutScene(plan, scene, names, kept);
    return plan;
}

// --- The records into text ----------------------------------------------------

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

// A quote or a control byte in a name would end it early and shift every
// value after it on the line; such bytes are written as '_'. A name that
// does not read back is never the one a node's file is found by
// (SceneAssetNames lists those): this keeps the line readable.
void AppendQuoted(std::string& out, const std::string& s)
{
    out += '"';
    for (const char c : s) out += c == '"' || uint8_t(c) < 0x20 ? '_' : c;
    out += '"';
}

void AppendNodeLine(std::string& out, int index, const SceneNodeLine& line)
{
    out += '\t';
    out += std::to_string(index);
    out += ' ';
    out += kSceneNodeKeys[line.kind];
    out += ' ';
    AppendQuoted(out, line.name);
    out += line.kind == kTypeMesh ? ' ' : '\t';
    out += std::to_string(line.clone);
    AppendInt(out, line.visible ? 1 : 0);
    AppendVector(out, line.position);
    AppendFloat(out, line.orientation.x);
    AppendFloat(out, line.orientation.y);
    AppendFloat(out, line.orientation.z);
    AppendFloat(out, line.orientation.w);
    if (line.kind == kTypeSoundNode) {
        AppendInt(out, line.soundType);
        AppendInt(out, line.autoplay ? 1 : 0);
        AppendFloat(out, line.volume);
        AppendFloat(out, line.range);
    } else if (line.kind == kTypeCameraNode) {
        AppendFloat(out, line.fov);
    } else if (line.kind == kTypeLight) {
        AppendInt(out, line.enabled ? 1 : 0);
        AppendVector(out, line.diffuse);
        AppendInt(out, line.lightType == 1 ? 1 : 0);
        if (line.lightType == 1) AppendFloat(out, line.range);
    }
    out += ' ';
    if (line.hasParent) {
        out += "1 ";
        AppendQuoted(out, line.parentName);
        AppendInt(out, line.parentClone);
    } else {
        out += '0';
    }
    out += "\r\n";
}

void AppendEffectLine(std::string& out, const SceneEffectLine& line)
{
    out += '\t';
    AppendQuoted(out, line.file);
    out += ' ';
    AppendQuoted(out, line.object);
    AppendInt(out, line.clone);
    for (int play : line.plays) {
        out += ' ';
        out += kScenePlayKey;
        AppendInt(out, play);
    }
    out += "\r\n";
}

// One key of "$view" or "$scene" with what follows it.
void AppendValue(std::string& out, const SceneValueEntry& entry)
{
    const SceneValueKey& key = kSceneValueKeys[size_t(entry.key)];
    out += '\t';
    out += key.key;
    switch (key.form) {
    case SceneValueForm::kVector: AppendVector(out, entry.vector); break;
    case SceneValueForm::kProjection:
        out += ' ';
        out += entry.text;
        if (entry.text == kSceneOrthogonal) {
            AppendInt(out, entry.number);
            AppendFloat(out, entry.vector.x);
            AppendFloat(out, entry.vector.y);
        } else {
            AppendFloat(out, entry.value);
        }
        break;
    case SceneValueForm::kFloat: AppendFloat(out, entry.value); break;
    case SceneValueForm::kColour: AppendVector(out, VectorFromColor(entry.colour)); break;
    case SceneValueForm::kFile:
        out += ' ';
        AppendQuoted(out, entry.text);
        break;
    case SceneValueForm::kFlag: AppendInt(out, entry.number); break;
    }
    out += "\r\n";
}

void AppendSelectionLine(std::string& out, const SceneSelectionLine& line)
{
    out += '\t';
    AppendQuoted(out, line.name);
    AppendInt(out, int(line.names.size()));
    for (const std::string& name : line.names) {
        out += ' ';
        AppendQuoted(out, name);
    }
    out += "\r\n";
}

void AppendSection(std::string& out, const SceneFileSection& section)
{
    out += kSceneSectionKeys[section.kind];
    switch (section.kind) {
    case SceneFileSection::kObjects:
        out += " " + std::to_string(section.nodes.size()) + " {\r\n";
        for (size_t i = 0; i < section.nodes.size(); ++i) AppendNodeLine(out, int(i), section.nodes[i]);
        out += "}\r\n";
        break;
    case SceneFileSection::kEffects:
        out += " " + std::to_string(section.effects.size()) + " {\r\n";
        for (const SceneEffectLine& line : section.effects) AppendEffectLine(out, line);
        out += "}\r\n";
        break;
    case SceneFileSection::kView:
    case SceneFileSection::kSettings:
        out += " {\r\n";
        for (const SceneValueEntry& entry : section.values) AppendValue(out, entry);
        out += "}\r\n";
        break;
    case SceneFileSection::kSelections:
        out += " " + std::to_string(section.selections.size()) + " {\r\n";
        for (const SceneSelectionLine& line : section.selections) AppendSelectionLine(out, line);
        out += "}\r\n";
        break;
    case SceneFileSection::kCutScene:
        out += ' ';
        AppendQuoted(out, section.file);
        out += section.loop ? " 1\r\n" : " 0\r\n";
        break;
    }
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

std::string WriteSceneText(Scene* scene, SceneAssetNames* names)
{
    SceneAssetNames bare(nullptr);
    const SceneFilePlan plan = PlanOf(*scene, names ? *names : bare);
    std::string out;
    for (const SceneFileSection& section : plan.sections) AppendSection(out, section);
    out += kSceneEndMarker;
    out += "\r\n";
    return out;
}

bool SaveSceneAs(Scene* scene, const char* fileName, SceneAssetNames* names)
{
    if (!scene || !fileName) return false;
    for (int i = 0; i < scene->GetOpaqueCount(); ++i)
        if (scene->GetOpaqueObject(i)->IsModified()) scene->GetOpaqueObject(i)->Save();
    for (int i = 0; i < scene->GetTransparentCount(); ++i)
        if (scene->GetTransparentObject(i)->IsModified()) scene->GetTransparentObject(i)->Save();
    const std::string text = WriteSceneText(scene, names);
    // A failed write leaves the scene as it was: still modified, under its old name.
    if (!WriteWholeFile(fileName, text.data(), text.size())) return false;
    scene->GetFilePath().Set(fileName, nullptr);
    scene->SetModified(false, true);
    return true;
}

bool SaveScene(Scene* scene, SceneAssetNames* names)
{
    if (!scene || !scene->GetFilePath().GetFullPath()[0]) return false;
    const std::string path = scene->GetFilePath().GetFullPath();
    return SaveSceneAs(scene, path.c_str(), names);
}
