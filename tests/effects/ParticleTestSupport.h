// Shared set-up of the particle tests: a private current folder, the
// missing-file log, the particle and scene registries, and helpers that
// write ".kps" files and build systems in code.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/MemoryFile.h"
#include "core/MissingFileLog.h"
#include "core/ScopedSingleton.h"
#include "core/Utilities.h"
#include "effects/ParticleExports.h"
#include "effects/Particles.h"
#include "effects/ParticlesManager.h"
#include "scene/SceneManager.h"
#include "tests/core/MediaFixture.h"
#include "tests/effects/EffectsTestImports.h"

// A reader over a copy of the bytes.
inline std::unique_ptr<MemoryFile> ParticleFileOf(const std::string& bytes)
{
    auto* data = new uint8_t[bytes.size() + 1];
    std::memcpy(data, bytes.data(), bytes.size());
    return std::make_unique<MemoryFile>(data, int(bytes.size()));
}

template <class T>
std::string RawBytes(const std::vector<T>& v)
{
    return std::string(reinterpret_cast<const char*>(v.data()), sizeof(T) * v.size());
}

// A system curve line: key, count, one space, the raw keys, LF.
inline std::string SystemCurveLine(const char* key, const std::vector<SystemKey>& keys)
{
    return std::string(key) + " " + std::to_string(keys.size()) + " " + RawBytes(keys) + "\n";
}

inline std::string ParticleCurveLine(const char* key, const std::vector<ParticleKey>& keys, int rate = 10,
                                     int shared = 0)
{
    return std::string(key) + " " + std::to_string(keys.size()) + " " + std::to_string(rate) + " " +
        std::to_string(shared) + " " + RawBytes(keys) + "\n";
}

class ParticleTest : public MediaFolderTest {
protected:
    void SetUp() override
    {
        MediaFolderTest::SetUp();
        SetRandomSeed(7);
        missingFileLog.emplace(g_MissingFileLog);
        sceneManager.emplace(g_SceneManager);
        particlesManager.emplace(g_ParticlesManager);
        FillEffectsTestImports();
    }

    // A node read from the text in memory, registered with the manager.
    Particles* FromText(const std::string& text, Scene* scene = nullptr)
    {
        auto* p = new Particles(scene, static_cast<RenderTexture*>(nullptr), "mem.kps");
        auto file = ParticleFileOf(text);
        p->Load(*file, nullptr, nullptr);
        return p;
    }

    // A system of max records with the given emission and settings lines.
    static std::string SystemText(int max, const std::string& extra)
    {
        return "$max " + std::to_string(max) + "\n" + extra + "end_file\n";
    }

    std::optional<ScopedSingleton<MissingFileLog>> missingFileLog;
    std::optional<ScopedSingleton<SceneManager>> sceneManager;
    std::optional<ScopedSingleton<ParticlesManager>> particlesManager;
};
