// The class of every water creature whose kind names "fish" as its class: a fish in every respect
// (movement, attack, parameters, record) but its attackable type code, an exact code that still
// carries the fish category bit.
#pragma once

#include "Source/Game/races/Fish.h"

#include <cstdint>

class Piranha : public Fish
{
public:
    static constexpr int32_t kTypePiranha = 0x2407;

    Piranha(World* world, const String& kindName);
    ~Piranha() override;

    // The fish's frame, unchanged.
    void Update(float dt) override;
};
