/*
 * Builds a projector from defaults, a section, a clone source or tool arguments. It derives the
 * direction, target and up from the mesh's world place and mode, and makes and places the sensor
 * through g_SceneImports.projectorPhysics. Contacts reach OnObjectContact and OnContact, which
 * fill at most eight clip buffers; ClearClipBuffers only zeroes their count. Render sets texture
 * stages and material once, then redraws each buffer as copied triangles or as its whole owner.
 */
#include "scene/MeshProjector.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/D3DXMath.h"
#include "core/Math.h"
#include "core/MemoryFile.h"
#include "render/BoundingVolume.h"
#include "render/RenderStateCache.h"
#include "render/RenderTexture.h"
#include "scene/CameraKV.h"
#include "scene/MeshKV.h"
#include "scene/RenderTexturePasses.h"
#include "scene/Scene.h"
#include "scene/SceneImports.h"

namespace {

// Receivers are drawn with their own stages, material and fixed-function
// path replaced by the projector's.
constexpr uint32_t kReceiverFlags = 0x34;
// Moves the redrawn triangles toward the projector, against depth fighting.
constexpr float kDepthBias = 0.05f;
// Bytes of the fixed fields before the names: mode, radius, length and kind (16), colour (12),
// alpha, size, bake flag and mask (16), name (32), offset (12) and orientation (16) sum to 104.
constexpr int kSectionFixedBytes = 104;

int Remaining(const MemoryFile& file) { return file.GetRemaining(); }

void AppendBytes(std::vector<uint8_t>& out, const void* data, size_t n)
{
    const auto* p = static_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + n);
}

// Writes the value's in-memory bytes, so the section carries the build's own layout and byte
// order, and Read takes the fields back the same way.
template <typename T>
void AppendValue(std::vector<uint8_t>& out, const T& value)
{
    AppendBytes(out, &value, sizeof value);
}

// The file-name part of a texture; a texture whose file did not load
// writes back the name it was asked for, so the section is not lost.
void AppendName(std::vector<uint8_t>& out, const RenderTexture* t, const std::string& asked)
{
    const char* fileName = t ? t->GetFilePath().GetFileName() : "";
    if (t && !*fileName) fileName = asked.c_str();
    // Longer names are cut to 259 bytes, the bound ReadName accepts; a null texture writes length
    // 0 and no bytes.
    const int32_t n = int32_t(std::min<size_t>(std::strlen(fileName), MeshProjector::kMaxTextureName));
    AppendValue(out, n);
    AppendBytes(out, fileName, size_t(n));
}

// A stored texture name: its length bounded by the bytes present and by a path's length.
bool ReadName(MemoryFile& file, char* out)
{
    out[0] = 0;
    if (Remaining(file) < 4) return false;
    int32_t n = 0;
    file.ReadInt32(&n);
    // A negative length, one above 259, or one beyond the bytes left fails; out must hold
    // kMaxTextureName + 1 bytes for the terminator.
    if (n < 0 || n > MeshProjector::kMaxTextureName || n > Remaining(file)) return false;
    file.Read(out, n);
    out[n] = 0;
    // A name with a zero inside is not a file name.
    return int32_t(std::strlen(out)) == n;
}

D3DXQUATERNION LocalOrientation(const MeshKV* mesh)
{
    D3DXQUATERNION q;
    mesh->GetOrientation(&q, false);
    return q;
}

}  // namespace

// The other constructors start here. The capsule radius is the bounding radius but at least 1, and
// its length five times that but at least 100. So r 40 gives 40 and 200, and a mesh without bounds
// gives 1 and 100.
MeshProjector::MeshProjector(MeshKV* mesh_) : mesh(mesh_)
{
    const float r = BoundingRadius();
    radius = std::max(r, 1.0f);
    length = std::max(5.0f * r, 100.0f);
}

