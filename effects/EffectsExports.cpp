#include "effects/EffectsExports.h"

#include "effects/CutScene.h"
#include "effects/Effect.h"
#include "effects/EffectInstance.h"
#include "effects/EffectLibrary.h"
#include "scene/RenderObject.h"
#include "scene/SceneImports.h"

// Fills the scene graph's table of keyframe-effect callbacks, each lambda forwarding to the
// instance, its effect or the global library. Creation goes through the library, so an effect file
// is loaded once and shared.
EffectOps KeyframeEffectOps()
{
    EffectOps ops;
    ops.update = [](EffectInstance* in, float dt) {
        // An instance without an effect is left alone.
        if (in->GetEffect()) in->GetEffect()->Update(*in, dt);
    };
    ops.copy = [](const EffectInstance* source, RenderObject* target) {
        // The copy's players still drive the source's floats; Rebind points them at the new node,
        // and they bind at its next update.
        auto* copy = new EffectInstance(*source);
        copy->Rebind(target);
        return copy;
    };
    ops.destroy = [](EffectInstance* in) { delete in; };
    ops.restoreTargets = [](EffectInstance* in) { in->RestoreTargets(); };
    ops.createFromFile = [](RenderObject* target, const char* file, const char* folder, MediaArchive* archive,
                            bool loop) -> EffectInstance* {
        // Without the library no instance can be made.
        if (!g_EffectLibrary) return nullptr;
        Effect* effect = g_EffectLibrary->GetEffect(file, folder, archive);
        // GetEffect keeps even an effect whose file failed to load, so this check is what turns a
        // failed load into null.
        if (!effect->IsLoaded()) return nullptr;
        EffectInstance* in = effect->CreateInstance(target);
        if (loop) in->SetLoopMode(EffectInstance::kLoop);
        return in;
    };
    ops.getLoopMode = [](const EffectInstance* in) { return int(in->GetLoopMode()); };
    ops.setLoopMode = [](EffectInstance* in, int mode) { in->SetLoopMode(mode); };
    // An empty name, not null, when there is no effect.
    ops.getFileName = [](const EffectInstance* in) { return in->GetEffect() ? in->GetEffect()->GetFileName() : ""; };
    ops.getFile = [](const EffectInstance* in) -> const FilePath* {
        return in->GetEffect() ? &in->GetEffect()->GetName() : nullptr;
    };
    return ops;
}
