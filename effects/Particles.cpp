// The particle-system node: construction, clone groups, destruction, the
// RenderObject pose and bounds operations, and the baking of particle
// curves into tables. Simulation and drawing are in ParticleSimulation.cpp,
// the file in ParticleFile.cpp.
#include "effects/Particles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "core/FileNames.h"
#include "core/Math.h"
#include "core/MemoryFile.h"
#include "core/MissingFileLog.h"
#include "core/PathResolver.h"
#include "core/Utilities.h"
#include "effects/KeyTrack.h"
#include "effects/ParticlesManager.h"
#include "platform/Paths.h"
#include "render/RenderTexture.h"
#include "render/ShaderManager.h"
#include "scene/MeshKV.h"
#include "scene/SceneImports.h"

namespace {

// Each vertex is 24 bytes: a three-float position at offset 0, a packed colour at 12 and two
// texture coordinates at 16.
const VertexElement kParticleElements[] = {
    {0, 0, DECLTYPE_FLOAT3, 0, DECLUSAGE_POSITION, 0},
    {0, 12, DECLTYPE_D3DCOLOR, 0, DECLUSAGE_COLOR, 0},
    {0, 16, DECLTYPE_FLOAT2, 0, DECLUSAGE_TEXCOORD, 0},
    VERTEX_ELEMENT_END,
};

// Returns the shader manager's vertex-format index for these elements. It gives 0 both when there
// is no shader manager and when the lookup returns a negative index, so a node never stores a
// negative format.
int ParticleVertexFormat()
{
    if (!g_ShaderManager) return 0;
    const int index = g_ShaderManager->FindVertexFormat(kParticleElements, kParticleFVF);
    return index < 0 ? 0 : index;
}

// A table with this many samples is already far finer than a particle's
// life can show; the limit keeps a damaged rate or end time from asking for
// millions.
constexpr float kMaxTableSamples = 4096.0f;

}  // namespace

ParticleSettings::ParticleSettings() = default;
ParticleSettings::~ParticleSettings() = default;

// --- Construction and destruction ---------------------------------------------

void Particles::InitState()
{
    // Resets only what each node keeps for itself rather than in the group: the clock, an emission
    // rate of 20, opaque white system colour and the walk position on every system curve. Every
    // constructor calls it first, and a damaged load calls it again.
    renderPass = 1;
    systemTime = 0.0f;
    rate = 20.0f;
    systemRed = systemGreen = systemBlue = systemAlpha = 1.0f;
    std::fill(std::begin(systemKeyIndex), std::end(systemKeyIndex), 0);
    std::fill(std::begin(systemFraction), std::end(systemFraction), 0.0f);
}

Particles::Particles(Scene* scene_, const char* fileName, const char* folder, MediaArchive* archive, bool enabled)
    : RenderObject(scene_, kTypeParticles)
{
    InitState();
    // The lookup matches the file-name part only, so the same name in another folder also yields a
    // clone of the system registered first.
    if (Particles* loaded = g_ParticlesManager && fileName ? g_ParticlesManager->Find(fileName) : nullptr) {
        CopyFrom(*loaded);
    } else {
        std::unique_ptr<MemoryFile> file =
            fileName ? OpenMediaFile(fileName, folder, archive, kMissingParticles, &filePath) : nullptr;
        if (!file) return;  // missing: logged; an empty node that is never registered
        // The NamedFilesFolder lives only through the Load call, since it is declared in the if's
        // initializer.
        if (const NamedFilesFolder beside(fileName, filePath); !Load(*file, folder, archive)) {
            // Damaged: as good as missing, and nothing of it kept.
            ReleaseGroup();
            ReleaseBuffers();
            particles.clear();
            liveCount = 0;
            playing = 0;
            accumulator = 0.0f;
            InitState();
            position = {0, 0, 0};
            orientation = {0, 0, 0, 1};
            bounds = BoundingVolume();
            filePath = FilePath();
            if (g_MissingFileLog) g_MissingFileLog->Add(kMissingParticles, fileName);
            return;
        }
    }
    // Reached only with a loaded or cloned system. The enabled argument overrides the playing flag
    // CopyFrom took from the source, and only here is the node registered and marked loaded.
    playing = enabled ? 1 : 0;
    vertexFormat = ParticleVertexFormat();
    if (g_ParticlesManager) g_ParticlesManager->Add(this);
    filePath.SetLoaded(1);
}

