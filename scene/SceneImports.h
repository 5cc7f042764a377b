// SceneImports: every call the scene graph makes upward (to effects, physics
// and the program shell above it) and to the parts of its own layer that are
// plugged in late (the scene-file reader, the mesh cloner), in one record.
// The program shell fills it at start-up (app/EngineWiring.cpp); tests fill
// what they need. An unset member means the feature is off, never a crash.
#pragma once

#include <cstdint>
#include <vector>

#include "core/MathTypes.h"

class CameraKV;
class CutSceneSet;
class EffectInstance;
class FilePath;
class LoadProgress;
class MediaArchive;
class MemoryFile;
class MeshKV;
class MeshProjector;
class PhysicsObject;
class RenderObject;
class Scene;

// Keyframe effects on nodes; effects/ provides them (KeyframeEffectOps). Unset:
// nodes carry no effect.
struct EffectOps {
    void (*update)(EffectInstance* instance, float dt) = nullptr;
    // A copy of source driving the floats of target (the node being made).
    EffectInstance* (*copy)(const EffectInstance* source, RenderObject* target) = nullptr;
    void (*destroy)(EffectInstance* instance) = nullptr;
    void (*restoreTargets)(EffectInstance* instance) = nullptr;
    // A new instance of the effect of that file bound to the node, or null
    // when the file did not load.
    EffectInstance* (*createFromFile)(RenderObject* target, const char* file, const char* folder, MediaArchive* archive,
                                      bool loop) = nullptr;
    // What the scene file stores of an instance: its loop mode (1 loops) and
    // the file-name part of its effect.
    int (*getLoopMode)(const EffectInstance* instance) = nullptr;
    void (*setLoopMode)(EffectInstance* instance, int mode) = nullptr;
    const char* (*getFileName)(const EffectInstance* instance) = nullptr;
    // Where the instance's effect was read from (the scene file names it so
    // that its next load finds it); null when it has no effect.
    const FilePath* (*getFile)(const EffectInstance* instance) = nullptr;
};

// What a scene does with its cut-scene set; effects/ provides them
// (CutSceneSetOps). Unset: a scene has no cut scenes.
struct CutSceneOps {
    int (*getState)(CutSceneSet* set) = nullptr;  // 2 while playing
    void (*update)(CutSceneSet* set, float dt) = nullptr;
    void (*destroy)(CutSceneSet* set) = nullptr;
    // The scene file's "$cutscene" entry: the set of a file (never null once
    // provided; a missing file gives an empty set), its loop flag and name.
    CutSceneSet* (*load)(const char* file, const char* folder, MediaArchive* archive) = nullptr;
    bool (*getLoop)(CutSceneSet* set) = nullptr;
    void (*setLoop)(CutSceneSet* set, bool on) = nullptr;
    const char* (*getFileName)(CutSceneSet* set) = nullptr;
    // Where the set was read from or last saved to (the scene file names it
    // so that its next load finds it).
    const FilePath* (*getFile)(CutSceneSet* set) = nullptr;
    // Whether the set's file was read (false for the empty set of a missing
    // or damaged file). Unset: every set counts as read.
    bool (*isLoaded)(CutSceneSet* set) = nullptr;
};

// Particle-system nodes, made by scene files from their particle lines and
// cloned by scene copies; effects/ provides them (ParticleSystemNodeOps).
// Unset: no particle node is made.
struct ParticleNodeOps {
    // A node of that file in the scene (a clone of a loaded system of the
    // same name, else read); *loaded tells whether the system has a file.
    RenderObject* (*create)(Scene* scene, const char* file, const char* folder, MediaArchive* archive, bool enabled,
                            bool* loaded) = nullptr;
    // A new member of the source's clone group, in the target scene.
    RenderObject* (*clone)(Scene* target, const RenderObject* source) = nullptr;
};

// A mesh node's physics object, held as an opaque pointer (scene/MeshPhysics.h);
// physics/ provides them (PhysicsMeshOps). Unset: a mesh keeps its
// "collision_data" section as bytes and writes them back.
struct MeshPhysicsOps {
    // Reads the section from just after its keyword; null when it is damaged.
    PhysicsObject* (*read)(MeshKV* owner, MemoryFile& file) = nullptr;
    // A clone's object: shares the source's descriptions, no ODE objects yet.
    PhysicsObject* (*copy)(MeshKV* owner, const PhysicsObject* source) = nullptr;
    void (*destroy)(PhysicsObject* object) = nullptr;
    // Writes the section when the object's mode is not 0.
    void (*write)(const PhysicsObject* object, std::vector<uint8_t>& out) = nullptr;
    // Builds the node and the meshes below it into the world, when it exists.
    void (*buildHierarchy)(MeshKV* node) = nullptr;
    // A node about to be deleted: the world drops what it recorded of it.
    void (*forgetNode)(MeshKV* node) = nullptr;
};

// A mesh projector's capsule sensor (scene/MeshProjector.h); physics/
// provides them (PhysicsProjectorOps). Unset: a projector reads,
// writes and clones but gathers nothing.
struct ProjectorPhysicsOps {
    // A sensor (capsule of radius and length at offset) whose contacts reach
    // the projector; null when there is no world.
    PhysicsObject* (*createSensor)(MeshKV* mesh, MeshProjector* projector, const D3DXVECTOR3& offset, float radius,
                                   float length) = nullptr;
    void (*destroySensor)(PhysicsObject* sensor) = nullptr;
    // Files or unfiles the sensor with the world, when there is one.
    void (*fileSensor)(PhysicsObject* sensor, bool on) = nullptr;
    bool (*hasBody)(const PhysicsObject* sensor) = nullptr;
    void (*placeBody)(PhysicsObject* sensor, const D3DXVECTOR3& position, const D3DXQUATERNION& orientation) = nullptr;
    // Shape 0's offset and orientation relative to the body, kept in its record too.
    void (*placeShape)(PhysicsObject* sensor, const D3DXVECTOR3& offset, const D3DXQUATERNION& orientation) = nullptr;
    void (*setCapsule)(PhysicsObject* sensor, float radius, float length) = nullptr;
};

struct SceneImports {
    // Reads a scene file into the scene behind Scene::Load; scene/SceneFile
    // provides LoadSceneFile. Unset: Load fails.
    bool (*loadSceneFile)(Scene* scene, const char* file, const char* folder, CameraKV* camera, MediaArchive* archive,
                          LoadProgress* progress) = nullptr;
    // The copy of a mesh node a scene copy carries, null for other kinds;
    // scene/ provides CloneMeshNode. Unset: copies carry no meshes.
    RenderObject* (*cloneMesh)(Scene* target, const RenderObject* source) = nullptr;
    // Fills a mesh stage that shows a camera view or a mirror, each update;
    // scene/RenderTexturePasses provides UpdateMeshStage.
    void (*updateMeshStage)(MeshKV* mesh, int stage) = nullptr;
    // Keyframe effects on nodes; effects/.
    EffectOps effects;
    // Cut-scene sets of scenes; effects/.
    CutSceneOps cutScenes;
    // Particle-system nodes; effects/.
    ParticleNodeOps particles;
    // Mesh nodes' physics objects; physics/.
    MeshPhysicsOps meshPhysics;
    // Mesh projectors' sensors; physics/.
    ProjectorPhysicsOps projectorPhysics;
};
extern SceneImports g_SceneImports;
