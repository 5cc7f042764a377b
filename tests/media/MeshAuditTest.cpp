// The fifty mesh templates the world loads, as the build generated them:
// each carries the collision category the world's pair table expects of
// it, the tag points the ship, enemy and boss code look up, its nose along
// +z, a size within the design's range, and collision data that reads and
// writes back unchanged; the rock and metal variants look different.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/EngineServices.h"
#include "core/MissingFileLog.h"
#include "physics/PhysicsObject.h"
#include "scene/MeshKV.h"
#include "scene/MeshTagPoints.h"

namespace {

// What the code looks for on a template's tag points.
enum class Tags {
    None,  // no tag points
    Thrust,  // "thrust" (any case), no weapon mount
    Armed,  // "thrust" and at least one mount: "bullet", "missile" or "sidewinder"
    Laser,  // as Armed, and a "laser" tag
    Weapons,  // weapon tags only: "bullet", "missile", "sidewinder", "laser"
};

struct Template {
    const char* name;
    int category;  // 0: no collision data
    float minRadius, maxRadius;
    bool nose;  // a craft or shot whose front is +z
    Tags tags;
};

// The world's table order. Categories: 1 ship and pods, 2 enemy shots, 3
// rocks, wrecks and metal, 4 player shots, 5 enemies, 6 pickups, 7 bomb and
// spawn bodies, 8 bosses, turrets and the firing beam. Sizes in world units
// (the view is 80 x 60): bosses stay under 10, so that they spawn unseen 60
// units out; shots are small, the beams long.
constexpr Template kTemplates[] = {
    {"ship1", 1, 1.8f, 2.6f, true, Tags::Thrust},        {"spawnBody", 7, 0.8f, 3.0f, false, Tags::None},
    {"bombBody", 7, 1.0f, 3.0f, false, Tags::None},      {"currency", 6, 0.5f, 0.9f, false, Tags::None},
    {"asteroidB1", 3, 2.6f, 3.5f, false, Tags::None},    {"asteroidB2", 3, 2.6f, 3.5f, false, Tags::None},
    {"asteroidB3", 3, 2.6f, 3.5f, false, Tags::None},    {"asteroidM1", 3, 1.6f, 2.4f, false, Tags::None},
    {"asteroidM2", 3, 1.6f, 2.4f, false, Tags::None},    {"asteroidM3", 3, 1.6f, 2.4f, false, Tags::None},
    {"asteroidS1", 3, 0.8f, 1.4f, false, Tags::None},    {"asteroidS2", 3, 0.8f, 1.4f, false, Tags::None},
    {"asteroidS3", 3, 0.8f, 1.4f, false, Tags::None},    {"metalM1", 3, 1.4f, 2.2f, false, Tags::None},
    {"metalM2", 3, 1.4f, 2.2f, false, Tags::None},       {"metalM3", 3, 1.4f, 2.2f, false, Tags::None},
    {"metalS1", 3, 0.7f, 1.3f, false, Tags::None},       {"metalS2", 3, 0.7f, 1.3f, false, Tags::None},
    {"metalS3", 3, 0.7f, 1.3f, false, Tags::None},       {"ambient1", 3, 3.5f, 5.5f, false, Tags::None},
    {"ambient2", 3, 3.5f, 5.5f, false, Tags::None},      {"ambient3", 3, 3.5f, 5.5f, false, Tags::None},
    {"ambient4", 3, 3.5f, 5.5f, false, Tags::None},      {"weapon_bullet", 4, 0.3f, 1.0f, true, Tags::None},
    {"weapon_missile", 4, 0.3f, 1.0f, true, Tags::None}, {"weapon_sidewinder", 4, 0.3f, 1.0f, true, Tags::None},
    {"weapon_laser", 4, 1.0f, 2.0f, true, Tags::None},   {"enemy_bullet", 2, 0.3f, 1.0f, true, Tags::None},
    {"enemy_missile", 2, 0.3f, 1.0f, true, Tags::None},  {"enemy_sidewinder", 2, 0.3f, 1.0f, true, Tags::None},
    {"enemy1", 5, 1.3f, 2.4f, true, Tags::Armed},        {"enemy2", 5, 1.3f, 2.4f, true, Tags::Thrust},
    {"enemy3", 5, 1.1f, 2.4f, true, Tags::Thrust},       {"enemy4", 5, 1.3f, 2.4f, true, Tags::Thrust},
    {"enemy5", 5, 2.5f, 3.8f, true, Tags::Armed},        {"enemy6", 5, 2.5f, 3.8f, true, Tags::Armed},
    {"enemy7", 5, 2.5f, 3.8f, true, Tags::Armed},        {"enemy8", 5, 2.5f, 3.8f, true, Tags::Laser},
    {"boss1", 8, 6.0f, 9.8f, true, Tags::Weapons},       {"boss2", 8, 6.0f, 9.8f, true, Tags::Weapons},
    {"boss3", 8, 6.0f, 9.8f, true, Tags::Weapons},       {"boss4", 8, 6.0f, 9.8f, true, Tags::Weapons},
    {"boss5", 8, 6.0f, 9.8f, true, Tags::Weapons},       {"boss6", 8, 6.0f, 9.8f, true, Tags::Weapons},
    {"turret1", 8, 0.8f, 1.6f, true, Tags::None},        {"turret2", 8, 0.8f, 1.6f, true, Tags::None},
    {"laser", 8, 30.0f, 40.0f, true, Tags::None},        {"laser_path", 0, 30.0f, 40.0f, true, Tags::None},
    {"multiplier", 6, 0.6f, 1.1f, false, Tags::None},    {"pod", 1, 0.8f, 1.5f, true, Tags::Thrust},
};
static_assert(std::size(kTemplates) == 50);

std::string Media() { return std::string(VANTREL_BINARY_DIR) + "/run/Testing/Vantrel/Media"; }

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Written(const MeshKV& mesh)
{
    std::vector<uint8_t> bytes;
    mesh.Write(bytes);
    return std::string(bytes.begin(), bytes.end());
}

bool IsMount(const char* name)
{
    return !std::strcmp(name, "bullet") || !std::strcmp(name, "missile") || !std::strcmp(name, "sidewinder");
}

bool IsThrust(const char* name)
{
    std::string lower(name);
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower == "thrust";
}

// Which cells of a grid over the plane y = 0 the mesh covers seen from
// above, sampled at the cell centres.
std::vector<bool> Silhouette(const MeshKV& mesh, float reach, int cells)
{
    const MeshGeometry& g = *mesh.GetGeometry();
    std::vector<bool> covered(size_t(cells) * size_t(cells));
    for (size_t t = 0; t + 2 < g.indices.size(); t += 3) {
        D3DXVECTOR3 p[3];
        for (int k = 0; k < 3; ++k) p[k] = g.GetVertexPosition(g.indices[t + size_t(k)]);
        for (int row = 0; row < cells; ++row)
            for (int col = 0; col < cells; ++col) {
                const float x = -reach + (float(col) + 0.5f) * 2 * reach / float(cells);
                const float z = -reach + (float(row) + 0.5f) * 2 * reach / float(cells);
                float d[3];
                for (int k = 0; k < 3; ++k) {
                    const D3DXVECTOR3& a = p[k];
                    const D3DXVECTOR3& b = p[(k + 1) % 3];
                    d[k] = (b.x - a.x) * (z - a.z) - (b.z - a.z) * (x - a.x);
                }
                if ((d[0] >= 0 && d[1] >= 0 && d[2] >= 0) || (d[0] <= 0 && d[1] <= 0 && d[2] <= 0))
                    covered[size_t(row) * size_t(cells) + size_t(col)] = true;
            }
    }
    return covered;
}

class MeshAudit : public ::testing::Test {
protected:
    std::unique_ptr<MeshKV> Load(const std::string& name)
    {
        return std::make_unique<MeshKV>(nullptr, (name + ".kmf").c_str(), Media().c_str(), nullptr, true);
    }