Particles::Particles(const Particles& source) : Particles(source, source.scene) {}

Particles::Particles(const Particles& source, Scene* scene_) : RenderObject(scene_, kTypeParticles)
{
    InitState();
    CopyFrom(source);
    if (g_ParticlesManager) g_ParticlesManager->Add(this);
}

Particles::Particles(Scene* scene_, RenderTexture* texture, const char* name) : RenderObject(scene_, kTypeParticles)
{
    InitState();
    group = new ParticleGroup;
    // The texture passes into the group's shared settings; the record count and the group's max
    // both start at 64 so they agree.
    group->settings.texture.reset(texture);
    group->settings.max = 64;
    particles.assign(64, Particle());
    DefaultBounds();
    playing = 1;
    // Its file lies where the lookup of a particle system finds it by name:
    // in the particle folder of the program's media folder.
    char namePart[kPathBufferSize] = {};
    // Only the file-name part of name is kept, so any folders in it are dropped and the file lands
    // directly in the particle folder; a null name gives an empty part.
    GetFileNamePart(namePart, name ? name : "");
    char path[kPathBufferSize * 2];
    std::snprintf(path, sizeof path, "%s\\%s", MediaKindFolder(kMissingParticles), namePart);
    filePath.Set(path, nullptr);
    // Marked modified at once, so IsModified is true and the editor label shows an asterisk until
    // the first save.
    filePath.SetModified(1);
    CreateVertexBuffer();
    CreateIndexBuffer();
    vertexFormat = ParticleVertexFormat();
    if (g_ParticlesManager) g_ParticlesManager->Add(this);
    filePath.SetLoaded(1);
}

void Particles::DefaultBounds()
{
    bounds = BoundingVolume();
    bounds.centre = {0, 0, 0};
    bounds.radius = 1.57f;
    bounds.box = {{1, 1, 1}, {-1, -1, -1}};
}

// Joins the source's clone group and copies its per-node state. Each member gets its own copy of
// the particle records and, when there is a group, device buffers of its own rather than the
// source's.
void Particles::CopyFrom(const Particles& source)
{
    RenderObject::CopyFrom(source);
    if (source.effect && g_SceneImports.effects.restoreTargets) g_SceneImports.effects.restoreTargets(source.effect);
    position = source.position;
    orientation = source.orientation;
    scale = source.scale;
    playing = source.playing;
    accumulator = source.accumulator;
    liveCount = source.liveCount;
    drawnCount = source.drawnCount;
    world = source.world;
    dirty = source.dirty;
    bounds = source.bounds;
    vertexFormat = source.vertexFormat;
    filePath = source.filePath;
    group = source.group;
    // cloneCount counts the members beyond the first, so it rises with each join, and the
    // spare-buffer room must then cover the extra member.
    if (group) {
        ++group->cloneCount;
        ReserveSpareRoom();
    }
    // Must come after the group is taken: clones are found by the group pointer, and this node,
    // not yet registered, is not among them.
    cloneIndex = GetLowestFreeCloneIndex();
    systemTime = source.systemTime;
    rate = source.rate;
    systemRed = source.systemRed;
    systemGreen = source.systemGreen;
    systemBlue = source.systemBlue;
    systemAlpha = source.systemAlpha;
    std::copy(std::begin(source.systemKeyIndex), std::end(source.systemKeyIndex), systemKeyIndex);
    std::copy(std::begin(source.systemFraction), std::end(source.systemFraction), systemFraction);
    particles = source.particles;
    // A copy of an empty source has no group and gets no buffers, as it never draws.
    if (group) {
        CreateVertexBuffer();
        CreateIndexBuffer();
    }
}

int32_t Particles::GetLowestFreeCloneIndex()
{
    ScratchVector<Particles*> clones;
    if (g_ParticlesManager) g_ParticlesManager->CollectClones(this, *clones, false);
    return LowestFreeCloneIndexOf(*clones);
}

// With a source and two clones, cloneCount is 2. The first two releases bring it to 0, and the
// third, finding 0, deletes the group with its settings, curves and tables.
void Particles::ReleaseGroup()
{
    if (!group) return;
    if (group->cloneCount > 0)
        --group->cloneCount;
    else
        delete group;  // the last member frees what the group shared
    // Null afterwards, so a second release (a damaged load, then the destructor) does nothing.
    group = nullptr;
}

