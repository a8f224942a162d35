// A decorated tree placed in the world: its skeleton's animation events switch four lamps on and
// off; a lit lamp takes a random colour, tints its slots and lights the world around its bone.
#pragma once

#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/render/DLightPos.h"
#include "core/Color3i.h"

#include <array>
#include <cstdint>
#include <memory>

class NewYearTreeEntity : public ItemEntity
{
public:
    static constexpr int32_t kLamps = 4;
    // Each lamp's light: its range in cells and its intensity.
    static constexpr int32_t kLampRange = 2;
    static constexpr float kLampIntensity = 0.5f;
    // One of these is drawn each time a lamp lights; a dark lamp is white.
    static const std::array<Color3i, 4>& LampColours();
    static const Color3i kDarkColour;

    NewYearTreeEntity() = default;
    // Releases the lamps' lights.
    ~NewYearTreeEntity() override;

    // After the placed entity's frame: the lights are made on the first update (dark), then every
    // event the skeleton fired since the last frame switches the lamp it names, in firing order.
    void Update(float dt) override;

    // Null before the first update.
    const DLightPos* GetLamp(int32_t lamp) const { return m_lamps[static_cast<size_t>(lamp)].get(); }
    // Applies one animation event to the lamps.
    void OnLampEvent(const std::string& event);

private:
    std::array<std::unique_ptr<DLightPos>, kLamps> m_lamps;
};
