/*
 * Loads, builds, saves, draws and picks polyline or Bezier splines whose point, fraction, tangent
 * and curve arrays live in a SplineArrays block held by a shared_ptr, so clones and splines loaded
 * under an already listed name reuse one set of arrays. Every spline adds itself to the global
 * spline list when built and leaves it when destroyed, unless the list is clearing. Read and
 * ReadFrom parse a header, a stored bounding volume and the arrays; AppendFileBytes writes the
 * same layout followed by an end marker. Tessellate samples the Bezier curve into the shared
 * block, GetPoint walks the fractions, and Render culls by the bounds before Draw issues a line
 * strip.
 */
#include "scene/Spline.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstring>

#include "core/Geometry.h"
#include "core/Math.h"
#include "core/MemoryFile.h"
#include "core/MissingFileLog.h"
#include "core/Mouse.h"
#include "core/PathResolver.h"
#include "core/Messages.h"
#include "render/BoundingVolume.h"
#include "render/RenderStateCache.h"
#include "render/ShaderManager.h"
#include "scene/CameraKV.h"
#include "scene/Scene.h"
#include "scene/SceneImports.h"
#include "scene/SplineList.h"

// The file stores points as 12-byte vectors and fractions as 4-byte floats, so a point costs 16
// bytes, or 40 when in and out tangents are stored too.
static_assert(sizeof(D3DXVECTOR3) == 12 && sizeof(float) == 4, "spline arrays are stored as they lie in memory");

namespace {
constexpr int kHeaderSize = int(sizeof(SplineFileHeader));
constexpr int kFixedSize = kHeaderSize + int(BoundingVolume::kStoredSize);
// Written without its trailing null, as 10 bytes.
constexpr char kEndMarker[] = "\nend_file\n";

// The shader manager's "Collision" format: position only.
int PositionOnlyFormat()
{
    for (int i = 0; i < g_ShaderManager->GetFormatCount(); ++i)
        if (g_ShaderManager->GetFormatName(i) == "Collision") return i;
    // Falls back to format 0 when no format is named Collision.
    return 0;
}

template <class T>
std::vector<T> CopyArray(const uint8_t*& cursor, int count)
{
    // A negative count gives an empty array and leaves the cursor where it was; ReadFrom checks
    // beforehand that the bytes for the count exist.
    std::vector<T> out(size_t(std::max(count, 0)));
    if (!out.empty()) std::memcpy(out.data(), cursor, sizeof(T) * out.size());
    cursor += sizeof(T) * out.size();
    return out;
}

template <class T>
void AppendArray(std::vector<uint8_t>& out, const T* data, int count)
{
    if (!data || count <= 0) return;
    const auto* bytes = reinterpret_cast<const uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + sizeof(T) * size_t(count));
}
}  // namespace

Spline::Spline(Scene* scene_, const char* fileName, const char* folder, MediaArchive* archive)
    : RenderObject(scene_, kTypeSpline)
{
    // A spline already listed under this name is copied, sharing its arrays and file, instead of
    // being read again; only a successful read marks the file loaded.
    if (Spline* loaded = g_SplineList ? g_SplineList->FindByName(fileName) : nullptr) {
        CopyFrom(*loaded);
    } else {
        const bool read = Read(fileName, folder, archive);
        // Runs even after a failed read; it returns at once when no tangents were read.
        Tessellate();
        if (read) file.SetLoaded(1);
    }
    if (g_SplineList) g_SplineList->Add(this);
}

Spline::Spline(const Spline& source) : RenderObject(source.scene, kTypeSpline)
{
    CopyFrom(source);
    if (g_SplineList) g_SplineList->Add(this);
}

Spline::Spline(Scene* scene_, const std::vector<D3DXVECTOR3>& pts, int32_t storedValue)
    : RenderObject(scene_, kTypeSpline)
{
    // Fractions are cumulative lengths over the total: points (0,0,0), (3,0,0), (3,4,0) give a
    // total of 7 and fractions 0, 3/7, 1, while a zero total gives all zeros.
    float total = 0;
    for (size_t i = 1; i < pts.size(); ++i) total += VectorLength(pts[i] - pts[i - 1]);
    std::vector<float> fracs;
    float run = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        if (i > 0) run += VectorLength(pts[i] - pts[i - 1]);
        fracs.push_back(i == 0 || total == 0 ? 0.0f : run / total);
    }
    InitFromPoints(pts, &fracs, total, storedValue);
}