    EngineServices services;
};

}  // namespace

TEST_F(MeshAudit, EveryTemplateCarriesItsCategoryTagsNoseAndSize)
{
    for (const Template& t : kTemplates) {
        SCOPED_TRACE(t.name);
        const std::unique_ptr<MeshKV> mesh = Load(t.name);
        ASSERT_TRUE(mesh->GetAssetName().IsLoaded());
        ASSERT_GT(mesh->GetGeometry()->indices.size(), 0u);

        PhysicsObject* body = mesh->GetPhysicsObject();
        if (t.category == 0) {
            EXPECT_EQ(body, nullptr) << "the aim line has no collision data: the laser cycle tells it by that";
        } else {
            ASSERT_NE(body, nullptr);
            EXPECT_EQ(body->GetCategory(), t.category);
            EXPECT_EQ(body->GetMode(), kBodyDynamic);
            EXPECT_GT(body->GetGeomInfoCount(), 0);
        }

        const float radius = mesh->GetBoundingRadius();
        EXPECT_GE(radius, t.minRadius);
        EXPECT_LE(radius, t.maxRadius);

        if (t.nose) {
            // The vertices farthest along +z lie about the middle line, and
            // the mesh reaches farther forward than back.
            const MeshGeometry& g = *mesh->GetGeometry();
            const BoundingBox& box = mesh->GetBoundingVolume()->box;
            float frontX = 0;
            int front = 0;
            for (int i = 0; i < g.header.vertexCount; ++i)
                if (g.GetVertexPosition(i).z > box.maximum.z - 1e-3f) {
                    frontX += g.GetVertexPosition(i).x;
                    ++front;
                }
            EXPECT_LE(std::fabs(frontX / float(front)), 0.35f * (box.maximum.x - box.minimum.x) * 0.5f);
            EXPECT_GE(box.maximum.z, 1.1f * -box.minimum.z);
        }

        int thrust = 0, mounts = 0, lasers = 0, others = 0;
        if (MeshTagPoints* points = mesh->GetTagPoints())
            for (int i = 0; i < points->GetCount(); ++i) {
                const char* name = points->GetAt(i).name;
                if (IsThrust(name))
                    ++thrust;
                else if (IsMount(name))
                    ++mounts;
                else if (!std::strcmp(name, "laser"))
                    ++lasers;
                else
                    ++others;
            }
        EXPECT_EQ(others, 0) << "a tag no code looks for (weapon names are exact)";
        switch (t.tags) {
        case Tags::None: EXPECT_EQ(thrust + mounts + lasers, 0); break;
        case Tags::Thrust:
            EXPECT_EQ(thrust, 1);
            EXPECT_EQ(mounts + lasers, 0);
            break;
        case Tags::Armed:
            EXPECT_EQ(thrust, 1);
            EXPECT_GT(mounts, 0);
            EXPECT_EQ(lasers, 0);
            break;
        case Tags::Laser:
            EXPECT_EQ(thrust, 1);
            EXPECT_GT(mounts, 0);
            EXPECT_EQ(lasers, 1);
            break;
        case Tags::Weapons:
            EXPECT_EQ(thrust, 0);
            EXPECT_GT(mounts + lasers, 0);
            break;
        }
    }
    EXPECT_EQ(g_MissingFileLog->GetCount(), 0);
}