MeshProjector::MeshProjector(MeshKV* mesh_, MemoryFile& file, const char* folder, MediaArchive* archive)
    : MeshProjector(mesh_)
{
    valid = Read(file, folder, archive);
    if (!valid) return;
    ComputeFrame();
    // Read may already have loaded a named file; only without one is a texture made for the kind,
    // and for kind 1 that stays null.
    if (!texture) CreateTexture(textureKind, nullptr);
    CreateSensor();
    PlaceSensor();
}

MeshProjector::MeshProjector(MeshKV* mesh_, const MeshProjector& source) : MeshProjector(mesh_)
{
    // enabled is copied here because CopySettings leaves it alone.
    enabled = source.enabled;
    CopySettings(source);
    ComputeFrame();
    if (!texture) CreateTexture(textureKind, nullptr);
    CreateSensor();
}

MeshProjector::MeshProjector(MeshKV* mesh_, int kind, int mode_, int size, int flag, RenderTexture* given,
                             RenderTexture* fade)
    : MeshProjector(mesh_)
{
    mode = mode_;
    textureKind = kind;
    textureSize = size;
    bakeFlag = flag;
    colour = {0, 0, 0};
    mask = 7;
    fadeTexture = fade;
    ComputeFrame();
    // CreateTexture runs whatever the kind; only kind 1 keeps the given texture, which the
    // projector then owns and deletes.
    CreateTexture(kind, given);
    CreateSensor();
}

MeshProjector::~MeshProjector()
{
    delete texture;
    delete fadeTexture;
    if (sensor && g_SceneImports.projectorPhysics.destroySensor) g_SceneImports.projectorPhysics.destroySensor(sensor);
}

float MeshProjector::BoundingRadius() const
{
    const BoundingVolume* b = mesh ? mesh->GetBoundingVolume() : nullptr;
    return b ? b->radius : 0.0f;
}

D3DXVECTOR3 MeshProjector::BoundsCentre() const
{
    const BoundingVolume* b = mesh ? mesh->GetBoundingVolume() : nullptr;
    return b ? b->centre : D3DXVECTOR3{0, 0, 0};
}

void MeshProjector::SetName(const char* text)
{
    std::memset(name, 0, sizeof name);
    if (text) std::strncpy(name, text, sizeof name - 1);
}

void MeshProjector::ComputeFrame()
{
    if (!mesh) return;
    const D3DXQUATERNION q = LocalOrientation(mesh);
    // Where the mesh is in the world: a parented projector projects from
    // there, not from its place relative to the parent.
    const D3DXVECTOR3 p = MatrixGetTranslation(mesh->GetWorldMatrix());
    // The bounds centre turned by the mesh's orientation and added to its world position is the
    // aim point of modes 0 and 1.
    const D3DXVECTOR3 centre = RotateVectorByQuaternion(BoundsCentre(), q);
    switch (mode) {
    case 0: {
        const Scene* scene = mesh->GetScene();
        direction = scene ? scene->GetSettings()->lightDirection : D3DXVECTOR3{0, -1, 0};
        target = p + centre;
        D3DXVECTOR3 side, u;
        const D3DXVECTOR3 yAxis{0, 1, 0};
        // Two cross products give an up at right angles to the direction: for direction (1,0,0),
        // side is (0,0,1) and up is (0,1,0).
        D3DXVec3Cross(&side, &direction, &yAxis);
        D3DXVec3Cross(&u, &side, &direction);
        D3DXVec3Normalize(&up, &u);
        break;
    }
    case 1:
        direction = {0, -1, 0};
        target = p + centre;
        up = RotateVectorByQuaternion({0, 0, 1}, q);
        break;
    case 2: {
        // Mode 2 aims along the projector's own orientation combined with the mesh's, and targets
        // the turned offset; any other mode keeps its old frame.
        const D3DXQUATERNION turned = orientation * q;
        direction = RotateVectorByQuaternion({0, 1, 0}, turned);
        up = RotateVectorByQuaternion({0, 0, 1}, turned);
        target = p + RotateVectorByQuaternion(offset, q);
        break;
    }
    default: break;
    }
}

