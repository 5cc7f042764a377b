// The registries and the main camera a scene host runs with, without a
// window: the scene and light registries, the form manager, the physics
// world and the camera, each set into its global for the test.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "app/SceneEditor.h"
#include "physics/PhysicsWorld.h"
#include "scene/CameraKV.h"
#include "scene/LightList.h"
#include "scene/SceneManager.h"
#include "ui/UIFormManager.h"

class HostFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_SceneManager = &scenes;
        g_LightList = &lights;
        g_UIFormManager = &forms;
        g_PhysicsWorld = &physics;
        g_CameraKV = &mainCamera;
        g_CurrentCamera = &mainCamera;
    }
    void TearDown() override
    {
        host.reset();
        scenes.DeleteAll();
        lights.DeleteAll();
        g_SceneManager = nullptr;
        g_LightList = nullptr;
        g_UIFormManager = nullptr;
        g_PhysicsWorld = nullptr;
        g_CameraKV = nullptr;
        g_CurrentCamera = nullptr;
    }
    SceneManager scenes;
    LightList lights;
    UIFormManager forms;
    PhysicsWorld physics;
    CameraKV mainCamera{nullptr, 4.0f / 3.0f};
    std::unique_ptr<SceneEditor> host;
};
