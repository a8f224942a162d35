// The pictures of the colony's defences: the arrow tower's stone tower and its bow, the mana
// generator's plinth and its crystal, the trap's base and jaws, the cannon's carriage, barrel and
// ball, the catapult's frame, arm and burning ball, the tesla tower's coil and orb, the stay
// tower's column and wreck, their item pictures and the icons of the resources that build or feed
// them.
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

inline const uint8_t kCannonIron[3] = {70, 72, 80};

// 60 × 40: the cannon's timber carriage with its two wheels.
inline Picture CannonCarriage()
{
    Picture p(60, 40);
    Fill(p, 6, 8, 48, 18, kTimber, 241, 0.15);
    Frame(p, 6, 8, 48, 18, kDarkTimber);
    for (int cx : {16, 44})
        for (int y = 0; y < 14; ++y)
        {
            const int half = y < 7 ? y + 1 : 14 - y;
            Fill(p, cx - half, 26 + y, 2 * half, 1, kDarkTimber, 242 + cx + y, 0.1);
        }
    return p;
}

// 46 × 14: the barrel that turns with the aim, its mouth to the right.
inline Picture CannonBarrel()
{
    Picture p(46, 14);
    Fill(p, 0, 2, 40, 10, kCannonIron, 251, 0.15);
    Fill(p, 40, 0, 6, 14, kCannonIron, 252, 0.1);
    Frame(p, 0, 2, 40, 10, kBlack);
    return p;
}

// 16 × 16: the ball.
inline Picture CannonBallPicture()
{
    Picture p(16, 16);
    for (int y = 0; y < 16; ++y)
    {
        const int half = y < 8 ? 3 + y * 5 / 8 : 3 + (15 - y) * 5 / 8;
        Fill(p, 8 - half, y, 2 * half, 1, kCannonIron, 253 + y, 0.1);
    }
    return p;
}

inline const uint8_t kBallEmber[3] = {230, 110, 40};
inline const uint8_t kCoilCopper[3] = {190, 110, 60};
inline const uint8_t kSparkBlue[3] = {150, 200, 255};

// 60 × 50: the catapult's timber frame on its two wheels.
inline Picture CatapultFrame()
{
    Picture p(60, 50);
    Fill(p, 4, 26, 52, 10, kTimber, 261, 0.15);
    Frame(p, 4, 26, 52, 10, kDarkTimber);
    Fill(p, 26, 4, 8, 22, kDarkTimber, 262, 0.1);
    for (int cx : {14, 46})
        for (int y = 0; y < 14; ++y)
        {
            const int half = y < 7 ? y + 1 : 14 - y;
            Fill(p, cx - half, 36 + y, 2 * half, 1, kDarkTimber, 263 + cx + y, 0.1);
        }
    return p;
}

// 56 × 8: the throwing arm with its cup at the right end.
inline Picture CatapultArm()
{
    Picture p(56, 8);
    Fill(p, 0, 2, 46, 4, kTimber, 264, 0.1);
    Fill(p, 44, 0, 12, 8, kDarkTimber, 265, 0.1);
    return p;
}

// 14 × 14: the burning ball.
inline Picture CatapultBall()
{
    Picture p(14, 14);
    for (int y = 0; y < 14; ++y)
    {
        const int half = y < 7 ? 2 + y * 5 / 7 : 2 + (13 - y) * 5 / 7;
        Fill(p, 7 - half, y, 2 * half, 1, kBallEmber, 266 + y, 0.2);
    }
    return p;
}

// 60 × 60 per level: the tesla tower's stone foot and copper coil; 20 × 20 its orb.
inline Picture TeslaSegment(int seed)
{
    Picture p(60, 60);
    Fill(p, 14, 40, 32, 20, kStoneGrey, seed, 0.2);
    Frame(p, 14, 40, 32, 20, kBlack);
    for (int y = 2; y < 40; y += 6)
        Fill(p, 18, y, 24, 4, kCoilCopper, seed + y, 0.1);
    Fill(p, 28, 0, 4, 40, kDarkTimber, seed + 1, 0.0);
    return p;
}

inline Picture TeslaOrb()
{
    Picture p(20, 20);
    for (int y = 0; y < 20; ++y)
    {
        const int half = y < 10 ? 2 + y * 8 / 10 : 2 + (19 - y) * 8 / 10;
        Fill(p, 10 - half, y, 2 * half, 1, kSparkBlue, 281 + y, 0.15);
    }
    return p;
}

// 40 × 180: the stay tower's stone column with a platform on top; 60 × 40 its wreck.
inline Picture StayColumn()
{
    Picture p(40, 180);
    Fill(p, 4, 10, 32, 170, kStoneGrey, 301, 0.2);
    Frame(p, 4, 10, 32, 170, kBlack);
    for (int y = 30; y < 178; y += 20)
        Fill(p, 4, y, 32, 2, kBlack, 302 + y, 0.0);
    Fill(p, 0, 0, 40, 10, kTimber, 303, 0.1);
    Frame(p, 0, 0, 40, 10, kDarkTimber);
    return p;
}

inline Picture StayWreck()
{
    Picture p(60, 40);
    for (int i = 0; i < 5; ++i)
        Fill(p, 4 + i * 10, 40 - 8 - (i % 3) * 8, 14, 8 + (i % 3) * 8, kStoneGrey, 311 + i, 0.25);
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
        {"gfx/items/cannon.png", CannonCarriage(), {}},
        {"gfx/spine/cannon/carriage.png", CannonCarriage(), {}},
        {"gfx/spine/cannon/barrel.png", CannonBarrel(), {}},
        {"gfx/items/cannon_ball.png", CannonBallPicture(), {}},
        {"gfx/resources/cannon.png", ResourceIcon(kCannonIron, 5, 234), {}},
        {"gfx/resources/cannon_ball.png", ResourceIcon(kCannonIron, 2, 235), {}},
        {"gfx/resources/sling_stone.png", ResourceIcon(kStoneGrey, 2, 236), {}},
        {"gfx/resources/guardian_scroll.png", ResourceIcon(kGeneratorBlue, 6, 237), {}},
        {"gfx/items/catapult_tower.png", CatapultFrame(), {}},
        {"gfx/items/catapult_ball.png", CatapultBall(), {}},
        {"gfx/spine/catapult_tower/frame.png", CatapultFrame(), {}},
        {"gfx/spine/catapult_tower/arm.png", CatapultArm(), {}},
        {"gfx/resources/catapult_tower.png", ResourceIcon(kTimber, 5, 238), {}},
        {"gfx/items/tesla_tower.png", TeslaSegment(271), {}},
        {"gfx/spine/tesla_tower/segment.png", TeslaSegment(271), {}},
        {"gfx/spine/tesla_tower/orb.png", TeslaOrb(), {}},
        {"gfx/resources/tesla_tower.png", ResourceIcon(kCoilCopper, 3, 239), {}},
        {"gfx/items/stay_tower.png", StayColumn(), {}},
        {"gfx/spine/stay_tower/column.png", StayColumn(), {}},
        {"gfx/spine/stay_tower/wreck.png", StayWreck(), {}},
        {"gfx/resources/stay_tower.png", ResourceIcon(kStoneGrey, 1, 240), {}},
    };
}
} // namespace picturegen