Spline::Spline(Scene* scene_, const std::vector<D3DXVECTOR3>& pts, const std::vector<float>& fracs, float total,
               int32_t storedValue)
    : RenderObject(scene_, kTypeSpline)
{
    InitFromPoints(pts, &fracs, total, storedValue);
}

void Spline::InitFromPoints(const std::vector<D3DXVECTOR3>& pts, const std::vector<float>* fracs, float total,
                            int32_t storedValue)
{
    length = total;
    value = storedValue;
    // Closed only when the first and last points are exactly equal.
    closed = !pts.empty() && pts.front() == pts.back();
    // Without matching fractions there is nothing to walk: the spline stays
    // empty rather than claiming points it does not hold.
    if (!pts.empty() && fracs && fracs->size() == pts.size()) {
        arrays->points = pts;
        arrays->fractions = *fracs;
    }
    ComputeBounds();
    if (g_SplineList) g_SplineList->Add(this);
}

Spline::~Spline()
{
    delete bounds;
    bounds = nullptr;
    if (g_SplineList && !g_SplineList->IsClearing()) g_SplineList->Remove(this);
}

void Spline::CopyFrom(const Spline& source)
{
    RenderObject::CopyFrom(source);
    position = source.position;
    orientation = source.orientation;
    colour = source.colour;
    alpha = source.alpha;
    length = source.length;
    value = source.value;
    closed = source.closed;
    hasTangents = source.hasTangents;
    // The arrays are shared, not copied, while the bounds get a copy of their own.
    arrays = source.arrays;
    delete bounds;
    bounds = source.bounds ? new BoundingVolume(*source.bounds) : nullptr;
    file = source.file;
    // The index is chosen among clones the list already holds; the constructors add this spline
    // only after CopyFrom returns.
    cloneIndex = LowestFreeCloneIndex();
}

int32_t Spline::LowestFreeCloneIndex() const
{
    ScratchVector<RenderObject*> clones;
    if (g_SplineList) g_SplineList->CollectClones(this, *clones, false);
    return LowestFreeCloneIndexOf(*clones);
}

bool Spline::Read(const char* fileName, const char* folder, MediaArchive* archive)
{
    std::unique_ptr<MemoryFile> data = OpenMediaFile(fileName, folder, archive, kMissingSpline, &file);
    if (!data) return false;
    if (ReadFrom(data->GetData(), data->GetSize())) return true;
    // Damaged data count as a missing file; nothing may share it by name.
    if (g_MissingFileLog) g_MissingFileLog->Add(kMissingSpline, fileName);
    file = FilePath();
    return false;
}

bool Spline::ReadFrom(const uint8_t* data, int size)
{
    // Arrays of its own from here on: the old ones stay with their other sharers.
    arrays = std::make_shared<SplineArrays>();
    hasTangents = 0;
    delete bounds;
    bounds = nullptr;
    // Data shorter than the header plus the stored bounds fail before any field changes, leaving
    // fresh empty arrays and no bounds.
    if (!data || size < kFixedSize) return false;
    SplineFileHeader header;
    std::memcpy(&header, data, sizeof header);
    // The counts must fit in the bytes there are: a damaged count never
    // drives an allocation or a read past the data.
    const int64_t n = header.pointCount;
    const int64_t perPoint = header.hasTangents ? 40 : 16;
    // For example, 3 points with tangents need kFixedSize + 120 bytes; the 64-bit arithmetic keeps
    // a huge count from wrapping the check.
    if (n < 0 || kFixedSize + n * perPoint > int64_t(size)) return false;

    length = header.length;
    value = header.value;
    closed = header.closed;
    hasTangents = header.hasTangents;
    position = header.position;
    orientation = header.orientation;
    colour = header.colour;
    alpha = header.alpha;
    bounds = new BoundingVolume();
    // The stored bounds sit right after the header; the arrays follow in the order points,
    // fractions, in tangents, out tangents.
    bounds->Read(data + kHeaderSize, BoundingVolume::kStoredSize);
    const uint8_t* cursor = data + kFixedSize;
    SplineArrays& a = *arrays;
    a.points = CopyArray<D3DXVECTOR3>(cursor, header.pointCount);
    a.fractions = CopyArray<float>(cursor, header.pointCount);
    if (hasTangents) {
        a.inTangents = CopyArray<D3DXVECTOR3>(cursor, header.pointCount);
        a.outTangents = CopyArray<D3DXVECTOR3>(cursor, header.pointCount);
    }
    return true;
}

