// Bounding box: editing, tests, grid cells, saving and debug outlines.
#include "core/BBox.h"

#include "core/FileUtils.h"
#include "core/SegmentsIntersect.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace
{
// Both hooks start out empty. Without a drawer DrawScaled returns at once, and without a zoom
// source CurrentZoom answers 1.
BBox::OutlineDrawer s_outlineDrawer = nullptr;
BBox::ZoomSource s_zoomSource = nullptr;

// The float's bit pattern is stored, not a converted number, so ReadFloat gets back exactly the
// same value. On a failed read the target keeps its old value.
bool WriteFloat(IByteStream& stream, float value)
{
    return FileUtils::WriteRaw32(stream, std::bit_cast<uint32_t>(value));
}

bool ReadFloat(IByteStream& stream, float& value)
{
    uint32_t bits = 0;
    if (!FileUtils::ReadRaw32(stream, bits))
        return false;
    value = std::bit_cast<float>(bits);
    return true;
}
} // namespace

void BBox::SetOutlineDrawer(OutlineDrawer drawer) { s_outlineDrawer = drawer; }

void BBox::SetZoomSource(ZoomSource source) { s_zoomSource = source; }

float BBox::CurrentZoom() { return s_zoomSource ? s_zoomSource() : 1.0f; }

BBox::BBox(const vec2f& position, const vec2f& size, const vec2f& pivot)
    : m_position(position), m_size(size), m_pivot(pivot), m_valid(true)
{
    CornersFromPosition();
}

BBox BBox::FromCornerSize(const vec2f& corner, const vec2f& size)
{
    BBox box;
    box.m_min = corner;
    box.m_max = corner + size;
    box.m_size = size;
    box.m_position = corner + size * 0.5f;
    box.m_valid = true;
    return box;
}

BBox BBox::FromPoints(const vec2f& a, const vec2f& b)
{
    BBox box;
    box.Expand(a);
    box.Expand(b);
    return box;
}

void BBox::InitFromPositionSize(const vec2f& position, const vec2f& size)
{
    m_pivot = {0.5f, 0.5f};
    m_position = position;
    m_size = size;
    m_valid = true;
    CornersFromPosition();
}

// The pivot survives a reset; only InitFromPositionSize, SetPivot and Load replace it on an
// existing box.
void BBox::Reset()
{
    m_position = m_size = m_min = m_max = {};
    m_valid = false;
}

void BBox::SetPosition(const vec2f& position)
{
    if (position == m_position)
        return;
    m_position = position;
    CornersFromPosition();
}

void BBox::SetSize(const vec2f& size)
{
    // An unchanged size returns before m_valid is set, so setting a zero size on a reset box
    // leaves it invalid.
    if (size == m_size)
        return;
    m_size = size;
    m_valid = true;
    CornersFromPosition();
}

// The position stays put and the corners move around it: at position 10 with size 4, pivot 0 spans
// 10 to 14 and pivot 0.5 spans 8 to 12.
void BBox::SetPivot(const vec2f& pivot)
{
    m_pivot = pivot;
    CornersFromPosition();
}

// The corners are taken as given, without sorting, so min must not exceed max or the size turns
// negative. The position is derived again from the kept pivot.
void BBox::SetMinMax(const vec2f& min, const vec2f& max)
{
    m_min = min;
    m_max = max;
    PositionFromCorners();
    m_valid = true;
}

void BBox::Translate(const vec2f& delta)
{
    m_position = m_position + delta;
    CornersFromPosition();
}

void BBox::Expand(const vec2f& point)
{
    // The first point makes a box of zero size. Contains is false for such a flat box, so the next
    // point takes the growing branch: (0,0) then (4,2) gives a size of (4,2).
    if (!m_valid)
    {
        m_min = m_max = m_position = point;
        m_size = {};
    }
    else if (!Contains(point))
    {
        m_min = {std::min(m_min.x, point.x), std::min(m_min.y, point.y)};
        m_max = {std::max(m_max.x, point.x), std::max(m_max.y, point.y)};
        PositionFromCorners();
    }
    m_valid = true;
}

void BBox::ExpandToBox(const BBox& other)
{
    Expand(other.m_min);
    Expand(other.m_max);
}

// The edges count as inside, but a box with no width or no height contains nothing, not even its
// own corner.
bool BBox::Contains(const vec2f& point) const
{
    return m_min.x <= point.x && point.x <= m_max.x && m_min.y <= point.y && point.y <= m_max.y && m_size.x != 0.0f &&
           m_size.y != 0.0f;
}

