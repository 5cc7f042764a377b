// Texture-stage cascades that GL_COMBINE cannot express (ADDSMOOTH, the
// MODULATE*_ADD* family, MULTIPLYADD, LERP, BLENDTEXTUREALPHAPM, the TEMP
// register, specular arguments) run as a small generated GLSL fragment
// program that evaluates the same cascade; programs are cached by set-up.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/D3DTypes.h"

class GLStagePrograms {
public:
    GLStagePrograms() = default;
    ~GLStagePrograms();
    GLStagePrograms(const GLStagePrograms&) = delete;
    GLStagePrograms& operator=(const GLStagePrograms&) = delete;

    // True when the enabled stages need a program rather than GL_COMBINE.
    static bool NeedsProgram(const DWORD stages[][D3D_STAGESTATE_COUNT]);
    // Makes the program for these stages current (0 when it cannot be built);
    // fog and specular follow the render states given.
    unsigned Use(const DWORD stages[][D3D_STAGESTATE_COUNT], D3DCOLOR textureFactor, bool specular, bool fog);
    static void UseNone();

    // The GLSL source for a set-up, exposed for tests.
    static std::string Source(const DWORD stages[][D3D_STAGESTATE_COUNT], bool specular, bool fog);

private:
    std::map<std::string, unsigned> programs;
};
