// The health bar of a behaviour-based creature or building: the row of hearts of the creatures'
// health bar over the object, shown when the health of the object's HasHealt changes and faded out
// again. It is not saved.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"
#include "Source/Game/objects/IHealthBar.h"
#include "core/ReferenceCount.h"

class HasHealt;
class HeartSprite;

class EnergyUIBehaviour : public GameBehaviour, public IHealthBar
{
public:
    // The layer of the hearts.
    static constexpr int32_t kBarLayer = 98;

    EnergyUIBehaviour();
    ~EnergyUIBehaviour() override;

    // A new heart sprite of the "image_path" picture (the previous one let go).
    void Awake() override;
    // The health source: the object itself when it is a HasHealt, else the first of its behaviours
    // that is one; the heart starts white and transparent.
    void Start() override;
    // A change of the source's health of 0.2 or more shows the hearts again (the health bar's
    // rule); the heart then runs the frame.
    void Update(float dt) override;
    // At a zoom that shows details, queues the hearts of the source's health in layer 98, centred
    // on the object's x at the top edge of its box.
    void Render() override;

    void SetShowOnlyAfterDamage(bool on) override { m_showOnlyAfterDamage = on; }
    // From now on a change of the health shows the hearts (the damage that came just now too).
    void ArmShowOnChange() override { m_damaged = true; }
    bool IsHeldHidden() const override { return m_showOnlyAfterDamage && !m_damaged; }

    HeartSprite* GetHeartSprite() const { return m_sprite.Get(); }
    float GetLastValue() const { return m_lastValue; }
    const HasHealt* GetSource() const { return m_source; }

private:
    Ref<HeartSprite> m_sprite;
    float m_lastValue = -1.0f;
    HasHealt* m_source = nullptr;
    bool m_showOnlyAfterDamage = false;
    bool m_damaged = false;
};
