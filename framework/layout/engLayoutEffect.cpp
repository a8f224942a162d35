// Layout particle effects: the emitter's life with the widget, playing and stopping, requests and
// attributes.
#include "framework/layout/engLayoutEffect.h"

#include "framework/engParticleManager.h"
#include "framework/engXmlNode.h"
#include "framework/layout/engLayoutFactoryManager.h"

// Wraps one particle emitter in a widget and passes the widget's colour, position, angle and scale
// on to it. SetEffect makes the emitter, OnLoadResources precaches it, and a start is only marked
// in m_restartPending until the next OnUpdate carries it out. OnUpdate also notices when the
// emitter runs dry, clears m_play and queues the event. Without an emitter the setters still keep
// their flags, except SetPlay, which does nothing.
ENG_LAYOUT_CLASS(engLayoutEffect, "effect");

engLayoutEffect::engLayoutEffect()
{
    // Clears bits that the base constructor may have set; SetResizeable, LoadXml and CopyFrom can
    // turn kFlagResizable on again.
    m_flags &= ~((1u << kFlagPointerAware) | (1u << kFlagResizable) | (1u << kFlagConsumesPresses));
    m_size = vec2f(kDefaultSide, kDefaultSide);
    m_bounds.SetSize(m_size);
    m_noFocus = 1;
}

engLayoutEffect::~engLayoutEffect() = default;

void engLayoutEffect::SetEffect(const std::string& name)
{
    // The same name keeps the running emitter. This also holds for a name that gave no emitter:
    // setting it again does not ask the catalogue a second time.
    if (name == m_effectName)
        return;
    m_emitter.reset();
    m_effectName = name;
    if (!name.empty())
        m_emitter.reset(engParticleManager::Instance()->GetEmitter(name));
    if (!m_emitter)
        return;
    const vec2f& scale = m_world.GetScale();
    // The emitter uses either its effect's own area or the widget's, so this is always the
    // opposite of resizeable.
    m_emitter->SetUseEffectArea(!GetResizeable());
    m_emitter->SetEmissionArea(m_size.x * scale.x, m_size.y * scale.y);
    if (m_scaleable)
        m_emitter->SetScale(scale.x, scale.y);
    ApplyColor();
    // A widget whose resources are already loaded gets no further OnLoadResources for the new
    // emitter, so it is precached and marked for its start here.
    if (IsPrecached())
    {
        m_emitter->Precache();
        m_restartPending = m_play;
    }
}

void engLayoutEffect::SetPlay(bool on)
{
    if (!m_emitter || GetPlay() == on)
        return;
    m_play = on ? 1 : 0;
    // The start waits for OnUpdate, which places the emitter at the world position of that moment.
    if (on)
        m_restartPending = 1;
    else
        m_emitter->Stop(0);
}

void engLayoutEffect::SetResizeable(bool on)
{
    if (GetResizeable() == on)
        return;
    m_resizeable = on ? 1 : 0;
    SetFlag(kFlagResizable, on);
    if (m_emitter)
        m_emitter->SetUseEffectArea(!on);
    // The size returns to the default only when the setting is turned off; turning it on keeps the
    // current size.
    if (!on)
        SetSize(kDefaultSide, kDefaultSide);
}

void engLayoutEffect::SetScaleable(bool on)
{
    if (GetScaleable() == on)
        return;
    m_scaleable = on ? 1 : 0;
    if (!m_emitter)
        return;
    // Turning scaling off has to put the emitter back to 1, as it would otherwise keep the last
    // world scale.
    const vec2f scale = on ? m_world.GetScale() : vec2f(1.0f, 1.0f);
    m_emitter->SetScale(scale.x, scale.y);
}

void engLayoutEffect::ApplyColor()
{
    if (!m_emitter)
        return;
    m_emitter->SetTint(m_color.r, m_color.g, m_color.b);
    // The colour's alpha is brought from 0..255 to 0..1 first: GetAlpha() 0.5 with a colour alpha
    // of 102 gives 0.5 * 0.4 = 0.2.
    m_emitter->SetAlpha(GetAlpha() * static_cast<float>(m_color.a) / 255.0f);
}

bool engLayoutEffect::OnLoadResources()
{
    if (!m_emitter)
        return false;
    ApplyColor();
    m_emitter->Precache();
    // Loading counts as done only once the emitter says it is precached; until then no start is
    // marked.
    if (!m_emitter->IsPrecached())
        return false;
    // A playing effect starts afresh after each load, while one with m_play at 0 stays still.
    m_restartPending = m_play;
    return true;
}

