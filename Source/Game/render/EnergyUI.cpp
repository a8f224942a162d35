// The hearts' changes, fades and layout.
#include "Source/Game/render/EnergyUI.h"

#include "Source/Game/render/AniFadeIn.h"
#include "Source/Game/render/AniFadeOut.h"
#include "core/Color4i.h"

#include <cmath>

void EnergyUI::Init(const std::string& image)
{
    m_heart = Ref<HeartSprite>(new HeartSprite());
    m_heart->SetImage(image);
}

void EnergyUI::ShowChange(HeartSprite& sprite, float& lastValue, float value)
{
    if (lastValue == -1.0f)
        lastValue = value;
    if (std::fabs(value - lastValue) >= kShownChange)
    {
        lastValue = value;
        sprite.StopAll();
        if (sprite.GetColor()->a < 255)
            sprite.AddAnimation(new AniFadeIn(kFadeIn));
        sprite.AddAnimation(new AniFadeOut(kFadeOut), kShowTime);
    }
}

void EnergyUI::SetValue(float dt, float value)
{
    if (!m_heart || !m_prepared)
        return;
    ShowChange(*m_heart, m_lastValue, value);
    m_heart->Update(dt);
}

size_t EnergyUI::Layout(float x, float y, float value, float maximum, std::array<Heart, kMaxHearts>& out)
{
    const float v = value < 0.3f ? 0.3f : value;
    const float hearts = v / (maximum / 3.0f);
    // A maximum of 0 (or a value beyond all bounds) gives no count of hearts to draw.
    if (!std::isfinite(hearts))
        return 0;
    const float whole = std::floor(hearts);
    const float all = std::ceil(hearts);
    const float left = x - (all - 1.0f) * (kHeartStep * 0.5f);
    size_t count = 0;
    // A value far above the maximum would ask for hearts without end; the row stops at the last
    // place (a value slightly above the maximum still shows its extra hearts).
    for (float i = 0.0f; i < whole && count + 1 < out.size(); i += 1.0f)
        out[count++] = Heart{vec2f(left + i * kHeartStep, y), kHeartSize};
    const float rest = hearts - whole;
    if (rest > 0.1f && count < out.size())
        out[count++] = Heart{vec2f(left + whole * kHeartStep, y), rest * kHeartSize};
    return count;
}

void EnergyUI::Draw(float x, float y, float value, float maximum)
{
    if (!m_heart)
        return;
    if (!m_prepared)
    {
        m_heart->SetColor(Color4i(255, 255, 255, 0));
        m_prepared = true;
    }
    if (m_heart->GetColor()->a < 1 || value <= 0.0f)
        return;
    DrawRow(*m_heart, x, y, value, maximum);
}

void EnergyUI::DrawRow(HeartSprite& sprite, float x, float y, float value, float maximum)
{
    std::array<Heart, kMaxHearts> hearts;
    const size_t count = Layout(x, y, value, maximum, hearts);
    for (size_t i = 0; i < count; ++i)
    {
        sprite.SetPosition(hearts[i].centre);
        sprite.ScaleToFit(hearts[i].size, true);
        sprite.Draw(true);
    }
}
