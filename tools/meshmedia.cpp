// Mesh recipes. A "$mesh" block names the file and holds:
//   $folder "sub"                   written below the media folder (default: the folder itself)
//   $like "mesh"                    the parts of another mesh of the recipes come first
//   $part <gem|slab|rock|quad> {..} one or more shapes, each with its own colour
//   $tag "name" x y z [yaw]         a tag point (yaw in degrees; 0 points along +z)
//   $texture "file"                 the picture of texture stage 0
//   $transparent [additive]         drawn in the transparent pass, not writing depth
// and, for a mesh with a body (collision data), all of:
//   $category n                     the collision category
//   $mass <box|sphere|capsule> kg   the mass of the mass shape, which the physics
//                                   builds from the mesh's bounds; the density follows
//   $damping linear angular         speed lost per physics step
//   $friction f  $restitution r  $autodisable t   (optional)
//   $sphere x y z r  $box x y z w h d  $capsule x y z r length   the collision shapes
// A recipe file may start with "$glow f": each part of its meshes glows with
// f times its own colour on top of its $emissive (the world's play scene has
// no lights, only the dim ambient of a new scene).
// Part keys: $colour r g b, $emissive r g b, $alpha a, $offset x y z,
// $yaw degrees, $scale s | sx sy sz, $mirror (adds the copy mirrored in x).
//   gem:  $outline x z ... | $ngon n radius [phase]; $stretch sx sz; $rim y;
//         $top x y z; $bottom x y z (else a flat floor at the rim)
//   slab: outline as for gem; $height y0 y1; $taper f (top outline scale)
//   rock: $radius r; $squash sx sy sz; $seed n; $jitter j; $detail 0|1
//   quad: $size w d; $y height; $axis y|z (flat facing up, or upright facing -z)
#include "meshmedia.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

#include "core/Math.h"
#include "flatmesh.h"
#include "mediaimage.h"
#include "physics/CollisionData.h"
#include "physics/PhysicsObject.h"
#include "recipe.h"
#include "render/RenderTexture.h"
#include "scene/MeshKV.h"
#include "scene/MeshTagPoints.h"

namespace fs = std::filesystem;

