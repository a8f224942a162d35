// Arrangers: collecting the children, the row and column arrangement, the limits and the
// resizing of the parent.
#include "framework/layout/engLayoutArrange.h"

#include "framework/engXmlNode.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutFactoryManager.h"

#include <algorithm>
#include <cmath>

// Lays out children from a list of items, one for each child, holding its scaled size, its place
// and whether it was visible. Setters and child events only change the settings or the items and
// raise m_dirty; the next Update then calls Arrange, which measures the included items, sets the
// arranger's own size and moves the children. Positions are centres, measured from the middle of
// the arranger. With resize parent on, the arranger stays at the origin of its parent and hands
// its size and its moves on to it.
ENG_LAYOUT_CLASS(engLayoutArrange, "arrange");

namespace
{
enum ArrangeBorder : int32_t
{
    kArrangeLeft = 0,
    kArrangeTop = 1,
    kArrangeRight = 2,
    kArrangeBottom = 3,
};

// A side in whole units: the nearest int, held inside the int range, since a child's size is an
// unbounded float ("20|3e12"); a side that is not a number counts as 0.
int32_t WholeUnits(float side)
{
    // Halves go up: 2.5 becomes 3 and -2.5 becomes -2. The value is held as a double because
    // 2147483647 has no exact float; 3e12 ends as 2147483647, where a plain cast would be
    // undefined.
    const double rounded = std::floor(side + 0.5f);
    if (std::isnan(rounded))
        return 0;
    return static_cast<int32_t>(std::clamp(rounded, -2147483648.0, 2147483647.0));
}
} // namespace

// The size follows from the content, as Arrange computes it.
engLayoutArrange::engLayoutArrange()
{
    m_flags &= ~(1u << kFlagResizable);
    m_saveSize = 0;
}

engLayoutArrange::~engLayoutArrange() = default;

void engLayoutArrange::SetSpacing(int32_t units)
{
    if (units == m_spacing)
        return;
    m_spacing = units;
    m_dirty = 1;
}

void engLayoutArrange::SetBorder(int32_t index, int32_t units)
{
    if (index < kArrangeLeft || index > kArrangeBottom || m_border[index] == units)
        return;
    m_border[index] = units;
    m_dirty = 1;
}

int32_t engLayoutArrange::GetBorder(int32_t index) const
{
    return index < kArrangeLeft || index > kArrangeBottom ? 0 : m_border[index];
}

void engLayoutArrange::SetOrient(int32_t orient)
{
    if (orient == m_orient)
        return;
    m_orient = orient;
    m_dirty = 1;
}

void engLayoutArrange::SetAlign(int32_t align)
{
    if (align == m_align)
        return;
    m_align = align;
    // No arranged size is ever (0, 0), so this makes the next Arrange set the size and send its
    // event even when the size comes out as before.
    m_lastSize = vec2f(0, 0);
    m_dirty = 1;
}

// Works on each axis alone: with a maximum of 100, asking for 150 stores 100, and asking for -5
// stores 0. The comparison comes after the limits, so a request that ends at the present minimum
// does not cause a new arrangement.
void engLayoutArrange::SetMinimum(const vec2i& size)
{
    vec2i minimum(std::max(size.x, 0), std::max(size.y, 0));
    if (m_maximum.x > 0 && minimum.x > m_maximum.x)
        minimum.x = m_maximum.x;
    if (m_maximum.y > 0 && minimum.y > m_maximum.y)
        minimum.y = m_maximum.y;
    if (minimum == m_minimum)
        return;
    m_minimum = minimum;
    m_dirty = 1;
}

// With a minimum of 50, asking for 20 stores 50. With a minimum of 0, asking for 0 stores 0 and
// lifts the limit.
void engLayoutArrange::SetMaximum(const vec2i& size)
{
    const vec2i maximum(std::max(size.x, m_minimum.x), std::max(size.y, m_minimum.y));
    if (maximum == m_maximum)
        return;
    m_maximum = maximum;
    m_dirty = 1;
}

