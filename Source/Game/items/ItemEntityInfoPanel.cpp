// The machine info panel's counters, alerts, fades and drawing.
#include "Source/Game/items/ItemEntityInfoPanel.h"

#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/TimeEvent.h"
#include "Source/Game/render/FnDrawer.h"
#include "Source/Game/render/IRenderWorld.h"
#include "Source/Game/render/Scale.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutAnimation.h"
#include "framework/layout/engLayoutObject.h"
#include "framework/layout/engRequestParam.h"

#include <algorithm>
#include <string>
#include <utility>

// Keeps named counters and pulsing alerts in a layout and fades that layout with time and view
// zoom. Awake settles the layout's name and has to run before Start, which builds the layout from
// it. Update drives the alert timers; their Pulse calls Show, which sets the active flag and the
// remaining time that Update then spends on the fades. QueueDraw fixes the point at once and
// leaves the drawing to DrawAt in the overlay layer's turn.
REGISTER_GAME_BEHAVIOUR(ItemEntityInfoPanel)

namespace
{
// The view zoom at which the panel starts to show, and the span over which it fades in fully.
constexpr float kZoomHidden = 0.6f;
constexpr float kZoomSpan = 0.1f;

engRequestParam Colour(int32_t r, int32_t g, int32_t b, int32_t a)
{
    return engRequestParam::FromArray({engRequestParam(r), engRequestParam(g), engRequestParam(b), engRequestParam(a)});
}

void AddScaleTrack(engLayoutAnimation& animation, const char* easing, float from, float to, float delay, float time)
{
    engLayoutAnimation::Value* track = animation.AddTrack(engLayoutAnimation::kScale, easing);
    track->SetBegin(from);
    track->SetEnd(to);
    track->SetDelay(delay);
    track->SetTime(time);
}
} // namespace

ItemEntityInfoPanel::ItemEntityInfoPanel() = default;
ItemEntityInfoPanel::ItemEntityInfoPanel(std::string layout) : m_layoutName(std::move(layout)) {}
// Defined here, where engLayout is a complete type: the header only forward-declares it, and the
// unique_ptr needs the full type to delete it.
ItemEntityInfoPanel::~ItemEntityInfoPanel() = default;

void ItemEntityInfoPanel::Awake()
{
    if (m_layoutName.empty())
        m_layoutName = GetParam(HashString("layout")).c_str();
}

void ItemEntityInfoPanel::Start() { m_layout = std::make_unique<engLayout>(m_layoutName); }

void ItemEntityInfoPanel::Update(float dt)
{
    // Runs before the inactive check below, so an alert's pulse can wake a panel that has faded
    // out.
    AdvanceEvents(dt);
    if (m_layout)
        m_layout->Update(dt);
    if (!m_active)
        return;
    if (m_showTime > 0.0f)
    {
        // In over a third of a second, then held at full.
        m_showTime -= dt;
        m_alpha = std::min(m_alpha + 3.0f * dt, 1.0f);
    }
    else
    {
        m_alpha -= dt;
        if (m_alpha <= 0.0f)
        {
            m_alpha = 0.0f;
            m_active = false;
        }
    }
    // Zoom 0.65 gives (0.65 - 0.6) / 0.1 = 0.5, so a fully shown panel is drawn at half alpha.
    const float zoom = std::clamp((Scale::GetZoom() - kZoomHidden) / kZoomSpan, 0.0f, 1.0f);
    if (m_layout)
        m_layout->SetAlpha(zoom * m_alpha);
}

void ItemEntityInfoPanel::SetEntry(const std::string& name, int32_t maximum)
{
    // A known name keeps its place in the order and only takes the new maximum.
    auto [it, added] = m_values.try_emplace(name);
    if (added)
        m_order.push_back(name);
    it->second.element = name;
    it->second.maximum = maximum;
    it->second.last = -1;
}

void ItemEntityInfoPanel::SetValue(const std::string& name, int32_t value)
{
    const auto it = m_values.find(name);
    // A value that arrives before the layout exists is not recorded, so the same value still goes
    // through once Start has run.
    if (!m_layout || it == m_values.end() || it->second.last == value)
        return;
    InfoValue& info = it->second;
    m_layout->ThrowRequest(engLayoutObject::kRequestCustom, info.element,
                           engRequestParam::FromText(std::to_string(value)));
    if (engLayoutObject* object = m_layout->FindObject(info.element); object && object->GetParent())
    {
        // With a maximum of 5 a value of 0 turns red; with a maximum of 0 it stays white.
        const bool empty = info.maximum > 0 && value == 0;
        m_layout->ThrowRequest(engLayoutObject::kRequestColor, info.element,
                               empty ? Colour(255, 0, 0, 255) : Colour(255, 255, 255, 255));
    }
    info.last = value;
}

