// The start scene's camera flight: a cut-scene file written with the
// engine's own writer, which the start scene names and loops.
#pragma once

#include <filesystem>

#include "core/MathTypes.h"

// Writes "DFScene30.cut" into folder: a slow sweep over the play area that
// starts and ends at the given camera pose. False when it was not written.
bool WriteStartCutScene(const std::filesystem::path& folder, const D3DXVECTOR3& eye, const D3DXQUATERNION& look,
                        float fov);