// The class names are compared because two nested arrangers would otherwise size each other: the
// inner one sets the outer one's size, which the outer one computes from its children.
bool engLayoutArrange::CanResizeParent() const
{
    return m_parent && m_parent != static_cast<const engLayoutObject*>(m_layout) &&
           !dynamic_cast<const engLayout*>(m_parent) && !SameText(m_parent->GetClassName(), GetClassName());
}

// The flag goes up before the parent is checked and is taken back when the parent is refused, so
// callers can read GetResizeParent to learn the outcome.
void engLayoutArrange::SetResizeParent(bool on)
{
    if (GetResizeParent() == on)
        return;
    m_resizeParent = on ? 1 : 0;
    m_saveCentre = 1;
    if (!on)
        return;
    if (!CanResizeParent())
    {
        m_resizeParent = 0;
        return;
    }
    m_saveCentre = 0;
    // The arranger's present offset is dropped here, not passed on: OnPositionChanged ignores a
    // position of (0, 0), so the parent stays where it is.
    SetPosition(0, 0);
    ResizeParent();
}

// An arranger of 200 by 50 at a scale of 0.5 makes its parent 100 by 25. It runs from the size and
// scale hooks, so Arrange reaches the parent simply through SetSize.
void engLayoutArrange::ResizeParent()
{
    if (!m_resizeParent || !m_parent)
        return;
    const vec2f scale = GetScale();
    m_parent->SetSize(m_size.x * scale.x, m_size.y * scale.y);
}

void engLayoutArrange::OnAttached()
{
    if (m_resizeParent && (!m_parent || SameText(m_parent->GetClassName(), GetClassName())))
        SetResizeParent(false);
}

void engLayoutArrange::OnPositionChanged()
{
    if (!m_resizeParent || !m_parent)
        return;
    const vec2f p = GetPosition();
    // The SetPosition below leads back here with (0, 0), and this test ends the round; without it
    // the two would call each other without end.
    if (p == vec2f(0, 0))
        return;
    m_parent->SetPosition(m_parent->GetPosition() + p);
    SetPosition(0, 0);
}

void engLayoutArrange::OnChildAdded(engLayoutObject*)
{
    m_lastSize = vec2f(0, 0);
    CollectChildren();
}

void engLayoutArrange::OnChildRemoved(engLayoutObject*)
{
    m_lastSize = vec2f(0, 0);
    CollectChildren();
}

// Takes over a changed size for the next Arrange, then undoes a move from outside by restoring the
// item's place. A hidden child has an item too and is put back in the same way.
void engLayoutArrange::OnChildChanged(engLayoutObject* child)
{
    for (Item& item : m_items)
    {
        if (item.child != child)
            continue;
        const vec2f size = child->GetSize();
        const vec2f scale = child->GetScale();
        const float width = size.x * scale.x;
        const float height = size.y * scale.y;
        if (width != item.width || height != item.height)
        {
            item.width = width;
            item.height = height;
            m_dirty = 1;
        }
        child->SetPosition(item.x, item.y);
        return;
    }
}

// Sizes include the child's scale. The present position is stored so that OnChildChanged, if it
// runs before the next Arrange, puts the child back where it already is and not at the origin.
void engLayoutArrange::CollectChildren()
{
    m_items.clear();
    for (int i = 0; i < GetChildCount(); ++i)
    {
        engLayoutObject* child = GetChild(i);
        Item item;
        item.child = child;
        const vec2f size = child->GetSize();
        const vec2f scale = child->GetScale();
        item.width = size.x * scale.x;
        item.height = size.y * scale.y;
        const vec2f position = child->GetPosition();
        item.x = position.x;
        item.y = position.y;
        item.included = child->IsVisible() ? 1 : 0;
        m_items.push_back(item);
    }
    m_dirty = 1;
}

