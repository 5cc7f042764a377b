// The ship's and the projectiles' tests: the world's tests with the media a
// ship flies with (the ship with its "thrust" tag, the pod, every shot, the
// bombs and the rocks it shoots at, the sounds and the effects it plays) and
// a display that has the lives, bombs and upgrade pictures.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

#include "WorldTestSupport.h"
#include "core/MemoryFile.h"
#include "game/entities/DFBullet.h"
#include "game/entities/EntityTypes.h"
#include "game/screens/InGameHud.h"
#include "ui/UIForm.h"

class ShipTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        TagPoint thrust;
        std::strcpy(thrust.name, "Thrust");  // found whatever its case
        thrust.position = {0.0f, 0.0f, -1.5f};
        WriteMesh("ship1.kmf", 1, 1.0f, 1.0f, {thrust});
        WriteMesh("pod.kmf", 1, 0.5f);
        WriteShotMeshes();
        for (const char* name : {"asteroidB1.kmf", "asteroidB2.kmf", "asteroidB3.kmf"}) WriteMesh(name, 3, 2.0f);
        WriteMesh("currency.kmf", 6, 0.5f);
        WriteMesh("multiplier.kmf", 6, 0.5f);
        WriteMesh("bombBody.kmf", 7, 1.0f);
        WriteMesh("spawnBody.kmf", 7, 1.0f);
        WriteMesh("enemy1.kmf", 5, 1.0f);
        int tone = 300;
        for (const char* name :
             {"igShipThrust.wav", "igShipCharge.wav", "igShipChargeLoad4.wav", "igShipChargeFire.wav",
              "igShipBullet.wav", "igShipMissile.wav", "igShipSidewinder.wav", "igShipLaser.wav", "igShipRespawn.wav",
              "igShipUpgradeSucess.wav", "igSBNewHighScore.wav"})
            WriteSound(name, tone += 40);
        for (int i = 0; i < kParticleTemplateCount; ++i)
            WriteParticles(std::string(kParticleTemplates[i].name) + ".kps");
        // The display with the pictures and labels the world keeps up.
        std::string controls;
        auto add = [&](const char* kind, const std::string& name) {
            controls += std::string("$") + kind + " {\r\n\t$name\t\"" + name + "\"\r\n}\r\n";
        };
        for (const char* label : {"lbScore", "lbHiScore", "lbProgress", "lbMultiplier", "lbLives", "lbBombs"})
            add("label", label);
        for (int i = 1; i <= 3; ++i) {
            add("picture", "pcLife" + std::to_string(i));
            add("picture", "pcBomb" + std::to_string(i));
        }
        for (int j = 1; j <= 5; ++j) add("picture", "pcUpgrade" + std::to_string(j));
        for (int j = 1; j <= 4; ++j)
            for (int k = 1; k <= 2; ++k) add("picture", "pcUpgrade" + std::to_string(j) + "B" + std::to_string(k));
        WriteMedia("uiInGame.kfr", FormText("uiInGame", controls));
    }

    UIBaseControl* Control(const char* name) { return Form(kFormInGame)->FindControl(name); }
    int PlayingVoicesOf(int sound) { return PlayingVoices(Shell().GetSound(sound)); }
    int CountOf(int type) const
    {
        const auto& list = game->GetWorld()->entities;
        return int(std::count_if(list.begin(), list.end(), [&](const auto& e) { return e->type == type; }));
    }
    Particles* Template(int index) { return World().particleTemplates[size_t(index)]; }
    // The tint of the template's newest live particle; (-1, -1, -1) when none lives.
    D3DXVECTOR3 NewestTint(int index)
    {
        const Particles* system = Template(index);
        D3DXVECTOR3 tint{-1.0f, -1.0f, -1.0f};
        for (int i = 0; i < system->GetRecordCount(); ++i)
            if (system->GetParticle(i).state != 0) tint = system->GetParticle(i).colourLimit;
        return tint;
    }
    // A live particle of the template spawned within 0.3 of the point; null
    // when none was (the templates that play on their own emit elsewhere).
    const Particle* EmittedAt(int index, const D3DXVECTOR3& p)
    {
        const Particles* system = Template(index);
        for (int i = 0; i < system->GetRecordCount(); ++i) {
            const Particle& particle = system->GetParticle(i);
            if (particle.state != 0 && VectorLength(particle.spawnPosition - p) < 0.3f) return &particle;
        }
        return nullptr;
    }
    // The fire button held (and the cursor at a point of the screen).
    static InputFrame Fire(int x = 400, int y = 100)
    {
        InputFrame f = Button(0);
        f.cursorX = x;
        f.cursorY = y;
        return f;
    }
    static InputFrame Cursor(int x, int y)
    {
        InputFrame f;
        f.cursorX = x;
        f.cursorY = y;
        return f;
    }
    // The entity reads the rest of the file after the record, using it all,
    // and writes back the block it read, byte for byte.
    static void ExpectReadsBack(DFEntity* copy, const DFEntitySnapshot& record, MemoryFile& file, const uint8_t* block,
                                int size)
    {
        std::vector<EntityLinkFixup> fixups;
        copy->ReadSnapshot(record, file, fixups);
        EXPECT_EQ(file.GetRemaining(), 0);
        MemoryFile again(0);
        copy->WriteSnapshot(again);
        again.Rewind();
        ASSERT_EQ(again.GetRemaining(), 96 + size);
        EXPECT_EQ(std::memcmp(again.GetData() + 96, block, size_t(size)), 0);
    }
    // The player's shots whose ids are above the one given.
    std::vector<DFBullet*> ShotsAfter(int id) const
    {
        std::vector<DFBullet*> shots;
        for (const auto& b : game->GetWorld()->playerBullets)
            if (b->id > id && b->kind != kWeaponBomb) shots.push_back(b.get());
        return shots;
    }
};