void Spline::AppendFileBytes(std::vector<uint8_t>& out) const
{
    SplineFileHeader header{};
    const SplineArrays& a = *arrays;
    // The point count comes from the live arrays.
    header.pointCount = GetPointCount();
    header.length = length;
    header.value = value;
    header.closed = closed;
    header.hasTangents = hasTangents;
    header.position = position;
    header.orientation = orientation;
    header.colour = colour;
    header.alpha = alpha;
    const auto* bytes = reinterpret_cast<const uint8_t*>(&header);
    out.insert(out.end(), bytes, bytes + sizeof header);
    (bounds ? *bounds : BoundingVolume()).AppendTo(out);
    const int n = GetPointCount();
    AppendArray(out, GetPoints(), n);
    AppendArray(out, GetFractions(), n);
    // Tangents are written only when the flag is set and the tangent arrays exist.
    if (hasTangents && HasTangentArrays()) {
        AppendArray(out, a.inTangents.data(), n);
        AppendArray(out, a.outTangents.data(), n);
    }
    out.insert(out.end(), kEndMarker, kEndMarker + sizeof kEndMarker - 1);
}

bool Spline::WriteFile(const char* fileName) const
{
    // A null or empty name writes nothing and reports failure, which is also what Save gives for
    // an empty path.
    if (!fileName || !fileName[0]) return false;
    std::vector<uint8_t> bytes;
    AppendFileBytes(bytes);
    return WriteWholeFile(fileName, bytes.data(), bytes.size());
}

bool Spline::SaveAs(const char* fileName) { return WriteFile(fileName); }

bool Spline::Save() { return SaveAs(file.GetFullPath()); }

void Spline::Tessellate()
{
    if (!hasTangents || GetPointCount() < 1 || !HasTangentArrays()) return;
    // The curve follows from the shared points and tangents, so every
    // sharer may keep the one made here.
    SplineArrays& a = *arrays;
    const std::vector<D3DXVECTOR3>& points = a.points;
    const int n = int(points.size());
    // S samples per segment plus one closing point: with 3 points this is 2S + 1 entries, the last
    // set exactly to the final point, and a single point gives one entry.
    a.curve.resize(size_t(kSamplesPerSegment * (n - 1) + 1));
    for (int i = 0; i + 1 < n; ++i)
        for (int j = 0; j < kSamplesPerSegment; ++j)
            a.curve[size_t(kSamplesPerSegment * i + j)] =
                Bezier3D(points[i], points[i + 1], points[i] + a.outTangents[i], points[i + 1] + a.inTangents[i + 1],
                         float(j) / float(kSamplesPerSegment));
    a.curve.back() = points[size_t(n - 1)];
}

void Spline::ComputeBounds()
{
    delete bounds;
    bounds = nullptr;
    const std::vector<D3DXVECTOR3>& points = arrays->points;
    if (points.empty()) return;
    bounds = new BoundingVolume();
    D3DXVECTOR3& hi = bounds->box.maximum;
    D3DXVECTOR3& lo = bounds->box.minimum;
    // Both corners start at the first point, so the box never includes the origin unless a point
    // does.
    hi = lo = points[0];
    for (const D3DXVECTOR3& p : points) {
        hi = D3DXVECTOR3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        lo = D3DXVECTOR3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
    }
    bounds->centre = (hi + lo) * 0.5f;
    // The radius reaches a corner of the box, so the sphere encloses the whole box.
    bounds->radius = VectorLength(hi - bounds->centre);
}