// Visibility is polled here, so showing or hiding a child takes effect at the next update. Several
// changes between two updates cost one arrangement.
void engLayoutArrange::Update(float dt)
{
    engLayoutObject::Update(dt);
    bool changed = false;
    for (Item& item : m_items)
    {
        const uint8_t visible = item.child->IsVisible() ? 1 : 0;
        if (visible != item.included)
        {
            item.included = visible;
            changed = true;
        }
    }
    if (changed)
        CollectChildren();
    if (m_dirty)
        Arrange();
}

// Measures first, then sizes, then places, since the places depend on the final size. Example: a
// row with children 40 and 60 wide, spacing 10 and side borders of 5 is 120 wide; a minimum of 200
// makes it 200, with 80 to spare.
void engLayoutArrange::Arrange()
{
    const float left = static_cast<float>(m_border[kArrangeLeft]);
    const float top = static_cast<float>(m_border[kArrangeTop]);
    const float right = static_cast<float>(m_border[kArrangeRight]);
    const float bottom = static_cast<float>(m_border[kArrangeBottom]);
    const float spacing = static_cast<float>(m_spacing);

    float width = 0, height = 0;
    int count = 0;
    // Sums the sides along the main axis and takes the largest across it. Spacing counts only
    // between included children, so a hidden one leaves no gap. With any other orient both sums
    // stay 0 and the children keep the places in their items.
    for (const Item& item : m_items)
    {
        if (!item.included)
            continue;
        if (m_orient == kRow)
        {
            width += (count > 0 ? spacing : 0.0f) + item.width;
            height = std::max(height, item.height);
        }
        else if (m_orient == kColumn)
        {
            height += (count > 0 ? spacing : 0.0f) + item.height;
            width = std::max(width, item.width);
        }
        ++count;
    }
    float w = std::max(left + right + width, kSmallestSide);
    float h = std::max(top + bottom + height, kSmallestSide);
    // What the minimum adds; a minimum read from a file may be as low as the int range goes.
    const int64_t spareX = int64_t{m_minimum.x} - WholeUnits(w);
    const int64_t spareY = int64_t{m_minimum.y} - WholeUnits(h);
    // Fits an int32: w is at least kSmallestSide, or counts as 0 when it is not a number, so the
    // spare units never exceed the minimum itself.
    const int32_t ex = spareX > 0 ? static_cast<int32_t>(spareX) : 0;
    const int32_t ey = spareY > 0 ? static_cast<int32_t>(spareY) : 0;
    w += static_cast<float>(ex);
    h += static_cast<float>(ey);
    // Applied last, so the maximum wins where a file gives a minimum above it: 300 and 200 end as
    // 200.
    if (m_maximum.x > 0 && w > static_cast<float>(m_maximum.x))
        w = static_cast<float>(m_maximum.x);
    if (m_maximum.y > 0 && h > static_cast<float>(m_maximum.y))
        h = static_cast<float>(m_maximum.y);
    if (vec2f(w, h) != m_lastSize)
    {
        // Stored before SetSize and Notify, so that code they call which arranges again finds this
        // size already known and does not announce it twice.
        m_lastSize = vec2f(w, h);
        SetSize(w, h);
        Notify(kRequestCustom, engRequestParam::FromArray({engRequestParam(w), engRequestParam(h)}));
    }

    // A row places along x and aligns on y; a column places along y and aligns on x.
    if (m_orient == kRow || m_orient == kColumn)
    {
        const bool row = m_orient == kRow;
        const float crossSize = row ? h : w;
        const float crossStart = row ? top : left;
        const float crossEnd = row ? bottom : right;
        // The start edge of the first child. Half of what the minimum added goes before the
        // content, which centres it: in the example 40 - 100 + 5 = -55. The children's centres
        // then fall at -35 and 25, and the content spans -55 to 55.
        float k = row ? static_cast<float>(ex) / 2 - w / 2 + left : static_cast<float>(ey) / 2 - h / 2 + top;
        float cross = crossStart;
        bool first = true;
        for (Item& item : m_items)
        {
            if (!item.included)
                continue;
            if (!first)
                k += spacing;
            first = false;
            const float mainSide = row ? item.width : item.height;
            const float crossSide = row ? item.height : item.width;
            // With a cross size of 100, a child of 20, a start border of 5 and an end border of
            // 15, the centre lies at -35 for start, -5 for centre and 25 for end. Any other align
            // leaves it at 5, the start border counted from the middle.
            if (m_align == kAlignStart)
                cross = crossStart - (crossSize - crossSide) / 2;
            else if (m_align == kAlignCentre)
                cross = (crossStart - crossEnd) / 2;
            else if (m_align == kAlignEnd)
                cross = (crossSize - crossSide) / 2 - crossEnd;
            (row ? item.x : item.y) = k + mainSide / 2;
            (row ? item.y : item.x) = cross;
            k += mainSide;
        }
    }
    // Moving a child reports back to OnChildChanged, which puts it where its item says.
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].included)
            m_items[i].child->SetPosition(m_items[i].x, m_items[i].y);
    m_dirty = 0;
}

