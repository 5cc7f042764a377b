// StageTextureLoan: a picture put for a while into a mesh's texture stage,
// which every clone of the mesh shares, in place of the stage's own texture.
// The own texture (and the names of the files it lacked) waits aside and
// comes back when the loan ends, so that nothing drawn or saved afterwards
// holds the picture. A mesh gone meanwhile took the picture with it; the
// own texture then goes too.
#pragma once

#include <memory>
#include <string>
#include <vector>

class MeshKV;
class RenderTexture;
struct MeshSharedParts;

class StageTextureLoan {
public:
    StageTextureLoan() = default;
    // Ends the loan.
    ~StageTextureLoan();
    StageTextureLoan(const StageTextureLoan&) = delete;
    StageTextureLoan& operator=(const StageTextureLoan&) = delete;

    // Puts the picture (owned by the mesh from now on) into the stage
    // (0..3). A loan out on the same mesh and stage keeps the own texture
    // aside and drops the earlier picture; one out elsewhere ends first.
    void Lend(MeshKV& mesh, int stage, RenderTexture* picture);
    // The own texture back in its stage and the lent picture deleted, unless
    // the stage holds another texture by now (whoever put it there deleted
    // the picture): then the own one is dropped. Nothing while none is out.
    void End();
    bool IsOut() const { return out; }
    // Whether the loan is out on the stage of that mesh (or of a clone).
    bool IsOutOn(const MeshKV& mesh) const;

private:
    std::weak_ptr<MeshSharedParts> parts;
    int stage = 0;
    RenderTexture* lent = nullptr;
    RenderTexture* own = nullptr;  // owned while the loan is out
    std::vector<std::string> ownMissing;
    bool out = false;
};