// Boxes that merely share an edge intersect here, whereas Overlap demands a common area.
bool BBox::Intersects(const BBox& other) const
{
    return !(other.m_min.x > m_max.x || m_min.x > other.m_max.x || other.m_min.y > m_max.y || m_min.y > other.m_max.y);
}

bool BBox::Overlap(const BBox& other, vec2f& depth) const
{
    if (other.m_min.x >= m_max.x || m_min.x >= other.m_max.x || other.m_min.y >= m_max.y || m_min.y >= other.m_max.y)
        return false;
    // Only an axis that comes in as zero is filled, so a caller testing several boxes with one
    // depth keeps the first value found; zero it beforehand for a fresh result. Spans 0 to 10 and
    // 8 to 20 give min(10 - 8, 20 - 0) = 2.
    if (depth.x == 0.0f)
        depth.x = std::min(m_max.x - other.m_min.x, other.m_max.x - m_min.x);
    if (depth.y == 0.0f)
        depth.y = std::min(m_max.y - other.m_min.y, other.m_max.y - m_min.y);
    return true;
}

bool BBox::IntersectsSegment(const vec2f& p1, const vec2f& p2) const
{
    // Cheap rejection first: a segment whose own bounds miss the box cannot touch it.
    if (m_max.x < std::min(p1.x, p2.x) || m_min.x > std::max(p1.x, p2.x) || m_max.y < std::min(p1.y, p2.y) ||
        m_min.y > std::max(p1.y, p2.y))
        return false;
    if (Contains(p2) || Contains(p1))
        return true;
    // A segment passing through the box with both ends outside meets at least two edges, so the
    // bottom edge b-c needs no test of its own.
    const vec2f a(m_min.x, m_min.y);
    const vec2f b(m_min.x, m_max.y);
    const vec2f c(m_max.x, m_max.y);
    const vec2f d(m_max.x, m_min.y);
    // Left edge, right edge, top edge, then the diagonal.
    return SegmentsIntersect(p1, p2, a, b) || SegmentsIntersect(p1, p2, d, c) || SegmentsIntersect(p1, p2, a, d) ||
           SegmentsIntersect(p1, p2, a, c);
}

bool BBox::IsZero() const { return m_size == vec2f() && m_position == vec2f(); }

int32_t BBox::CellOf(float v)
{
    // Halves round upwards: 2.5 becomes 3 and -2.5 becomes -2.
    const float rounded = std::floor(v + 0.5f);
    // Coordinates beyond the integer range (or not a number) would make the conversion undefined.
    constexpr float kLimit = 2147483520.0f;
    // Stays 0 for a value that is not a number, since that fails all three comparisons below.
    int32_t whole = 0;
    if (rounded >= kLimit)
        whole = static_cast<int32_t>(kLimit);
    else if (rounded <= -kLimit)
        whole = -static_cast<int32_t>(kLimit);
    else if (rounded == rounded)
        whole = static_cast<int32_t>(rounded);
    return whole / kCellSize;
}

bool BBox::GetCells(std::vector<vec2i>& cells) const { return GetInsetCells(cells, vec2f()); }

bool BBox::GetInsetCells(std::vector<vec2i>& cells, const vec2f& inset) const
{
    // The extra unit makes a box that starts exactly on a cell boundary include the cell before
    // it: a left edge at 2 * kCellSize starts at column 1.
    const int32_t c0 = CellOf(m_min.x + inset.x - 1.0f);
    const int32_t c1 = CellOf(m_max.x - inset.x);
    const int32_t r0 = CellOf(m_min.y + inset.y - 1.0f);
    const int32_t r1 = CellOf(m_max.y - inset.y);
    for (int32_t r = r0; r <= r1; ++r)
        for (int32_t c = c0; c <= c1; ++c)
            cells.emplace_back(c, r);
    // Cells are appended, so the result is also true when the list already held some. An inset
    // that crosses the box's middle can add none.
    return !cells.empty();
}

bool BBox::GetBorderCells(std::vector<vec2i>& cells) const
{
    const int32_t c0 = CellOf(m_min.x - 1.0f);
    const int32_t c1 = CellOf(m_max.x);
    const int32_t r0 = CellOf(m_min.y - 1.0f);
    const int32_t r1 = CellOf(m_max.y);
    // The two outer columns take the corners, and the rows below skip them. Columns 1 to 3 and
    // rows 1 to 2 give 4 + 2 = 6 cells. A box within a single column lists its cells twice.
    for (int32_t r = r0; r <= r1; ++r)
    {
        cells.emplace_back(c0, r);
        cells.emplace_back(c1, r);
    }
    for (int32_t c = c0 + 1; c < c1; ++c)
    {
        cells.emplace_back(c, r0);
        cells.emplace_back(c, r1);
    }
    return !cells.empty();
}

