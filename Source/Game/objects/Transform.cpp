// Positions, cells, the hierarchy, the lazy matrix and the saved record of Transforms.
#include "Source/Game/objects/Transform.h"

#include "Source/Game/objects/GameObject.h"
#include "core/Config.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace
{
// Truncation toward zero that stays defined for any float: out-of-range values saturate and NaN
// gives 0 (positions can come from save files).
int32_t TruncToInt(float v)
{
    if (std::isnan(v))
        return 0;
    // 2^31 is exact as a float, while the largest int32_t is not. The next float below it is
    // 2147483520, so whatever passes both limits fits the cast.
    if (v >= 2147483648.0f)
        return std::numeric_limits<int32_t>::max();
    if (v < -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// Floats travel as their bit pattern, so a value comes back exactly, without any rounding through
// text or scaling.
bool WriteFloat(IByteStream& stream, float value) { return FileUtils::WriteInt(stream, std::bit_cast<int32_t>(value)); }

bool ReadFloat(IByteStream& stream, float& out)
{
    // Read into a local first, so that a failed read leaves the caller's value untouched.
    int32_t bits = 0;
    if (!FileUtils::ReadInt(stream, bits))
        return false;
    out = std::bit_cast<float>(bits);
    return true;
}

constexpr float kDegreesToRadians = 0.017453292f;
} // namespace

// m_cellSize is declared before m_inverseCellSize and is therefore initialised first, which the
// reciprocal needs. ConfiguredCellSize never returns zero or less, so the division is sound.
Transform::Transform(GameObject* owner)
    : m_cellSize(ConfiguredCellSize()), m_owner(owner), m_inverseCellSize(1.0 / static_cast<double>(m_cellSize))
{
}

Transform::~Transform()
{
    // Takes this Transform out of its parent's list, and the loop then clears the children's
    // links, so neither side keeps a pointer to the destroyed object.
    SetParent(nullptr);
    for (Transform* child : m_children)
        child->m_parent = nullptr;
}

int32_t Transform::ConfiguredCellSize()
{
    const Config* config = Config::InstanceIfExists();
    return config && config->blocksize > 0 ? config->blocksize : kDefaultCellSize;
}

const vec2f& Transform::RelativePosition() const
{
    // Asking the parent for its world position climbs the chain while the ancestors are relative.
    // Only the direct parent's scale is applied here: a parent at (100, 50) with scale 2 and a
    // local position of (10, 5) give (120, 60).
    const vec2f& parent = m_parent->GetPosition();
    const vec2f& scale = m_parent->m_scale;
    m_worldPosition = vec2f(parent.x + m_position.x * scale.x, parent.y + m_position.y * scale.y);
    return m_worldPosition;
}

const vec2i& Transform::RelativeCell() const
{
    // Adds cells rather than dividing the world position, so the two remainders never add up to a
    // further cell. With 60-unit cells, a parent at x = 50 and an offset of 50 stay in cell 0,
    // though world x = 100 lies in cell 1.
    const vec2i& parent = m_parent->GetCell();
    const vec2f& scale = m_parent->m_scale;
    const float size = static_cast<float>(m_cellSize);
    m_worldCell = vec2i(parent.x + TruncToInt(static_cast<float>(TruncToInt(m_position.x)) * scale.x / size),
                        parent.y + TruncToInt(static_cast<float>(TruncToInt(m_position.y)) * scale.y / size));
    return m_worldCell;
}

const BBox& Transform::GetSize() const
{
    static const BBox s_ownerless(vec2f(0.0f, 0.0f), vec2f(kDefaultCellSize, kDefaultCellSize), vec2f(0.5f, 0.5f));
    return m_owner ? m_owner->GetSizeRect() : s_ownerless;
}

int32_t Transform::GetLayerMask() const { return m_owner ? m_owner->GetLayerMask() : 0; }

int32_t Transform::CellOfCoordinate(float v) const
{
    // The product with the reciprocal is the quotient or one off it; the remainder puts it right.
    const int32_t n = TruncToInt(v);
    // Truncation toward zero makes cell 0 span both signs: with a size of 60, everything from -59
    // to 59 lands in it.
    int32_t q = static_cast<int32_t>(static_cast<double>(n) * m_inverseCellSize);
    // Done in 64 bits because a quotient one too large could push the product past the int32_t
    // range.
    const int64_t r = static_cast<int64_t>(n) - static_cast<int64_t>(q) * m_cellSize;
    // The remainder must take the sign of n and stay smaller than one cell. If 180 / 60 came out
    // as 2, the remainder of 60 would raise it to 3.
    if (n >= 0)
    {
        if (r >= m_cellSize)
            ++q;
        else if (r < 0)
            --q;
    }
    else
    {
        if (r <= -m_cellSize)
            --q;
        else if (r > 0)
            ++q;
    }
    return q;
}

void Transform::CellFromPosition() { m_cell = vec2i(CellOfCoordinate(m_position.x), CellOfCoordinate(m_position.y)); }

void Transform::SetPosition(const vec2f& position)
{
    if (position == m_position)
        return;
    m_position = position;
    CellFromPosition();
    m_positionChanged = true;
}

void Transform::SetCell(const vec2i& cell)
{
    // A Transform already in this cell keeps its exact position and is not moved to the centre.
    if (cell == m_cell)
        return;
    m_cell = cell;
    const float size = static_cast<float>(m_cellSize);
    // With 60-unit cells, cell (2, 1) gives the position (150, 90).
    m_position =
        vec2f(static_cast<float>(cell.x) * size + size * 0.5f, static_cast<float>(cell.y) * size + size * 0.5f);
    m_positionChanged = true;
}

void Transform::Translate(const vec2f& delta)
{
    if (delta.IsZero())
        return;
    m_position = m_position + delta;
    CellFromPosition();
    m_positionChanged = true;
}

void Transform::SetRotation(float degrees)
{
    // fmod keeps the sign of its argument: 725 becomes 5, while -90 stays -90 and needs the added
    // turn to become 270.
    float r = std::fmod(degrees, 360.0f);
    if (r < 0.0f)
        r += 360.0f;
    // A tiny negative angle rounds up to 360 when the turn is added.
    if (r >= 360.0f)
        r = 0.0f;
    if (r == m_rotation)
        return;
    m_rotation = r;
    m_rotationChanged = true;
}

void Transform::SetScale(const vec2f& scale)
{
    if (scale == m_scale)
        return;
    m_scale = scale;
    m_scaleChanged = true;
}

void Transform::SetParent(Transform* parent)
{
    if (parent == m_parent)
        return;
    if (parent)
    {
        // A Transform never becomes its own ancestor: a loop would make every position query
        // recurse without end.
        for (const Transform* t = parent; t; t = t->m_parent)
            if (t == this)
                return;
        // Runs the detaching branch below, so the child leaves the old parent's list before it
        // enters the new one and is never listed twice.
        if (m_parent)
            SetParent(nullptr);
        m_parent = parent;
        parent->m_children.push_back(this);
        return;
    }
    // Not null here: a null argument with no current parent has already returned at the first
    // test.
    Transform* former = m_parent;
    if (m_relative)
        SetPosition(former->GetPosition());
    auto it = std::find(former->m_children.begin(), former->m_children.end(), this);
    if (it != former->m_children.end())
        former->m_children.erase(it);
    m_parent = nullptr;
}

void Transform::AddChild(Transform* child)
{
    if (child)
        child->SetParent(this);
}

void Transform::DetachChildren()
{
    // Clears the links directly, because SetParent(nullptr) would erase from the list being
    // walked. A relative child's offset is read as its world position from then on.
    for (Transform* child : m_children)
        child->m_parent = nullptr;
    m_children.clear();
}

GameObject* Transform::FindChildWithTag(const HashString& tag) const
{
    for (const Transform* child : m_children)
        if (child->m_owner && child->m_owner->HasTag(tag))
            return child->m_owner;
    return nullptr;
}

void Transform::WriteRotationTerms()
{
    const float t = m_rotation * kDegreesToRadians;
    const float s = std::sin(t);
    const float c = std::cos(t);
    // The cosine is kept so that a change of scale alone can rewrite the diagonal without calling
    // sin or cos again.
    m_minusSine = -s;
    m_cosine = c;
    m_matrix.At(0, 0) = m_scale.x * c;
    m_matrix.At(0, 1) = s;
    m_matrix.At(1, 0) = -s;
    m_matrix.At(1, 1) = m_scale.y * c;
}

void Transform::WriteScaleTerms()
{
    // Relies on the cosine stored by WriteRotationTerms. The rotation flag starts out true and
    // UpdateMatrix tests it before the scale flag, so the cosine is set by the time this runs.
    m_matrix.At(0, 0) = m_scale.x * m_cosine;
    m_matrix.At(1, 1) = m_scale.y * m_cosine;
}

void Transform::UpdateMatrix()
{
    if (m_positionChanged)
    {
        // The translation is the local position; a relative Transform's parent does not enter the
        // matrix.
        m_matrix.At(0, 2) = m_position.x;
        m_matrix.At(1, 2) = m_position.y;
        m_positionChanged = false;
    }
    if (m_rotationChanged)
    {
        WriteRotationTerms();
        m_rotationChanged = false;
    }
    if (m_scaleChanged)
    {
        WriteScaleTerms();
        m_scaleChanged = false;
    }
}

void Transform::SaveState(IByteStream& stream) const
{
    // The order and widths must match LoadState: two ids, five floats and one byte make 4 x 7 + 1
    // = 29 bytes.
    FileUtils::WriteInt(stream, m_id);
    FileUtils::WriteInt(stream, m_parent ? m_parent->m_id : -1);
    WriteFloat(stream, m_position.x);
    WriteFloat(stream, m_position.y);
    WriteFloat(stream, m_rotation);
    WriteFloat(stream, m_scale.x);
    WriteFloat(stream, m_scale.y);
    FileUtils::WriteRaw8(stream, m_relative ? 1 : 0);
}

bool Transform::LoadState(IByteStream& stream)
{
    const int version = FileUtils::GetLoadVersion();
    // Records from before this version hold no ids, so both members keep the values they had.
    if (version >= SaveVersion::kTransformIds &&
        (!FileUtils::ReadInt(stream, m_id) || !FileUtils::ReadInt(stream, m_parentId)))
        return false;
    if (!ReadFloat(stream, m_position.x) || !ReadFloat(stream, m_position.y) || !ReadFloat(stream, m_rotation) ||
        !ReadFloat(stream, m_scale.x) || !ReadFloat(stream, m_scale.y))
        return false;
    if (version >= SaveVersion::kTransformRelative)
    {
        uint8_t relative;
        if (!FileUtils::ReadRaw8(stream, relative))
            return false;
        m_relative = relative != 0;
    }
    // The fields were filled without their setters, and the cell is not part of the record, so the
    // cell is derived here and every flag is raised to rebuild the whole matrix.
    CellFromPosition();
    m_positionChanged = m_rotationChanged = m_scaleChanged = true;
    UpdateMatrix();
    return true;
}
