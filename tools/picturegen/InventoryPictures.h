// The character window's equipment slots: a dark framed slot per kind with a pale outline of what
// it takes (helmet, boots, body, pick, axe, weapon, item, parachute), and the frame of a filled
// slot, over which the item's icon is drawn.
#pragma once

#include "tools/picturegen/Pictures.h"

#include <vector>

namespace picturegen
{
// The empty slot of a kind, 64 × 64; the outline is given in the 40 × 40 box at its centre.
inline Picture EquipSlot(const std::vector<Point>& outline)
{
    static const uint8_t rim[3] = {20, 30, 50};
    static const uint8_t edge[3] = {70, 80, 100};
    static const uint8_t fill[3] = {45, 52, 68};
    static const uint8_t mark[3] = {120, 130, 150};
    static const uint8_t markEdge[3] = {150, 160, 180};
    Picture p = Framed(64, 64, 6, rim, edge, fill);
    if (!outline.empty())
        Shape(
            p, 12, 12, 40, [&outline](double x, double y) { return InsidePolygon(outline, x, y); }, mark, markEdge);
    return p;
}

// A filled slot: the same frame, lit.
inline Picture FullEquipSlot()
{
    static const uint8_t rim[3] = {20, 30, 50};
    static const uint8_t edge[3] = {150, 130, 70};
    static const uint8_t fill[3] = {70, 66, 58};
    return Framed(64, 64, 6, rim, edge, fill);
}

inline std::vector<Output> InventoryOutputs()
{
    const std::vector<Point> helmet = {{6, 26},  {8, 14},  {14, 7},  {20, 5}, {26, 7},
                                       {32, 14}, {34, 26}, {38, 30}, {2, 30}};
    const std::vector<Point> boots = {{10, 4}, {20, 4}, {20, 26}, {34, 28}, {36, 36}, {8, 36}};
    const std::vector<Point> body = {{8, 6},   {16, 4},  {24, 4},  {32, 6}, {38, 16},
                                     {32, 18}, {30, 36}, {10, 36}, {8, 18}, {2, 16}};
    const std::vector<Point> pick = {{2, 12}, {12, 5}, {28, 5}, {38, 12}, {22, 10}, {22, 38}, {18, 38}, {18, 10}};
    const std::vector<Point> axe = {{18, 2}, {22, 2}, {22, 8}, {34, 4}, {36, 18}, {22, 14}, {22, 38}, {18, 38}};
    const std::vector<Point> weapon = {{30, 2},  {36, 2}, {36, 8}, {14, 30}, {18, 34},
                                       {14, 38}, {2, 26}, {6, 22}, {10, 26}};
    const std::vector<Point> item = {{10, 12}, {30, 12}, {34, 36}, {6, 36}};
    const std::vector<Point> parachute = {{2, 18},  {8, 8},   {20, 3},  {32, 8}, {38, 18},
                                          {22, 20}, {22, 36}, {18, 36}, {18, 20}};
    return {
        {"gfx/ui/new_interface/inventory/helmet.png", EquipSlot(helmet), {}},
        {"gfx/ui/new_interface/inventory/boots.png", EquipSlot(boots), {}},
        {"gfx/ui/new_interface/inventory/body.png", EquipSlot(body), {}},
        {"gfx/ui/new_interface/inventory/pickaxe.png", EquipSlot(pick), {}},
        {"gfx/ui/new_interface/inventory/axe.png", EquipSlot(axe), {}},
        {"gfx/ui/new_interface/inventory/weapon.png", EquipSlot(weapon), {}},
        {"gfx/ui/new_interface/inventory/slot.png", EquipSlot(item), {}},
        {"gfx/ui/new_interface/inventory/parachure.png", EquipSlot(parachute), {}},
        {"gfx/ui/new_interface/inventory/full_slot.png", FullEquipSlot(), {}},
    };
}
} // namespace picturegen