Particles::~Particles()
{
    // SpareBuffers runs while the group is still held, since it hands this node's buffers to that
    // group's spares.
    SpareBuffers();
    ReleaseGroup();
    ReleaseBuffers();
    // Skipped while the manager is deleting every registered node itself, so the registry is not
    // changed in the middle of being emptied.
    if (g_ParticlesManager && !g_ParticlesManager->IsClearing()) g_ParticlesManager->Remove(this);
}

void Particles::AddFlags(int32_t bits)
{
    // Settings are shared, so the bits reach every member of the clone group; an empty node
    // ignores them.
    if (group) group->settings.flags |= bits;
}

// --- RenderObject operations ----------------------------------------------------

D3DXVECTOR3* Particles::GetPosition(D3DXVECTOR3* out, bool worldSpace) const
{
    *out = worldSpace && parent ? MatrixGetTranslation(world) : position;
    return out;
}

// As in GetPosition, the world matrix is read only for a parented node, and it holds whatever the
// last storing UpdateWorldMatrix put there.
D3DXQUATERNION* Particles::GetOrientation(D3DXQUATERNION* out, bool worldSpace) const
{
    *out = worldSpace && parent ? QuaternionFromMatrix(world) : orientation;
    return out;
}

// With out given, the matrix is only returned: world is not stored and the node is not marked
// clean. The bounds are transformed in both cases.
void Particles::UpdateWorldMatrix(D3DXMATRIX* out)
{
    D3DXMATRIX m;
    FinishWorldMatrix(MatrixFromPositionOrientationScale(&position, &orientation, &scale), &m);
    bounds.Transform(m);
    if (out) {
        *out = m;
        return;
    }
    world = m;
    MarkClean();
}

bool Particles::Save()
{
    // A new system's file goes into a particle folder that a media folder
    // does not have until its first particle system is saved.
    const std::filesystem::path folder =
        std::filesystem::path(ResolvePathForWriting(filePath.GetFullPath())).parent_path();
    // An empty parent, as for a bare file name, makes no folder.
    if (!folder.empty()) PlatformCreateFolders(folder.string());
    return SaveTo(filePath.GetFullPath());
}

void Particles::SetModified(bool modified, bool force)
{
    // Unless forced, an unchanged flag is left as it is.
    if (bool(filePath.IsModified()) == modified && !force) return;
    filePath.SetModified(modified ? 1 : 0);
}

void Particles::UpdateEditorLabel()
{
    // snprintf cuts a file name too long for 300 bytes rather than overflowing.
    char title[300];
    std::snprintf(title, sizeof title, IsModified() ? "%s* (Particle System)" : "%s (Particle System)",
                  filePath.GetFileName());
    SetMainWindowTitle(title);
}

bool Particles::Intersect(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, bool, D3DXVECTOR3* hit)
{
    // The precise flag is ignored, and a ray is tested against the bounds only, never against
    // single particles.
    return IntersectBounds(origin, direction, hit);
}

void Particles::GetBoundingBox(BoundingBox& out) const { out = bounds.box; }

float* Particles::GetChannelFloat(int channel)
{
    // Channel 9 is alpha and 10 to 12 are red, green and blue, in this array's order; channels 6
    // to 8 and any outside 0 to 12 return null.
    float* const colour[4] = {&systemAlpha, &systemRed, &systemGreen, &systemBlue};
    if (channel >= 0 && channel <= 2) return Component(position, channel);
    if (channel >= 3 && channel <= 5) return &orientation.x;
    if (channel >= 9 && channel <= 12) return colour[channel - 9];
    return nullptr;
}

// --- Curves and tables -------------------------------------------------------------

float Particles::SolveCurveParameter(float x, const D3DXVECTOR2& p0, const D3DXVECTOR2& p3, const D3DXVECTOR2& c1,
                                     const D3DXVECTOR2& c2)
{
    return KeyTrack::SolveBezierTime(x, p0, p3, c1, c2);
}

