// MissingNode: a node of a scene file whose file could not be read (a mesh,
// particle system, spline or sound node), kept in the scene in its place. It
// holds the node line as read (the kind, the file name as written, the kind's
// own values) and stands in the hierarchy with the clone index, visibility
// and pose it was read with, so that saving the scene writes the line back
// and the scene opens whole once the file is there again. It draws nothing
// and a click never picks it; the editor lists it with the kind it stands
// for. Only loads that ask for it make one (the editor's); others leave such
// a line out, as the game always has.
#pragma once

#include <string>

#include "scene/RenderObject.h"
#include "scene/SceneFilePlan.h"

class MissingNode final : public PlacedObject {
public:
    MissingNode(Scene* scene, SceneNodeLine line_);

    // The line as read: the kind it stands for (kTypeMesh ...), the file as
    // the scene file names it, and the kind's own values.
    const SceneNodeLine& GetLine() const { return line; }
    // "Mesh", "Particles", "Spline" or "Sound".
    const char* GetKindLabel() const;

    void Render(uint32_t) override {}
    void Update(float dt) final { UpdateEffect(dt); }
    // The file-name part of the file, as a node of its kind is named (parent
    // parts, effect lines and selection sets find it by that name).
    const char* GetName() const override { return name.c_str(); }
    // "crate.kmf (missing Mesh)".
    void UpdateEditorLabel() override;
    void Apply(void*) override {}
    bool Intersect(const D3DXVECTOR3&, const D3DXVECTOR3&, bool, D3DXVECTOR3*) override { return false; }

private:
    SceneNodeLine line;
    std::string name;
};