bool engLayoutEffect::OnUnloadResources()
{
    // With no emitter there is nothing to release, so unloading succeeds although loading reports
    // false.
    if (!m_emitter)
        return true;
    m_emitter->Clear();
    m_emitter->Unload();
    return !m_emitter->IsPrecached();
}

void engLayoutEffect::OnUpdate(float dt)
{
    if (!m_emitter)
        return;
    if (m_restartPending)
    {
        m_emitter->Start(GetWorldPosition());
        m_restartPending = 0;
    }
    // An emitter that is already idle leaves here, which keeps the end from being reported again
    // at each update.
    if (!m_emitter->IsActive())
        return;
    m_emitter->Update(dt);
    // The effect ended by itself (or its particles ran out after a stop): reported once.
    if (!m_emitter->IsActive())
    {
        // Must be cleared, or SetPlay(true) would see no change and the ended effect could not be
        // started again.
        m_play = 0;
        Notify(kRequestCustom, engRequestParam(false));
    }
}

void engLayoutEffect::OnTransformChanged()
{
    if (!m_emitter)
        return;
    // With transpose the live particles move along; without, only new ones start at the new place.
    if (m_transpose)
        m_emitter->MoveTo(GetWorldPosition());
    else
        m_emitter->SetPosition(GetWorldPosition());
    m_emitter->SetEmissionArea(m_size.x, m_size.y);
    m_emitter->SetAngle(m_world.GetAngle());
    if (m_scaleable)
    {
        const vec2f& scale = m_world.GetScale();
        m_emitter->SetScale(scale.x, scale.y);
    }
}

void engLayoutEffect::OnDraw()
{
    if (m_emitter)
        m_emitter->Draw();
}

void engLayoutEffect::OnAlphaChanged() { ApplyColor(); }

void engLayoutEffect::OnColorChanged() { ApplyColor(); }

void engLayoutEffect::OnCustomRequest(const engRequest& request)
{
    if (request.id != kRequestCustom)
        return;
    bool on = false;
    // False means the request did not carry a switch value, so playing goes on as before.
    if (ReadSwitchRequest(request, GetPlay(), on))
        SetPlay(on);
}

void engLayoutEffect::LoadXml(const engXmlNode& element)
{
    engLayoutObject::LoadXml(element);
    std::string name;
    if (ReadFileName(element, "effect", name))
        SetEffect(name);
    bool on = false;
    // Written directly because SetPlay does nothing without an emitter; OnLoadResources turns the
    // flag into a start.
    if (element.GetAttributeBool("play", on))
        m_play = on ? 1 : 0;
    if (ReadFileName(element, "mask", name))
        m_maskName = name;
    if (element.GetAttributeBool("resizeable", on))
    {
        // Does not call SetResizeable, which would replace the loaded size with the default when
        // turned off.
        m_resizeable = on ? 1 : 0;
        SetFlag(kFlagResizable, on);
        // The emitter was made (by "effect") before this was known.
        if (m_emitter)
            m_emitter->SetUseEffectArea(!on);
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
    // Written even when 0, because play is on by default and a missing attribute would load as on.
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
    // The particle folder is put before the effect's name, while the mask name is listed as it
    // stands.
    if (!m_effectName.empty())
        list.push_back("gfx/particles/" + m_effectName);
    if (!m_maskName.empty())
        list.push_back(m_maskName);
}

void engLayoutEffect::CopyFrom(const engLayoutObject& object)
{
    engLayoutObject::CopyFrom(object);
    const auto& source = static_cast<const engLayoutEffect&>(object);
    if (!source.m_effectName.empty() && IsDataFileName(source.m_effectName))
        SetEffect(source.m_effectName);
    // Copied in both directions, unlike the flags below, which are only ever turned on by a copy.
    m_play = source.m_play ? 1 : 0;
    if (!source.m_maskName.empty() && IsDataFileName(source.m_maskName))
        m_maskName = source.m_maskName;
    if (source.m_resizeable)
    {
        m_resizeable = 1;
        SetFlag(kFlagResizable, true);
        // SetEffect above set up the emitter from the old m_resizeable, so it has to be told
        // again.
        if (m_emitter)
            m_emitter->SetUseEffectArea(false);
    }
    if (source.m_scaleable)
        m_scaleable = 1;
    if (source.m_transpose)
        m_transpose = 1;
}
