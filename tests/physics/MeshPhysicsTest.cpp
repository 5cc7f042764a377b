/*
 * Loads cube mesh files with a collision section spliced in before their end marker and checks the
 * physics objects built from them. It checks that a clone gets its own body while sharing body
 * info and triangle data, that deleting source and clone in either order empties the physics
 * world, and that a damaged section yields no physics, one log record and an unchanged save. It
 * also checks that a body of mode none is built without a body and is dropped when saving.
 */
#include "PhysicsFixture.h"
#include "core/MissingFileLog.h"
#include "physics/CollisionData.h"

namespace {

class MeshPhysicsTest : public PhysicsFixture {
protected:
    // A cube mesh file whose collision section holds a sphere and a
    // triangle mesh; `damage` puts a face beyond the triangle mesh's vertices.
    std::string SaveWithCollision(const std::string& name, int mode, bool damage = false)
    {
        // The section is spliced in before the end marker, which is cut off here and appended
        // again afterwards.
        std::vector<uint8_t> bytes = ReadBytes(SaveCube(name));
        const std::string end = "end_file\r\n";
        bytes.resize(bytes.size() - end.size());
        CollisionData data;
        data.body = std::make_shared<BodyInfo>();
        data.body->mode = mode;
        data.body->category = 4;
        GeomInfo sphere;
        sphere.type = kGeomSphere;
        sphere.size = {0.5f, 0, 0};
        GeomInfo mesh;
        mesh.type = kGeomTriMesh;
        mesh.triMesh = GroundMesh(1);
        data.geoms = {sphere, mesh};
        std::vector<uint8_t> section;
        WriteCollisionData(data, section);
        // The section ends with the 9 closing bytes "\r\n\t}\r\n}\r\n". The 12 bytes before them
        // are the triangle mesh's six 16-bit face indices, so the byte changed is the low byte of
        // the first index.
        if (damage) section[section.size() - 9 - 12] = 9;  // the first face's first index: 0 becomes 9
        bytes.insert(bytes.end(), section.begin(), section.end());
        bytes.insert(bytes.end(), end.begin(), end.end());
        WriteBytes(Path(name), bytes);
        return Path(name);
    }
};

}  // namespace

TEST_F(MeshPhysicsTest, LoadedAndClonedMeshesGetTheirOwnBodiesAndDeleteInAnyOrder)
{
    const std::string path = SaveWithCollision("ship.kmf", kBodyDynamic);
    const std::vector<uint8_t> file = ReadBytes(path);
    // Each pass loads a fresh mesh, so both deletion orders are tried against a world that starts
    // empty.
    for (bool sourceFirst : {true, false}) {
        auto* mesh = new MeshKV(nullptr, path.c_str(), nullptr, nullptr, false);
        ASSERT_TRUE(mesh->GetAssetName().IsLoaded());
        PhysicsObject* object = mesh->GetPhysicsObject();
        ASSERT_NE(object, nullptr);
        EXPECT_NE(object->GetBody(), nullptr);
        EXPECT_TRUE(World().IsFiled(object, kBodyDynamic));
        EXPECT_EQ(object->GetCategory(), 4);

        auto* clone = new MeshKV(*mesh);
        PhysicsObject* copy = clone->GetPhysicsObject();
        ASSERT_NE(copy, nullptr);
        ASSERT_NE(copy, object);
        EXPECT_NE(copy->GetBody(), nullptr);
        EXPECT_NE(copy->GetBody(), object->GetBody());
        // The clone shares the parsed body info and triangle data by pointer, but builds its own
        // body.
        EXPECT_EQ(copy->GetBodyInfo(), object->GetBodyInfo());
        EXPECT_EQ(copy->GetTriMeshData(), object->GetTriMeshData());
        std::vector<uint8_t> written;
        clone->Write(written);
        // The clone writes back exactly the bytes of the file the source was loaded from.
        EXPECT_EQ(written, file);

        World().SetSimulation(true);
        Steps(3);
        delete (sourceFirst ? mesh : clone);
        Steps(3);
        delete (sourceFirst ? clone : mesh);
        World().SetSimulation(false);
        std::vector<PhysicsObject*> left;
        World().CollectObjects(left);
        // Stepping the simulation between the two deletions must leave no physics object behind in
        // either order.
        EXPECT_TRUE(left.empty());
    }
}

// The refused section is no physics object, but a save keeps its bytes.
TEST_F(MeshPhysicsTest, ADamagedSectionLeavesTheMeshWithoutPhysicsIsLoggedAndIsSavedUnchanged)
{
    const std::string path = SaveWithCollision("broken.kmf", kBodyStatic, true);
    MeshKV mesh(nullptr, path.c_str(), nullptr, nullptr, true);
    EXPECT_TRUE(mesh.GetAssetName().IsLoaded());
    EXPECT_EQ(mesh.GetPhysicsObject(), nullptr);
    // The cube's 12 triangles still load even though its collision section is refused.
    EXPECT_EQ(mesh.GetGeometry()->GetTriangleCount(), 12);
    ASSERT_EQ(g_MissingFileLog->GetCount(), 1);
    EXPECT_EQ(g_MissingFileLog->GetRecord(0).kind, kMissingCollisionData);
    std::vector<uint8_t> written;
    mesh.Write(written);
    EXPECT_EQ(written, ReadBytes(path));
}

TEST_F(MeshPhysicsTest, AnObjectOfModeNoneIsNeitherBuiltNorWritten)
{
    const std::string path = SaveWithCollision("still.kmf", kBodyNone);
    MeshKV mesh(nullptr, path.c_str(), nullptr, nullptr, true);
    ASSERT_NE(mesh.GetPhysicsObject(), nullptr);
    EXPECT_EQ(mesh.GetPhysicsObject()->GetBody(), nullptr);
    std::vector<uint8_t> written;
    mesh.Write(written);
    // A mode-none object writes no collision section, so the save equals the plain cube file.
    EXPECT_EQ(written, ReadBytes(SaveCube("plain.kmf")));
}
