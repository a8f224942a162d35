// Small worlds with rooms for the room tests: a text table per world (one character a cell), a
// totem placed where the table says, the tuning values of the rooms, and a host that records what
// the rooms ask of the game.
#pragma once

#include "Source/Game/buildings/Houses.h"
#include "Source/Game/buildings/IHouseHost.h"
#include "Source/Game/buildings/TotemEntity.h"
#include "core/Config.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace roomtest
{
// What the rooms asked of the game, in order.
class RecordingHost : public IHouseHost
{
public:
    struct Notice
    {
        bool built;
        House* room;
        CellPos cell;
    };
    void AddExperience(const char* rule, int32_t amount, float factor) override
    {
        (void)factor;
        experience.push_back(std::string(rule) + " " + std::to_string(amount));
    }
    int32_t GetColonyLevel() const override { return colonyLevel; }
    void RaiseQuestEvent(int32_t code, const std::vector<int32_t>& values) override
    {
        std::vector<int32_t> all{code};
        all.insert(all.end(), values.begin(), values.end());
        quests.push_back(all);
    }
    void PostBuildHouse(House* room, const CellPos& cell) override { notices.push_back({true, room, cell}); }
    void PostCrashHouse(House* room, const CellPos& cell) override { notices.push_back({false, room, cell}); }
    void ShowTutorial(const char* entry) override { tutorials.push_back(entry); }
    bool HasCellHints() const override { return hints; }
    void SetCellText(const CellPos& cell, const std::u16string& text) override { cellTexts[{cell.x, cell.y}] = text; }
    bool IsBedFree(const CellPos& cell) const override { return !owned.count({cell.x, cell.y}); }
    void RestoreRoomBeds(House* room) override { restored.push_back(room); }
    void RebindRoomBeds(House* room) override { rebound.push_back(room); }

    int32_t colonyLevel = 0;
    bool hints = true;
    std::vector<std::string> experience;
    std::vector<std::vector<int32_t>> quests;
    std::vector<Notice> notices;
    std::vector<std::string> tutorials;
    std::map<std::pair<int32_t, int32_t>, std::u16string> cellTexts;
    std::map<std::pair<int32_t, int32_t>, bool> owned;
    std::vector<House*> restored;
    std::vector<House*> rebound;
};

// The block types of the room tables: "#" rock, "B" brick (hardness 12), "P" pyramid stone, "w" a
// back wall alone, "T" a back wall with the totem, "b" a bed, "t" a table, "l" a torch, "<" a
// door, "h" a hatch, "i" an inner door, "~" a web (each of the last seven before a back wall),
// "." nothing.
inline const char* kRoomBlocks = R"(
    <block name="rock" extract="6"/>
    <block name="brick_wall" extract="12"/>
    <block name="pyramid" extract="12" properties="pyramid_block"/>
    <block name="wall" draw_layer="back"/>
    <block name="bed" through="true" properties="bed"/>
    <block name="table" through="true" properties="table"/>
    <block name="torch" through="true" properties="light"/>
    <block name="door" properties="door=door_left"/>
    <block name="hatch" properties="door=hatch"/>
    <block name="innerdoor" through="true" properties="door=door_left,door_room"/>
    <block name="web" through="true"/>)";

class RoomTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources("");
        Blocks(kRoomBlocks);
        LoadResourcesAndBlocks();
        const std::pair<char, const char*> fronts[] = {
            {'#', "rock"},  {'B', "brick_wall"}, {'P', "pyramid"}, {'b', "bed"},       {'t', "table"},
            {'l', "torch"}, {'<', "door"},       {'h', "hatch"},   {'i', "innerdoor"}, {'~', "web"}};
        for (auto [c, name] : fronts)
            legendFront[c] = static_cast<int16_t>(Block(name).id);
        for (char c : std::string("wTbtl<hi~"))
            legendBack[c] = static_cast<int16_t>(Block("wall").id);
        config = new Config();
        config->housechecktime = 2.0f;
        config->houseminarea = 12;
        config->housetotemradius = 15;
        config->houseeffectfor = 3;
        previousHost = IHouseHost::Get();
        IHouseHost::Set(&host);
        // The world's own registry, which the totems use.
        world.InitServices();
        houses = world.GetHouses();
    }
    void TearDown() override
    {
        houses->Clear();
        houses = nullptr;
        totems.clear();
        IHouseHost::Set(previousHost);
        Config::ReleaseInstance();
        WorldDataTest::TearDown();
    }

    // Makes a world of the table plus a margin of empty cells, paints it and places a totem at
    // every "T". The horizon lies below the world unless given: every open cell is then above it.
    void Paint(const std::vector<std::string>& rows, int32_t horizon = 1000)
    {
        const int32_t margin = 2;
        const int32_t height = static_cast<int32_t>(rows.size());
        const int32_t width = height ? static_cast<int32_t>(rows[0].size()) : 0;
        world.Create(width + 2 * margin, height + 2 * margin);
        world.SetHorizonRow(horizon);
        for (int32_t y = 0; y < world.GetHeight(); ++y)
            for (int32_t x = 0; x < world.GetWidth(); ++x)
            {
                WorldCell* cell = world.GetCell(x, y);
                cell->flags = 0;
                cell->front = cell->back = cell->third = -1;
            }
        offset = margin;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
            {
                WorldCell* cell = world.GetCell(x + margin, y + margin);
                const char c = rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
                if (auto it = legendFront.find(c); it != legendFront.end())
                    cell->front = it->second;
                if (auto it = legendBack.find(c); it != legendBack.end())
                    cell->back = it->second;
                if (c == 'T')
                    PlaceTotem(At(x, y));
            }
    }
    TotemEntity* PlaceTotem(const CellPos& cell)
    {
        Ref<TotemEntity> totem(new TotemEntity());
        totem->SetCellXY(cell.x, cell.y);
        totems.push_back(totem);
        return totem.Get();
    }
    CellPos At(int32_t x, int32_t y) const { return CellPos{x + offset, y + offset}; }
    // Runs the queued searches to their end (the searches only: no room is re-checked).
    void RunSearches()
    {
        for (int i = 0; i < 10000 && !houses->GetJobs().empty(); ++i)
            houses->Update(0.0f);
        ASSERT_TRUE(houses->GetJobs().empty()) << "the searches did not end";
    }
    // Searches from the table cell and returns the room there.
    House* SearchFrom(int32_t x, int32_t y)
    {
        houses->StartSearch(At(x, y), true);
        RunSearches();
        return houses->FindRoomAt(At(x, y));
    }
    // The cells as table positions.
    std::vector<CellPos> Table(const std::vector<CellPos>& cells) const
    {
        std::vector<CellPos> out;
        for (const CellPos& c : cells)
            out.push_back(CellPos{c.x - offset, c.y - offset});
        return out;
    }

    RecordingHost host;
    IHouseHost* previousHost = nullptr;
    Config* config = nullptr;
    Ref<Houses> houses;
    std::vector<Ref<TotemEntity>> totems;
    std::map<char, int16_t> legendFront;
    std::map<char, int16_t> legendBack;
    int32_t offset = 0;
};
} // namespace roomtest
