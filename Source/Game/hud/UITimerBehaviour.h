// Shows the remaining time of its object's running timer as white numbers with a black outline
// over the object; they fade out during the last second.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"
#include "core/BaseString.h"
#include "core/Vec2.h"

#include <cstdint>

class ITimerable;

class UITimerBehaviour : public GameBehaviour
{
public:
    // Screen units of the countdown's text per font unit, before the zoom.
    static constexpr float kTextScale = 0.35f;
    static constexpr float kWorldMargin = 120.0f;

    // "offset" (two numbers separated by ","; the current offset when absent).
    void Awake() override;
    // With an active timer (the object itself, else its first behaviour that is one) whose point
    // lies in the world grown by 120 units, queues the countdown of its remaining seconds (below
    // 0 counts as 0) at the point's screen position.
    void Render() override;

    // The countdown's text: the whole seconds as hours, minutes and seconds.
    static WString CountdownText(float seconds);
    // Opaque from one second left on; during the last second the alpha falls with the time.
    static int32_t CountdownAlpha(float seconds);
    // Draws the countdown's text for the seconds centred on the point (unzoomed screen units) with
    // the "FatNumbers" font; nothing without that font.
    static void DrawCountdown(const WString& text, float seconds, const vec2f& point);

    const vec2f& GetOffset() const { return m_offset; }
    ITimerable* GetTimerable() const { return m_timerable; }

private:
    vec2f m_offset{0.0f, 0.0f};
    ITimerable* m_timerable = nullptr;
    // The text of the whole seconds last shown, made again only when they change, so that a
    // steady frame allocates nothing.
    WString m_text;
    int32_t m_textSeconds = -1;
};
