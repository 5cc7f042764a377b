// MeshDraw: the device end of mesh drawing. Culling and the early outs live
// in MeshKV; the per-material draw with its render state, stages and extra
// passes, and the camera-view and mirror fills of stage textures, are
// plugged in here by the drawing code once the device side offers buffers
// and targets. Unset, meshes are culled and updated but draw nothing.
#pragma once

#include <cstdint>

class MeshKV;

extern void (*g_MeshDrawer)(MeshKV* mesh, uint32_t flags);
extern void (*g_MeshStageUpdate)(MeshKV* mesh, int stage);
