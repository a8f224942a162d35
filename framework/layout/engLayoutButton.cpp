// Buttons: the click state machine, checkable buttons and their attributes.
#include "framework/layout/engLayoutButton.h"

#include "framework/engGameApp.h"
#include "framework/engXmlNode.h"
#include "framework/layout/engLayoutFactoryManager.h"

// Turns pointer input and requests into one m_buttonState value, which OnDraw maps to a picture.
// Plain buttons change that state in OnHoverChanged and OnPointerButton and queue "click" and
// "unclick". Checkable ones go through SetChecked, where kStatePressed stands for checked and
// hovering does not displace it. LoadXml and CopyFrom set the checked state without reporting it,
// so OnInit makes the first report and OnLoadResources starts the matching effect.
ENG_LAYOUT_CLASS(engLayoutButton, "button");

namespace
{
constexpr int32_t kLeftButton = 0;
// Fade steps of the effect when the pointer leaves a plain button.
constexpr int32_t kLeaveFade = 10;

// Returns false and leaves out as it was unless the text parses to exactly one number, so callers
// keep their present value. Any nonzero number is stored as 1: "2" reads as on.
bool ReadFlag(const engXmlNode& element, const char* attribute, uint8_t& out)
{
    std::vector<double> numbers;
    if (!engLayoutObject::ParseNumbers(element.GetAttributeText(attribute), numbers) || numbers.size() != 1)
        return false;
    out = numbers[0] != 0 ? 1 : 0;
    return true;
}
} // namespace

// The base gets four picture slots and two sound slots, which must cover the Slot values in the
// header.
engLayoutButton::engLayoutButton() : engLayoutImageHolder(4, 2)
{
    m_effectBefore = 1;
    m_size = vec2f(50, 50);
    m_bounds.SetSize(m_size);
}

bool engLayoutButton::IsMobileDevice()
{
    const engGameApp* app = engGameApp::Instance();
    return app && app->IsMobile();
}

void engLayoutButton::SetCheckable(bool on)
{
    if (IsCheckable() == on)
        return;
    // Unchecking has to come before m_checkable is cleared: SetChecked stops after storing the
    // flag on a button that is not checkable, so the effect, the parent and the event would miss
    // the change.
    if (IsCheckable() && IsChecked())
        SetChecked(false);
    m_checkable = on ? 1 : 0;
}

void engLayoutButton::SetChecked(bool on)
{
    if (IsChecked() == on)
        return;
    m_checked = on ? 1 : 0;
    // On a plain button the flag is only stored; no sound, state change or report follows.
    if (!m_checkable)
        return;
    PlaySound(kSoundClick);
    ShowChecked(on);
    if (m_parent)
        m_parent->ReceiveRequest(this, kRequestCustom, m_value, engRequestParam(on));
    Notify(kRequestCustom, engRequestParam(on), m_value);
}

void engLayoutButton::ShowChecked(bool on)
{
    if (on)
    {
        m_buttonState = kStatePressed;
        StartEffect();
    }
    else
    {
        // A button unchecked under the pointer goes back to hovered, not normal, since no new
        // hover change would arrive to correct it.
        m_buttonState = RestingState();
        StopEffect(0);
    }
}

void engLayoutButton::LoadXml(const engXmlNode& element)
{
    engLayoutImageHolder::LoadXml(element);
    ReadFlag(element, "checkable", m_checkable);
    ReadFlag(element, "checked", m_checked);
    if (const char* value = element.GetAttributeText("value"))
        m_value = value;
    ReadFlag(element, "pixelMask", m_pixelMask);
    // Only the state is set here; the effect that belongs to it waits for OnLoadResources.
    if (m_checkable && m_checked)
        m_buttonState = kStatePressed;
}

void engLayoutButton::SaveXml(engXmlNode& element) const
{
    engLayoutImageHolder::SaveXml(element);
    // Only values that differ from the defaults are written, and LoadXml keeps the defaults for
    // the rest.
    if (m_checkable)
        element.SetAttributeInt("checkable", 1);
    if (m_checked)
        element.SetAttributeInt("checked", 1);
    if (!m_value.empty())
        element.SetAttribute("value", m_value.c_str());
    if (m_pixelMask)
        element.SetAttributeInt("pixelMask", 1);
}

bool engLayoutButton::OnInit()
{
    if (!m_checkable)
        return true;
    // The parent hears only of a checked button, while the event below is queued for both states.
    if (m_checked && m_parent)
        m_parent->ReceiveRequest(this, kRequestCustom, m_value, engRequestParam(true));
    Notify(kRequestCustom, engRequestParam(m_checked != 0), m_value);
    return true;
}