void BBox::GetSideCells(const vec2i& direction, std::vector<vec2i>& columnCells, std::vector<vec2i>& rowCells) const
{
    // Widened by one unit on both sides, so the cells just beyond a touching edge are found. Only
    // the sign of direction matters, and a diagonal one puts the shared corner cell in both lists.
    const int32_t c0 = CellOf(m_min.x - 1.0f);
    const int32_t c1 = CellOf(m_max.x + 1.0f);
    const int32_t r0 = CellOf(m_min.y - 1.0f);
    const int32_t r1 = CellOf(m_max.y + 1.0f);
    if (direction.x != 0)
    {
        const int32_t c = direction.x < 0 ? c0 : c1;
        for (int32_t r = r0; r <= r1; ++r)
            columnCells.emplace_back(c, r);
    }
    if (direction.y != 0)
    {
        const int32_t r = direction.y < 0 ? r0 : r1;
        for (int32_t c = c0; c <= c1; ++c)
            rowCells.emplace_back(c, r);
    }
}

// Size and position are not written, because Load derives them from the corners and the pivot.
bool BBox::Save(IByteStream& stream) const
{
    bool ok = WriteFloat(stream, m_min.x) && WriteFloat(stream, m_min.y);
    ok = ok && WriteFloat(stream, m_max.x) && WriteFloat(stream, m_max.y);
    return ok && WriteFloat(stream, m_pivot.x) && WriteFloat(stream, m_pivot.y);
}

bool BBox::Load(IByteStream& stream, int32_t version)
{
    if (version < kVersionCorners)
    {
        // Oldest form: position and size, then a word nobody reads. Validity stays as it was.
        vec2f position;
        vec2f size;
        if (!ReadFloat(stream, position.x) || !ReadFloat(stream, position.y) || !ReadFloat(stream, size.x) ||
            !ReadFloat(stream, size.y))
            return false;
        // The result of this read is ignored: a stream ending here still loads.
        float dropped = 0.0f;
        ReadFloat(stream, dropped);
        m_position = position;
        m_size = size;
        CornersFromPosition();
        return true;
    }
    vec2f min;
    vec2f max;
    if (!ReadFloat(stream, min.x) || !ReadFloat(stream, min.y) || !ReadFloat(stream, max.x) ||
        !ReadFloat(stream, max.y))
        return false;
    // Everything is read into locals first, so a failed read leaves the box unchanged. Versions
    // before kVersionPivot keep the current pivot.
    vec2f pivot = m_pivot;
    if (version >= kVersionPivot && (!ReadFloat(stream, pivot.x) || !ReadFloat(stream, pivot.y)))
        return false;
    m_pivot = pivot;
    m_min = min;
    m_max = max;
    PositionFromCorners();
    m_valid = true;
    return true;
}

void BBox::Draw(float offsetX, float offsetY, bool applyZoom) const { DrawScaled(offsetX, offsetY, 1.0f, applyZoom); }

void BBox::DrawScaled(float offsetX, float offsetY, float scale, bool applyZoom) const
{
    if (!s_outlineDrawer)
        return;
    const float z = applyZoom ? CurrentZoom() : 1.0f;
    // The scale applies to the box alone, the zoom to the offset as well: corner 10, scale 2,
    // offset 5 and zoom 0.5 give (20 + 5) * 0.5 = 12.5.
    s_outlineDrawer((m_min.x * scale + offsetX) * z, (m_min.y * scale + offsetY) * z, m_size.x * scale * z,
                    m_size.y * scale * z);
}

// The pivot is the fraction of the size lying before the position: position (100,50), size (40,20)
// and pivot (0.5,1) give corners (80,30) and (120,50). PositionFromCorners is the inverse; each
// change must run one of them to keep both forms in step.
void BBox::CornersFromPosition()
{
    m_min = {m_position.x - m_pivot.x * m_size.x, m_position.y - m_pivot.y * m_size.y};
    m_max = m_min + m_size;
}

void BBox::PositionFromCorners()
{
    m_size = m_max - m_min;
    m_position = {m_min.x + m_pivot.x * m_size.x, m_min.y + m_pivot.y * m_size.y};
}
