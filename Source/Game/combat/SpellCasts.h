// The cast operations of the spells, by magic kind (the property number that names the spell):
// each spell registers its cast next to its own definition, at program start. A kind without a
// cast answers "not cast".
#pragma once

#include "Source/Game/world/WorldTypes.h"

#include <cstdint>
#include <functional>

class Item;
class World;

class SpellCasts
{
public:
    // Casts the spell at the cell with its template; true when it was cast.
    using Cast = std::function<bool(World& world, const CellPos& cell, Item* spell)>;

    // Sets the cast of the kind; an empty cast takes it out.
    static void Register(int32_t kind, Cast cast);
    // The kind's cast; empty when it has none.
    static Cast Find(int32_t kind);
    // True when the kind's cast ran and reported the spell cast.
    static bool CastAt(int32_t kind, World& world, const CellPos& cell, Item* spell);
};