namespace {

constexpr float kDegrees = std::numbers::pi_v<float> / 180.0f;

struct LocalTriangle {
    D3DXVECTOR3 a, b, c, outward;
};

// One material: what a part's colour keys say.
struct Look {
    D3DXVECTOR3 colour{1, 1, 1};
    D3DXVECTOR3 emissive{0, 0, 0};
    float alpha = 1.0f;
    bool operator<(const Look& o) const
    {
        return std::tie(colour.x, colour.y, colour.z, emissive.x, emissive.y, emissive.z, alpha) <
            std::tie(o.colour.x, o.colour.y, o.colour.z, o.emissive.x, o.emissive.y, o.emissive.z, o.alpha);
    }
};

// The shapes' outlines lie in the plane y = 0 as (x, z) pairs.
std::vector<D3DXVECTOR2> ReadOutline(const RecipeBlock& part)
{
    std::vector<D3DXVECTOR2> outline;
    if (const RecipeEntry* e = part.Find("$outline")) {
        const std::vector<float> v = part.ValuesOf(*e);
        if (v.size() < 6 || v.size() % 2) part.Fail("$outline needs three or more x z pairs", e);
        for (size_t i = 0; i + 1 < v.size(); i += 2) outline.push_back({v[i], v[i + 1]});
    } else if (const RecipeEntry* n = part.Find("$ngon")) {
        const int sides = int(part.ValueOf(*n, 0));
        const float radius = part.ValueOf(*n, 1);
        const float phase = n->values.size() > 2 ? part.ValueOf(*n, 2) * kDegrees : 0.0f;
        if (sides < 3) part.Fail("$ngon needs three or more sides", n);
        for (int i = 0; i < sides; ++i) {
            const float a = phase + 2 * std::numbers::pi_v<float> * float(i) / float(sides);
            outline.push_back({radius * std::sin(a), radius * std::cos(a)});
        }
    } else {
        part.Fail("needs $outline or $ngon");
    }
    const std::vector<float> stretch = part.Floats("$stretch");
    if (stretch.size() == 2)
        for (D3DXVECTOR2& p : outline) p = {p.x * stretch[0], p.y * stretch[1]};
    return outline;
}

D3DXVECTOR2 Centroid(const std::vector<D3DXVECTOR2>& outline)
{
    D3DXVECTOR2 c{0, 0};
    for (const D3DXVECTOR2& p : outline) c = c + p;
    return outline.empty() ? c : c * (1.0f / float(outline.size()));
}

// Twice the signed area: positive when the outline runs counter-clockwise
// with x to the right and z up.
float SignedArea(const std::vector<D3DXVECTOR2>& outline)
{
    float area = 0;
    for (size_t i = 0; i < outline.size(); ++i) {
        const D3DXVECTOR2& p = outline[i];
        const D3DXVECTOR2& q = outline[(i + 1) % outline.size()];
        area += p.x * q.y - q.x * p.y;
    }
    return area;
}

// A fan from the outline's centroid at height y, facing up or down.
void Cap(std::vector<LocalTriangle>& out, const std::vector<D3DXVECTOR2>& outline, float y, float facing)
{
    const D3DXVECTOR2 c = Centroid(outline);
    for (size_t i = 0; i < outline.size(); ++i) {
        const D3DXVECTOR2& p = outline[i];
        const D3DXVECTOR2& q = outline[(i + 1) % outline.size()];
        out.push_back({{c.x, y, c.y}, {p.x, y, p.y}, {q.x, y, q.y}, {0, facing, 0}});
    }
}

// Every rim edge meets the top apex above and the bottom apex below.
void Gem(std::vector<LocalTriangle>& out, const RecipeBlock& part)
{
    const std::vector<D3DXVECTOR2> outline = ReadOutline(part);
    const float rim = part.Float("$rim", 0);
    const D3DXVECTOR3 top = part.Vector("$top", {0, 0.5f, 0});
    for (size_t i = 0; i < outline.size(); ++i) {
        const D3DXVECTOR2& p = outline[i];
        const D3DXVECTOR2& q = outline[(i + 1) % outline.size()];
        out.push_back({top, {p.x, rim, p.y}, {q.x, rim, q.y}, {0, 1, 0}});
    }
    if (part.Has("$bottom")) {
        const D3DXVECTOR3 bottom = part.Vector("$bottom", {0, -0.5f, 0});
        for (size_t i = 0; i < outline.size(); ++i) {
            const D3DXVECTOR2& p = outline[i];
            const D3DXVECTOR2& q = outline[(i + 1) % outline.size()];
            out.push_back({bottom, {p.x, rim, p.y}, {q.x, rim, q.y}, {0, -1, 0}});
        }
    } else {
        Cap(out, outline, rim, -1);
    }
}

// The outline raised into a solid between two heights, the top outline
// scaled toward its centroid by the taper.
void Slab(std::vector<LocalTriangle>& out, const RecipeBlock& part)
{
    const std::vector<D3DXVECTOR2> outline = ReadOutline(part);
    const float y0 = part.Float("$height", -0.25f, 0), y1 = part.Float("$height", 0.25f, 1);
    const float taper = part.Float("$taper", 1.0f);
    const D3DXVECTOR2 c = Centroid(outline);
    std::vector<D3DXVECTOR2> upper;
    for (const D3DXVECTOR2& p : outline) upper.push_back(c + (p - c) * taper);
    const float turn = SignedArea(outline) > 0 ? 1.0f : -1.0f;
    for (size_t i = 0; i < outline.size(); ++i) {
        const size_t j = (i + 1) % outline.size();
        const D3DXVECTOR2 edge = outline[j] - outline[i];
        const D3DXVECTOR3 outward{turn * edge.y, 0, -turn * edge.x};
        const D3DXVECTOR3 a{outline[i].x, y0, outline[i].y}, b{outline[j].x, y0, outline[j].y};
        const D3DXVECTOR3 d{upper[i].x, y1, upper[i].y}, e{upper[j].x, y1, upper[j].y};
        out.push_back({a, b, e, outward});
        out.push_back({a, e, d, outward});
    }
    Cap(out, upper, y1, 1);
    Cap(out, outline, y0, -1);
}

// An icosahedron (subdivided once for detail 1) whose corners are pushed in
// and out by the seed, then squashed per axis.
void Rock(std::vector<LocalTriangle>& out, const RecipeBlock& part)
{
    const float radius = part.Float("$radius", 1.0f);
    const D3DXVECTOR3 squash = part.Vector("$squash", {1, 1, 1});
    const float jitter = part.Float("$jitter", 0.3f);
    const int detail = part.Int("$detail", 0);
    Lcg random(uint32_t(part.Int("$seed", 1)));
    const float t = (1.0f + std::sqrt(5.0f)) / 2.0f;
    std::vector<D3DXVECTOR3> v = {{-1, t, 0},  {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
                                  {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
    std::vector<std::array<int, 3>> faces = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                             {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                             {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                             {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
    for (D3DXVECTOR3& p : v) p = VectorNormalize(p);
    for (int level = 0; level < detail; ++level) {
        std::map<std::pair<int, int>, int> middles;
        auto middle = [&](int a, int b) {
            const auto key = std::minmax(a, b);
            auto [it, fresh] = middles.emplace(key, int(v.size()));
            if (fresh) v.push_back(VectorNormalize((v[size_t(a)] + v[size_t(b)]) * 0.5f));
            return it->second;
        };
        std::vector<std::array<int, 3>> finer;
        for (const auto& f : faces) {
            const int ab = middle(f[0], f[1]), bc = middle(f[1], f[2]), ca = middle(f[2], f[0]);
            finer.insert(finer.end(), {{f[0], ab, ca}, {f[1], bc, ab}, {f[2], ca, bc}, {ab, bc, ca}});
        }
        faces = std::move(finer);
    }
    for (D3DXVECTOR3& p : v) {
        const float r = radius * (1.0f - jitter + 2.0f * jitter * random.Next());
        p = {p.x * r * squash.x, p.y * r * squash.y, p.z * r * squash.z};
    }
    for (const auto& f : faces) {
        const D3DXVECTOR3 &a = v[size_t(f[0])], &b = v[size_t(f[1])], &c = v[size_t(f[2])];
        out.push_back({a, b, c, (a + b + c) * (1.0f / 3.0f)});
    }
}

struct Placement {
    D3DXVECTOR3 offset{0, 0, 0};
    D3DXVECTOR3 scale{1, 1, 1};
    float yaw = 0;
    bool mirrored = false;

    D3DXVECTOR3 Point(D3DXVECTOR3 p) const
    {
        p = {p.x * scale.x, p.y * scale.y, p.z * scale.z};
        p = Turn(p);
        if (mirrored) p.x = -p.x;
        return p + (mirrored ? D3DXVECTOR3{-offset.x, offset.y, offset.z} : offset);
    }
    // A side hint goes as a normal does: through the inverse scale.
    D3DXVECTOR3 Direction(D3DXVECTOR3 n) const
    {
        n = Turn({n.x / scale.x, n.y / scale.y, n.z / scale.z});
        if (mirrored) n.x = -n.x;
        return n;
    }
    D3DXVECTOR3 Turn(const D3DXVECTOR3& p) const
    {
        const float c = std::cos(yaw), s = std::sin(yaw);
        return {p.x * c + p.z * s, p.y, -p.x * s + p.z * c};
    }
};

Placement ReadPlacement(const RecipeBlock& part)
{
    Placement place;
    place.offset = part.Vector("$offset", {0, 0, 0});
    place.yaw = part.Float("$yaw", 0) * kDegrees;
    if (const RecipeEntry* e = part.Find("$scale")) {
        const std::vector<float> s = part.ValuesOf(*e);
        if (s.size() == 1)
            place.scale = {s[0], s[0], s[0]};
        else if (s.size() == 3)
            place.scale = {s[0], s[1], s[2]};
        else
            part.Fail("$scale needs one or three values", e);
    }
    return place;
}

// A quad of the picture with its own vertices and texture coordinates: lying
// flat and facing up (the picture's top row at +z), or with "$axis z"
// standing upright and facing -z (its top row at +y).
void Quad(FlatMesh& mesh, const RecipeBlock& part)
{
    const float w = part.Float("$size", 1, 0) * 0.5f, d = part.Float("$size", 1, 1) * 0.5f;
    const float at = part.Float("$y", 0);
    const bool upright = part.Text("$axis", "y") == "z";
    auto corner = [&](float x, float v) { return upright ? D3DXVECTOR3{x, v, at} : D3DXVECTOR3{x, at, v}; };
    const D3DXVECTOR3 normal = upright ? D3DXVECTOR3{0, 0, -1} : D3DXVECTOR3{0, 1, 0};
    const int a = mesh.TexturedVertex(corner(-w, d), normal, {0, 0});
    const int b = mesh.TexturedVertex(corner(w, d), normal, {1, 0});
    const int c = mesh.TexturedVertex(corner(w, -d), normal, {1, 1});
    const int e = mesh.TexturedVertex(corner(-w, -d), normal, {0, 1});
    // Wound as FlatMesh winds its triangles: the front faces the normal.
    mesh.AddIndexedTriangle(a, b, c);
    mesh.AddIndexedTriangle(a, c, e);
}

MeshMaterial MaterialOf(const Look& look)
{
    MeshMaterial m;
    m.SetDiffuseRGB(look.colour);
    m.SetAmbientRGB(look.colour);
    m.SetEmissiveRGB(look.emissive);
    D3DCOLORVALUE diffuse = m.GetDiffuse();
    diffuse.a = look.alpha;
    m.SetDiffuse(diffuse);
    return m;
}

// The parts grouped by look, one material per look in order of first use.
bool BuildGeometry(const RecipeBlock& mesh, const std::vector<const RecipeBlock*>& parts, float glow, FlatMesh& out)
{
    std::vector<Look> order;
    std::map<Look, std::vector<LocalTriangle>> byLook;
    bool quads = false;
    for (const RecipeBlock* each : parts) {
        const RecipeBlock& part = *each;
        if (part.GetKind() != "$part") {
            part.Fail("a mesh holds $part blocks only");
            return false;
        }
        Look look;
        look.colour = part.Vector("$colour", {1, 1, 1});
        look.emissive = part.Vector("$emissive", {0, 0, 0}) + look.colour * glow;
        look.alpha = part.Float("$alpha", 1.0f);
        if (!byLook.count(look)) order.push_back(look);
        std::vector<LocalTriangle>& list = byLook[look];
        std::vector<LocalTriangle> local;
        const std::string& type = part.GetName();
        if (type == "gem")
            Gem(local, part);
        else if (type == "slab")
            Slab(local, part);
        else if (type == "rock")
            Rock(local, part);
        else if (type == "quad") {
            Quad(out, part);
            quads = true;
            continue;
        } else {
            part.Fail("unknown part \"" + type + "\"");
            return false;
        }
        Placement place = ReadPlacement(part);
        const bool mirror = part.Has("$mirror");
        for (int copy = 0; copy < (mirror ? 2 : 1); ++copy) {
            place.mirrored = copy == 1;
            for (const LocalTriangle& t : local)
                list.push_back({place.Point(t.a), place.Point(t.b), place.Point(t.c), place.Direction(t.outward)});
        }
    }
    if (quads) {
        if (order.size() != 1) {
            mesh.Fail("a mesh with a quad has that one part only");
            return false;
        }
        out.EndMaterial(MaterialOf(order[0]));
        return true;
    }
    for (const Look& look : order) {
        for (const LocalTriangle& t : byLook[look]) out.Triangle(t.a, t.b, t.c, t.outward);
        out.EndMaterial(MaterialOf(look));
    }
    return true;
}

void AddTags(const RecipeBlock& recipe, MeshKV& mesh)
{
    const std::vector<const RecipeEntry*> tags = recipe.FindAll("$tag");
    if (tags.empty()) return;
    auto* points = new MeshTagPoints(&mesh);
    for (const RecipeEntry* e : tags) {
        TagPoint p;
        if (e->values.empty() || e->values[0].size() >= sizeof p.name) {
            recipe.Fail("$tag needs a name of at most 31 characters", e);
            continue;
        }
        std::strcpy(p.name, e->values[0].c_str());
        p.position = {recipe.ValueOf(*e, 1), recipe.ValueOf(*e, 2), recipe.ValueOf(*e, 3)};
        if (e->values.size() > 4) p.orientation = QuaternionFromYawPitchRoll(recipe.ValueOf(*e, 4) * kDegrees, 0, 0);
        points->Add(p);
    }
    mesh.SetTagPoints(points);
}

// The volume of the mass shape that the physics builds from the bounds.
float MassShapeVolume(int shape, const MeshKV& mesh)
{
    const BoundingVolume& b = *mesh.GetBoundingVolume();
    const D3DXVECTOR3 e = b.box.maximum - b.box.minimum;
    const float pi = std::numbers::pi_v<float>;
    switch (shape) {
    case kMassBox: return e.x * e.y * e.z;
    case kMassSphere: return 4.0f / 3.0f * pi * b.radius * b.radius * b.radius;
    default: return pi * b.radius * b.radius * e.z + 4.0f / 3.0f * pi * b.radius * b.radius * b.radius;
    }
}

bool AddBody(const RecipeBlock& recipe, MeshKV& mesh)
{
    const RecipeEntry* mass = recipe.Find("$mass");
    const bool hasCategory = recipe.Has("$category");
    if (!mass && !hasCategory) return true;
    if (!mass || !hasCategory || !recipe.Has("$damping")) {
        recipe.Fail("a body needs $category, $mass and $damping");
        return false;
    }
    CollisionData data;
    data.body = std::make_shared<BodyInfo>();
    BodyInfo& body = *data.body;
    body.mode = kBodyDynamic;
    body.category = recipe.Int("$category", 0);
    const std::string shape = mass->values.empty() ? "" : mass->values[0];
    body.massShape = shape == "box" ? kMassBox
        : shape == "sphere"         ? kMassSphere
        : shape == "capsule"        ? kMassCapsule
                                    : -1;
    if (body.massShape < 0) {
        recipe.Fail("$mass names box, sphere or capsule", mass);
        return false;
    }
    const float volume = MassShapeVolume(body.massShape, mesh);
    if (!(volume > 0)) {
        recipe.Fail("the mass shape of these bounds has no volume", mass);
        return false;
    }
    body.density = recipe.ValueOf(*mass, 1) / volume;
    body.linearDamping = recipe.Float("$damping", 0, 0);
    body.angularDamping = recipe.Float("$damping", 0, 1);
    body.friction = recipe.Float("$friction", body.friction);
    body.restitution = recipe.Float("$restitution", body.restitution);
    body.autoDisableThreshold = recipe.Float("$autodisable", body.autoDisableThreshold);
    for (const RecipeEntry* e : recipe.FindAll("$sphere")) {
        GeomInfo g;
        g.type = kGeomSphere;
        g.position = {recipe.ValueOf(*e, 0), recipe.ValueOf(*e, 1), recipe.ValueOf(*e, 2)};
        g.size = {recipe.ValueOf(*e, 3), 0, 0};
        data.geoms.push_back(g);
    }
    for (const RecipeEntry* e : recipe.FindAll("$box")) {
        GeomInfo g;
        g.type = kGeomBox;
        g.position = {recipe.ValueOf(*e, 0), recipe.ValueOf(*e, 1), recipe.ValueOf(*e, 2)};
        g.size = {recipe.ValueOf(*e, 3), recipe.ValueOf(*e, 4), recipe.ValueOf(*e, 5)};
        data.geoms.push_back(g);
    }
    for (const RecipeEntry* e : recipe.FindAll("$capsule")) {
        GeomInfo g;
        g.type = kGeomCapsule;
        g.position = {recipe.ValueOf(*e, 0), recipe.ValueOf(*e, 1), recipe.ValueOf(*e, 2)};
        g.size = {recipe.ValueOf(*e, 3), recipe.ValueOf(*e, 4), 0};
        data.geoms.push_back(g);
    }
    if (data.geoms.empty()) {
        recipe.Fail("a body needs a collision shape");
        return false;
    }
    mesh.SetPhysicsObject(new PhysicsObject(&mesh, std::move(data)));
    return true;
}

// Each mesh's block, with the glow of its recipe file.
struct IndexedMesh {
    const RecipeBlock* block;
    float glow;
};
using MeshIndex = std::map<std::string, IndexedMesh>;

bool WriteMesh(const RecipeBlock& recipe, float glow, const MeshIndex& meshes, const fs::path& mediaFolder)
{
    std::vector<const RecipeBlock*> parts;
    if (const RecipeEntry* like = recipe.Find("$like")) {
        const auto it = like->values.empty() ? meshes.end() : meshes.find(like->values[0]);
        if (it == meshes.end() || it->second.block == &recipe) {
            recipe.Fail("$like names another mesh of the recipes", like);
            return false;
        }
        for (const RecipeBlock& b : it->second.block->GetBlocks()) parts.push_back(&b);
    }
    for (const RecipeBlock& b : recipe.GetBlocks()) parts.push_back(&b);
    FlatMesh geometry;
    if (!BuildGeometry(recipe, parts, glow, geometry)) return false;
    const std::string& name = recipe.GetName();
    std::unique_ptr<MeshKV> mesh = geometry.Build(name.c_str());
    AddTags(recipe, *mesh);
    if (!AddBody(recipe, *mesh)) return false;
    if (const RecipeEntry* t = recipe.Find("$texture")) {
        // Named only: the mesh's folder holds the picture.
        if (!t->values.empty())
            mesh->SetStageTexture(0, new RenderTexture(t->values[0].c_str(), nullptr, nullptr, 0, 4, 0), true);
    }
    if (const RecipeEntry* t = recipe.Find("$transparent")) {
        mesh->SetRenderPass(1);
        mesh->GetRenderState()->depthWrite = 0;
        if (!t->values.empty() && t->values[0] == "additive") mesh->GetRenderState()->SetBlendMode(1);
    }
    const fs::path folder = mediaFolder / recipe.Text("$folder", "");
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!mesh->WriteFile((folder / name).string().c_str())) {
        std::fprintf(stderr, "mediagen: %s not written\n", name.c_str());
        return false;
    }
    return true;
}

}  // namespace

bool WriteMeshMedia(const std::vector<fs::path>& recipePaths, const fs::path& mediaFolder)
{
    std::vector<Recipe> recipes(recipePaths.size());
    bool ok = true;
    MeshIndex meshes;
    for (size_t i = 0; i < recipes.size(); ++i) {
        if (!recipes[i].Read(recipePaths[i])) {
            ok = false;
            continue;
        }
        const float glow = recipes[i].GetTop().Float("$glow", 0.0f);
        for (const RecipeBlock& mesh : recipes[i].GetBlocks()) {
            if (mesh.GetKind() != "$mesh" || mesh.GetName().empty() ||
                !meshes.emplace(mesh.GetName(), IndexedMesh{&mesh, glow}).second) {
                mesh.Fail("expected $mesh \"file name\" { ... }, each name once");
                ok = false;
            }
        }
    }
    if (ok)
        for (const auto& [name, mesh] : meshes) ok = WriteMesh(*mesh.block, mesh.glow, meshes, mediaFolder) && ok;
    for (const Recipe& r : recipes) {
        if (!r.Finish()) ok = false;
        if (!ok) std::fprintf(stderr, "%s", r.Error().c_str());
    }
    if (!ok) std::fprintf(stderr, "mediagen: meshes not written\n");
    return ok;
}
