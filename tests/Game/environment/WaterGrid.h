// Small worlds for the block-water tests, written as text tables: one character per cell, a digit
// for that many fifths of water filled from the bottom, and letters for the blocks water meets.
#pragma once

#include "Source/Game/environment/Water.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/world/LevelPrism.h"
#include "core/Random.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace watertest
{
// "#" rock (an ordinary floor), "S" stone (impermeable), "s" sand, "p" gravel (solid, but water
// passes it), "L" lava, "~" a sea-water block, "i" a switched lamp, "." nothing, "1" to "5" water.
inline const char* kWaterBlocks = R"(
    <block name="rock"/>
    <block name="stone" properties="stone"/>
    <block name="sand" properties="sand"/>
    <block name="gravel" properties="water_permeable"/>
    <block name="lava" through="true" properties="lava"/>
    <block name="sea" through="true" properties="sea_water"/>
    <block name="lamp" through="true" properties="light=5,switch"/>)";

// The running game's network role as the water reads it.
class NetworkRole final : public GameSession::ISource
{
public:
    explicit NetworkRole(bool host) : m_host(host) { GameSession::SetSource(this); }
    ~NetworkRole() override { GameSession::SetSource(nullptr); }
    int32_t GetNetworkMode() const override { return GameSession::kNetworkSecondLayer; }
    GameSession::Peers GetPeers() const override
    {
        GameSession::Peers peers;
        peers.client = true;
        peers.clientHasLobby = m_host;
        return peers;
    }
    bool IsBiomeLevel() const override { return false; }
    bool IsFullLight() const override { return false; }
    bool IsPointerLightOff() const override { return false; }
    bool IsCrasherMode() const override { return false; }

private:
    bool m_host;
};

class WaterGridTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        LevelPrism::ReleaseInstance();
        Random::Seed(7);
        Resources("<resource name=\"water\"/>");
        Blocks(kWaterBlocks);
        LoadResourcesAndBlocks();
        const std::pair<char, const char*> fronts[] = {{'#', "rock"}, {'S', "stone"}, {'s', "sand"}, {'p', "gravel"},
                                                       {'L', "lava"}, {'~', "sea"},   {'i', "lamp"}};
        for (auto [c, name] : fronts)
            legend[c] = static_cast<int16_t>(Block(name).id);
    }
    void TearDown() override
    {
        Water::ForgetWorld(world);
        LevelPrism::ReleaseInstance();
        WorldDataTest::TearDown();
    }

    // Makes the world of the table's size and paints it; the answer is the world's water.
    Water& Paint(const std::vector<std::string>& rows)
    {
        const int32_t height = static_cast<int32_t>(rows.size());
        const int32_t width = height ? static_cast<int32_t>(rows[0].size()) : 0;
        world.Create(width, height);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
            {
                WorldCell* cell = world.GetCell(x, y);
                cell->flags = 0;
                const char c = rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
                if (auto it = legend.find(c); it != legend.end())
                    cell->front = it->second;
                else if (c >= '1' && c <= '5')
                    cell->water = static_cast<uint8_t>((1u << (c - '0')) - 1u);
            }
        return Water::For(world);
    }
    // The table again: blocks as painted, each other cell its level of own water ("." for none).
    std::vector<std::string> Picture() const
    {
        std::vector<std::string> rows;
        for (int32_t y = 0; y < world.GetHeight(); ++y)
        {
            std::string row;
            for (int32_t x = 0; x < world.GetWidth(); ++x)
            {
                const WorldCell* cell = world.GetCell(x, y);
                char c = '.';
                for (const auto& [ch, index] : legend)
                    if (cell->front == index)
                        c = ch;
                const int32_t level = Water::GetInlandWaterLevel(world, CellPos{x, y});
                if (c == '.' && level > 0)
                    c = static_cast<char>('0' + level);
                row += c;
            }
            rows.push_back(row);
        }
        return rows;
    }
    // The fifths of own water in the whole grid.
    int32_t Total() const
    {
        int32_t total = 0;
        for (int32_t y = 0; y < world.GetHeight(); ++y)
            for (int32_t x = 0; x < world.GetWidth(); ++x)
                total += Water::GetInlandWaterLevel(world, CellPos{x, y});
        return total;
    }
    // The unit of a cell's fifth (0 the lowest).
    vec2i Unit(int32_t x, int32_t row, int32_t fifth) const
    {
        return vec2i(x, (world.GetHeight() - row - 1) * 5 + fifth);
    }
    // Wakes all the water, as a world made ready does.
    void WakeAll(Water& water)
    {
        for (int32_t y = 0; y < world.GetHeight(); ++y)
            for (int32_t x = 0; x < world.GetWidth(); ++x)
                water.ActivateCell(CellPos{x, y});
    }
    uint8_t Byte(int32_t x, int32_t y) const { return world.GetCell(x, y)->water; }

    std::map<char, int16_t> legend;
};
} // namespace watertest
