/*
 * Swaps a picture into a mesh's shared texture stage. Lend keeps aside what it displaced, and End,
 * which the destructor also runs, puts that back or drops it.
 */
#include "scene/StageTextureLoan.h"

#include "render/RenderTexture.h"
#include "scene/MeshKV.h"
#include "scene/MeshSharedParts.h"

StageTextureLoan::~StageTextureLoan() { End(); }

void StageTextureLoan::Lend(MeshKV& mesh, int stage_, RenderTexture* picture)
{
    if (stage_ < 0 || stage_ > 3) {
        delete picture;
        return;
    }
    std::shared_ptr<MeshSharedParts> held = mesh.WatchSharedParts().lock();
    if (!held) {
        delete picture;
        return;
    }
    MeshTextureStage& slot = held->stages[stage_];
    // A repeat needs the same live parts, the same stage, and the stage still holding the earlier
    // picture; otherwise the old loan ends and the stage's current texture becomes the own one.
    const bool again = out && parts.lock() == held && stage == stage_ && slot.texture == lent;
    if (!again) {
        End();
        own = slot.texture;
        ownMissing = held->missingTextures[stage_];
        parts = held;
        stage = stage_;
        out = true;
    } else if (lent != picture) {
        delete lent;
    }
    slot.texture = picture;
    held->missingTextures[stage_].clear();
    lent = picture;
}

bool StageTextureLoan::IsOutOn(const MeshKV& mesh) const
{
    const std::shared_ptr<MeshSharedParts> held = parts.lock();
    return out && held && held == mesh.WatchSharedParts().lock() && held->stages[stage].texture == lent;
}

void StageTextureLoan::End()
{
    if (!out) return;
    out = false;
    if (std::shared_ptr<MeshSharedParts> held = parts.lock(); held && held->stages[stage].texture == lent) {
        delete lent;
        held->stages[stage].texture = own;
        held->missingTextures[stage] = std::move(ownMissing);
        // Nulled so the delete below does not free the texture just put back.
        own = nullptr;
    }
    delete own;
    own = nullptr;
    ownMissing.clear();
    lent = nullptr;
    parts.reset();
}
