// The timing and drawing of one dwarf's thought bubble.
#include "Source/Game/dwarves/WishEntity.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/Wish.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Scale.h"
#include "Tarnex/src/IEngine.h"
#include "core/Random.h"
#include "framework/engBaseObject.h"

#include <cmath>

namespace
{
// Times one thought bubble and draws it during its visible phase. The constructor picks the three
// durations once, so every showing of an entity lasts equally long; Update adds up frame time and
// switches the phases, and Draw reads the result. DrawDuration cuts both bounds to whole numbers
// when y is above x, and otherwise returns x with its fraction, so (2.5, 2.5) gives 2.5.
float DrawDuration(const vec2f& bounds)
{
    if (bounds.y > bounds.x)
        return static_cast<float>(Random::Range(static_cast<int>(bounds.x), static_cast<int>(bounds.y)));
    return bounds.x;
}
} // namespace

WishEntity::WishEntity(Wish* definition, uint8_t finishedMark, bool noDelay, int32_t bubbleImage)
    : m_definition(definition), m_finishedMark(finishedMark), m_bubbleImage(bubbleImage)
{
    if (!definition)
        return;
    m_before = noDelay ? 0.0f : DrawDuration(definition->before);
    m_show = DrawDuration(definition->show);
    m_interval = DrawDuration(definition->interval);
}

void WishEntity::Update(float dt)
{
    if (!m_definition)
        return;
    // Each call changes the phase at most once, and a change resets the time to zero, so the
    // overshoot of a long frame is not carried over.
    m_elapsed += dt;
    if (m_waitingFirst)
    {
        if (m_elapsed > m_before)
        {
            m_waitingFirst = 0;
            m_visible = 1;
            m_elapsed = 0.0f;
        }
    }
    else if (m_visible)
    {
        if (m_elapsed > m_show)
        {
            m_visible = 0;
            m_elapsed = 0.0f;
        }
    }
    else if (m_elapsed > m_interval)
    {
        // A showing is counted when the hidden phase after it ends. With a show count of 1, the
        // count reaches 1 here and IsAlive turns false, so Draw shows no second bubble although
        // m_visible is set.
        ++m_showings;
        m_visible = 1;
        m_elapsed = 0.0f;
    }
}

bool WishEntity::IsAlive() const
{
    return m_definition && (m_definition->showCounts == 0 || m_showings < m_definition->showCounts);
}

float WishEntity::BubbleScale(int32_t width) { return width > 0 ? kBubbleWidth / static_cast<float>(width) : 0.0f; }

void WishEntity::Draw(const vec2f& point)
{
    if (!m_definition || !m_visible || !IsAlive())
        return;
    if (m_bubbleImage == -1)
        if (AIManager* manager = AIManager::InstanceIfExists())
            m_bubbleImage = manager->GetCloudImage(0);
    IEngine* engine = engGetEngine();
    if (!engine)
        return;
    engine->SetColor(255, 255, 255, 255);
    int width = 0;
    int height = 0;
    if (m_bubbleImage < 0 || !engine->GetImageSize(m_bubbleImage, &width, &height) || width <= 0)
        return;
    // One factor serves both sides and the icon, which keeps the proportions: a 100 by 80 image
    // gives 0.5 and is drawn at 50 by 40.
    const float g = BubbleScale(width);
    Render::DrawImageNow(point.x, point.y, static_cast<float>(width) * g, static_cast<float>(height) * g, false, 0.0f,
                         m_bubbleImage, true);
    Sprite* icon = m_definition->icon.Get();
    if (icon && icon->GetImage())
    {
        // The icon's y is reduced by a tenth of the drawn bubble height, 4 for a height of 40,
        // before the zoom is applied.
        const float zoom = Scale::GetZoom();
        icon->SetZoomedScale(g, true);
        icon->SetPosition(vec2f(point.x * zoom, (point.y - static_cast<float>(height) * g * 0.1f) * zoom));
        icon->Draw(false);
    }
}
