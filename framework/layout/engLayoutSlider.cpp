// Sliders: the knob's place for a value, the value under the pointer, dragging, requests and
// attributes.
#include "framework/layout/engLayoutSlider.h"

#include "framework/engInput.h"
#include "framework/engXmlNode.h"
#include "framework/layout/engLayoutFactoryManager.h"

#include <cmath>

// Keeps one value and moves it both ways between a number and a knob position. Pointer moves and
// drags store the pointer's place; while the left button is held, SetValueFromPointer turns that
// place into a value, and SetValueAndNotify stores and reports it. Every stored value ends in
// UpdateKnob, which works out the knob's world position that OnDraw uses. The picture sizes it
// needs are filled by OnLoadResources, which therefore applies the dead zone and places the knob
// again.
ENG_LAYOUT_CLASS(engLayoutSlider, "slider");

namespace
{
constexpr int32_t kSliderLeftButton = 0;
} // namespace

engLayoutSlider::engLayoutSlider() : engLayoutImageHolder(2, 0)
{
    m_resize = 0;
    SetFlag(kFlagResizable, false);
    m_resizeLocked = 1;
}

engLayoutSlider::~engLayoutSlider() = default;

void engLayoutSlider::SetDeadzone(int32_t units)
{
    if (units < 0)
        units = 0;
    else
    {
        // Half the width, rounded down: a slider 101 wide allows 50, so a request for 70 becomes
        // 50.
        const int32_t half = static_cast<int32_t>(m_size.x * 0.5f);
        if (units > half)
            units = half;
    }
    // Compared after the limits are applied, so asking again for 70 where 50 is the most and
    // already in force costs nothing.
    if (units == m_deadzone)
        return;
    m_deadzone = units;
    UpdateKnob();
}

bool engLayoutSlider::SetValue(float value)
{
    if (value == m_value)
        return false;
    // Written as "not above 0" so that a NaN, for which every comparison is false, ends as 0 too.
    m_value = !(value > 0.0f) ? 0.0f : value > 1.0f ? 1.0f : value;
    UpdateKnob();
    return true;
}

void engLayoutSlider::SetValueAndNotify(float value)
{
    // The event carries the stored value, not the argument: 1.3 is reported as 1.
    if (SetValue(value))
        Notify(kRequestCustom, engRequestParam(m_value));
}

void engLayoutSlider::UpdateKnob()
{
    // The dead zone and the pictures' sizes come from files: their run is taken in 64 bits.
    const int64_t run = int64_t{m_trackSize.x} - 2 * int64_t{m_deadzone} - m_knobSize.x;
    // With a track and widget 200 wide, a knob of 20 and a dead zone of 10, the run is 160 and x
    // goes from -80 at value 0 through 0 at 0.5 to 80 at 1.
    const float x = static_cast<float>(run) * m_value + (static_cast<float>(m_knobSize.x) - m_size.x) * 0.5f +
                    static_cast<float>(m_deadzone);
    LocalToWorld(m_knobPosition, vec2f(x, 0.0f));
}

// The reverse of UpdateKnob, starting from the position that OnPointer stored last.
void engLayoutSlider::SetValueFromPointer()
{
    vec2f local;
    WorldToLocal(local, vec2f(static_cast<float>(m_pointer.x), static_cast<float>(m_pointer.y)));
    // Rounds to the nearest unit on both sides of the middle: -3.7 gives -4, where a plain cast
    // would cut it to -3.
    const int32_t px = static_cast<int32_t>(std::floor(local.x + 0.5f));
    const int64_t b = int64_t{static_cast<int32_t>(m_size.x)} - 2 * int64_t{m_deadzone} - m_knobSize.x;
    // Moves the zero from the widget's middle to the low end of the run: with a run of 160, a
    // pointer at -40 gives 40 and so the value 0.25, while 100 gives 180 and is held to 1.
    const int64_t f = px + b / 2;
    float value = 0.0f;
    // A knob as wide as the track (or wider) leaves no run: the value is 0 rather than 0 / 0.
    if (b <= 0 || f < 0)
        value = 0.0f;
    else if (f > b)
        value = 1.0f;
    else
        value = static_cast<float>(f) / static_cast<float>(b);
    SetValueAndNotify(value);
}

bool engLayoutSlider::OnInit()
{
    Notify(kRequestCustom, engRequestParam(m_value));
    return true;
}