void MeshProjector::CreateSensor()
{
    // At most one sensor is made, centred on the offset in mode 2 and on the bounds centre
    // otherwise, and sized by radius and length.
    if (sensor || !mesh || !g_SceneImports.projectorPhysics.createSensor) return;
    sensor =
        g_SceneImports.projectorPhysics.createSensor(mesh, this, mode == 2 ? offset : BoundsCentre(), radius, length);
}

void MeshProjector::PlaceSensor()
{
    if (!mesh) return;
    // This bit is set before the sensor checks, so a changed orientation or parent is recorded
    // even without a body to move.
    if (mesh->GetDirtyFlags() & (kDirtyOrientation | kDirtyParent)) dirty |= 2;
    const ProjectorPhysicsOps& ops = g_SceneImports.projectorPhysics;
    if (!sensor || !ops.hasBody || !ops.hasBody(sensor)) return;
    ComputeFrame();
    if (mode == 2) {
        ops.placeBody(sensor, MatrixGetTranslation(mesh->GetWorldMatrix()), LocalOrientation(mesh));
        return;
    }
    const D3DXMATRIX world = mesh->GetWorldMatrix();
    const D3DXQUATERNION r = QuaternionFromMatrix(world);
    ops.placeBody(sensor, MatrixGetTranslation(world), QuaternionConjugate(r));
    const D3DXVECTOR3 angles = OrientationFromDirection(direction);
    const D3DXQUATERNION d = QuaternionFromYawPitchRoll(angles.y, angles.x, angles.z);
    ops.placeShape(sensor, BoundsCentre(), d * r);
}

void MeshProjector::Update(float)
{
    if (!enabled || dirty == 0) return;
    if (dirty & 1) {
        ComputeFrame();
        PlaceSensor();
    }
    // Only the mode-0 shadow rebakes here, on any dirty bit, using the current direction and up.
    if (mode == 0) RefreshTexture();
    dirty = 0;
}

bool MeshProjector::MaskAccepts(int physicsMode) const
{
    // Bit 1 takes static, bit 2 kinematic and bit 4 dynamic targets. Mask 5 accepts static and
    // dynamic but not kinematic, and any other mode is refused.
    switch (physicsMode) {
    case 1: return (mask & 1) != 0;
    case 2: return (mask & 2) != 0;
    case 3: return (mask & 4) != 0;
    default: return false;
    }
}

void MeshProjector::OnObjectContact(const ProjectorTarget& other, const D3DXVECTOR3& contactPosition)
{
    // The projector's own mesh never receives it, and targets with category bit 0x100 are skipped.
    if (!mesh || other.owner == mesh) return;
    if (other.category & 0x100) return;
    if (!MaskAccepts(other.mode)) return;
    // Static triangle meshes are gathered triangle by triangle.
    if (other.mode == 1 && other.triMesh) return;
    // Only what lies ahead of the projector: measured from where the mesh
    // is in the world, so a parented projector judges by its real place.
    const D3DXVECTOR3 from = MatrixGetTranslation(mesh->GetWorldMatrix());
    const D3DXVECTOR3 ahead = contactPosition - from;
    // A positive dot product means the contact lies ahead. With direction (0,-1,0), a contact 2
    // below the mesh gives 2 and is kept, while one at the same height gives 0 and is dropped.
    if (D3DXVec3Dot(&ahead, &direction) > 0) AddObject(other);
}

void MeshProjector::OnContact(const ProjectorTarget& other, const int* triangles, int count)
{
    if (!mesh || other.owner == mesh || !MaskAccepts(other.mode)) return;
    AddTriangles(other, triangles, count);
}

