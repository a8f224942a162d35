// Targets: the placement report to the parent and the anchor to the parent's edges.
#include "framework/layout/engLayoutTarget.h"

#include "framework/engXmlNode.h"
#include "framework/layout/engLayoutFactoryManager.h"

// Turns its own moves into an "init" request to the parent, and the parent's size changes into
// moves of its own. m_armed decides whether a move is reported; m_parentSize is the size from
// which the next resize is measured. The two meet in OnParentSizeChanged, whose SetPosition can
// lead back to the parent through OnTransformChanged.
ENG_LAYOUT_CLASS(engLayoutTarget, "target");

engLayoutTarget::engLayoutTarget()
{
    m_flags &= ~((1u << kFlagDrawable) | (1u << kFlagUpdatable) | (1u << kFlagPointerAware));
    m_flags |= (1u << kFlagVisible) | (1u << kFlagResizable);
    m_noFocus = 1;
}

void engLayoutTarget::SetOnce(bool on)
{
    m_once = on ? 1 : 0;
    // Armed again even when the setting stays the same, so calling this is also the way to get
    // another report.
    m_armed = 1;
}

void engLayoutTarget::SetAnchor(bool on)
{
    if (GetAnchor() == on)
        return;
    m_anchor = on ? 1 : 0;
    if (on && m_parent)
        m_parentSize = m_parent->GetSize();
}

void engLayoutTarget::OnTransformChanged()
{
    if (!m_armed || !m_parent)
        return;
    // Disarmed before the request goes out: a parent that moves the target in answer gets no
    // second "init".
    if (m_once)
        m_armed = 0;
    m_parent->ReceiveRequest(this, kRequestEvent, m_var, engRequestParam::FromTextC("init"));
}

void engLayoutTarget::OnParentSizeChanged()
{
    if (!m_anchor || !m_parent)
        return;
    const vec2f size = m_parent->GetSize();
    if (size == m_parentSize)
        return;
    const float dx = m_invertX ? -1.0f : 1.0f;
    const float dy = m_invertY ? -1.0f : 1.0f;
    const vec2f position = GetPosition();
    // Stored first: the move reports to the parent, which may ask the size again.
    const vec2f previous = m_parentSize;
    m_parentSize = size;
    // Half the growth moves the target, since positions count from the parent's middle. If the
    // parent grows from 200 to 300, x goes from 40 to 90 and stays 60 from the right edge;
    // inverted it goes to -10 and stays 140 from the left.
    SetPosition(position.x + (size.x - previous.x) * dx * 0.5f, position.y + (size.y - previous.y) * dy * 0.5f);
}

void engLayoutTarget::LoadXml(const engXmlNode& element)
{
    engLayoutObject::LoadXml(element);
    bool on = false;
    if (element.GetAttributeBool("once", on))
        m_once = on ? 1 : 0;
    if (element.GetAttributeBool("anchor", on))
    {
        m_anchor = on ? 1 : 0;
        if (on && m_parent)
            m_parentSize = m_parent->GetSize();
    }
    if (element.GetAttributeBool("invX", on))
        m_invertX = on ? 1 : 0;
    if (element.GetAttributeBool("invY", on))
        m_invertY = on ? 1 : 0;
}

void engLayoutTarget::SaveXml(engXmlNode& element) const
{
    engLayoutObject::SaveXml(element);
    // Always written, since it starts as 1; the inversions are written only along with an anchor,
    // without which they have no effect.
    element.SetAttributeInt("once", m_once);
    if (!m_anchor)
        return;
    element.SetAttributeInt("anchor", 1);
    if (m_invertX)
        element.SetAttributeInt("invX", 1);
    if (m_invertY)
        element.SetAttributeInt("invY", 1);
}

void engLayoutTarget::CopyFrom(const engLayoutObject& object)
{
    engLayoutObject::CopyFrom(object);
    const auto& source = static_cast<const engLayoutTarget&>(object);
    m_once = source.m_once ? 1 : 0;
    if (!source.m_anchor)
        return;
    m_anchor = 1;
    // Measured from this target's own parent, not from the source's, so that the first resize
    // moves it by the right amount.
    if (m_parent)
        m_parentSize = m_parent->GetSize();
    if (source.m_invertX)
        m_invertX = 1;
    if (source.m_invertY)
        m_invertY = 1;
}