void engLayoutButton::DrawHovered()
{
    // On a mobile device the test stops before the hovered picture is tried, so only the normal
    // one is drawn.
    if (IsMobileDevice() || !DrawImage(kImageHovered, vec2f(0, 0)))
        DrawImage(kImageNormal, vec2f(0, 0));
}

void engLayoutButton::OnDraw()
{
    if (m_effectBefore)
        DrawEffect();
    ApplyDrawColor();
    // A disabled button whose disabled picture does not draw falls back to the picture of its
    // state.
    if (IsEnabled() || !DrawImage(kImageDisabled, vec2f(0, 0)))
    {
        switch (m_buttonState)
        {
        case kStateNormal: DrawImage(kImageNormal, vec2f(0, 0)); break;
        case kStateHovered: DrawHovered(); break;
        case kStatePressed:
            if (DrawImage(kImagePressed, vec2f(0, 0)))
                break;
            // kStatePressed does not tell whether the pointer is inside, so the fallback asks
            // IsHovered().
            if (IsHovered())
                DrawHovered();
            else
                DrawImage(kImageNormal, vec2f(0, 0));
            break;
        default: break;
        }
    }
    if (!m_effectBefore)
        DrawEffect();
}

void engLayoutButton::OnHoverChanged(bool inside)
{
    if (m_checkable)
    {
        // Only normal and hovered trade places, so a checked button keeps its state while the
        // pointer passes. The effect is left alone because on checkable buttons it marks the
        // checked state.
        if (inside && m_buttonState == kStateNormal)
        {
            m_buttonState = kStateHovered;
            PlaySound(kSoundHover);
        }
        else if (!inside && m_buttonState == kStateHovered)
            m_buttonState = kStateNormal;
        return;
    }
    if (inside)
    {
        m_buttonState = kStateHovered;
        PlaySound(kSoundHover);
        StartEffect();
        return;
    }
    // Leaving while pressed completes the click.
    const bool pressed = m_buttonState == kStatePressed;
    m_buttonState = kStateNormal;
    if (pressed)
        Notify(kRequestEvent, engRequestParam::FromTextC("unclick"));
    StopEffect(kLeaveFade);
}

void engLayoutButton::OnPointerButton(int32_t button, bool pressed)
{
    if (button != kLeftButton)
        return;
    if (m_checkable)
    {
        // The toggle happens on the press; the release is ignored.
        if (pressed)
            SetChecked(!IsChecked());
        return;
    }
    // The state test lets a repeated press through only once, so one "click" is queued until the
    // state changes.
    if (pressed && m_buttonState != kStatePressed)
    {
        m_buttonState = kStatePressed;
        PlaySound(kSoundClick);
        Notify(kRequestEvent, engRequestParam::FromTextC("click"));
    }
    else if (!pressed && m_buttonState != kStateHovered)
    {
        m_buttonState = kStateHovered;
        Notify(kRequestEvent, engRequestParam::FromTextC("unclick"));
    }
}

bool engLayoutButton::OnLoadResources()
{
    if (!engLayoutImageHolder::OnLoadResources())
        return false;
    if (m_checkable && m_checked && HasEffect())
        StartEffect();
    return true;
}

void engLayoutButton::OnCustomRequest(const engRequest& request)
{
    if (!m_checkable)
        return;
    switch (request.id - kRequestCustom)
    {
    case 0:
    {
        bool on = false;
        if (!ReadSwitchRequest(request, m_checked != 0, on))
            break;
        // Sets the flag directly instead of calling SetChecked, which would play the sound and
        // report the change.
        m_checked = on ? 1 : 0;
        ShowChecked(on);
        break;
    }
    case 1:
        // Unlike the request above, this goes through SetChecked, so a change is heard and
        // reported.
        if (SameText(request.name.Text().c_str(), m_value))
            SetChecked(true);
        break;
    default: break;
    }
}

void engLayoutButton::CopyFrom(const engLayoutObject& object)
{
    engLayoutImageHolder::CopyFrom(object);
    const auto& source = static_cast<const engLayoutButton&>(object);
    // Only set flags and a non-empty value are taken over; a clear flag in the source does not
    // clear this one. The cast requires the source to be an engLayoutButton.
    if (source.m_checkable)
        m_checkable = 1;
    if (source.m_checked)
        m_checked = 1;
    if (!source.m_value.empty())
        m_value = source.m_value;
    if (source.m_pixelMask)
        m_pixelMask = 1;
    if (m_checkable && m_checked)
        m_buttonState = kStatePressed;
}