void MeshProjector::AddObject(const ProjectorTarget& other)
{
    // Once eight buffers are taken, further targets are dropped, as is an object already held; a
    // null triMesh marks the buffer for whole-object drawing.
    if (clipCount >= kMaxClipBuffers) return;
    for (int i = 0; i < clipCount; ++i)
        if (clips[i].object == other.object) return;
    ProjectorClipBuffer& b = clips[clipCount];
    b.object = other.object;
    b.owner = other.owner;
    b.triMesh = nullptr;
    b.vertices = nullptr;
    b.count = 0;
    ++clipCount;
}

void MeshProjector::AddTriangles(const ProjectorTarget& other, const int* numbers, int count)
{
    if (clipCount >= kMaxClipBuffers || !numbers || count <= 0 || !other.triMesh || !other.faces) return;
    // Triangles the mesh does not have are dropped, not read.
    int kept[ProjectorClipBuffer::kMaxTriangles];
    int n = 0;
    // Numbers are kept in order, up to 32. With triangleCount 10, numbers {3, -1, 50, 7} leave {3,
    // 7} and n is 2.
    for (int i = 0; i < count && n < ProjectorClipBuffer::kMaxTriangles; ++i)
        if (numbers[i] >= 0 && numbers[i] < other.triangleCount) kept[n++] = numbers[i];
    if (n == 0) return;
    // The slot at clipCount still holds what filled it in an earlier step, because
    // ClearClipBuffers only zeroes the count; the check below compares against that.
    ProjectorClipBuffer& b = clips[clipCount];
    // The same object and triangles as this buffer held last step: its copied indices still hold.
    if (b.object == other.object && b.triMesh == other.triMesh && b.count == n &&
        std::equal(kept, kept + n, b.triangles)) {
        b.owner = other.owner;
        ++clipCount;
        return;
    }
    for (int i = 0; i < clipCount; ++i)
        if (clips[i].object == other.object) return;
    b.object = other.object;
    b.owner = other.owner;
    b.triMesh = other.triMesh;
    b.vertices = other.vertices;
    b.count = n;
    // The lowest and highest vertex numbers bound the range DrawClipBuffer passes on: faces
    // {4,5,9} and {2,4,6} give 2 and 9. lo starts at 0xFFFF, the largest 16-bit index.
    int lo = 0xFFFF, hi = 0;
    for (int i = 0; i < n; ++i) {
        b.triangles[i] = kept[i];
        for (int k = 0; k < 3; ++k) {
            const uint16_t v = other.faces[size_t(kept[i]) * 3 + size_t(k)];
            b.indices[i][k] = v;
            lo = std::min<int>(lo, v);
            hi = std::max<int>(hi, v);
        }
    }
    b.minIndex = lo;
    b.maxIndex = hi;
    ++clipCount;
}