void engLayoutSlider::OnUpdate(float dt)
{
    engLayoutImageHolder::OnUpdate(dt);
    // Catches a release that OnPointerButton was not told of. Whichever of the two sees the
    // release first clears m_dragging, so this branch adds no second "Unclick".
    if (m_dragging && !engInput::Instance()->GetMouseButton(kSliderLeftButton))
    {
        m_dragging = 0;
        Notify(kRequestEvent, engRequestParam::FromTextC("Unclick"));
    }
}

void engLayoutSlider::OnTransformChanged()
{
    engLayoutImageHolder::OnTransformChanged();
    // The knob's position is stored in world coordinates and goes stale whenever the widget moves,
    // turns or is scaled.
    UpdateKnob();
}

void engLayoutSlider::OnDraw()
{
    ApplyDrawColor();
    // The track goes first so that the knob lies over it.
    DrawImage(kImageTrack, vec2f(0, 0));
    engImage* knob = GetImage(kImageKnob);
    if (knob && knob->IsLoaded())
        knob->DrawScaled(m_knobPosition, 360.0f - m_world.GetAngle(), m_world.GetScale(), 0);
}

void engLayoutSlider::OnPointer(int32_t kind, int32_t x, int32_t y)
{
    if (kind != kMove && kind != kDrag)
        return;
    // Stored even when nothing is dragged: a button press brings no coordinates, and
    // OnPointerButton takes the value from this place.
    m_pointer = vec2i(x, y);
    if (m_dragging)
        SetValueFromPointer();
}

void engLayoutSlider::OnPointerButton(int32_t button, bool pressed)
{
    if (button != kSliderLeftButton)
        return;
    if (pressed)
    {
        m_dragging = 1;
        // The knob jumps to the pointer on the press itself, and a changed value is reported
        // before "Click".
        SetValueFromPointer();
        Notify(kRequestEvent, engRequestParam::FromTextC("Click"));
    }
    else
    {
        m_dragging = 0;
        Notify(kRequestEvent, engRequestParam::FromTextC("Unclick"));
    }
}

bool engLayoutSlider::OnLoadResources()
{
    if (!engLayoutImageHolder::OnLoadResources())
        return false;
    m_trackSize = m_images[kImageTrack]->image.GetSize();
    m_knobSize = m_images[kImageKnob]->image.GetSize();
    if (m_knobSize.y > m_trackSize.y)
    {
        // A knob taller than its track sets the widget's height: a track of 10 and a knob of 30
        // give a height of 30 and an offset of 10.
        SetSize(vec2f(static_cast<float>(m_trackSize.x), static_cast<float>(m_knobSize.y)));
        m_offset = (m_knobSize.y - m_trackSize.y) / 2;
    }
    else
        m_offset = 0;
    // A file's dead zone is held to what the now known width allows, as SetDeadzone holds it.
    const int32_t deadzone = m_deadzone;
    // SetDeadzone holds its argument to 0 or more, so -1 differs from any result and its equality
    // test cannot return early.
    m_deadzone = -1;
    SetDeadzone(deadzone);
    UpdateKnob();
    return true;
}

void engLayoutSlider::OnCustomRequest(const engRequest& request)
{
    if (request.id != kRequestCustom)
        return;
    float value = 0.0f;
    if (request.value.ToFloat(value))
        SetValue(value);
    else
        Notify(kRequestCustom, engRequestParam(m_value));
}

void engLayoutSlider::LoadXml(const engXmlNode& element)
{
    engLayoutImageHolder::LoadXml(element);
    // These go straight into the fields, past the setters; the knob is placed in OnLoadResources,
    // when the picture sizes are known.
    element.GetAttributeFloat("value", m_value);
    element.GetAttributeInt("offset", m_offset);
    element.GetAttributeInt("deadzone", m_deadzone);
}

void engLayoutSlider::SaveXml(engXmlNode& element) const
{
    engLayoutImageHolder::SaveXml(element);
    if (m_value > 0.0f)
        element.SetAttributeFloat("value", m_value);
    if (m_offset > 0)
        element.SetAttributeInt("offset", m_offset);
    if (m_deadzone > 0)
        element.SetAttributeInt("deadzone", m_deadzone);
}

void engLayoutSlider::CopyFrom(const engLayoutObject& object)
{
    engLayoutImageHolder::CopyFrom(object);
    // The cast is unchecked: the object passed in has to be a slider. A field that is 0 in the
    // source leaves this slider's own value as it is.
    const auto& source = static_cast<const engLayoutSlider&>(object);
    if (source.m_value > 0.0f)
        m_value = source.m_value;
    if (source.m_offset > 0)
        m_offset = source.m_offset;
    if (source.m_deadzone > 0)
        m_deadzone = source.m_deadzone;
}
