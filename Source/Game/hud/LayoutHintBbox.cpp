// The rectangle tooltip.
#include "Source/Game/hud/LayoutHintBbox.h"

#include "Source/Game/objects/IGameWorld.h"
#include "Tarnex/portable/Portable.h"
#include "framework/engInput.h"

LayoutHintBbox::LayoutHintBbox(engLayout* layout, const std::string& prefix, float delay)
    : engLayoutHint(layout, prefix, delay, kShowWhileResting, kAtPointer, 0)
{
}

void LayoutHintBbox::SetBox(const vec2f& position, const vec2f& size, const std::string& text)
{
    m_box.InitFromPositionSize(position, size);
    m_hintText = text;
}

void LayoutHintBbox::ShowText()
{
    if (IsDisabled() || (m_positionMode != kAtObjectCentre && m_positionMode != kAtPointer))
        return;
    // The pointer is read afresh here, not kept from HandleInput, so the repeated calls from
    // Update make a shown hint follow it.
    const vec2i cursor = engInput::Instance()->GetCursorPosition();
    ShowAt(vec2f(static_cast<float>(cursor.x), static_cast<float>(cursor.y)), Utf8ToWideString(m_hintText));
}

void LayoutHintBbox::HandleInput(int32_t kind, int32_t x, int32_t y)
{
    (void)kind;
    vec2f point(static_cast<float>(x), static_cast<float>(y));
    if (m_worldBox)
    {
        const IGameWorld* world = IGameWorld::Of(CurrentWorld);
        // Without a world the point can't be converted, so m_inside keeps its last value.
        if (!world)
            return;
        point = world->ScreenToWorld(point.x, point.y);
    }
    const bool now = m_box.Contains(point);
    // Only the step from outside to inside restarts the delay; moving about within the box lets it
    // run on.
    if (!m_inside && now)
        m_timer = m_delay;
    m_inside = now;
}

void LayoutHintBbox::Update(float dt)
{
    if (IsShown())
    {
        if (!m_inside)
            Hide();
        else
            ShowText();
        return;
    }
    if (!m_inside)
        return;
    // With a delay of 0.5 and steps of 0.2 the timer goes 0.3, 0.1, -0.1, so the third update
    // shows the text. The timer is refilled first: if ShowText declines because the hint is
    // disabled, the next try comes a full delay later.
    m_timer -= dt;
    if (m_timer < 0)
    {
        m_timer = m_delay;
        ShowText();
    }
}
