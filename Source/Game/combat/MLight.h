// The light spell: uncovers the hidden cells around its cell and stands there as a marker for its
// time (the template's "time", 60 s by default), then goes.
#pragma once

#include "Source/Game/combat/MTimeredSpell.h"
#include "Source/Game/world/WorldTypes.h"

#include <cstdint>

class Item;
class World;

class MLight : public MTimeredSpell
{
public:
    // Defaults of the template's "time" (seconds) and "radius" (cells).
    static constexpr float kDefaultSeconds = 60.0f;
    static constexpr float kDefaultRadius = 5.0f;
    // How far around the cell the cast uncovers.
    static constexpr int32_t kRevealRadius = 2;
    // The game event that tells the host of a cast.
    static constexpr int32_t kNetworkEvent = 9;

    // The cast at the cell: allowed on a cell that is not blocked and either not hidden or within
    // "radius" of a cell that is not; forced casts and the cheat mode are always allowed. A refused
    // cast shows "TooFar" and returns false. Otherwise it uncovers the cells within 2, plays
    // "spell_light", tells the host in a networked game, places the light and, unless this
    // machine is a remote client, wakes the settlements waiting near the cell; true.
    static bool Cast(World& world, const CellPos& cell, Item* spell, bool force);

    // Wakes the settlements still waiting near a lit cell (the cave goblins' species registers
    // it when it comes); without one nothing wakes. It runs for every cast on the machine that
    // owns the world, never on a remote client.
    using SettlementWaker = void (*)(World& world, const CellPos& cell);
    static void SetSettlementWaker(SettlementWaker waker) { s_settlementWaker = waker; }

    // Takes the template and starts the countdown at its "time".
    void SetItem(Item* item) override;
    // Goes when its time has run out.
    void Update(float dt) override;

private:
    static inline SettlementWaker s_settlementWaker = nullptr;
};
