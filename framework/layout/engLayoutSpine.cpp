// The skeletal-animation widget: its layout attributes, requests and the instance it plays.
#include "framework/layout/engLayoutSpine.h"

#include "core/BaseString.h"
#include "framework/engDraw.h"
#include "framework/engSpineInstance.h"
#include "framework/engSpineSkeletonData.h"
#include "framework/layout/engLayoutFactoryManager.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Owns a skeleton's data and one instance made from it, and keeps the wanted skin, animation and
// flags beside them. The setters store their wish first and pass it to the instance only if there
// is one; SetUpInstance hands over the stored state when an instance is created. That happens in
// OnLoadResources, or in SetSpine when the widget is already loaded. Afterwards OnUpdate advances
// the instance, transform and colour changes are forwarded to it, and OnDraw draws its triangles.
ENG_LAYOUT_CLASS(engLayoutSpine, "spine");

engLayoutSpine::engLayoutSpine()
{
    // Neither pointer-aware nor resizable, takes no presses, and is never the focused object.
    m_flags &= ~((1u << kFlagPointerAware) | (1u << kFlagResizable) | (1u << kFlagConsumesPresses));
    SetSize(50, 50);
    m_noFocus = 1;
}

engLayoutSpine::~engLayoutSpine()
{
    // The instance was made from the data and goes first. Left to themselves, the members would be
    // destroyed in reverse order of declaration, the data before the instance.
    m_instance.reset();
    m_data.reset();
}

void engLayoutSpine::SetSpine(const std::string& name)
{
    if (name == m_spine)
        return;
    // The old instance goes before the data it was made from.
    m_instance.reset();
    m_data.reset();
    m_spine = name;
    m_data = std::make_unique<engSpineSkeletonData>();
    m_data->Load(name);
    m_data->Init();
    // Before the widget is loaded only the data object is prepared; OnLoadResources makes the
    // instance later.
    if (!IsPrecached() || !m_data->Precache())
        return;
    m_instance.reset(m_data->CreateInstance());
    if (m_instance)
        SetUpInstance();
}

void engLayoutSpine::SetAnimation(const std::string& name)
{
    // Case does not count: "Walk" after "walk" changes nothing, and the first spelling stays
    // stored.
    if (EqualsIgnoringCase<char>(name, m_animation))
        return;
    m_animation = name;
    if (!m_instance)
        return;
    // The running animation ends in any case; with play off or an empty name nothing follows it.
    m_instance->Stop();
    if (m_play && !m_animation.empty())
        m_instance->Play(m_animation, m_loop != 0);
}

void engLayoutSpine::SetSkin(const std::string& name)
{
    if (EqualsIgnoringCase<char>(name, m_skin))
        return;
    m_skin = name;
    if (m_instance)
        m_instance->SetSkin(m_skin);
}

void engLayoutSpine::SetPlay(bool on)
{
    if (on == (m_play != 0))
        return;
    // Stored before the checks, so that a play asked for too early still takes effect when
    // SetUpInstance runs.
    m_play = on ? 1 : 0;
    if (!IsLoaded() || !m_instance || m_animation.empty())
        return;
    if (on)
        m_instance->Play(m_animation, m_loop != 0);
    else
        m_instance->Stop();
}

void engLayoutSpine::SetLoop(bool on)
{
    if (on == (m_loop != 0))
        return;
    m_loop = on ? 1 : 0;
    // With play off, the new loop flag waits for the next Play call, which reads it.
    if (!m_play)
        return;
    // Restarted, so that the animation runs with the new loop flag.
    SetPlay(false);
    // SetPlay ignores a state it already has, so only the switch to off just before makes this one
    // start the animation.
    SetPlay(true);
}

void engLayoutSpine::LoadXml(const engXmlNode& element)
{
    engLayoutObject::LoadXml(element);
    std::string text;
    if (ReadFileName(element, "spine", text))
        SetSpine(text);
    if (element.GetAttribute("anim", text))
        SetAnimation(text);
    if (element.GetAttribute("skin", text))
        SetSkin(text);
    std::vector<double> numbers;
    // The numbers of the attribute when it holds count of them; anything else is logged.
    const auto read = [&](const char* name, size_t count) {
        const char* value = element.GetAttributeText(name);
        if (!value)
            return false;
        // The count has to match exactly: "flip" needs two numbers, so a single 1 is logged and
        // both mirrors keep their state.
        if (!ParseNumbers(value, numbers) || numbers.size() != count ||
            !std::all_of(numbers.begin(), numbers.end(), [](double n) { return std::isfinite(n); }))
        {
            WarnAttribute(name, value,
                          count == 1 ? "is not a number; ignored" : "has not the numbers it needs; ignored");
            return false;
        }
        return true;
    };
    // Stored as they stand: nothing starts before the resources are loaded.
    if (read("play", 1))
        m_play = numbers[0] != 0 ? 1 : 0;
    if (read("loop", 1))
        m_loop = numbers[0] != 0 ? 1 : 0;
    if (read("stop", 1))
        m_stop = numbers[0] != 0 ? 1 : 0;
    if (read("flip", 2))
    {
        // Only a number above 0 mirrors: "1|0" mirrors x alone, and -1 does not mirror, whereas
        // for play, loop and stop any number but 0 means on.
        m_flipX = numbers[0] > 0 ? 1 : 0;
        m_flipY = numbers[1] > 0 ? 1 : 0;
    }
}

