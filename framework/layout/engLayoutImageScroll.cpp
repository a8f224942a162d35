// Scrolling pictures: the tiling quads at an offset, the scrolling, requests and attributes.
#include "framework/layout/engLayoutImageScroll.h"

#include "framework/engXmlNode.h"
#include "framework/layout/engLayoutFactoryManager.h"

#include <algorithm>
#include <cmath>

// Tiles picture 0 across the widget's width as a row of quads, shifted sideways by m_scrollOffset.
// While playing, an update advances the offset and BuildQuads lays out the row again, reducing the
// offset to one picture width. SetScrollPosition sets the offset and m_position together, the
// running scroll moves the offset alone, and saving and copying carry m_position.
ENG_LAYOUT_CLASS(engLayoutImageScroll, "scroll");

engLayoutImageScroll::engLayoutImageScroll()
{
    // BuildQuads makes no quads without m_resize, so the mode is switched on before it is locked.
    m_resize = 1;
    SetFlag(kFlagResizable, true);
    m_resizeLocked = 1;
}

engLayoutImageScroll::~engLayoutImageScroll() = default;

void engLayoutImageScroll::SetSpeed(float speed)
{
    if (speed == m_speed)
        return;
    m_speed = speed;
    // A later non-zero speed does not set the flag again; SetPlay(true) has to follow it.
    if (speed == 0.0f)
        m_play = 0;
}

void engLayoutImageScroll::SetPlay(bool on)
{
    if (GetPlay() == on)
        return;
    m_play = on && m_speed != 0.0f ? 1 : 0;
}

void engLayoutImageScroll::SetScrollPosition(float position)
{
    // A widget of no width has no period to reduce by (and fmod by 0 gives no number).
    const float reduced = m_size.x != 0.0f ? std::fmod(position, m_size.x) : position;
    // fmod keeps the sign: with width 100, position 250 gives 50 and -30 stays -30, which
    // BuildQuads wraps.
    if (reduced == m_scrollOffset)
        return;
    m_position = reduced;
    m_scrollOffset = reduced;
    BuildQuads();
}

void engLayoutImageScroll::BuildQuads()
{
    m_localQuads.clear();
    if (!m_resize || m_images.empty())
        return;
    engImage& picture = m_images[0]->image;
    const vec2i size = picture.GetSize();
    if (size == vec2i(0, 0))
        return;
    // A picture of no width cannot be tiled: nothing is drawn.
    if (size.x <= 0)
    {
        TransformQuads();
        return;
    }
    const float pw = static_cast<float>(size.x);
    const float width = m_size.x;
    const float height = m_size.y;
    const int32_t handle = picture.GetHandle();
    // A negative remainder counts from the right: with a picture 100 wide, -30 becomes 70 in the
    // next line.
    m_scrollOffset = std::fmod(m_scrollOffset, pw);
    const float o = m_scrollOffset < 0 ? pw + m_scrollOffset : m_scrollOffset;
    float x = 0;
    if (o != 0)
    {
        x = std::min(o, width);
        // The row opens with the last o pixels of the picture, cut again if the widget is
        // narrower. With pw 100, o 80 and width 50, u runs from 0.2 to 0.7.
        const float uEnd = o > width ? 1.0f - (o - width) / pw : 1.0f;
        m_localQuads.emplace_back(-width / 2, -height / 2, x, height, handle, (pw - o) / pw, 0.0f, uEnd, 1.0f);
    }
    while (x < width && width - x != 0)
    {
        // The last tile is cut at the right edge: with width 250, pw 100 and o 30, tiles start at
        // 30, 130 and 230, the last 20 wide with u ending at 0.2.
        const float r = std::min(width - x, pw);
        m_localQuads.emplace_back(x - width / 2, -height / 2, r, height, handle, 0.0f, 0.0f, r == pw ? 1.0f : r / pw,
                                  1.0f);
        x += pw;
    }
    TransformQuads();
}

void engLayoutImageScroll::OnUpdate(float dt)
{
    engLayoutImage::OnUpdate(dt);
    if (!m_play)
        return;
    m_scrollOffset += m_speed * dt;
    BuildQuads();
}

void engLayoutImageScroll::OnDraw()
{
    ApplyDrawColor();
    DrawImage(0, vec2f(0, 0));
}

void engLayoutImageScroll::OnSizeChanged()
{
    if (m_images.empty())
        return;
    // Before its picture is known the widget keeps the height it was given.
    const int32_t pictureHeight = m_images[0]->image.GetSize().y;
    // The height test keeps SetSize from being called again once the heights agree.
    if (pictureHeight > 0 && m_size.y != static_cast<float>(pictureHeight))
        SetSize(m_size.x, static_cast<float>(pictureHeight));
}

void engLayoutImageScroll::OnCustomRequest(const engRequest& request)
{
    if (request.id != kRequestCustom)
        return;
    bool on = false;
    if (ReadSwitchRequest(request, GetPlay(), on))
        SetPlay(on);
}

void engLayoutImageScroll::LoadXml(const engXmlNode& element)
{
    engLayoutImage::LoadXml(element);
    bool on = false;
    // The flag is set directly because SetPlay would refuse it while the speed, read below, is
    // still 0.
    if (element.GetAttributeBool("play", on))
        m_play = on ? 1 : 0;
    element.GetAttributeFloat("speed", m_speed);
    element.GetAttributeFloat("pos", m_position);
}

void engLayoutImageScroll::SaveXml(engXmlNode& element) const
{
    engLayoutImage::SaveXml(element);
    if (m_play)
        element.SetAttributeInt("play", 1);
    if (m_speed != 0.0f)
        element.SetAttributeFloat("speed", m_speed);
    if (m_scrollOffset != 0.0f)
        element.SetAttributeFloat("pos", m_position);
}

void engLayoutImageScroll::CopyFrom(const engLayoutObject& object)
{
    engLayoutImage::CopyFrom(object);
    const auto& source = static_cast<const engLayoutImageScroll&>(object);
    // Only values that differ from the defaults are taken over; otherwise the target keeps its
    // own.
    if (source.m_play)
        m_play = 1;
    if (source.m_speed != 0.0f)
        m_speed = source.m_speed;
    // The file form holds the position only once the picture has scrolled.
    if (source.m_scrollOffset != 0.0f)
        m_position = source.m_position;
}
