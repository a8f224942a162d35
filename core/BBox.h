// Axis-aligned box kept consistent as position, size, corners and pivot; tests, grid cells, saving.
#pragma once

#include "core/SaveVersion.h"
#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class IByteStream;

class BBox
{
public:
    // Width and height of a world grid cell, in world units.
    static constexpr int kCellSize = 60;

    // File versions that changed the stored form.
    static constexpr int32_t kVersionCorners = SaveVersion::kBoxCorners;
    static constexpr int32_t kVersionPivot = SaveVersion::kBoxPivot;

    // Debug outlines are drawn by the layer that owns drawing and zoom; core only computes the
    // rectangle. A drawer takes x, y, width and height; without one nothing is drawn.
    using OutlineDrawer = void (*)(float x, float y, float width, float height);
    // The current view zoom; without a source the zoom is 1.
    using ZoomSource = float (*)();
    static void SetOutlineDrawer(OutlineDrawer drawer);
    static void SetZoomSource(ZoomSource source);
    static float CurrentZoom();

    BBox() = default;
    BBox(const vec2f& position, const vec2f& size, const vec2f& pivot);

    static BBox FromCornerSize(const vec2f& corner, const vec2f& size);
    static BBox FromPoints(const vec2f& a, const vec2f& b);

    void InitFromPositionSize(const vec2f& position, const vec2f& size);
    // Clears extent and validity; the pivot stays.
    void Reset();
    void SetPosition(const vec2f& position);
    void SetPosition(float x, float y) { SetPosition(vec2f(x, y)); }
    void SetSize(const vec2f& size);
    void SetSize(float width, float height) { SetSize(vec2f(width, height)); }
    void SetPivot(const vec2f& pivot);
    void SetPivot(float x, float y) { SetPivot(vec2f(x, y)); }
    void SetMinMax(const vec2f& min, const vec2f& max);
    void Translate(const vec2f& delta);
    void Translate(float dx, float dy) { Translate(vec2f(dx, dy)); }
    void Expand(const vec2f& point);
    void ExpandToBox(const BBox& other);

    // Edges inclusive; a box without width or height contains nothing.
    bool Contains(const vec2f& point) const;
    // Touching edges intersect.
    bool Intersects(const BBox& other) const;
    // Strict overlap; fills each component of depth that is exactly 0 with the smaller
    // penetration on that axis and leaves the others as given.
    bool Overlap(const BBox& other, vec2f& depth) const;
    bool IntersectsSegment(const vec2f& p1, const vec2f& p2) const;
    bool IsZero() const;

    // Grid cells (column, row) appended to a caller's list. The first three return whether the
    // list holds anything afterwards.
    bool GetCells(std::vector<vec2i>& cells) const;
    bool GetInsetCells(std::vector<vec2i>& cells, const vec2f& inset) const;
    bool GetBorderCells(std::vector<vec2i>& cells) const;
    void GetSideCells(const vec2i& direction, std::vector<vec2i>& columnCells, std::vector<vec2i>& rowCells) const;
    // The cell index of one coordinate: rounded to the nearest whole unit, then divided by the
    // cell size with truncation toward zero.
    static int32_t CellOf(float v);

    // Values are little-endian floats; false when a value did not move whole.
    bool Save(IByteStream& stream) const;
    // Reads the form stored by a file of the given version.
    bool Load(IByteStream& stream, int32_t version);

    void Draw(float offsetX, float offsetY, bool applyZoom) const;
    void DrawScaled(float offsetX, float offsetY, float scale, bool applyZoom) const;

    const vec2f& GetPosition() const { return m_position; }
    const vec2f& GetSize() const { return m_size; }
    const vec2f& GetMin() const { return m_min; }
    const vec2f& GetMax() const { return m_max; }
    const vec2f& GetPivot() const { return m_pivot; }
    float GetWidth() const { return m_size.x; }
    float GetHeight() const { return m_size.y; }
    bool IsValid() const { return m_valid; }

private:
    void CornersFromPosition();
    void PositionFromCorners();

    vec2f m_position;
    vec2f m_size;
    vec2f m_min;
    vec2f m_max;
    vec2f m_pivot{0.5f, 0.5f};
    bool m_valid = false;
};
