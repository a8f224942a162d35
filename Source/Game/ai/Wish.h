// A wish definition: one thought a dwarf can show in a cloud over its head, read from
// "data/wishes.xml". The dwarves decide what the number pairs and the show count mean.
#pragma once

#include "Source/Game/render/Sprite.h"
#include "core/ReferenceCount.h"
#include "core/Vec2.h"

#include <cstdint>
#include <string>

class TiXmlElement;

class Wish : public ReferenceCount
{
public:
    // Reads one "wish" element: "before", "show" and "interval" (two numbers each, (0, 0) when
    // missing), "name", "showcounts" (0) and the picture "icon" into a new sprite that replaces
    // the previous one. Nothing happens for a null element.
    void Load(const TiXmlElement* element);

    vec2f before{0.0f, 0.0f};
    vec2f show{0.0f, 0.0f};
    vec2f interval{0.0f, 0.0f};
    int32_t showCounts = 0;
    // Made for every wish; holds the picture named by the definition's "icon" (none when the
    // picture is missing).
    Ref<Sprite> icon;
    // The key by which the dwarves find the wish.
    std::string name;
};
