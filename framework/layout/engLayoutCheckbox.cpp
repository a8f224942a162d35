// Checkboxes: always checkable, with the check picture drawn over the background.
#include "framework/layout/engLayoutCheckbox.h"

#include "framework/layout/engLayoutFactoryManager.h"

// Keeps m_checkable at 1 on every path that could change it and replaces the button's drawing with
// two layers. The background is chosen by m_buttonState, the check picture by m_checked alone.
ENG_LAYOUT_CLASS(engLayoutCheckbox, "checkbox");

engLayoutCheckbox::engLayoutCheckbox() { m_checkable = 1; }

void engLayoutCheckbox::SetCheckable(bool) { m_checkable = 1; }

void engLayoutCheckbox::LoadXml(const engXmlNode& element)
{
    engLayoutButton::LoadXml(element);
    m_checkable = 1;
    // The base may have read checkable as 0 and then skipped the pressed state, so it is set again
    // here.
    if (m_checked)
        m_buttonState = kStatePressed;
}

void engLayoutCheckbox::OnDraw()
{
    if (m_effectBefore)
        DrawEffect();
    ApplyDrawColor();
    if (m_buttonState == kStateNormal)
        DrawImage(kImageNormal, vec2f(0, 0));
    else if (m_buttonState == kStateHovered || m_buttonState == kStatePressed)
        DrawHovered();
    if (!m_effectBefore)
    {
        DrawEffect();
        // Drawing the effect may change the draw colour, so it is applied again for the check
        // picture.
        ApplyDrawColor();
    }
    if (m_checked)
        DrawImage(kImagePressed, vec2f(0, 0));
}

void engLayoutCheckbox::CopyFrom(const engLayoutObject& object)
{
    engLayoutButton::CopyFrom(object);
    m_checkable = 1;
    if (m_checked)
        m_buttonState = kStatePressed;
}