// Writes the fields directly, so the limits that SetMinimum and SetMaximum keep between each other
// are not applied to values from a file. CollectChildren at the end marks the arranger dirty, and
// the next Update arranges with them.
void engLayoutArrange::LoadXml(const engXmlNode& element)
{
    engLayoutObject::LoadXml(element);
    element.GetAttributeInt("orient", m_orient);
    element.GetAttributeInt("spacing", m_spacing);
    element.GetAttribute4i("border", m_border[kArrangeLeft], m_border[kArrangeTop], m_border[kArrangeRight],
                           m_border[kArrangeBottom]);
    bool on = false;
    if (element.GetAttributeBool("respar", on))
    {
        m_resizeParent = on ? 1 : 0;
        if (on)
        {
            m_saveCentre = 0;
            // The object was attached before its attributes were read: the check of OnAttached
            // is made now.
            OnAttached();
        }
    }
    element.GetAttributeInt("align", m_align);
    element.GetAttribute2i("min", m_minimum.x, m_minimum.y);
    element.GetAttribute2i("max", m_maximum.x, m_maximum.y);
    CollectChildren();
}

// Spacing, resize parent, minimum and maximum are written only when they differ from their
// defaults; orient, border and align are written in every case.
void engLayoutArrange::SaveXml(engXmlNode& element) const
{
    engLayoutObject::SaveXml(element);
    element.SetAttributeInt("orient", m_orient);
    if (m_spacing != 0)
        element.SetAttributeInt("spacing", m_spacing);
    element.SetAttribute4i("border", m_border[kArrangeLeft], m_border[kArrangeTop], m_border[kArrangeRight],
                           m_border[kArrangeBottom]);
    if (m_resizeParent)
        element.SetAttributeInt("respar", 1);
    element.SetAttributeInt("align", m_align);
    if (m_minimum != vec2i(0, 0))
        element.SetAttribute2i("min", m_minimum.x, m_minimum.y);
    if (m_maximum != vec2i(0, 0))
        element.SetAttribute2i("max", m_maximum.x, m_maximum.y);
}

// The source must be an engLayoutArrange, as the cast is not checked. Fields that SaveXml leaves
// out at their defaults are not copied at those defaults either: a source with spacing 0 leaves a
// spacing of 8 here as it is.
void engLayoutArrange::CopyFrom(const engLayoutObject& object)
{
    engLayoutObject::CopyFrom(object);
    const auto& source = static_cast<const engLayoutArrange&>(object);
    m_orient = source.m_orient;
    if (source.m_spacing != 0)
        m_spacing = source.m_spacing;
    std::copy(std::begin(source.m_border), std::end(source.m_border), std::begin(m_border));
    if (source.m_resizeParent)
    {
        m_resizeParent = 1;
        m_saveCentre = 0;
        // As for a loaded arranger: the copy was attached before it knew to size its parent.
        OnAttached();
    }
    m_align = source.m_align;
    if (source.m_minimum != vec2i(0, 0))
        m_minimum = source.m_minimum;
    if (source.m_maximum != vec2i(0, 0))
        m_maximum = source.m_maximum;
    CollectChildren();
}
