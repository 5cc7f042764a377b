// The world's twenty-one particle templates as the build generated them:
// loaded as the world loads them, none emits by itself at its resting place;
// those the game emits one particle at a time show one short effect per
// emission; the four that run on their own (the upgrade burst, the ship's
// flame, the enemy exhaust, the charge glow) do once started; all draw from
// the one shared atlas.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/EngineServices.h"
#include "effects/Particles.h"
#include "render/RenderTexture.h"
#include "scene/CameraKV.h"
#include "scene/Scene.h"

namespace {

struct Template {
    const char* name;
    bool enabled;  // as the world loads it
    bool ownEmission;  // emits once started, rather than one particle per call
};

constexpr Template kTemplates[] = {
    {"igUpgrade", false, true},       {"p_ship_flame", false, true},     {"igThrustSmoke", true, false},
    {"igThrustBullet", false, true},  {"igExplodeMed", true, false},     {"igExplodeSml", true, false},
    {"igAbsorb", false, true},        {"igSmokeTrail", true, false},     {"igSmokeTrailEnemy", true, false},
    {"igCollisionBig", true, false},  {"igCollisionMed", true, false},   {"igCollisionSml", true, false},
    {"igCollision2", true, false},    {"igCollision3", true, false},     {"igExplode", true, false},
    {"igWarpRingBig", true, false},   {"igWarpRippleSml", true, false},  {"igWarpRippleMed", true, false},
    {"igWarpRippleBig", true, false}, {"igWeaponRepulse", false, false}, {"igWeaponRepulseBig", false, false},
};
static_assert(std::size(kTemplates) == 21);

void Step(Particles& system, float seconds)
{
    for (int tick = 0; tick < int(seconds * 60); ++tick) system.Update(1.0f / 60);
}

}  // namespace

TEST(ParticleAudit, EachTemplateEmitsOnlyAsTheGameAsksAndBriefly)
{
    EngineServices services;
    CameraKV camera(nullptr, 4.0f / 3.0f);
    Scene play(&camera);
    const std::string folder = std::string(VANTREL_BINARY_DIR) + "/run/Testing/Vantrel/Media";
    for (const Template& t : kTemplates) {
        SCOPED_TRACE(t.name);
        auto* system = new Particles(&play, (std::string(t.name) + ".kps").c_str(), folder.c_str(), nullptr, t.enabled);
        play.AddTransparentObject(system);
        ASSERT_NE(system->GetSettings(), nullptr);
        ASSERT_NE(system->GetSettings()->texture, nullptr);
        EXPECT_STREQ(system->GetSettings()->texture->GetFilePath().GetFileName(), "igParticleAtlas.tga");
        // Resting where the world parks it, it shows nothing of its own.
        Step(*system, 1.0f);
        EXPECT_EQ(system->GetLiveCount(), 0);
        if (t.ownEmission) {
            system->Start(true);
            Step(*system, 0.2f);
            EXPECT_GT(system->GetLiveCount(), 0);
            continue;
        }
        // One emission, one particle: a whole effect that is gone within a second.
        const D3DXVECTOR3 at{12, 0, -7}, tint{1, 0.25f, 0.25f};
        system->Emit(&at, nullptr, &tint, nullptr, -1, nullptr);
        Step(*system, 0.1f);
        EXPECT_EQ(system->GetLiveCount(), 1);
        EXPECT_LE(system->GetSettings()->partEnd, 1.0f);
        Step(*system, 1.0f);
        EXPECT_EQ(system->GetLiveCount(), 0);
    }
}
