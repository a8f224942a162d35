// The collect spell: every loose resource within its radius ("radius", 5 cells by default) goes
// straight into the colony's stock at the cast, and an icon of each spirals from where it lay into
// the spell, spinning and fading. Dwarves on their way to fetch one of them are let go. The spell
// lives "time" seconds (60 by default) and is never kept running in a save.
#pragma once

#include "Source/Game/combat/MTimeredSpell.h"
#include "Source/Game/render/Sprite.h"
#include "Source/Game/world/WorldTypes.h"

#include <cstdint>
#include <vector>

class Item;
class World;

class MCollect : public MTimeredSpell
{
public:
    static constexpr float kDefaultSeconds = 60.0f;
    static constexpr float kDefaultSpiralSeconds = 5.0f;
    static constexpr int32_t kDefaultRadius = 5;
    // The icons fade out over their last second.
    static constexpr float kFadeSeconds = 1.0f;

    struct Icon
    {
        Ref<Sprite> sprite;
        vec2f position;
    };

    // Refuses a blocked or hidden cell with "TooFar" (false). Otherwise makes the spell at the
    // cell with its time, collects, plays "spell_magic_collection"; true (also when no spell could
    // be made).
    static bool Cast(World& world, const CellPos& cell, Item* spell);

    // Takes the loose resources within the radius into stock, once, with their icons.
    void Collect(World& world);
    // The countdown and the icons' tweens; once done, the emitter winds down and the spell goes.
    void Update(float dt) override;
    // Saving ends the spell: it is written done with no time left.
    void SaveState(IByteStream& stream) override;
    // The entity, then each icon at its position, sized to the tuning's "resourcesize".
    void DrawImage(float dx, float dy, int32_t index) override;

    const std::vector<Icon>& GetIcons() const { return m_icons; }

private:
    std::vector<Icon> m_icons;
};
