// The creature's drawing: its current animation at its position, or its mini icon at far zoom, and
// the hearts over it.
#include "Source/Game/ai/AI.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/Sprite.h"

#include <cmath>
#include <numbers>

namespace
{
constexpr int32_t kAnimDies = 13;
constexpr int32_t kAnimDiesEnd = 14;
constexpr int32_t kAnimSleep = 19;
constexpr int32_t kAnimSwim = 30;
constexpr float kMiniIconScale = 0.6f;
// How far above the top of the body the hearts stand.
constexpr float kHeartsRaise = 30.0f;
} // namespace

void AI::Draw(const vec2f& offset)
{
    if (!m_active)
        return;
    // A dead creature stays in sight only while it has a death animation to show.
    if ((m_dead || m_state == kStateDead) && !GetAnimation(kAnimDies) && !GetAnimation(kAnimDiesEnd))
        return;
    DrawBody(offset);
}

void AI::DrawBody(const vec2f& offset)
{
    vec2f shift = offset;
    // Swimming bobs the body up and down.
    if (m_animationIndex == kAnimSwim)
    {
        const float degrees = std::fmod(100.0f * m_swimTime, 360.0f);
        shift.y += 3.0f * std::sin(degrees * std::numbers::pi_v<float> / 180.0f);
    }

    const Scale* scale = Scale::InstanceIfExists();
    if (scale && scale->IsFarZoom() && m_miniIcon)
    {
        if (!m_dead && m_state != kStateDead)
            DrawMiniIcon(shift);
        return;
    }

    if (!GetCurrentAnimation() && m_animationIndex != kAnimDies && m_animationIndex != kAnimDiesEnd)
        SetAnimation(kAnimStop);
    IAnimation* animation = GetCurrentAnimation();
    if (!animation)
        return;

    const float height = static_cast<float>(m_height);
    const float width = static_cast<float>(m_width);
    const float factor = GetScale();
    const auto rotation = static_cast<int32_t>(GetAngle());
    // A walk drawn smaller than the body keeps its feet on the ground.
    const float moveCorrection =
        m_animationIndex == kAnimMove && factor != 1.0f ? (height - factor * height) / 2.0f : 0.0f;
    if (animation->GetKind() == IAnimation::kSkeletalAnimation)
    {
        // A skeleton stands on its root: the body's foot, or its side when turned.
        if (rotation == 180)
            shift.y -= height / 2.0f;
        else if (rotation == 90)
            shift.x += width / 2.0f;
        else if (rotation == -90)
            shift.x -= width / 2.0f;
        else
            shift.y += height / 2.0f;
        shift.y += moveCorrection;
    }
    else if (animation->GetKind() == IAnimation::kFrameAnimation)
    {
        shift.y += height / 2.0f - CellSize() / 2.0f * m_drawScale;
        shift.y += moveCorrection;
    }

    const vec2f position = GetPosition() + shift;
    if (m_animationIndex == kAnimSleep)
        animation->Draw(position + vec2f(10.0f, -10.0f), 0.9f * m_drawScale, m_facing < 0, rotation);
    else
        animation->Draw(position, factor * m_drawScale, m_facing < 0, rotation);
}

void AI::DrawMiniIcon(const vec2f& offset)
{
    if (!m_miniIcon || m_dead || m_state == kStateDead)
        return;
    m_miniIcon->SetPosition(GetPosition() + offset);
    m_miniIcon->SetZoomedScale(kMiniIconScale, true);
    m_miniIcon->Draw(true);
}

void AI::DrawHealthBar(const vec2f& offset) { DrawHearts(offset, GetHealth(), GetMaxHealth()); }

void AI::DrawHearts(const vec2f& offset, float health, float maximum)
{
    const Scale* scale = Scale::InstanceIfExists();
    if (scale && !scale->IsDetailVisible())
        return;
    const vec2f at = GetPosition() + offset;
    EnergyUI::Draw(at.x, at.y - static_cast<float>(GetHeight()) * 0.5f - kHeartsRaise, health, maximum);
}
