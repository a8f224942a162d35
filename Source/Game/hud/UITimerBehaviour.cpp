// The countdown over an object with a running timer.
#include "Source/Game/hud/UITimerBehaviour.h"

#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/ITimerable.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/FnDrawer.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/IRenderWorld.h"
#include "Source/Game/render/Scale.h"
#include "core/TextFormat.h"
#include "framework/engDraw.h"
#include "framework/engFont.h"
#include "framework/engFontManager.h"

#include <algorithm>
#include <cmath>

// Draws a fading countdown over an object whose timer is active. Render finds the timer, checks
// its state and the position, refreshes the cached text when the whole second changes, and queues
// DrawCountdown. The static helpers turn the remaining seconds into text and alpha and keep no
// state.
REGISTER_GAME_BEHAVIOUR(UITimerBehaviour)

namespace
{
ITimerable* FindTimerable(GameObject* object)
{
    if (!object)
        return nullptr;
    // The object itself takes precedence; among its behaviours the first match in list order wins.
    if (auto* timerable = dynamic_cast<ITimerable*>(object))
        return timerable;
    for (GameBehaviour* behaviour : object->GetBehaviours())
        if (auto* timerable = dynamic_cast<ITimerable*>(behaviour))
            return timerable;
    return nullptr;
}

// Whole seconds, held within the integers for any remaining time.
int32_t WholeSeconds(float seconds)
{
    // Written as a negated comparison so that NaN gives 0 too, along with zero and negative times.
    if (!(seconds > 0.0f))
        return 0;
    // Converting a float beyond the int32_t range is undefined, so large times stop at 2000000000.
    // Fractions are cut: 59.9 gives 59.
    return seconds >= 2.0e9f ? 2000000000 : static_cast<int32_t>(seconds);
}
} // namespace

void UITimerBehaviour::Awake() { m_offset = GetParam(HashString("offset")).ToVec2f(',', m_offset); }

WString UITimerBehaviour::CountdownText(float seconds) { return TimeString(WholeSeconds(seconds)); }

int32_t UITimerBehaviour::CountdownAlpha(float seconds)
{
    if (seconds >= 1.0f)
        return 255;
    // Half a second gives 0.5 * 255 = 127.5, cut to 127.
    return seconds > 0.0f ? static_cast<int32_t>(seconds * 255.0f) : 0;
}

void UITimerBehaviour::Render()
{
    // Looked up anew on each call, so the stored pointer follows changes to the object's
    // behaviours; the timer is not owned here.
    m_timerable = FindTimerable(GetOwner());
    if (!m_timerable || !m_timerable->IsActive())
        return;
    const vec2f& position = GetTransform()->GetPosition();
    const vec2f p(position.x + m_offset.x, position.y + m_offset.y);
    if (!Frustum::IsInsideWorld(p, kWorldMargin))
        return;
    const float value = std::max(m_timerable->GetRemaining(), 0.0f);
    vec2f cameraOffset(0.0f, 0.0f);
    if (const IRenderWorld* world = IRenderWorld::Current())
        cameraOffset = world->GetRenderView().cameraOffset;
    const vec2f point(p.x + cameraOffset.x, p.y + cameraOffset.y);
    // The initial -1 can't come out of WholeSeconds, so the first call always makes the text. From
    // 12.9 down to 12.0 it stays the same.
    if (const int32_t whole = WholeSeconds(value); whole != m_textSeconds)
    {
        m_text = CountdownText(value);
        m_textSeconds = whole;
    }
    // The text is passed by address, so this behaviour must still exist when the layer is drawn;
    // the time and the point are copies.
    PushFnDrawer(kOverlayLayer, [text = &m_text, value, point]() { DrawCountdown(*text, value, point); });
}

void UITimerBehaviour::DrawCountdown(const WString& text, float seconds, const vec2f& point)
{
    engFont* font = engFontManager::Instance()->FindFont("FatNumbers", true);
    if (!font)
        return;
    const std::u16string_view view(text.c_str(), text.size());
    const float w = static_cast<float>(font->GetTextWidth(view));
    const float h = static_cast<float>(font->GetLineDy());
    const float zoom = Scale::GetZoom();
    const float s = kTextScale * zoom;
    const int32_t alpha = CountdownAlpha(seconds);
    // Centring happens before the zoom: a 100 wide text at x 200 and zoom 2 starts at (200 - 17.5)
    // * 2 = 365 and is 70 wide, so its middle is at 400.
    const vec2f position((point.x - w * kTextScale / 2.0f) * zoom, (point.y - h * kTextScale / 2.0f) * zoom);
    engDraw* draw = engDraw::Instance();
    // Outline and digits get the same alpha so that they fade together.
    draw->SetColorRGBA(0, 0, 0, alpha);
    DrawTextOutline(*font, position, view, 0.0f, vec2f(s, s), 1.0f);
    draw->SetColorRGBA(255, 255, 255, alpha);
    font->DrawText(position, view, 0.0f, vec2f(s, s));
}
