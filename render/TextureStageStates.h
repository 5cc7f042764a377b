// TextureStageStates: the numbers of the texture-stage states and their
// values that mesh texture stages set. They are the device's own numbers, so
// a recorded stage set-up means the same to the device layer and in tests.
#pragma once

#include <cstdint>

namespace tss {
// Stage state kinds.
enum State : uint32_t {
    ColorOp = 1,
    ColorArg1 = 2,
    ColorArg2 = 3,
    AlphaOp = 4,
    AlphaArg1 = 5,
    AlphaArg2 = 6,
    TexCoordIndex = 11,
    AddressU = 13,
    AddressV = 14,
    MinFilter = 17,
    MaxAnisotropy = 21,
    TextureTransformFlags = 24,
    AddressW = 25,
};
// Operations.
enum Op : uint32_t {
    Disable = 1,
    SelectArg1 = 2,
    Modulate = 4,
    AddSigned = 8,
    Subtract = 10,
    AddSmooth = 11,
    BlendDiffuseAlpha = 12,
    BlendTextureAlpha = 13,
    BlendTextureAlphaPM = 15,
    BlendCurrentAlpha = 16,
};
// Arguments.
enum Arg : uint32_t { Diffuse = 0, Current = 1, Texture = 2, TFactor = 3 };
// Texture-coordinate generation, or'ed into TexCoordIndex.
enum TexCoordGen : uint32_t {
    PassThru = 0,
    CameraSpaceNormal = 0x10000,
    CameraSpacePosition = 0x20000,
    CameraSpaceReflectionVector = 0x30000,
};
enum TransformFlags : uint32_t { TransformDisable = 0, Count2 = 2, Count3 = 3 };
enum Address : uint32_t { Wrap = 1, Mirror = 2, Clamp = 3 };
enum Filter : uint32_t { Point = 1, Linear = 2, Anisotropic = 3 };
}  // namespace tss
