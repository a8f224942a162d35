// The health bar over an attackable object.
// Stand-in: the bar sprite made from the configuration's "image_path", the value that starts at
// -1 and a bar drawn over the object while its health is below its maximum; the bar's own look,
// its fading and its layout come with the in-game HUD.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"
#include "core/ReferenceCount.h"

class Sprite;

class EnergyUIBehaviour : public GameBehaviour
{
public:
    // The layer of the bar.
    static constexpr int32_t kBarLayer = 98;

    EnergyUIBehaviour();
    ~EnergyUIBehaviour() override;

    // Makes the bar sprite from "image_path" (none without one).
    void Awake() override;
    // While the object's attackable side has a maximum health above 0 and a health below it, queues
    // a plain bar over the object, filled to the share of health left.
    void Render() override;

    Sprite* GetBarSprite() const { return m_bar.Get(); }
    float GetShownValue() const { return m_shown; }

private:
    Ref<Sprite> m_bar;
    float m_shown = -1.0f;
};