void Particles::BuildCurveTable(int i)
{
    // Returns without change on an empty node, an index outside the curve range or an absent
    // curve, leaving any existing table as it was.
    if (!group || i < 0 || i >= kParticleCurveCount) return;
    ParticleCurve* curve = group->particleCurves[i].get();
    if (!curve) return;
    auto& table = group->curveTables[i];
    if (!table) table = std::make_unique<ParticleCurveTable>();
    // Cleared before refilling, so a rebuild never keeps samples of an older, longer curve.
    table->samples.clear();
    const float end = group->settings.partEnd;
    // The band's edges are curves of their own through the same key times
    // and handles: one key track each, baked at the same times.
    const size_t n = curve->keys.size();
    std::vector<KeyTrackKey> middle(n), upper(n), lower(n);
    for (size_t k = 0; k < n; ++k) {
        const ParticleKey& src = curve->keys[k];
        // All three tracks take the same times, handles and tangent mode and differ only in value,
        // so their samples fall at the same times.
        for (auto* keys : {&middle, &upper, &lower}) {
            KeyTrackKey& key = (*keys)[k];
            key.leftDt = src.leftTangent[0];
            key.leftDv = src.leftTangent[1];
            key.rightDt = src.rightTangent[0];
            key.rightDv = src.rightTangent[1];
            key.time = src.time;
            key.mode = src.tangentMode;
        }
        middle[k].value = src.value;
        upper[k].value = src.upper;
        lower[k].value = src.lower;
    }
    // A rate of 0 or less would never step past the first sample; a huge one
    // (or a huge end time) would fill memory.
    int32_t rateUsed = std::max(curve->rate, 1);
    // For example, rate 30 with an end of 200 would ask for 6000 samples, so the rate drops to
    // int(4096 / 200) = 20. An end past 4096 gives 0, which is raised to 1, and an end of 0 skips
    // this step.
    if (float(rateUsed) * end > kMaxTableSamples) rateUsed = std::max(1, int32_t(kMaxTableSamples / end));
    const KeyTrack v(0, middle, rateUsed, end), u(0, upper, rateUsed, end), l(0, lower, rateUsed, end);
    // The count comes from the middle track. The edge tracks, built from the same times, rate and
    // end, are read at the same indices.
    const int count = v.GetSampleCount();
    table->samples.resize(size_t(count));
    for (size_t s = 0; s < size_t(count); ++s)
        table->samples[s] = {v.GetSamples()[s].time, v.GetSamples()[s].value, u.GetSamples()[s].value,
                             l.GetSamples()[s].value};
}

void Particles::SetSystemCurve(int i, const std::vector<SystemKey>& keys)
{
    if (!group || i < 0 || i >= kSystemCurveCount) return;
    // Fewer than two keys leaves the curve absent rather than storing it.
    if (keys.size() < 2) {
        group->systemCurves[i].reset();
        return;
    }
    group->systemCurves[i] = std::make_unique<SystemCurve>();
    // System curves are stored as given; unlike particle curves, they get no baked table.
    group->systemCurves[i]->keys = keys;
}

void Particles::SetParticleCurve(int i, const std::vector<ParticleKey>& keys, int32_t curveRate, int32_t sharedSeed)
{
    if (!group || i < 0 || i >= kParticleCurveCount) return;
    // Fewer than two keys removes both the curve and its table, so no table outlives its curve.
    if (keys.size() < 2) {
        group->particleCurves[i].reset();
        group->curveTables[i].reset();
        return;
    }
    auto curve = std::make_unique<ParticleCurve>();
    curve->rate = curveRate;
    curve->sharedSeed = sharedSeed;
    curve->keys = keys;
    group->particleCurves[i] = std::move(curve);
    // Baked at once; the group is shared, so every member reads the new table.
    BuildCurveTable(i);
}

// For example, v0 0, v1 3 and end 3 give dt 1 and dv 1, so key 0's right handle (1, 1) and key 1's
// left handle (-1, -1) sit on the line at its thirds. Mode 2 (free) keeps them as given, and a
// band of 0.5 puts the upper edge at 0.5 and 3.5.
std::vector<ParticleKey> StraightParticleKeys(float v0, float v1, float end, float band)
{
    // Handles a third of the way along the line keep the curve straight and
    // its time even in the curve parameter.
    const float dt = end / 3.0f, dv = (v1 - v0) / 3.0f;
    std::vector<ParticleKey> keys(2);
    keys[0] = {0.0f, v0, v0 + band, v0 - band, {-dt, -dv}, {dt, dv}, 2};
    keys[1] = {end, v1, v1 + band, v1 - band, {-dt, -dv}, {dt, dv}, 2};
    return keys;
}

std::vector<SystemKey> StraightSystemKeys(float v0, float v1, float end) { return {{0.0f, v0}, {end, v1}}; }
