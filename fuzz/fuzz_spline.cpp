// Spline files from arbitrary bytes: the reader must stay inside the data and
// refuse counts the bytes cannot hold; what it accepts must write back to
// bytes that read the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "scene/Spline.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    Spline spline(nullptr, std::vector<D3DXVECTOR3>{}, 0);
    if (!spline.ReadFrom(data, int(size))) return 0;
    spline.Tessellate();
    int hint = 0;
    D3DXVECTOR3 p;
    for (float f : {0.0f, 0.3f, 1.0f, 2.0f}) spline.GetPoint(p, f, hint);
    spline.GetSegmentDirection(p, spline.GetPointCount() - 1, true);
    BoundingBox box;
    spline.GetBoundingBox(box);

    std::vector<uint8_t> written;
    spline.AppendFileBytes(written);
    Spline again(nullptr, std::vector<D3DXVECTOR3>{}, 0);
    if (!again.ReadFrom(written.data(), int(written.size()))) std::abort();
    std::vector<uint8_t> rewritten;
    again.AppendFileBytes(rewritten);
    if (rewritten != written) std::abort();
    return 0;
}
