// UINodeControl: a scene node on a form. UIMesh owns a mesh node and
// UIParticle a particle system; either advances its node every frame and
// draws it at the centre of its rectangle in the 2-D drawing space, one model
// unit a pixel times its scale. Like a button, a focused one fires its action
// on a click or a press and passes the focus on with the arrow keys.
#pragma once

#include <cstdint>
#include <ostream>

#include "core/ClonePtr.h"
#include "ui/UIBaseControl.h"

class MediaArchive;
class MemoryFile;
class MeshKV;
class Particles;
class RenderObject;

// A node control's copy holds a clone of the source's node, of its own kind
// (a mesh or a particle system).
struct UICloneNode {
    RenderObject* operator()(const RenderObject& source) const;
};

class UINodeControl : public UIBaseControl {
public:
    void Update(float dt, uint8_t takesInput) override;
    void Render() override;
    void DrawFocus() override {}

    // When visible and enabled: the action callback and the action effect.
    void Press();
    // Scale x = the smaller of control size / bounding box size; a box
    // without width or height leaves the scale alone.
    void FitToControl();
    void SetScale(const D3DXVECTOR2& value) { nodeScale = value; }
    void SetScaleX(float value) { nodeScale.x = value; }
    void SetScaleY(float value) { nodeScale.y = value; }
    const D3DXVECTOR2& GetScale() const { return nodeScale; }

protected:
    // kind: kUIMesh or kUIParticle.
    UINodeControl(UIForm* form, int32_t kind);
    UINodeControl(const UINodeControl& other);
    ~UINodeControl();

    void Read(MemoryFile& file, const char* folder, MediaArchive* archive);
    void WriteBlock(std::ostream& out, const char* keyword, const char* fileName) const;
    // Places, scales and draws the node; the kinds differ in the scale.
    virtual void PlaceNode(const D3DXVECTOR3& centre, float s) = 0;
    virtual RenderObject* LoadNode(const char* file, const char* folder, MediaArchive* archive) = 0;
    void ReplaceNode(RenderObject* value, bool deleteOld);

    ClonePtr<RenderObject, UICloneNode> node;
    D3DXVECTOR2 nodeScale{1, 1};
};

class UIMesh final : public UINodeControl {
public:
    UIMesh(UIForm* form, MemoryFile& file, const char* folder, MediaArchive* archive);
    // "meMesh01" at (x, y), 120 x 100, the mesh fitted to it.
    UIMesh(UIForm* form, float x, float y, const char* meshFile);
    UIMesh(const UIMesh& other);

    MeshKV* GetNode() const;
    void SetNode(MeshKV* value, bool deleteOld);
    void Write(std::ostream& out) const;

private:
    void PlaceNode(const D3DXVECTOR3& centre, float s) override;
    RenderObject* LoadNode(const char* file, const char* folder, MediaArchive* archive) override;
};

class UIParticle final : public UINodeControl {
public:
    UIParticle(UIForm* form, MemoryFile& file, const char* folder, MediaArchive* archive);
    // "psParticle01" at (x, y), 120 x 100, the system playing and fitted.
    UIParticle(UIForm* form, float x, float y, const char* particleFile);
    UIParticle(const UIParticle& other);

    Particles* GetNode() const;
    void SetNode(Particles* value, bool deleteOld);
    void Write(std::ostream& out) const;

private:
    void PlaceNode(const D3DXVECTOR3& centre, float s) override;
    RenderObject* LoadNode(const char* file, const char* folder, MediaArchive* archive) override;
};
