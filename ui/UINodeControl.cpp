/*
 * Hosts a mesh or a particle system as a form control. UINodeControl does the shared work: it
 * reads and writes the block, fits the scale, takes clicks and the press key, advances the node
 * every frame and draws it centred on the rectangle. UIMesh and UIParticle supply only how a node
 * is loaded, cast and placed, and Render calls their PlaceNode just before the node draws. The
 * node sits in a ClonePtr whose copier, UICloneNode, picks the concrete type from the source's
 * type code, so copying a control copies its node.
 */
#include "ui/UINodeControl.h"

#include "core/FilePath.h"
#include "effects/Particles.h"
#include "render/Render2D.h"
#include "render/RenderStateCache.h"
#include "scene/MeshKV.h"
#include "ui/UIControlInput.h"
#include "ui/UIFileText.h"
#include "ui/UIForm.h"
#include "ui/UIInput.h"

namespace {
// Drawn in the 2-D space the view frustum does not describe.
constexpr uint32_t kRenderNoCulling = kRenderNoCull;
}  // namespace

UINodeControl::UINodeControl(UIForm* owner, int32_t kind) : UIBaseControl(owner)
{
    type = kind;
    tabStop = 0;
}

RenderObject* UICloneNode::operator()(const RenderObject& source) const
{
    // The type code picks the copy constructor; any other node is copied as a MeshKV, the other
    // kind the subclasses load.
    if (source.GetType() == kTypeParticles) return new Particles(static_cast<const Particles&>(source));
    return new MeshKV(static_cast<const MeshKV&>(source));
}

UINodeControl::UINodeControl(const UINodeControl& other) = default;

UINodeControl::~UINodeControl() = default;

void UINodeControl::Read(MemoryFile& file, const char* folder, MediaArchive* archive)
{
    // Keys may come in any order; each "$file" loads a new node and deletes the one before it.
    UIReadControlBlock(*this, file, [&](const std::string& key, UIFileReader& in) {
        if (key == "$sclx") {
            nodeScale.x = in.Float();
        } else if (key == "$scly") {
            nodeScale.y = in.Float();
        } else if (key == "$file") {
            const std::string nodeFile = in.Quoted();
            ReplaceNode(LoadNode(nodeFile.c_str(), folder, archive), true);
        }
    });
}

void UINodeControl::WriteBlock(std::ostream& out, const char* keyword, const char* fileName) const
{
    out << keyword << " {" << kUIEol;
    WriteCommonProperties(out);
    // A scale equal to the default 1 is left out, and a missing key reads back as 1 from the
    // field's initial value.
    if (nodeScale.x != 1.0f) UIKey(out, "$sclx") << nodeScale.x << kUIEol;
    if (nodeScale.y != 1.0f) UIKey(out, "$scly") << nodeScale.y << kUIEol;
    if (fileName) UIQuoted(UIKey(out, "$file"), fileName) << kUIEol;
    out << '}' << kUIEol;
}

void UINodeControl::ReplaceNode(RenderObject* value, bool deleteOld) { ReplaceOwned(node, value, deleteOld); }

void UINodeControl::Press()
{
    if (visible && enabled) UIFireAction(*this);
}

void UINodeControl::FitToControl()
{
    if (!node) return;
    BoundingBox box;
    node->GetBoundingBox(box);
    const float w = box.maximum.x - box.minimum.x;
    const float h = box.maximum.y - box.minimum.y;
    // An empty box has no fit; dividing by it would give an infinite scale.
    if (!(w > 0.0f) || !(h > 0.0f)) return;
    // Example: a 120 x 100 control and a box 60 wide and 20 high give sx 2 and sy 5, so the scale
    // is 2. Only x is set, and Render uses x alone as the node's scale.
    const float sx = size.x / w, sy = size.y / h;
    nodeScale.x = sx < sy ? sx : sy;
}

void UINodeControl::Update(float dt, uint8_t)
{
    if (effectInstance) UpdateEffects(dt);
    UIArrowFocusStep(*this);
    if (!UIInputHeldBack(*this)) {
        const bool focused = form && form->GetFocusControl() == this;
        // Unlike a picture, a node control takes a mouse press only when it also has the focus.
        if (visible && enabled && mouseOver && UIMouseNewPress(0) && focused) Press();
        if (visible && enabled && focused && UIPressKeyDown()) {
            Press();
            UIConsumePressKeys();
        }
    }
    // The node advances every frame, also while hidden or while input is held back.
    if (node) node->Update(dt);
}

