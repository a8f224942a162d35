// Progress bars: the cut of the nine-slice quads at one or two values, the fill-edge animation,
// requests and attributes.
#include "framework/layout/engLayoutBar.h"

#include "Tarnex/portable/Portable.h"
#include "framework/engAnimation.h"
#include "framework/engDraw.h"
#include "framework/engXmlNode.h"
#include "framework/layout/engLayoutFactoryManager.h"

#include <algorithm>

// Draws a bar by giving each part of its nine-slice quads one of three images: empty, fill or
// difference. Each change of a value, the deadzone or the animation goes through Rebuild, which
// makes the quads in local space, cuts them at the values and transforms them into the world quads
// that OnDraw draws. An optional animation sits on the edge of the fill; BuildQuads places it with
// the same arithmetic as Cut, and the two must be kept in step.
ENG_LAYOUT_CLASS(engLayoutBar, "bar");

namespace
{
float ClampedBarValue(float value)
{
    // Written as a negation so that a value that is not a number also gives 0. Stored as it is,
    // such a value would differ from itself and make each set rebuild the quads.
    if (!(value > 0.0f))
        return 0.0f;
    return value >= 1.0f ? 1.0f : value;
}
} // namespace

engLayoutBar::engLayoutBar() : engLayoutImageHolder(3, 0)
{
    m_resize = 1;
    SetFlag(kFlagResizable, true);
    m_resizeLocked = 1;
}

engLayoutBar::~engLayoutBar() = default;

// The order matters: TransformQuads works from the local quads that BuildQuads has just cut.
void engLayoutBar::Rebuild()
{
    BuildQuads();
    TransformQuads();
}

void engLayoutBar::SetValue(float value)
{
    // Clamped before the comparison, so setting 1.5 on a full bar rebuilds nothing.
    value = ClampedBarValue(value);
    if (value == m_value)
        return;
    m_value = value;
    Rebuild();
}

void engLayoutBar::SetSecondValue(float value)
{
    value = ClampedBarValue(value);
    if (value == m_secondValue)
        return;
    m_secondValue = value;
    Rebuild();
}

void engLayoutBar::SetDeadzone(int32_t units)
{
    if (units == m_deadzone)
        return;
    m_deadzone = units;
    Rebuild();
}

// An empty name removes the animation. The name is kept only when something was loaded, so a
// failed load is not saved and the same name can be tried again.
void engLayoutBar::SetAnim(const std::string& name)
{
    if (SameText(name, m_animName))
        return;
    m_animName = name;
    m_anim.reset();
    if (!name.empty())
        m_anim.reset(engAnimation::Load(Utf8ToWideString(name), nullptr));
    if (m_anim)
    {
        m_anim->Precache();
        if (auto* animation = dynamic_cast<engAnimation*>(m_anim.get()))
        {
            animation->SetMode(engAnimation::kForward, engAnimation::kEndFirst, {});
            animation->Play(0, 0.0f);
        }
    }
    else
        m_animName.clear();
    // Needed even when the animation was removed or failed to load, because the width of its frame
    // shifts the cut.
    Rebuild();
}

// The width kept free for the animation at the fill edge. A full bar keeps none, so its fill
// reaches the end of the usable width.
float engLayoutBar::EdgeWidth(float x) const
{
    return m_anim && x < 1.0f ? static_cast<float>(m_anim->GetSize().x) : 0.0f;
}

// Gives the image to everything left of the value x, splitting the quads that the cut line
// crosses. Quads right of the line keep their image, which lets a second cut be laid over the
// first.
void engLayoutBar::Cut(float x, int32_t handle)
{
    const float width = m_size.x;
    const float a = EdgeWidth(x);
    // The cut in local units, with 0 at the middle of the bar. A width of 200, a deadzone of 10
    // and a value of 0.25 give 180 * 0.25 + 10 - 100 = -45. With a frame 20 wide it is 160 * 0.25
    // + 10 - 100 + 10 = -40, the middle of the frame, which so stays inside the deadzones.
    const float d =
        (width - 2.0f * static_cast<float>(m_deadzone) - a) * x + static_cast<float>(m_deadzone) - width / 2 + a / 2;
    for (size_t i = 0; i < m_localQuads.size(); ++i)
    {
        engQuad& quad = m_localQuads[i];
        const float left = quad.corners[0].x;
        const float right = quad.corners[1].x;
        if (left < d && d < right)
        {
            // The texture coordinate is divided in the same proportion as the width, so the
            // picture runs on unbroken across the cut. Only u changes, since the cut is vertical.
            const float u = quad.corners[0].u + (quad.corners[1].u - quad.corners[0].u) * (d - left) / (right - left);
            // Copied before the quad is changed, so the right part keeps the old right corners and
            // the old image.
            engQuad rest = quad;
            for (int c : {1, 2})
            {
                quad.corners[c].x = d;
                quad.corners[c].u = u;
            }
            quad.image = handle;
            for (int c : {0, 3})
            {
                rest.corners[c].x = d;
                rest.corners[c].u = u;
            }
            m_localQuads.insert(m_localQuads.begin() + static_cast<std::ptrdiff_t>(i) + 1, rest);
            // Steps over the right part just inserted, which lies wholly beyond the cut.
            ++i;
        }
        else if (d > left && d >= right)
            quad.image = handle;
    }
}

