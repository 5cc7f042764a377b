// The enemies' and saved states' tests: the ship's media plus every enemy,
// boss, turret and beam look as small bodies with the tag points the tests
// need, the enemies' sounds, and helpers to make, find and step them.
#pragma once

#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "ShipTestSupport.h"
#include "core/MemoryFile.h"
#include "game/entities/DFEnemy.h"

class EnemyTest : public ShipTest {
protected:
    void SetUp() override
    {
        ShipTest::SetUp();
        // Every enemy with an exhaust and a gun in front; enemy 8 also has a
        // laser. Bosses carry weapon tags and an exhaust that is no weapon.
        for (int i = 1; i <= 8; ++i)
            WriteMesh("enemy" + std::to_string(i) + ".kmf", 5, 1.0f, 1.0f,
                      i == 8 ? Tags({{"thrust", {0, 0, -1}}, {"laser", {0, 0, 1.5f}}, {"bullet", {1, 0, 1}}})
                             : Tags({{"thrust", {0, 0, -1}}, {"bullet", {0, 0, 1.5f}}}));
        for (int i = 1; i <= 6; ++i)
            WriteMesh("boss" + std::to_string(i) + ".kmf", 8, 4.0f, 1.0f,
                      Tags({{"thrust", {0, 0, -3}}, {"bullet", {2, 0, 0}}, {"laser", {-2, 0, 0}}}));
        WriteMesh("turret1.kmf", 8, 0.8f);
        WriteMesh("laser.kmf", 8, 0.5f);
        WriteMesh("laser_path.kmf");
        WriteMesh("asteroidM1.kmf", 3, 1.5f);
        for (const char* name :
             {"metalM1.kmf", "metalM2.kmf", "metalM3.kmf", "metalS1.kmf", "metalS2.kmf", "metalS3.kmf"})
            WriteMesh(name, 3, 1.0f);
        int tone = 900;
        for (const char* name :
             {"igEnemyThrust.wav", "igEnemyBullet.wav", "igEnemyMissile.wav", "igEnemySidewinder.wav",
              "igLaserTurret2.wav", "f-Explosion1.wav", "igShipRespawnBig.wav"})
            WriteSound(name, tone += 30);
    }

    static std::vector<TagPoint> Tags(std::initializer_list<std::pair<const char*, D3DXVECTOR3>> list)
    {
        std::vector<TagPoint> tags;
        for (const auto& [name, position] : list) {
            TagPoint tag;
            std::strncpy(tag.name, name, sizeof tag.name - 1);
            tag.position = position;
            tags.push_back(tag);
        }
        return tags;
    }
    DFEnemy* Enemy(int type, const D3DXVECTOR3& p = {0, 0, 0}, const D3DXVECTOR3& v = {0, 0, 0}, bool quiet = true)
    {
        return World().CreateEnemy(type, p, v, kWeaponEmpty, -1, false, quiet);
    }
    // The hostile weight the live entities add up to.
    int WeightOfLiving() const
    {
        int sum = 0;
        for (const auto& e : game->GetWorld()->entities) sum += HostileWeightOf(e->type);
        return sum;
    }
    // Every laser link names a live beam or nothing.
    bool LinksValid() const
    {
        const auto& list = game->GetWorld()->entities;
        for (const auto& e : list) {
            if (e->type < kEntityGunship || e->type > kEntityLaserPath) continue;
            const DFEntity* beam = static_cast<const DFEnemy*>(e.get())->laserBeam;
            if (beam && !game->GetWorld()->Holds(beam)) return false;
        }
        return true;
    }
    // The world's snapshot as bytes.
    std::string Save()
    {
        MemoryFile file(512);
        World().SaveState(&file);
        return std::string(reinterpret_cast<const char*>(file.GetData()), size_t(file.GetCursor() - file.GetData()));
    }
    bool Load(const std::string& bytes)
    {
        auto* data = new uint8_t[bytes.size() + 1];
        std::memcpy(data, bytes.data(), bytes.size());
        MemoryFile file(data, int(bytes.size()));
        return World().LoadState(&file, "Testing\\Vantrel\\Media", nullptr);
    }
};
