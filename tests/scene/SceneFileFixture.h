// Shared set-up of tests that load and save scene files: the scene, light,
// spline and camera-node registries, the scene-file reader, and helpers to
// write and load files in the test's folder.
#pragma once

#include <fstream>
#include <optional>
#include <string>

#include "core/ScopedSingleton.h"
#include "scene/CameraNodeList.h"
#include "scene/LightList.h"
#include "scene/Scene.h"
#include "scene/SceneFile.h"
#include "scene/SceneManager.h"
#include "scene/SplineList.h"
#include "tests/scene/MeshTestSupport.h"

class SceneFileFixture : public MeshFixture {
protected:
    void SetUp() override
    {
        MeshFixture::SetUp();
        g_SceneManager = &scenes;
        g_LightList = &lights;
        splineList.emplace(g_SplineList);
        cameraNodeList.emplace(g_CameraNodeList);
        g_SceneViewState = SceneViewState();
        SaveCube("hull.kmf");
    }
    void TearDown() override
    {
        scenes.DeleteAll();
        cameraNodeList.reset();
        splineList.reset();
        lights.DeleteAll();
        g_LightList = nullptr;
        g_SceneManager = nullptr;
        g_SceneViewState = SceneViewState();
        MeshFixture::TearDown();
    }

    std::string WriteText(const std::string& name, const std::string& text)
    {
        std::ofstream(Path(name), std::ios::binary) << text;
        return name;
    }
    Scene* Load(const std::string& name)
    {
        auto* scene = new Scene(nullptr);
        scene->Load(name.c_str(), dir.string().c_str(), nullptr, nullptr, nullptr);
        return scene;
    }

    SceneManager scenes;
    LightList lights;
    std::optional<ScopedSingleton<SplineList>> splineList;
    std::optional<ScopedSingleton<CameraNodeList>> cameraNodeList;
};
