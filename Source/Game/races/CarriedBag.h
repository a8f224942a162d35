// The bag of resources a goblin carries, drawn at the bone "bag" of its skeleton: up to three
// icons stacked, tilted toward its walk and bobbing with its steps.
#pragma once

#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class Creature;

// Draws the carried resource ids in order at the carrier's bone ("bag" unless named), each fitted
// to iconSize and tinted with the carrier's colour: the second 7 units higher and a unit toward
// the back, the third 14 units higher; an id outside the resource table is skipped, a resource
// that comes in a container shows the container.
void DrawCarriedBag(const Creature& carrier, const std::vector<int32_t>& carried, int32_t iconSize, const vec2f& offset,
                    const char* bone = "bag");
