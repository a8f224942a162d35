// Layout particle effects: the emitter's life with the widget, playing and stopping, requests and
// attributes.
#include "framework/layout/engLayoutEffect.h"

#include "framework/engXmlNode.h"
#include "framework/layout/engLayoutFactoryManager.h"

ENG_LAYOUT_CLASS(engLayoutEffect, "effect");

engLayoutEffect::engLayoutEffect()
{
    m_flags &= ~((1u << kFlagPointerAware) | (1u << kFlagResizable) | (1u << kFlagConsumesPresses));
    m_size = vec2f(kDefaultSide, kDefaultSide);
    m_bounds.SetSize(m_size);
    m_noFocus = 1;
}

engLayoutEffect::~engLayoutEffect()
{
    ReleaseEmitter();
}

void engLayoutEffect::SetEffect(const std::string& name)
{
    if (name == m_effectName)
        return;
    ReleaseEmitter();
    m_effectName = name;
    MakeEmitter();
    if (EmitterExists() && IsPrecached())
        m_restartPending = m_play;
}

void engLayoutEffect::SetPlay(bool on)
{
    if (!EmitterExists() || GetPlay() == on)
        return;
    m_play = on ? 1 : 0;
    if (on)
        m_restartPending = 1;
}

void engLayoutEffect::SetResizeable(bool on)
{
    if (GetResizeable() == on)
        return;
    m_resizeable = on ? 1 : 0;
    SetFlag(kFlagResizable, on);
    if (!on)
        SetSize(kDefaultSide, kDefaultSide);
}

void engLayoutEffect::SetScaleable(bool on)
{
    if (GetScaleable() == on)
        return;
    m_scaleable = on ? 1 : 0;
}

bool engLayoutEffect::OnLoadResources()
{
    if (!EmitterExists())
        return false;
    m_restartPending = m_play;
    return true;
}

bool engLayoutEffect::OnUnloadResources()
{
    return true;
}

void engLayoutEffect::OnUpdate(float)
{
    if (!EmitterExists())
        return;
    m_restartPending = 0;
}

void engLayoutEffect::OnTransformChanged() {}

void engLayoutEffect::OnDraw() {}

void engLayoutEffect::OnAlphaChanged() {}

void engLayoutEffect::OnColorChanged() {}

void engLayoutEffect::OnCustomRequest(const engRequest& request)
{
    if (request.id != kRequestCustom)
        return;
    bool on = false;
    if (request.value.ToBool(on))
        SetPlay(on);
    else
        Notify(kRequestCustom, engRequestParam(GetPlay()));
}

void engLayoutEffect::LoadXml(const engXmlNode& element)
{
    engLayoutObject::LoadXml(element);
    std::string name;
    if (ReadFileName(element, "effect", name))
        SetEffect(name);
    bool on = false;
    if (element.GetAttributeBool("play", on))
        m_play = on ? 1 : 0;
    if (ReadFileName(element, "mask", name))
        m_maskName = name;
    if (element.GetAttributeBool("resizeable", on))
    {
        m_resizeable = on ? 1 : 0;
        SetFlag(kFlagResizable, on);
    }
    if (element.GetAttributeBool("scaleable", on))
        m_scaleable = on ? 1 : 0;
    if (element.GetAttributeBool("transpose", on))
        m_transpose = on ? 1 : 0;
}

void engLayoutEffect::SaveXml(engXmlNode& element) const
{
    engLayoutObject::SaveXml(element);
    if (!m_effectName.empty())
        element.SetAttribute("effect", m_effectName.c_str());
    element.SetAttributeInt("play", m_play);
    if (!m_maskName.empty())
        element.SetAttribute("mask", m_maskName.c_str());
    if (m_resizeable)
        element.SetAttributeInt("resizeable", 1);
    if (m_scaleable)
        element.SetAttributeInt("scaleable", 1);
    if (m_transpose)
        element.SetAttributeInt("transpose", 1);
}

void engLayoutEffect::CollectResources(std::vector<std::string>& list)
{
    if (!m_effectName.empty())
        list.push_back("gfx/particles/" + m_effectName);
    if (!m_maskName.empty())
        list.push_back(m_maskName);
}
