// Shared pieces of the rat tests: a floor world with the "rat" kind, a dwarf stand-in, the nest
// template and the world's rooms.
#pragma once

#include "Source/Game/buildings/House.h"
#include "Source/Game/buildings/Houses.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/races/Rat.h"
#include "Source/Game/races/RatNestEntity.h"
#include "Source/Game/races/RatSpawning.h"
#include "Source/Game/world/WorldCell.h"
#include "core/Random.h"
#include "tests/Game/creatures/CreatureTestSupport.h"

#include <string>
#include <vector>

namespace rattest
{
class RatWorldTest : public creaturetest::CreatureWorldTest
{
protected:
    void SetUp() override
    {
        CreatureWorldTest::SetUp();
        // Rows 0-8 open, row 9 the floor.
        std::vector<std::string> rows(9, std::string(30, '.'));
        rows.push_back(std::string(30, '#'));
        Paint(rows);
        CurrentWorld = &world;
        // Each kind inherits from the one named in "from": the plain rat can't climb, climbing_rat
        // adds a climb speed of 40, and walking_rat adds a walk speed of 70 to that.
        Creatures(R"(
            <creature name="rat"><params><ai value="rat"/><healt value="20"/><height value="20"/>
                <width value="30"/><radius value="6"/><satiety value="100"/><satiety_drain_time value="180"/>
                <attack value="2"/></params></creature>
            <creature name="climbing_rat" from="rat"><params><climbs_speed value="40"/></params></creature>
            <creature name="walking_rat" from="climbing_rat"><params><walk_speed value="70"/></params></creature>
            <creature name="plain"><params><healt value="50"/><height value="40"/><width value="30"/></params></creature>)");
        dir.Write("data/items.xml", R"(<items><item name="rat_nest" properties="rat_nest,healt=40"/></items>)");
        world.LoadItems(String("data/items.xml"));
        // The configured block size must match the world's cells, or positions and cells would be
        // converted at different scales.
        Config::Instance()->blocksize = world.GetCellSize();
        world.InitServices();
        EnemyManager::Instance();
        MonstersManager::Instance();
        RatSpawning::Reset();
        // A fixed seed makes the rats' random choices repeat from run to run.
        Random::Seed(5);
    }
    void TearDown() override
    {
        // Rooms and managers go while the world still exists; the base class takes it down last.
        if (Houses* houses = world.GetHouses())
            houses->Clear();
        RatSpawning::Reset();
        MonstersManager::ReleaseInstance();
        EnemyManager::ReleaseInstance();
        CurrentWorld = nullptr;
        CreatureWorldTest::TearDown();
    }
    // Returns null if the manager didn't create a Rat. The flush adds the pending object to the
    // world before the test uses it.
    Rat* MakeRat(const vec2i& cell)
    {
        auto* rat =
            dynamic_cast<Rat*>(MonstersManager::Instance()->CreateCreature(String("rat"), cell, false, nullptr));
        m_objects->FlushPending();
        return rat;
    }
    // A stand-in of the type code on the cell (a dwarf by default).
    Monster* Other(const vec2i& cell, int32_t type = 1)
    {
        // Created directly and not through MonstersManager, with parameters loaded before the type
        // code and cell are set.
        auto* other = new Monster(String("plain"), &world);
        other->LoadParams();
        other->SetTypeCode(type);
        other->SetCell(cell.x, cell.y);
        m_objects->FlushPending();
        return other;
    }
    // A room of the cells of rows top..bottom and columns left..right, registered.
    House* Room(int32_t left, int32_t top, int32_t right, int32_t bottom)
    {
        Ref<House> room(new House());
        // The start is the bottom left cell. Bounds are computed only after all cells, both ends
        // included, are in.
        room->start = CellPos{left, bottom};
        for (int32_t y = top; y <= bottom; ++y)
            for (int32_t x = left; x <= right; ++x)
                room->cells.push_back(CellPos{x, y});
        room->ComputeBounds();
        // Integer division rounds down: rows 5 to 8 give centre row 6.
        room->centre = CellPos{(left + right) / 2, (top + bottom) / 2};
        world.GetHouses()->AddRoom(room.Get());
        // The local Ref ends here, so the pointer is good only while the registered rooms keep the
        // house.
        return room.Get();
    }
    void Tread(const vec2i& cell, float clock) { world.GetCell(cell.x, cell.y)->visitTime = clock; }
    size_t RatCount() const
    {
        size_t n = 0;
        // Dying rats still in the manager's list are left out.
        for (const Creature* creature : MonstersManager::Instance()->GetCreatures())
            n += creature->IsType(Rat::kTypeRat) && !creature->IsDying() ? 1 : 0;
        return n;
    }
};
} // namespace rattest
