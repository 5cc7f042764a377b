// Spline: a path of control points in the node's local space (render-object
// kind 3), optionally with per-point tangents that make it a chain of cubic
// Bezier segments, read from its own binary file (.kph). Scenes draw splines
// as line strips and the editor picks them with the mouse; the game reads the
// end points of one as its play area. Splines of one file share their point
// arrays like mesh clones do, and every spline registers with the SplineList.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/FilePath.h"
#include "core/MathTypes.h"
#include "scene/RenderObject.h"

class BoundingVolume;
class MediaArchive;

// The fixed part of a spline file, little-endian as stored.
struct SplineFileHeader {
    int32_t pointCount;
    float length;
    int32_t value;
    uint8_t closed;
    uint8_t hasTangents;
    uint8_t padding[2];
    D3DXVECTOR3 position;
    D3DXQUATERNION orientation;
    D3DXVECTOR3 colour;
    float alpha;
};
static_assert(sizeof(SplineFileHeader) == 60, "spline file header is 60 bytes");

// The arrays of one spline load, shared by every spline made from it and
// freed with the last of them. Tangents are empty without tangents, the
// curve empty until tessellated.
struct SplineArrays {
    std::vector<D3DXVECTOR3> points;
    std::vector<float> fractions;
    std::vector<D3DXVECTOR3> inTangents;
    std::vector<D3DXVECTOR3> outTangents;
    std::vector<D3DXVECTOR3> curve;
};

class Spline : public RenderObject {
public:
    // A pick counts when the drawn line passes closer than this to the mouse.
    static constexpr float kPickPixels = 5.5f;
    // Each Bezier segment is drawn as this many lines.
    static constexpr int kSamplesPerSegment = 6;

    // From a file, or sharing the arrays of a registered spline of that name.
    Spline(Scene* scene, const char* fileName, const char* folder, MediaArchive* archive);
    // A clone sharing the source's arrays, with the lowest free clone index.
    Spline(const Spline& source);
    Spline(Scene* scene, const std::vector<D3DXVECTOR3>& points, int32_t value);
    Spline(Scene* scene, const std::vector<D3DXVECTOR3>& points, const std::vector<float>& fractions, float length,
           int32_t value);
    Spline& operator=(const Spline&) = delete;
    ~Spline() override;

    void Render(uint32_t flags) override;
    void Update(float) override {}
    const char* GetName() const override { return file.GetFileName(); }
    void ApplyUndoAction(const UndoRecord*, bool) override {}
    D3DXVECTOR3* GetPosition(D3DXVECTOR3* out, bool) const override;
    void SetPosition(const D3DXVECTOR3& p) override { SetLocal(position, p, kDirtyPosition); }
    D3DXQUATERNION* GetOrientation(D3DXQUATERNION* out, bool) const override;
    void SetOrientation(const D3DXQUATERNION& q) override { SetLocal(orientation, q, kDirtyOrientation); }
    void UpdateWorldMatrix(D3DXMATRIX* out) override;
    bool Save() override;
    bool SaveAs(const char* fileName) override;
    bool IsModified() const override { return false; }
    void SetModified(bool, bool) override {}
    void UpdateEditorLabel() override;
    void Apply(void*) override {}
    bool Intersect(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, bool precise, D3DXVECTOR3* hit) override;
    // A spline that has no bounds (its file did not load) is an empty box of
    // radius 0 at its origin.
    void GetBoundingBox(BoundingBox& out) const override;
    float GetBoundingRadius() const override;

    void CopyFrom(const Spline& source);
    // False when the file was found nowhere or is not a whole spline file;
    // the spline is then empty and the name is in the missing-file log.
    bool Read(const char* fileName, const char* folder, MediaArchive* archive);
    // The file's bytes; false when the data are not a whole spline.
    bool ReadFrom(const uint8_t* data, int size);
    void Tessellate();
    void ComputeBounds();
    void Draw();
    int32_t LowestFreeCloneIndex() const;

    // f from 0 (first point) to 1 (last); hint keeps the segment of the last
    // call so walking along the curve searches forward from it.
    void GetPoint(D3DXVECTOR3& out, float fraction, int& hint) const;
    void GetSegmentDirection(D3DXVECTOR3& out, int i, bool normalise) const;
    void GetFirstPoint(D3DXVECTOR3& out) const;
    void GetLastPoint(D3DXVECTOR3& out) const;

    const FilePath& GetFilePath() const { return file; }
    const FilePath* GetAssetFile() const override { return &file; }
    int32_t GetPointCount() const { return int32_t(arrays->points.size()); }
    int32_t GetCurveCount() const { return int32_t(arrays->curve.size()); }
    const D3DXVECTOR3* GetPoints() const { return DataOrNull(arrays->points); }
    const D3DXVECTOR3* GetCurve() const { return DataOrNull(arrays->curve); }
    const float* GetFractions() const { return DataOrNull(arrays->fractions); }
    bool HasTangents() const { return hasTangents != 0; }
    bool IsClosed() const { return closed != 0; }
    float GetLength() const { return length; }
    int32_t GetValue() const { return value; }
    const BoundingVolume* GetBounds() const { return bounds; }
    const void* GetShareCounter() const { return arrays.get(); }
    // The bytes SaveAs writes.
    void AppendFileBytes(std::vector<uint8_t>& out) const;
    // Writes the spline file; false when it could not be written.
    bool WriteFile(const char* fileName) const;

private:
    void InitFromPoints(const std::vector<D3DXVECTOR3>& pts, const std::vector<float>* fracs, float total,
                        int32_t storedValue);
    bool HasTangentArrays() const
    {
        const size_t n = arrays->points.size();
        return arrays->inTangents.size() == n && arrays->outTangents.size() == n;
    }
    template <class T>
    static const T* DataOrNull(const std::vector<T>& v)
    {
        return v.empty() ? nullptr : v.data();
    }
    // The polyline that is drawn and picked: the curve, else the points.
    const D3DXVECTOR3* Polyline(int& count) const;

    D3DXVECTOR3 position{0, 0, 0};
    D3DXQUATERNION orientation{0, 0, 0, 1};
    D3DXVECTOR3 colour{1, 1, 1};
    float alpha = 1.0f;
    float length = 0.0f;
    int32_t value = 0;
    uint8_t closed = 0;
    uint8_t hasTangents = 0;
    BoundingVolume* bounds = nullptr;
    FilePath file;
    // Never null: a spline without points holds an empty record.
    std::shared_ptr<SplineArrays> arrays = std::make_shared<SplineArrays>();
};
