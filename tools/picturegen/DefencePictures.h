// The pictures of the colony's defences: the arrow tower's stone tower and its bow, the mana
// generator's plinth and its crystal, the trap's base and jaws, their item pictures and the icons
// of the resources that build them.
#pragma once

#include "tools/picturegen/ItemPictures.h"
#include "tools/picturegen/Pictures.h"

#include <string>
#include <vector>

namespace picturegen
{
inline const uint8_t kGeneratorBlue[3] = {90, 150, 250};
inline const uint8_t kTrapIron[3] = {120, 125, 135};

// 60 × 120: a stone tower with a timber platform at the top.
inline Picture ArrowTowerBody()
{
    Picture p(60, 120);
    Fill(p, 10, 30, 40, 90, kStoneGrey, 201, 0.2);
    Frame(p, 10, 30, 40, 90, kBlack);
    for (int y = 46; y < 118; y += 14)
        Fill(p, 10, y, 40, 2, kBlack, 202 + y, 0.0);
    Fill(p, 4, 20, 52, 10, kTimber, 203);
    Frame(p, 4, 20, 52, 10, kDarkTimber);
    Fill(p, 4, 8, 6, 12, kDarkTimber, 204);
    Fill(p, 50, 8, 6, 12, kDarkTimber, 205);
    return p;
}

// 40 × 12: the bow that turns with the aim.
inline Picture ArrowTowerBow()
{
    Picture p(40, 12);
    Fill(p, 0, 4, 40, 4, kDarkTimber, 206);
    Fill(p, 34, 0, 6, 12, kTimber, 207);
    return p;
}

// 60 × 60: the generator's stone plinth with a glowing rune.
inline Picture GeneratorPlinth()
{
    Picture p(60, 60);
    Fill(p, 6, 20, 48, 40, kStoneGrey, 211, 0.2);
    Frame(p, 6, 20, 48, 40, kBlack);
    Fill(p, 24, 32, 12, 12, kGeneratorBlue, 212, 0.1);
    return p;
}

// 24 × 40: the crystal that floats over the plinth.
inline Picture GeneratorCrystal()
{
    Picture p(24, 40);
    for (int y = 0; y < 40; ++y)
    {
        const int half = y < 20 ? y * 12 / 20 : (40 - y) * 12 / 20;
        Fill(p, 12 - half, y, 2 * half, 1, kGeneratorBlue, 213 + y, 0.15);
    }
    return p;
}

// 50 × 12: the trap's base plate.
inline Picture TrapBase()
{
    Picture p(50, 12);
    Fill(p, 0, 4, 50, 8, kTrapIron, 221, 0.2);
    Frame(p, 0, 4, 50, 8, kBlack);
    return p;
}

// 24 × 16: one jaw with its teeth.
inline Picture TrapJaw()
{
    Picture p(24, 16);
    Fill(p, 0, 10, 24, 6, kTrapIron, 222, 0.2);
    for (int x = 1; x < 24; x += 5)
        Fill(p, x, 2, 3, 8, kTrapIron, 223 + x, 0.0);
    return p;
}

inline std::vector<Output> DefenceOutputs()
{
    const uint8_t towerIcon[3] = {150, 150, 160};
    const uint8_t generatorIcon[3] = {90, 150, 250};
    const uint8_t trapIcon[3] = {120, 125, 135};
    return {
        {"gfx/items/arrow_tower.png", ArrowTowerBody(), {}},
        {"gfx/items/mana_generator.png", GeneratorPlinth(), {}},
        {"gfx/items/trap.png", TrapBase(), {}},
        {"gfx/spine/arrow_tower/tower.png", ArrowTowerBody(), {}},
        {"gfx/spine/arrow_tower/bow.png", ArrowTowerBow(), {}},
        {"gfx/spine/mana_generator/plinth.png", GeneratorPlinth(), {}},
        {"gfx/spine/mana_generator/crystal.png", GeneratorCrystal(), {}},
        {"gfx/spine/trap/base.png", TrapBase(), {}},
        {"gfx/spine/trap/jaw.png", TrapJaw(), {}},
        {"gfx/resources/arrow_tower.png", ResourceIcon(towerIcon, 1, 231), {}},
        {"gfx/resources/mana_generator.png", ResourceIcon(generatorIcon, 3, 232), {}},
        {"gfx/resources/trap.png", ResourceIcon(trapIcon, 4, 233), {}},
    };
}
} // namespace picturegen
