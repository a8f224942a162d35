// Makes its object blink for a while to draw the player's eye, then removes itself: a placed item
// entity flashes red, any other object shows a blinking picture over its cell.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"

#include <array>
#include <memory>

class engImage;
class ItemEntity;

class BlinkEntityBehaviour : public GameBehaviour
{
public:
    static constexpr float kDefaultDuration = 3.0f;
    static constexpr float kDefaultFrequency = 3.0f;

    BlinkEntityBehaviour();
    ~BlinkEntityBehaviour() override;

    // "mob_blink_image" (the picture), "duration" and "frequency" (each read only while still 0,
    // so that code can set them first; 0 or absent gives 3).
    void Awake() override;
    // An item entity owner becomes the target; its colour is kept to be given back.
    void Start() override;
    // Switches the phase every 1 / frequency seconds from the first update on, for the duration
    // and until the phase is off again; then gives the target its colour back and removes itself.
    void Update(float dt) override;
    // Without a target, while the phase is on, queues the picture over the owner's cell.
    void Render() override;

    void SetDuration(float seconds) { m_duration = seconds; }
    void SetFrequency(float perSecond) { m_frequency = perSecond; }
    float GetDuration() const { return m_duration; }
    float GetFrequency() const { return m_frequency; }
    bool IsOn() const { return m_on; }
    ItemEntity* GetTarget() const { return m_target; }
    engImage* GetImage() const { return m_image.get(); }

private:
    float m_duration = 0.0f;
    float m_frequency = 0.0f;
    float m_elapsed = 0.0f;
    float m_toggleTimer = 0.0f;
    bool m_on = false;
    ItemEntity* m_target = nullptr;
    std::array<float, 4> m_savedColour{1.0f, 1.0f, 1.0f, 1.0f};
    String m_imageName;
    std::unique_ptr<engImage> m_image;
};
