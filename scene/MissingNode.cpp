/*
 * Builds the placeholder node from its scene line, taking pose, visibility and clone index from
 * it. The node is named by the file-name part of the file, and the editor's title labels it with
 * the kind it stands for.
 */
#include "scene/MissingNode.h"

#include <cstdio>
#include <utility>

#include "core/FileNames.h"
#include "core/Messages.h"

MissingNode::MissingNode(Scene* scene_, SceneNodeLine line_)
    : PlacedObject(scene_, kTypeMissingNode, line_.position, line_.orientation), line(std::move(line_))
{
    SetUpdatesEffectOnly();
    char part[260] = {};
    GetFileNamePart(part, line.name.c_str());
    name = part;
    SetVisible(line.visible);
    SetCloneIndex(line.clone);
}

const char* MissingNode::GetKindLabel() const
{
    // Any other kind is labelled "Object".
    switch (line.kind) {
    case kTypeMesh: return "Mesh";
    case kTypeParticles: return "Particles";
    case kTypeSpline: return "Spline";
    case kTypeSoundNode: return "Sound";
    default: return "Object";
    }
}

void MissingNode::UpdateEditorLabel()
{
    char title[300];
    std::snprintf(title, sizeof title, "%s (missing %s)", name.c_str(), GetKindLabel());
    SetMainWindowTitle(title);
}
