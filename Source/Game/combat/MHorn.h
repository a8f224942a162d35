// The horn spell: a single horn in the world that calls the colony's free dwarves to its cell. A
// second cast moves it, a cast on the horn itself takes it away, its "close" control dismisses it,
// and it goes when its time (the template's "time", 180 s by default) has run out.
#pragma once

#include "Source/Game/combat/MTimeredSpell.h"
#include "Source/Game/world/WorldTypes.h"

#include <cstdint>
#include <string_view>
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

    // The horn picks a point only through its skeleton: the point lies on a shown slot of the
    // skeleton placed as it is drawn (at zoom 1). Without a skeleton nothing is picked.
    bool HitTest(const vec2f& point) override;
    // A left press on its shown close control (the skeleton's slot "close") plays the skeleton's
    // "close" animation once, whose "click" then dismisses the horn; the press is taken.
    bool OnPointer(int32_t kind, int32_t x, int32_t y) override;
    // The close control is shown while the horn is switched on (always, for a horn); then the
    // entity's drawing.
    void DrawImage(float dx, float dy, int32_t index) override;

    // The skeleton's slot "close" once the media are made; -1 without one.
    int32_t GetCloseControl();
    bool IsSwitchedOn() const { return m_switchedOn; }

private:
    // The skeleton's point test at the world point, limited to a slot when one is named.
    bool SkeletonHit(const vec2f& point, std::string_view slot);

    static inline std::vector<MHorn*> s_horns;
    int32_t m_closeControl = -1;
    bool m_closeLooked = false;
    bool m_switchedOn = true;
};