void engLayoutBar::BuildQuads()
{
    engLayoutImageHolder::BuildQuads();
    if (m_localQuads.empty())
        return;
    // Each cut splits at most one quad of each row: with room for both cuts of every row, a value
    // changed again and again allocates no quads.
    m_localQuads.reserve(3 * m_localQuads.size());
    m_worldQuads.reserve(m_localQuads.capacity());
    const int32_t empty = m_images[kImageEmpty]->image.GetHandle();
    // Everything starts as empty, and the cuts then replace the image from the left.
    for (engQuad& quad : m_localQuads)
        quad.image = empty;
    engImage& fill = m_images[kImageFill]->image;
    engImage& difference = m_images[kImageDifference]->image;
    // Larger value first: with 0.3 and 0.7 the difference image covers up to 0.7, then the fill
    // covers up to 0.3, leaving the difference between them. In the other order the difference
    // would hide the fill. Without a loaded difference image the second value is not shown.
    if (m_secondValue > 0.0f && m_secondValue != m_value && difference.IsLoaded())
    {
        Cut(std::max(m_value, m_secondValue), difference.GetHandle());
        Cut(std::min(m_value, m_secondValue), fill.GetHandle());
    }
    else if (m_value > 0.0f)
        Cut(m_value, fill.GetHandle());

    if (m_anim)
    {
        const vec2i frame = m_anim->GetSize();
        const float f = EdgeWidth(m_value);
        const float x = (m_size.x - 2.0f * static_cast<float>(m_deadzone) - f) * m_value +
                        static_cast<float>(m_deadzone) - m_size.x / 2 + f / 2;
        m_anim->SetPosition(vec2f(x, 0.0f));
        // A frame of no height (a sprite not precached yet) keeps the scale it had.
        if (frame.y > 0)
            m_anim->SetScale(vec2f(1.0f, m_size.y / static_cast<float>(frame.y)));
    }
}

void engLayoutBar::OnUpdate(float dt)
{
    engLayoutImageHolder::OnUpdate(dt);
    if (m_anim)
        m_anim->Update(dt);
}

void engLayoutBar::OnDraw()
{
    ApplyDrawColor();
    engDraw* draw = engDraw::Instance();
    for (const engQuad& quad : m_worldQuads)
        draw->DrawQuad(quad);
    // Drawn only while the edge lies inside the bar, not when it is empty or full. Its quad is
    // built in local space and needs the world matrix here, while the world quads already have it.
    if (m_anim && m_value > 0.0f && m_value < 1.0f)
    {
        engQuad quad;
        m_anim->BuildQuad(quad);
        quad.ApplyMatrix(GetWorldMatrix());
        draw->DrawQuad(quad);
    }
}

// A request whose value reads as a number sets the bar; one without a number is a question,
// answered by an event of the same id with the present value. The first id serves the value, the
// next one the second value.
void engLayoutBar::OnCustomRequest(const engRequest& request)
{
    float value = 0.0f;
    const bool has = request.value.ToFloat(value);
    if (request.id == kRequestCustom)
    {
        if (has)
            SetValue(value);
        else
            Notify(kRequestCustom, engRequestParam(m_value));
    }
    else if (request.id == kRequestCustom + 1)
    {
        if (has)
            SetSecondValue(value);
        else
            Notify(kRequestCustom + 1, engRequestParam(m_secondValue));
    }
}

void engLayoutBar::LoadXml(const engXmlNode& element)
{
    engLayoutImageHolder::LoadXml(element);
    element.GetAttributeInt("deadzone", m_deadzone);
    std::string name;
    if (ReadFileName(element, "anim", name))
        SetAnim(name);
}

// The two values are not written here, only the deadzone and the name of an animation that was
// loaded.
void engLayoutBar::SaveXml(engXmlNode& element) const
{
    engLayoutImageHolder::SaveXml(element);
    if (m_deadzone > 0)
        element.SetAttributeInt("deadzone", m_deadzone);
    if (!m_animName.empty())
        element.SetAttribute("anim", m_animName.c_str());
}

// Only a deadzone above 0 and a set animation name are taken over, so a source without them leaves
// those of this bar in place. The animation is loaded anew by name, which gives each bar its own
// playback.
void engLayoutBar::CopyFrom(const engLayoutObject& object)
{
    engLayoutImageHolder::CopyFrom(object);
    const auto& source = static_cast<const engLayoutBar&>(object);
    if (source.m_deadzone > 0)
        m_deadzone = source.m_deadzone;
    if (!source.m_animName.empty() && IsDataFileName(source.m_animName))
        SetAnim(source.m_animName);
}
