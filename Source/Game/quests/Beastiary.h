// The player's bestiary: the creature kinds met so far.
// Stand-in: a kind met for the first time joins the profile's list, with the new-creature event;
// the bestiary's pages and their texts come with the menus.
#pragma once

#include "core/HashString.h"
#include "core/Vec2.h"

class Beastiary
{
public:
    // The player met a creature of the kind at the cell.
    static void DiscoverCreature(const vec2i& cell, const HashString& bestiaryName);
};