void ItemEntityInfoPanel::Show()
{
    m_active = true;
    m_showTime = kShowSeconds;
}

int32_t ItemEntityInfoPanel::AddAlert(const std::string& name)
{
    const auto found = std::find(m_alerts.begin(), m_alerts.end(), name);
    if (found != m_alerts.end())
        return static_cast<int32_t>(found - m_alerts.begin());
    m_alerts.push_back(name);
    // The closure copies the name, because the caller's string may be gone when the pulse fires.
    auto* event = new TimeEvent(
        kPulsePeriod, [this, name]() { Pulse(name); }, true);
    AddEvent(event);
    m_alertEvents[name] = event;
    // Places count from 0 and move down when an earlier alert is removed.
    return static_cast<int32_t>(m_alerts.size()) - 1;
}

void ItemEntityInfoPanel::Pulse(const std::string& name)
{
    // Each pulse renews the 10 seconds and pulses come every 2, so the panel stays up while an
    // alert runs.
    Show();
    if (!m_layout)
        return;
    engLayoutObject* object = m_layout->FindObject(name);
    if (!object || !object->GetParent())
        return;
    engLayoutAnimation animation;
    AddScaleTrack(animation, "SineOut", 1.0f, 1.3f, 0.0f, 0.3f);
    // The shrink is delayed by the 0.3 seconds of the swell; the whole beat takes 0.6, well within
    // the 2 between pulses.
    AddScaleTrack(animation, "SineIn", 1.3f, 1.0f, 0.3f, 0.3f);
    object->GetParent()->SetVisible(true);
    m_layout->AddAnimation(animation, false, object->GetParent());
}

void ItemEntityInfoPanel::RemoveAlert(const std::string& name, bool hide)
{
    if (const auto it = m_alertEvents.find(name); it != m_alertEvents.end())
    {
        RemoveEvent(it->second);
        // The entry stays in the map without its event; AddAlert fills it again on a restart.
        it->second = nullptr;
    }
    m_alerts.erase(std::remove(m_alerts.begin(), m_alerts.end(), name), m_alerts.end());
    if (!m_layout)
        return;
    if (engLayoutObject* object = m_layout->FindObject(name))
    {
        if (hide && object->GetParent())
            object->GetParent()->SetVisible(false);
        m_layout->ThrowRequest(engLayoutObject::kRequestColor, name, Colour(255, 255, 255, 255));
    }
}

void ItemEntityInfoPanel::StopAlert(const std::string& name)
{
    if (HasAlert(name))
        RemoveAlert(name, false);
}

void ItemEntityInfoPanel::ClearAlerts()
{
    // A copy, because RemoveAlert erases from m_alerts: looping over the member itself would
    // invalidate the iterator and the name reference passed in.
    const std::vector<std::string> running = m_alerts;
    for (const std::string& name : running)
        RemoveAlert(name, false);
    m_alerts.clear();
}

bool ItemEntityInfoPanel::HasAlert(const std::string& name) const
{
    return std::find(m_alerts.begin(), m_alerts.end(), name) != m_alerts.end();
}

void ItemEntityInfoPanel::DrawAt(const vec2f& point)
{
    if (!m_layout || !m_active)
        return;
    const engLayoutObject* first = m_layout->GetChild(0);
    const vec2f anchor = first ? first->GetPosition() : vec2f(0.0f, 0.0f);
    const float zoom = Scale::GetZoom();
    // Shifts the layout so that its first child, not its origin, lands on the point. Point (100,
    // 50) at zoom 0.5 with the child at (10, 20) gives (40, 5).
    m_layout->SetPosition(vec2f(point.x * zoom - anchor.x, point.y * zoom - anchor.y));
    m_layout->Update(0.0f);
    m_layout->Draw();
}

void ItemEntityInfoPanel::QueueDraw(const vec2f& worldPosition, float height)
{
    if (!m_layout || !m_active)
        return;
    vec2f camera(0.0f, 0.0f);
    if (const IRenderWorld* world = IRenderWorld::Current())
        camera = world->GetRenderView().cameraOffset;
    const vec2f point(worldPosition.x + camera.x, worldPosition.y + camera.y - height);
    // The closure holds a plain pointer to the panel, which therefore has to live until the
    // overlay layer is drawn.
    PushFnDrawer(kOverlayLayer, [this, point]() { DrawAt(point); });
}

int32_t ItemEntityInfoPanel::GetValue(const std::string& name) const
{
    const auto it = m_values.find(name);
    return it == m_values.end() ? -1 : it->second.last;
}

int32_t ItemEntityInfoPanel::GetMaximum(const std::string& name) const
{
    const auto it = m_values.find(name);
    return it == m_values.end() ? 0 : it->second.maximum;
}
