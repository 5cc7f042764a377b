// OffscreenDevice: a graphics device on its own hidden GL window, for tools,
// tests and benchmarks that draw without the program's main window; with it
// the hidden GL window alone, and the plain GL quad loop the 2-D benchmarks
// measure the renderer against.
#pragma once

#include "platform/GraphicsDevice.h"

struct SDL_Window;

// Keeps every library loaded so far, the GL driver's that the window's GL
// dispatch chose among them, loaded until exit: a sanitizer build's leak
// report then names them (see tests/lsan.supp), and a window made again does
// not load the driver again. The window makers call it once their window is
// made.
void KeepGLDriversMapped();

// Starts SDL's video (once), sets the device's GL attributes and opens a
// hidden GL window of the given size; null when that fails.
SDL_Window* CreateGLWindow(const char* title, int width, int height);
void DestroyGLWindow(SDL_Window* window);

// A device on its own hidden window, deleted together.
class OffscreenDevice {
public:
    OffscreenDevice(int width, int height);
    ~OffscreenDevice();
    OffscreenDevice(const OffscreenDevice&) = delete;
    OffscreenDevice& operator=(const OffscreenDevice&) = delete;
    GraphicsDevice* Device() const { return ownDevice; }
    D3DPRESENT_PARAMETERS Parameters() const;

private:
    SDL_Window* hiddenWindow = nullptr;
    GraphicsDevice* ownDevice = nullptr;
};

// Plain GL drawing textured quads (x, y, width, height in back-buffer
// pixels, blended) that share one texture and one texture rectangle (uv:
// left, top, right, bottom), in one indexed draw: the baseline the
// renderer's 2-D path is measured against. Nearest texels unless linear
// (then filtered as the renderer's default stage does: linear, and linear
// between mip levels where the texture has them). Leaves GL state changed
// behind the device's back, so the device must not be used for drawing
// afterwards.
void DrawQuadsDirectGL(GraphicsDevice* device, GraphicsTexture* texture, const float* xywh, const float uv[4],
                       int count, bool linear);
