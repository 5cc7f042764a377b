// RefreshWorld: an object's world matrix brought up to date now, so that the
// editor's picks, pivots and moves right after a change see where it is.
#pragma once

#include "scene/RenderObject.h"

inline void RefreshWorld(RenderObject* object)
{
    if (object && object->GetDirtyFlags()) object->UpdateWorldMatrix(nullptr);
}