void Spline::GetPoint(D3DXVECTOR3& out, float f, int& hint) const
{
    const std::vector<D3DXVECTOR3>& points = arrays->points;
    const std::vector<float>& fractions = arrays->fractions;
    const int n = int(points.size());
    // Mismatched arrays give the origin instead of reading past either array.
    if (n < 1 || fractions.size() != points.size()) {
        out = D3DXVECTOR3(0, 0, 0);
        return;
    }
    if (n == 1) {
        out = points[0];
        return;
    }
    // The hint carries the segment between calls, so a caller sampling forward resumes where it
    // stopped, and a fraction below the hint's start rescans from 0; with fractions 0, 0.5, 1 and
    // f 0.75 the hint becomes 1 and u is 0.5.
    if (hint < 0 || hint >= n) hint = 0;
    if (f < fractions[hint]) hint = 0;
    while (hint < n - 2 && f >= fractions[hint + 1]) ++hint;
    const int h = hint;
    const float span = fractions[h + 1] - fractions[h];
    // Equal neighbouring fractions give u 0 and avoid a division by zero.
    const float u = span != 0 ? (f - fractions[h]) / span : 0.0f;
    if (hasTangents && HasTangentArrays())
        out = Bezier3D(points[h], points[h + 1], points[h] + arrays->outTangents[h],
                       points[h + 1] + arrays->inTangents[h + 1], u);
    else
        out = points[h] + (points[h + 1] - points[h]) * u;
}

void Spline::GetSegmentDirection(D3DXVECTOR3& out, int i, bool normalise) const
{
    // A single point has no direction.
    const std::vector<D3DXVECTOR3>& points = arrays->points;
    const int n = int(points.size());
    if (n < 2) {
        out = D3DXVECTOR3(0, 0, 0);
        return;
    }
    // The last index uses the segment that leads into it, so every index in range has a direction.
    i = std::clamp(i, 0, n - 1);
    out = i + 1 < n ? points[i + 1] - points[i] : points[i] - points[i - 1];
    if (normalise) out = VectorNormalize(out);
}

void Spline::GetFirstPoint(D3DXVECTOR3& out) const
{
    out = arrays->points.empty() ? D3DXVECTOR3(0, 0, 0) : arrays->points.front();
}

void Spline::GetLastPoint(D3DXVECTOR3& out) const
{
    out = arrays->points.empty() ? D3DXVECTOR3(0, 0, 0) : arrays->points.back();
}

D3DXVECTOR3* Spline::GetPosition(D3DXVECTOR3* out, bool) const
{
    *out = position;
    return out;
}

D3DXQUATERNION* Spline::GetOrientation(D3DXQUATERNION* out, bool) const
{
    *out = orientation;
    return out;
}

void Spline::UpdateWorldMatrix(D3DXMATRIX* out)
{
    FinishWorldMatrix(MatrixFromPositionOrientation(&position, &orientation), out);
    // The bounds follow the matrix just built, taken from the output when one is passed.
    if (bounds) bounds->Transform(out ? *out : world);
}

void Spline::GetBoundingBox(BoundingBox& out) const { out = bounds ? bounds->box : BoundingBox{{0, 0, 0}, {0, 0, 0}}; }

float Spline::GetBoundingRadius() const { return bounds ? bounds->radius : 0.0f; }

void Spline::Render(uint32_t)
{
    CameraKV* camera = scene ? scene->GetCamera() : nullptr;
    // Culling is redone only when the view has changed or the spline is dirty; otherwise the
    // earlier frustum test stands.
    const bool recull = (camera && camera->IsViewChanged()) || dirty != 0;
    if (dirty) UpdateWorldMatrix(nullptr);
    // A spline whose file did not load has no bounds and is never drawn.
    if (!bounds) return;
    if (recull && camera) bounds->TestFrustum(camera->GetFrustum());
    if (visible && bounds->IsInView()) Draw();
}