void MeshProjector::SetupTextureStages(int& stage)
{
    const Scene* scene = mesh ? mesh->GetScene() : nullptr;
    const CameraKV* camera = scene ? scene->GetCamera() : nullptr;
    RenderStateCache& c = *g_RenderStateCache;
    const float r = BoundingRadius();
    D3DXMATRIX scaling, translation;
    D3DXMatrixScaling(&scaling, 0.5f, -0.5f, 0.0f);
    D3DXMatrixTranslation(&translation, 0.5f, 0.5f, 1.0f);
    // a maps projected x from -1..1 to 0..1 and y from 1..-1 to 0..1, and puts w in the third and
    // fourth coordinates for the projected divide.
    const D3DXMATRIX a = scaling * translation;
    const D3DXVECTOR3 eye = target - direction;
    D3DXMATRIX view, projection;
    D3DXMatrixLookAtRH(&view, &eye, &target, &up);
    // The window uses the mesh's bounding radius, not the radius field: r 2 gives a 6 by 6 window
    // around target.
    D3DXMatrixOrthoRH(&projection, 3.0f * r, 3.0f * r, 1.0f, 100.0f);
    const D3DXMATRIX inverseView = camera ? MatrixInverse(*camera->GetViewMatrix()) : IdentityMatrix();
    // Texture coordinates come from camera-space positions, so the inverse camera view returns
    // them to world space before the projector's view, projection and a are applied.
    const D3DXMATRIX m = inverseView * view * projection * a;
    c.SetStageState(DWORD(stage), D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT4 | D3DTTFF_PROJECTED);
    c.SetStageState(DWORD(stage), D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
    c.SetStageState(DWORD(stage), D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    c.SetStageState(DWORD(stage), D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    c.SetTextureMatrix(DWORD(stage), &m);
    c.SetTexture(DWORD(stage), texture);
    ++stage;
    if (!fadeTexture) return;
    D3DXMATRIX t2 = IdentityMatrix();
    // Adding half the third coordinate to u and v gives a 0.5 offset after the projected divide by
    // that coordinate.
    t2._31 = 0.5f;
    t2._32 = 0.5f;
    const D3DXVECTOR3 eye2 = target - up, up2 = -direction;
    D3DXMATRIX view2, ortho2;
    D3DXMatrixLookAtRH(&view2, &eye2, &target, &up2);
    const float aspect = camera ? camera->GetAspect() : 1.0f;
    D3DXMatrixOrthoRH(&ortho2, aspect * 1.25f * r, 1.25f * r, 1.0f, 100.0f);
    const D3DXMATRIX inverseProjection = camera ? MatrixInverse(*camera->GetProjectionMatrix()) : IdentityMatrix();
    const D3DXMATRIX p2 = ortho2 * inverseProjection;
    D3DXMATRIX s = IdentityMatrix();
    // These scales fit the fade image to the capsule: r 2, radius 1 and length 100 give -1.5 and
    // about -0.029.
    s._11 = -(1.5f * r) / (2.0f * radius);
    s._22 = -(1.5f * r) / (2.0f * radius + length);
    const D3DXMATRIX m2 = inverseView * view2 * p2 * s * t2;
    c.SetStageState(DWORD(stage), D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3 | D3DTTFF_PROJECTED);
    c.SetStageState(DWORD(stage), D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION | DWORD(stage));
    c.SetStageState(DWORD(stage), D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    c.SetStageState(DWORD(stage), D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    c.SetTextureMatrix(DWORD(stage), &m2);
    c.SetTexture(DWORD(stage), fadeTexture);
    ++stage;
}

void MeshProjector::SetupDrawStates()
{
    RenderStateCache& c = *g_RenderStateCache;
    int stage = 0;
    SetupTextureStages(stage);
    c.SetAlphaBlendEnable(1);
    c.SetBlend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    // Stage 0 takes the lit colour, a fade stage what stage 0 made; both multiply by their image.
    for (int s = 0; s < stage; ++s) {
        const DWORD first = s == 0 ? D3DTA_DIFFUSE : D3DTA_CURRENT;
        c.SetStageState(DWORD(s), D3DTSS_COLOROP, D3DTOP_MODULATE);
        c.SetStageState(DWORD(s), D3DTSS_COLORARG1, first);
        c.SetStageState(DWORD(s), D3DTSS_COLORARG2, D3DTA_TEXTURE);
        c.SetStageState(DWORD(s), D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        c.SetStageState(DWORD(s), D3DTSS_ALPHAARG1, first);
        c.SetStageState(DWORD(s), D3DTSS_ALPHAARG2, D3DTA_TEXTURE);
    }
    // The stage after the last used one is disabled, so stages left set by earlier drawing do not
    // take part.
    c.SetTexture(DWORD(stage), nullptr);
    c.SetStageState(DWORD(stage), D3DTSS_COLOROP, D3DTOP_DISABLE);
    c.SetStageState(DWORD(stage), D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    // The colour is the emissive one; lit vertices take their alpha from
    // the diffuse, so the diffuse carries the projector's alpha.
    D3DMATERIAL8 material{};
    material.Diffuse = {0, 0, 0, alpha};
    material.Emissive = {colour.x, colour.y, colour.z, alpha};
    c.SetMaterial(material);
    c.SetLighting(1);
}

void MeshProjector::Render()
{
    if (!enabled || clipCount == 0 || !g_RenderStateCache) return;
    SetupDrawStates();
    for (int i = 0; i < clipCount; ++i) {
        const ProjectorClipBuffer& b = clips[i];
        if (b.triMesh)
            DrawClipBuffer(b);
        else if (b.owner)
            b.owner->Render(kReceiverFlags);
    }
}

void MeshProjector::DrawClipBuffer(const ProjectorClipBuffer& b)
{
    if (!b.owner || !b.vertices || b.count <= 0) return;
    RenderStateCache& c = *g_RenderStateCache;
    D3DXMATRIX world = b.owner->GetWorldMatrix();
    // The copy is shifted 0.05 against the direction: direction (0,-1,0) raises it by 0.05.
    MatrixSetTranslation(world, MatrixGetTranslation(world) - direction * kDepthBias);
    c.SetWorldTransform(&world);
    // Positions alone suffice, since the texture stages build coordinates from camera-space
    // position; the stride of 12 is three floats per vertex.
    c.SetFVF(D3DFVF_XYZ);
    // Indices are absolute, so the vertex array starts at vertex 0.
    c.DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, UINT(b.minIndex), UINT(b.maxIndex - b.minIndex + 1), UINT(b.count),
                             b.indices, D3DFMT_INDEX16, b.vertices, 12);
}

void MeshProjector::RenderOnObjects(const std::vector<RenderObject*>& nodes, const D3DXVECTOR3& d, const D3DXVECTOR3& t,
                                    const D3DXVECTOR3& u)
{
    // The caller's frame replaces the computed one and stays until ComputeFrame runs again; clip
    // buffers and mask play no part here.
    if (!enabled || nodes.empty() || !g_RenderStateCache) return;
    direction = d;
    target = t;
    up = u;
    SetupDrawStates();
    for (RenderObject* node : nodes)
        if (node) node->Render(kReceiverFlags);
}

void MeshProjector::SetRadius(float r)
{
    radius = r;
    if (sensor && g_SceneImports.projectorPhysics.setCapsule)
        g_SceneImports.projectorPhysics.setCapsule(sensor, radius, length);
}

void MeshProjector::SetLength(float l)
{
    length = l;
    if (sensor && g_SceneImports.projectorPhysics.setCapsule)
        g_SceneImports.projectorPhysics.setCapsule(sensor, radius, length);
}

void MeshProjector::SetTextureKind(int kind, RenderTexture* given)
{
    // Asking for the current kind does nothing, except for kind 1, where a newly given texture
    // replaces the decal.
    if (kind == textureKind && kind != 1) return;
    textureKind = kind;
    CreateTexture(kind, given);
}

void MeshProjector::SetTextureSize(int size)
{
    // A size of 6 is refused and an unchanged size does nothing; otherwise the texture is rebuilt
    // for the current kind.
    if (size == 6 || size == textureSize) return;
    textureSize = size;
    CreateTexture(textureKind, nullptr);
}

void MeshProjector::SetBakeFlag(int flag)
{
    bakeFlag = flag;
    RefreshTexture();
}

void MeshProjector::SetFadeTexture(RenderTexture* t)
{
    if (t == fadeTexture) return;
    delete fadeTexture;
    fadeTexture = t;
}

void MeshProjector::CreateTexture(int kind, RenderTexture* given)
{
    // The current texture is deleted unless it is the one given, so passing the held texture back
    // keeps it alive.
    if (given != texture) delete texture;
    texture = nullptr;
    switch (kind) {
    // Kind 1 adopts the given texture, possibly null. Kinds 0 and 2 make a render texture of
    // textureSize and bake it, and other kinds leave none.
    case 1: texture = given; break;
    case 0:
    case 2:
        texture = new RenderTexture(textureSize, 0, 1, 0, kind == 0);
        RefreshTexture();
        break;
    default: break;
    }
}

void MeshProjector::RefreshTexture()
{
    if (!texture || !mesh) return;
    if (textureKind == 0)
        BakeMesh(texture, mesh, direction, up, {1, 1, 1}, bakeFlag);
    else if (textureKind == 2)
        BakeMesh(texture, mesh, direction, up, {1, 1, 1}, 0);
}

void MeshProjector::CopySettings(const MeshProjector& s)
{
    mode = s.mode;
    radius = s.radius;
    length = s.length;
    textureKind = s.textureKind;
    colour = s.colour;
    alpha = s.alpha;
    textureSize = s.textureSize;
    bakeFlag = s.bakeFlag;
    mask = s.mask;
    std::memcpy(name, s.name, sizeof name);
    offset = s.offset;
    orientation = s.orientation;
    textureFile = s.textureFile;
    fadeFile = s.fadeFile;
    // Only a kind-1 decal is copied; baked textures are left for the clone to make and bake
    // itself.
    if (textureKind == 1 && s.texture) {
        delete texture;
        texture = new RenderTexture(*s.texture);
    }
    if (s.fadeTexture) SetFadeTexture(new RenderTexture(*s.fadeTexture));
}

void MeshProjector::Write(std::vector<uint8_t>& out) const
{
    const char* head = "projected_data {\r\n";
    AppendBytes(out, head, std::strlen(head));
    AppendValue(out, mode);
    AppendValue(out, radius);
    AppendValue(out, length);
    AppendValue(out, textureKind);
    AppendValue(out, colour);
    AppendValue(out, alpha);
    AppendValue(out, textureSize);
    AppendValue(out, bakeFlag);
    AppendValue(out, mask);
    AppendBytes(out, name, sizeof name);
    AppendValue(out, offset);
    AppendValue(out, orientation);
    AppendName(out, textureKind == 1 ? texture : nullptr, textureFile);
    AppendName(out, fadeTexture, fadeFile);
    const char* tail = "\r\n}\r\n";
    AppendBytes(out, tail, std::strlen(tail));
}

bool MeshProjector::Read(MemoryFile& file, const char* folder, MediaArchive* archive)
{
    // Reads go straight into the members, so a section that fails at the names leaves its fixed
    // fields already overwritten.
    file.SkipPast('{', true);
    if (Remaining(file) < kSectionFixedBytes) return false;
    file.ReadInt32(&mode);
    file.Read(&radius, 4);
    file.Read(&length, 4);
    file.ReadInt32(&textureKind);
    file.ReadVector3(&colour);
    file.Read(&alpha, 4);
    file.ReadInt32(&textureSize);
    file.ReadInt32(&bakeFlag);
    file.ReadInt32(&mask);
    file.Read(name, kNameSize);
    // The stored name need not end in a zero; the last byte makes one.
    name[kNameSize - 1] = 0;
    file.ReadVector3(&offset);
    file.Read(&orientation, 16);
    char textureName[kMaxTextureName + 1], fadeName[kMaxTextureName + 1];
    if (!ReadName(file, textureName) || !ReadName(file, fadeName)) return false;
    file.SkipPast('}', true);
    textureFile = textureName;
    fadeFile = fadeName;
    // Any stored name loads its file, whatever textureKind says; the constructor then makes no
    // texture of its own.
    if (*textureName) {
        delete texture;
        texture = new RenderTexture(textureName, folder, archive, 0, 0, 0);
    }
    if (*fadeName) SetFadeTexture(new RenderTexture(fadeName, folder, archive, 0, 0, 0));
    return true;
}
