// Where a back buffer of one size shows inside a window of another: scaled to
// fit with its aspect ratio kept, centred, black bars filling the rest. The
// device's present and the mouse mapping both use it, so a click lands on the
// pixel that is shown under the cursor.
#pragma once

struct LetterboxRect {
    int x = 0, y = 0;  // top-left corner in window pixels, from the top
    int width = 0, height = 0;
};

// The picture's rectangle in a window of windowWidth x windowHeight; the whole
// window when either size is not positive.
LetterboxRect FitLetterbox(int windowWidth, int windowHeight, int backBufferWidth, int backBufferHeight);

// A window position in back-buffer pixels. Positions over the bars clamp to
// the picture's edge (0 or the back buffer's width/height); positions outside
// the window keep going past the edge, so a cursor that left reads as beyond it.
void WindowToBackBuffer(int windowWidth, int windowHeight, int backBufferWidth, int backBufferHeight, int windowX,
                        int windowY, int& x, int& y);
