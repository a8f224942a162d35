// The horn spell: a single horn in the world that calls the colony's free dwarves to its cell. A
// second cast moves it, a cast on the horn itself takes it away, its "close" control dismisses it,
// and it goes when its time (the template's "time", 180 s by default) has run out.
#pragma once

#include "Source/Game/combat/MTimeredSpell.h"
#include "Source/Game/world/WorldTypes.h"

#include <cstdint>
#include <vector>

class Item;
class World;

class MHorn : public MTimeredSpell
{
public:
    static constexpr float kDefaultSeconds = 180.0f;

    // Joins the list of horns.
    MHorn();
    // Leaves the list of horns.
    ~MHorn() override;

    // Every standing horn is taken away; when one stood at the cell that is all (false, the horn
    // was dismissed). A hidden cell refuses with "TooFar" (false). Otherwise "spell_horn" plays,
    // the horn stands at the cell with its time, and the cast is done (true).
    static bool Cast(World& world, const CellPos& cell, Item* spell);

    // Every live horn in creation order; the dwarves walk to the first one's cell.
    static const std::vector<MHorn*>& GetHorns() { return s_horns; }

    // The event its skeleton took in its last update: "click" while its "close" animation plays
    // dismisses the horn. Goes when its time has run out.
    void Update(float dt) override;

private:
    static inline std::vector<MHorn*> s_horns;
};