void UINodeControl::Render()
{
    if (!visible && !IsEffectPlaying()) return;
    if (!node) return;
    const D3DXVECTOR2 origin = position + (form ? form->GetPosition() : D3DXVECTOR2());
    // Example: a 120 x 100 control at (10, 20) on a form at (100, 50) puts the node's centre at
    // (170, 120).
    PlaceNode({origin.x + size.x * 0.5f, origin.y + size.y * 0.5f, 0.0f}, nodeScale.x);
    node->Render(kRenderNoCulling);
    // The 2-D renderer's cached states are marked stale after the node's own draw, which may have
    // changed them.
    if (Render2D* render = GetRender2D()) render->InvalidateStates();
}

namespace {
void Put2DTransforms()
{
    Render2D* render = GetRender2D();
    if (!render || !g_RenderStateCache) return;
    // Loads the 2-D renderer's view and projection into the state cache, so the node drawn next
    // lands in the same space as the form's quads.
    g_RenderStateCache->SetViewTransform(&render->GetView());
    g_RenderStateCache->SetProjectionTransform(&render->GetProjection());
}
}  // namespace

// --- UIMesh ---

UIMesh::UIMesh(UIForm* owner, MemoryFile& file, const char* folder, MediaArchive* archive)
    : UINodeControl(owner, kUIMesh)
{
    Read(file, folder, archive);
}

UIMesh::UIMesh(UIForm* owner, float x, float y, const char* meshFile) : UINodeControl(owner, kUIMesh)
{
    name = "meMesh01";
    position = {x, y};
    size = {120, 100};
    // The node loads from the given file with no folder or archive, then the scale is fitted to
    // the 120 x 100 rectangle.
    node.reset(LoadNode(meshFile, nullptr, nullptr));
    FitToControl();
}

UIMesh::UIMesh(const UIMesh& other) = default;

MeshKV* UIMesh::GetNode() const { return static_cast<MeshKV*>(node.get()); }
void UIMesh::SetNode(MeshKV* value, bool deleteOld) { ReplaceNode(value, deleteOld); }

RenderObject* UIMesh::LoadNode(const char* file, const char* folder, MediaArchive* archive)
{
    return new MeshKV(nullptr, file ? file : "", folder, archive, false);
}

void UIMesh::PlaceNode(const D3DXVECTOR3& centre, float s)
{
    // After quads of this screen mode the 2-D transforms are on the device.
    if (Render2D* render = GetRender2D(); render && render->GetQuadCount() == 0) Put2DTransforms();
    MeshKV* mesh = GetNode();
    mesh->SetPosition(centre);
    // The same scale on all three axes keeps the mesh's proportions.
    mesh->SetScale({s, s, s});
}

void UIMesh::Write(std::ostream& out) const
{
    WriteBlock(out, "$mesh", node ? GetNode()->GetAssetName().GetFileName() : nullptr);
}

// --- UIParticle ---

UIParticle::UIParticle(UIForm* owner, MemoryFile& file, const char* folder, MediaArchive* archive)
    : UINodeControl(owner, kUIParticle)
{
    Read(file, folder, archive);
}

UIParticle::UIParticle(UIForm* owner, float x, float y, const char* particleFile) : UINodeControl(owner, kUIParticle)
{
    name = "psParticle01";
    position = {x, y};
    size = {120, 100};
    node.reset(LoadNode(particleFile, nullptr, nullptr));
    FitToControl();
}

UIParticle::UIParticle(const UIParticle& other) = default;

Particles* UIParticle::GetNode() const { return static_cast<Particles*>(node.get()); }
void UIParticle::SetNode(Particles* value, bool deleteOld) { ReplaceNode(value, deleteOld); }

RenderObject* UIParticle::LoadNode(const char* file, const char* folder, MediaArchive* archive)
{
    return new Particles(nullptr, file ? file : "", folder, archive, true);
}

void UIParticle::PlaceNode(const D3DXVECTOR3& centre, float s)
{
    // Unlike the mesh, the particle system sets the 2-D transforms on every draw.
    Put2DTransforms();
    Particles* system = GetNode();
    system->SetPosition(centre);
    // The negative y stands the system upright in the y-down drawing space.
    system->SetScale({s, -s, s});
}

void UIParticle::Write(std::ostream& out) const
{
    WriteBlock(out, "$particle", node ? GetNode()->GetAssetName().GetFileName() : nullptr);
}

// --- Kind table entries ---
