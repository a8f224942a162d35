// Small worlds for the portal tests: an open grid with a floor row, the templates of the portals
// read from a text, and a host that records what the portals ask of the game.
#pragma once

#include "Source/Game/buildings/IPortalHost.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/world/World.h"
#include "Source/Game/world/WorldCell.h"
#include "core/Config.h"
#include "core/Utf8.h"
#include "tests/Game/world/WorldTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace portaltest
{
// A hand-built record of a class's own fields followed by the placed entity's record of a fresh
// entity, written into one stream (the placed record keeps offsets into its stream).
inline std::vector<uint8_t> WithPlacedRecord(const std::vector<uint8_t>& own)
{
    testsupport::MemoryByteStream stream;
    stream.WriteBytes(own.data(), static_cast<int>(own.size()));
    Ref<ItemEntity> plain(new ItemEntity());
    plain->SaveState(stream);
    return stream.Bytes();
}

class RecordingHost : public IPortalHost
{
public:
    float GetMana() const override { return mana; }
    void AddMana(float delta) override { mana += delta; }
    void ShowFloatingText(const vec2f& position, const std::string& icon, float iconSize,
                          const std::string& text) override
    {
        texts.push_back(text + " " + icon + " " + std::to_string(static_cast<int>(iconSize)));
        textPoints.push_back(position);
    }
    bool HasHintPanel() const override { return hintPanel; }
    void SetHint(const vec2i& cell, const CellRect& rect, const std::u16string& text) override
    {
        hintCell = cell;
        hintRect = {rect.left, rect.top, rect.right, rect.bottom};
        hints.push_back(WideToUtf8(text));
    }
    void AddChunkFoundEvent(const vec2i& cell) override { chunkEvents.push_back(cell); }
    void OnLevelPortalUsed() override { ++levelEnds; }

    float mana = 10.0f;
    bool hintPanel = true;
    std::vector<std::string> texts;
    std::vector<vec2f> textPoints;
    vec2i hintCell;
    std::vector<int32_t> hintRect;
    std::vector<std::string> hints;
    std::vector<vec2i> chunkEvents;
    int levelEnds = 0;
};

// A world of open cells with a rock floor on its last row, the host installed.
class PortalWorldTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources(R"(<resource name="gear"/><resource name="crystal"/><resource name="rope"/>)");
        Blocks(R"(<block name="rock" extract="6"/>)");
        LoadResourcesAndBlocks();
        // The game's cell of 60 units, which the portals' rules count in.
        config = new Config();
        config->blocksize = 60;
        previous = IPortalHost::Get();
        IPortalHost::Set(&host);
    }
    void TearDown() override
    {
        IPortalHost::Set(previous);
        Config::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    // The items file with the given templates, loaded; a world of the size, open but for its floor.
    void MakeWorld(const std::string& items, int32_t width, int32_t height)
    {
        dir.Write("data/items.xml", "<items>" + items + "</items>");
        world.LoadItems(String("data/items.xml"));
        world.Create(width, height);
        const int16_t rock = static_cast<int16_t>(Block("rock").id);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
            {
                WorldCell* cell = world.GetCell(x, y);
                cell->flags = 0;
                cell->front = cell->back = cell->third = -1;
                if (y == height - 1)
                    cell->front = rock;
            }
    }
    Item* Template(const char* name) { return world.FindItem(HashString(String(name))); }

    RecordingHost host;
    IPortalHost* previous = nullptr;
    Config* config = nullptr;
};
} // namespace portaltest
