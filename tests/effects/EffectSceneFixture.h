// Scene files with the effects layer plugged in: the scene registries and
// mesh files of the scene-file tests, the effect library and the hooks
// through which effects and cut scenes reach the scenes.
#pragma once

#include <fstream>
#include <string>

#include "effects/EffectLibrary.h"
#include "effects/EffectsExports.h"
#include "tests/effects/EffectsTestImports.h"
#include "tests/scene/SceneFileFixture.h"

class EffectSceneFixture : public SceneFileFixture {
protected:
    void SetUp() override
    {
        SceneFileFixture::SetUp();
        effectLibrary.emplace(g_EffectLibrary);
        FillEffectsTestImports();
    }
    void TearDown() override
    {
        scenes.DeleteAll();  // the nodes' instances and the scenes' sets go before the library
        effectLibrary.reset();
        SceneFileFixture::TearDown();
    }
    static std::string Bytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::optional<ScopedSingleton<EffectLibrary>> effectLibrary;
};