const D3DXVECTOR3* Spline::Polyline(int& count) const
{
    // The tessellated curve is used for drawing and picking when present, otherwise the raw
    // points.
    const std::vector<D3DXVECTOR3>& line = arrays->curve.empty() ? arrays->points : arrays->curve;
    count = int(line.size());
    return DataOrNull(line);
}

void Spline::Draw()
{
    if (GetPointCount() < 2) return;
    int count = 0;
    const D3DXVECTOR3* line = Polyline(count);
    if (!line || count < 2 || !g_RenderStateCache) return;
    RenderStateCache& rs = *g_RenderStateCache;
    rs.SetWorldTransform(&world);
    // Depth test and write are on, alpha test is off, and both texture stages are empty.
    rs.SetZEnable(D3DZB_TRUE);
    rs.SetZWriteEnable(1);
    rs.SetZFunc(D3DCMP_LESSEQUAL);
    rs.SetAlphaTest(false, 0, 0);
    rs.SetColorOp(0, D3DTOP_SELECTARG1);
    rs.SetColorArg1(0, D3DTA_DIFFUSE);
    rs.SetColorOp(1, D3DTOP_DISABLE);
    rs.SetTexture(0, nullptr);
    rs.SetTexture(1, nullptr);
    // Lines carry no colour of their own: it comes from the material.
    rs.SetMaterialEmissiveVec(colour, alpha);
    if (g_ShaderManager) g_ShaderManager->SetVertexFormat(PositionOnlyFormat());
    // count points make count - 1 lines.
    rs.DrawPrimitiveUP(D3DPT_LINESTRIP, UINT(count - 1), line, sizeof(D3DXVECTOR3));
}

bool Spline::Intersect(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, bool precise, D3DXVECTOR3* hit)
{
    // Without bounds or a line there is nothing to pick; an empty box at the
    // origin must not catch rays.
    if (!bounds || GetPointCount() < 2) return false;
    // A coarse test against the bounds; without precise picking its result is final.
    bool found = IntersectBounds(origin, direction, hit);
    if (!found || !precise) return found;

    CameraKV* camera = scene ? scene->GetCamera() : nullptr;
    if (!camera || !g_Mouse) return false;
    D3DXVECTOR2 mouse(0, 0);
    g_Mouse->GetPosition(mouse.x, mouse.y);
    const IntSize layout = g_Mouse->GetLayoutSize();

    const D3DXMATRIX inverse = MatrixInverse(world);
    const D3DXVECTOR3 a = VectorTransformCoord(origin, inverse);
    // The ray is moved into the spline's local space and cut to a segment 10000 units long, so it
    // can be measured against each line segment.
    const D3DXVECTOR3 b = a + VectorTransformNormal(direction, inverse) * 10000.0f;
    int count = 0;
    const D3DXVECTOR3* line = Polyline(count);
    float best = FLT_MAX;
    D3DXVECTOR3 nearest = line[0];
    // nearest keeps the point that SegmentSegmentDistance reports for the closest pair across all
    // segments.
    for (int k = 0; k + 1 < count; ++k) {
        D3DXVECTOR3 c;
        const float d = SegmentSegmentDistance(line[k], line[k + 1], a, b, &c);
        if (d < best) {
            best = d;
            nearest = c;
        }
    }
    const D3DXVECTOR3 w = VectorTransformCoord(nearest, world);
    // The hit counts only if that point, projected to the screen, lies within kPickPixels of the
    // mouse; squared lengths are compared, so no square root is needed.
    const D3DXVECTOR2 s = ProjectToScreen(w, camera->GetView(), camera->GetProjection(), layout);
    const D3DXVECTOR2 offset = s - mouse;
    found = offset.x * offset.x + offset.y * offset.y < kPickPixels * kPickPixels;
    if (found && hit) *hit = w;
    return found;
}

void Spline::UpdateEditorLabel()
{
    char title[300];
    // A trailing asterisk marks unsaved changes.
    std::snprintf(title, sizeof title, file.IsModified() ? "%s* (Spline)" : "%s (Spline)", file.GetFileName());
    SetMainWindowTitle(title);
}