void engLayoutSpine::SaveXml(engXmlNode& element) const
{
    engLayoutObject::SaveXml(element);
    if (!m_spine.empty())
        element.SetAttribute("spine", m_spine.c_str());
    if (!m_animation.empty())
        element.SetAttribute("anim", m_animation.c_str());
    if (!m_skin.empty())
        element.SetAttribute("skin", m_skin.c_str());
    if (m_play)
        element.SetAttributeInt("play", 1);
    // Written in both states, while play and stop are written only when they differ from their
    // starting values, 0 and 1.
    element.SetAttributeInt("loop", m_loop ? 1 : 0);
    if (!m_stop)
        element.SetAttributeInt("stop", 0);
    if (m_flipX || m_flipY)
        element.SetAttribute("flip", (std::string(m_flipX ? "1" : "0") + "|" + (m_flipY ? "1" : "0")).c_str());
}

void engLayoutSpine::OnColorChanged()
{
    // Without an instance nothing is lost: SetUpInstance calls this again once there is one.
    if (!m_instance)
        return;
    Color4i colour;
    GetDrawColor(colour);
    m_instance->SetColor(colour);
}

void engLayoutSpine::OnAlphaChanged() { OnColorChanged(); }

void engLayoutSpine::OnDraw()
{
    if (m_instance)
        engDraw::Instance()->DrawColoredTriangles(m_instance->GetWorldTriangles());
}

void engLayoutSpine::OnCustomRequest(const engRequest& request)
{
    if (request.id == kRequestCustom)
    {
        bool on = false;
        if (ReadSwitchRequest(request, m_play != 0, on))
            SetPlay(on);
    }
    else if (request.id == kRequestCustom + 1)
    {
        std::string name;
        if (request.value.ToString(name))
            SetAnimation(name);
    }
}

bool engLayoutSpine::OnLoadResources()
{
    // A widget that was given no skeleton has no data and fails to load here.
    if (!m_data || !m_data->Precache())
        return false;
    m_instance.reset(m_data->CreateInstance());
    if (!m_instance)
        return false;
    SetUpInstance();
    return true;
}

bool engLayoutSpine::OnUnloadResources()
{
    if (m_data)
        m_data->Unload();
    m_instance.reset();
    return true;
}

void engLayoutSpine::OnUpdate(float dt)
{
    if (!m_instance)
        return;
    m_instance->Update(dt);
    // An animation played once has ended: back to the setup pose, and the owner hears of it once
    // (the play flag stays set).
    if (m_stop && m_play && m_instance->HasAnimation() && !m_instance->IsRunning())
    {
        // m_play and m_stop stay set, so it is up to this Stop to make the condition false for the
        // next frame; otherwise the event would go out on every update.
        m_instance->Stop();
        Notify(kRequestCustom, engRequestParam(false));
    }
}

void engLayoutSpine::OnTransformChanged() { PlaceInstance(); }

void engLayoutSpine::PlaceInstance()
{
    if (!m_instance)
        return;
    const vec2f scale = m_world.GetScale();
    m_instance->SetPosition(m_world.GetPosition());
    // The instance takes one scale for both axes. The smaller one is used, so a widget scaled 2 by
    // 1.5 shows its skeleton at 1.5, undistorted.
    m_instance->SetScale(std::min(scale.x, scale.y));
    m_instance->SetAngle(m_world.GetAngle());
}

// Needs an instance: unlike PlaceInstance and OnColorChanged it does not test for one, and both
// callers do so before the call.
void engLayoutSpine::SetUpInstance()
{
    PlaceInstance();
    m_instance->SetSkin(m_skin);
    // The drawing colour, alpha included, as every later colour or alpha change gives it.
    OnColorChanged();
    m_instance->SetFlip(0, m_flipX != 0);
    m_instance->SetFlip(1, m_flipY != 0);
    // Last, so that the animation starts with the skin, colour and mirrors already in place.
    if (m_play && !m_animation.empty())
        m_instance->Play(m_animation, m_loop != 0);
}

void engLayoutSpine::CopyFrom(const engLayoutObject& object)
{
    engLayoutObject::CopyFrom(object);
    const auto& source = static_cast<const engLayoutSpine&>(object);
    if (!source.m_spine.empty() && IsDataFileName(source.m_spine))
        SetSpine(source.m_spine);
    if (!source.m_animation.empty())
        SetAnimation(source.m_animation);
    if (!source.m_skin.empty())
        SetSkin(source.m_skin);
    if (source.m_play)
        m_play = 1;
    m_loop = source.m_loop ? 1 : 0;
    if (!source.m_stop)
        m_stop = 0;
    if (source.m_flipX || source.m_flipY)
    {
        // Both axes are taken as soon as one is mirrored: a source with "1|0" also switches off a
        // y mirror set here.
        m_flipX = source.m_flipX ? 1 : 0;
        m_flipY = source.m_flipY ? 1 : 0;
    }
}
