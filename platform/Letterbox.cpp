/*
 * Computes the centred, aspect-kept rectangle that a back buffer fills inside a window, and maps
 * window positions back into back-buffer pixels through that rectangle. WindowToBackBuffer calls
 * FitLetterbox once, then maps each axis on its own with MapAxis against the rectangle's position
 * and size on that axis.
 */
#include "platform/Letterbox.h"

#include <algorithm>
#include <cstdint>

LetterboxRect FitLetterbox(int windowWidth, int windowHeight, int backBufferWidth, int backBufferHeight)
{
    LetterboxRect r{0, 0, windowWidth, windowHeight};
    if (windowWidth <= 0 || windowHeight <= 0 || backBufferWidth <= 0 || backBufferHeight <= 0) return r;
    // Compare the aspect ratios without rounding: the wider side gets bars.
    const int64_t wide = int64_t(windowWidth) * backBufferHeight, tall = int64_t(windowHeight) * backBufferWidth;
    if (wide > tall) {
        // Example: a 1920x1080 window and an 800x600 back buffer give wide 1152000 > tall 864000,
        // so width = (864000 + 300) / 600 = 1440 and x = 240; adding half the divisor rounds to
        // nearest.
        r.width = int((int64_t(backBufferWidth) * windowHeight + backBufferHeight / 2) / backBufferHeight);
        r.x = (windowWidth - r.width) / 2;
    } else if (wide < tall) {
        r.height = int((int64_t(backBufferHeight) * windowWidth + backBufferWidth / 2) / backBufferWidth);
        r.y = (windowHeight - r.height) / 2;
    }
    return r;
}

namespace {

int MapAxis(int position, int windowSize, int picturePos, int pictureSize, int backBufferSize)
{
    if (windowSize <= 0 || backBufferSize <= 0 || pictureSize <= 0) return position;
    // Over a bar: the picture's nearest edge.
    if (position >= 0 && position < windowSize) position = std::clamp(position, picturePos, picturePos + pictureSize);
    return int(int64_t(position - picturePos) * backBufferSize / pictureSize);
}

}  // namespace

void WindowToBackBuffer(int windowWidth, int windowHeight, int backBufferWidth, int backBufferHeight, int windowX,
                        int windowY, int& x, int& y)
{
    const LetterboxRect r = FitLetterbox(windowWidth, windowHeight, backBufferWidth, backBufferHeight);
    x = MapAxis(windowX, windowWidth, r.x, r.width, backBufferWidth);
    y = MapAxis(windowY, windowHeight, r.y, r.height, backBufferHeight);
}
