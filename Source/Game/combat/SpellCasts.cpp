// The table of spell casts by magic kind.
#include "Source/Game/combat/SpellCasts.h"

#include <map>

namespace
{
// Keeps one cast per magic kind in a map built on first use, so that registrations during program
// start find it ready in whatever order the source files are initialised.
std::map<int32_t, SpellCasts::Cast>& Table()
{
    static std::map<int32_t, SpellCasts::Cast> table;
    return table;
}
} // namespace

void SpellCasts::Register(int32_t kind, Cast cast)
{
    if (cast)
        Table()[kind] = std::move(cast);
    else
        Table().erase(kind);
}

SpellCasts::Cast SpellCasts::Find(int32_t kind)
{
    const auto found = Table().find(kind);
    return found != Table().end() ? found->second : Cast();
}

bool SpellCasts::CastAt(int32_t kind, World& world, const CellPos& cell, Item* spell)
{
    // A lookup with find adds no empty entry for an unknown kind.
    const auto found = Table().find(kind);
    return found != Table().end() && found->second(world, cell, spell);
}