// The file the generator wrote is exactly what the engine writes back after
// reading it, and again after reading that: body, shapes and all.
TEST_F(MeshAudit, CollisionDataSurvivesWriteReadWrite)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "vantrel-mesh-audit";
    std::filesystem::create_directories(folder);
    for (const Template& t : kTemplates) {
        SCOPED_TRACE(t.name);
        const std::string file = std::string(t.name) + ".kmf";
        const std::unique_ptr<MeshKV> read = Load(t.name);
        const std::string first = Written(*read);
        EXPECT_EQ(first, FileBytes(Media() + "/" + file));
        ASSERT_TRUE(read->WriteFile((folder / file).string().c_str()));
        MeshKV again(nullptr, file.c_str(), folder.string().c_str(), nullptr, true);
        EXPECT_EQ(Written(again), first);
        if (t.category == 0) continue;
        const BodyInfo& a = *read->GetPhysicsObject()->GetBodyInfo();
        const BodyInfo& b = *again.GetPhysicsObject()->GetBodyInfo();
        EXPECT_EQ(std::memcmp(&a, &b, offsetof(BodyInfo, sync)), 0);
        ASSERT_EQ(again.GetPhysicsObject()->GetGeomInfoCount(), read->GetPhysicsObject()->GetGeomInfoCount());
    }
    std::filesystem::remove_all(folder);
}

// Three looks for each size of rock and metal: seen from above, no two of a
// size cover nearly the same cells.
TEST_F(MeshAudit, EachRockAndMetalSizeHasThreeDifferentLooks)
{
    for (const char* kind : {"asteroidB", "asteroidM", "asteroidS", "metalM", "metalS"}) {
        std::vector<std::unique_ptr<MeshKV>> meshes;
        float reach = 0;
        for (int i = 1; i <= 3; ++i) {
            meshes.push_back(Load(kind + std::to_string(i)));
            const BoundingBox& box = meshes.back()->GetBoundingVolume()->box;
            reach = std::max({reach, std::fabs(box.maximum.x), std::fabs(box.minimum.x), std::fabs(box.maximum.z),
                              std::fabs(box.minimum.z)});
        }
        std::vector<std::vector<bool>> looks;
        for (const auto& m : meshes) looks.push_back(Silhouette(*m, reach, 40));
        for (int i = 0; i < 3; ++i)
            for (int j = i + 1; j < 3; ++j) {
                int both = 0, either = 0;
                for (size_t c = 0; c < looks[size_t(i)].size(); ++c) {
                    both += looks[size_t(i)][c] && looks[size_t(j)][c];
                    either += looks[size_t(i)][c] || looks[size_t(j)][c];
                }
                EXPECT_LT(double(both) / double(either), 0.85) << kind << " " << i + 1 << " and " << j + 1;
            }
    }
}
