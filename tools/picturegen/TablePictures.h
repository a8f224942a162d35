// The pictures of the production tables and the small buildings: the wine barrel and its bottle,
// the decorated new-year tree with its lamps, the shop with its cat and orc, the elf's mine table
// and the library, each as an item picture and as the pieces of its skeleton.
#pragma once

#include "tools/picturegen/ItemPictures.h"
#include "tools/picturegen/Pictures.h"
#include "tools/picturegen/SkeletonPictures.h"

#include <vector>

namespace picturegen
{
// Copies the covered pixels of part onto p (both from the top left corner).
inline void Overlay(Picture& p, const Picture& part)
{
    for (int y = 0; y < part.height && y < p.height; ++y)
        for (int x = 0; x < part.width && x < p.width; ++x)
        {
            const uint8_t* c = &part.rgba[(size_t(y) * size_t(part.width) + size_t(x)) * 4];
            if (c[3] != 0)
                p.Set(x, y, c[0], c[1], c[2], c[3]);
        }
}

// 40 × 40: a barrel of staves with two iron hoops and a tap.
inline Picture WineBarrel()
{
    const uint8_t iron[3] = {90, 92, 100}, tap[3] = {200, 170, 60};
    Picture p = Ellipse(40, 40, kTimber, kDarkTimber);
    for (int x = 8; x < 33; x += 6)
        Fill(p, x, 4, 1, 32, kDarkTimber, 400 + x, 0.0);
    Fill(p, 3, 10, 34, 3, iron, 410, 0.0);
    Fill(p, 3, 27, 34, 3, iron, 411, 0.0);
    Fill(p, 18, 30, 4, 6, tap, 412, 0.0);
    return p;
}

// 10 × 20: a dark red bottle.
inline Picture WineBottle()
{
    const uint8_t glass[3] = {110, 20, 40}, edge[3] = {50, 10, 20}, cork[3] = {190, 150, 100};
    Picture p(10, 20);
    Fill(p, 1, 7, 8, 13, glass, 420, 0.05);
    Frame(p, 1, 7, 8, 13, edge);
    Fill(p, 3, 1, 4, 7, glass, 421, 0.05);
    Fill(p, 3, 0, 4, 2, cork, 422, 0.0);
    return p;
}

// 60 × 90: a fir of three tiers on a trunk.
inline Picture FirTree()
{
    const uint8_t needles[3] = {30, 110, 50}, dark[3] = {15, 60, 25};
    Picture p(60, 90);
    for (int tier = 0; tier < 3; ++tier)
    {
        const int top = tier * 22, height = 34;
        const std::vector<Point> triangle = {
            {30.0, double(top)}, {58.0, double(top + height)}, {2.0, double(top + height)}};
        Overlay(p, Polygon(60, top + height + 1, triangle, needles, dark));
    }
    Fill(p, 25, 78, 10, 12, kDarkTimber, 430, 0.05);
    return p;
}

// 60 × 60: a small house with a door, a window and a sign board.
inline Picture ShopHouse()
{
    const uint8_t wall[3] = {200, 170, 120}, roof[3] = {150, 50, 40}, glass[3] = {150, 200, 230};
    Picture p(60, 60);
    Fill(p, 4, 22, 52, 38, wall, 440);
    Frame(p, 4, 22, 52, 38, kDarkTimber);
    const std::vector<Point> gable = {{30.0, 0.0}, {60.0, 24.0}, {0.0, 24.0}};
    Overlay(p, Polygon(60, 25, gable, roof, kDarkTimber));
    Fill(p, 10, 38, 12, 22, kTimber, 441);
    Frame(p, 10, 38, 12, 22, kDarkTimber);
    Fill(p, 32, 32, 16, 12, glass, 442, 0.02);
    Frame(p, 32, 32, 16, 12, kDarkTimber);
    return p;
}

// 40 × 30: a table with a sieve and a lamp on it.
inline Picture MineTable()
{
    const uint8_t sieve[3] = {170, 175, 185}, edge[3] = {70, 72, 80};
    Picture p(40, 30);
    Fill(p, 0, 10, 40, 6, kTimber, 450);
    Frame(p, 0, 10, 40, 6, kDarkTimber);
    Fill(p, 3, 16, 4, 14, kDarkTimber, 451, 0.0);
    Fill(p, 33, 16, 4, 14, kDarkTimber, 452, 0.0);
    Fill(p, 8, 2, 16, 8, sieve, 453, 0.05);
    Frame(p, 8, 2, 16, 8, edge);
    return p;
}

// 60 × 60: shelves full of books.
inline Picture Library()
{
    const uint8_t books[4][3] = {{160, 40, 40}, {40, 90, 160}, {60, 130, 60}, {200, 160, 50}};
    Picture p(60, 60);
    Fill(p, 0, 0, 60, 60, kTimber, 460);
    Frame(p, 0, 0, 60, 60, kDarkTimber);
    for (int shelf = 0; shelf < 3; ++shelf)
    {
        const int y = 4 + shelf * 19;
        Fill(p, 3, y + 15, 54, 3, kDarkTimber, 461 + shelf, 0.0);
        for (int x = 5; x < 55; x += 5)
            Fill(p, x, y + 2 + (x % 3), 4, 13 - (x % 3), books[(x / 5 + shelf) % 4], 470 + x + shelf, 0.05);
    }
    return p;
}

inline std::vector<Output> TableOutputs()
{
    const uint8_t white[3] = {255, 255, 255}, grey[3] = {190, 190, 190};
    const uint8_t fur[3] = {90, 90, 95}, furEdge[3] = {40, 40, 45};
    const uint8_t orcSkin[3] = {80, 150, 70}, orcEdge[3] = {35, 70, 30};
    return {
        {"gfx/resources/wine.png", WineBottle(), {}},
        {"gfx/items/wine_barrel.png", WineBarrel(), {}},
        {"gfx/items/new_year_tree.png", FirTree(), {}},
        {"gfx/items/shop.png", ShopHouse(), {}},
        {"gfx/items/elf_mine_table.png", MineTable(), {}},
        {"gfx/items/library.png", Library(), {}},
        {"gfx/spine/wine_barrel/barrel.png", WineBarrel(), {}},
        {"gfx/spine/wine_barrel/bottle.png", WineBottle(), {}},
        {"gfx/spine/new_year_tree/tree.png", FirTree(), {}},
        {"gfx/spine/new_year_tree/lamp.png", Ellipse(8, 8, white, grey), {}},
        {"gfx/spine/new_year_tree/light.png", Ellipse(16, 16, white, white), {}},
        {"gfx/spine/shop/house.png", ShopHouse(), {}},
        {"gfx/spine/shop/cat.png", Ellipse(14, 10, fur, furEdge), {}},
        {"gfx/spine/shop/orc.png", Ellipse(16, 26, orcSkin, orcEdge), {}},
        {"gfx/spine/elf_mine_table/table.png", MineTable(), {}},
    };
}
} // namespace picturegen
