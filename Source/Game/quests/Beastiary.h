// The player's bestiary: the creature kinds met so far.
// Stand-in: a kind met for the first time joins the profile's list, with the new-creature event;
// the bestiary's pages and their texts come with the menus, and so does the banner of a killed
// boss, which until then only remembers the last boss named.
#pragma once

#include "core/BaseString.h"
#include "core/HashString.h"
#include "core/Vec2.h"

class Beastiary
{
public:
    // The player met a creature of the kind at the cell.
    static void DiscoverCreature(const vec2i& cell, const HashString& bestiaryName);
    // A boss of that bestiary name was killed: the banner over the screen.
    static void ShowBossDeath(const String& bestiaryName) { s_lastBossDeath = bestiaryName; }
    static const String& GetLastBossDeath() { return s_lastBossDeath; }

private:
    static inline String s_lastBossDeath;
};
