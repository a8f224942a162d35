// The lazy load of a placed entity: its box stands on the bottom of its cell, and the title tooltip
// shows at load and goes with the crash.
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/world/WorldCell.h"
#include "core/BBox.h"
#include "core/Config.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
class ItemEntityLoadTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        m_hadConfig = Config::InstanceIfExists() != nullptr;
        m_blockSize = Config::Instance()->blocksize;
        Config::Instance()->blocksize = 60;
        Resources(R"(<resource name="plank" title="Oak plank"/>)");
        Blocks(R"(<block name="rock"/><block name="bench" resource="plank" item="bench"/>)");
        dir.Write("data/items.xml", R"(<items>
            <item name="tall" size="1,2"/>
            <item name="bench" properties="show_title_tooltip"/></items>)");
        world.LoadVoduvResources(String("data/voduv_resources.xml"));
        world.LoadItems(String("data/items.xml"));
        world.LoadBlocks(String("data/blocks.xml"), String(), 0);
        world.ClearContents();
        world.Create(4, 3);
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 4; ++x)
                world.GetCell(x, y)->flags = 0;
        s_tooltips.clear();
        ItemEntity::SetTitleTooltip([](const vec2i& cell, const String* title) {
            s_tooltips.emplace_back(cell, title ? std::string(title->c_str()) : std::string("(removed)"));
        });
    }
    void TearDown() override
    {
        ItemEntity::SetTitleTooltip(nullptr);
        world.ClearContents();
        Config::Instance()->blocksize = m_blockSize;
        if (!m_hadConfig)
            Config::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    ItemEntity* Place(const char* name, int32_t x, int32_t y, const char* block = nullptr)
    {
        return world.CreateItemEntity(world.FindItem(HashString(name)), CellPos{x, y}, nullptr,
                                      block ? world.FindBlockTypeIndex(HashString(block)) : -1);
    }

    static inline std::vector<std::pair<vec2i, std::string>> s_tooltips;
    bool m_hadConfig = false;
    int32_t m_blockSize = 0;
};

TEST_F(ItemEntityLoadTest, TheLoadStandsTheBoxOnTheBottomOfItsCell)
{
    // Two cells high on cell (1, 1): centred on the cell before the load, standing on its bottom
    // edge (y 120) after it.
    ItemEntity* tall = Place("tall", 1, 1);
    ASSERT_NE(tall, nullptr);
    ASSERT_TRUE(tall->PrecacheMedia());
    // Two cells high: the entity's point (its cell's centre) lies half a cell above the box's
    // bottom edge, so the box covers the cell above as well.
    const BBox& box = tall->GetSizeRect();
    const vec2f at = box.GetPosition();
    EXPECT_FLOAT_EQ(box.GetHeight(), 120.0f);
    EXPECT_FLOAT_EQ(box.GetMax().y - at.y, 30.0f);
    EXPECT_FLOAT_EQ(at.y - box.GetMin().y, 90.0f);
    EXPECT_FLOAT_EQ(at.x - box.GetMin().x, 30.0f);
    EXPECT_TRUE(tall->HitTest(at + vec2f(0.0f, -80.0f))) << "the cell above is the entity's too";
    EXPECT_FALSE(tall->HitTest(at + vec2f(0.0f, 40.0f)));
}

TEST_F(ItemEntityLoadTest, TheTitleTooltipShowsAtTheLoadAndGoesWithTheCrash)
{
    ItemEntity* bench = Place("bench", 2, 1, "bench");
    ASSERT_TRUE(bench->PrecacheMedia());
    ASSERT_EQ(s_tooltips.size(), 1u);
    EXPECT_EQ(s_tooltips[0], std::make_pair(vec2i(2, 1), std::string("Oak plank")));
    ASSERT_TRUE(bench->PrecacheMedia());
    EXPECT_EQ(s_tooltips.size(), 1u) << "once";
    bench->CollectIntoStock(false);
    ASSERT_EQ(s_tooltips.size(), 2u);
    EXPECT_EQ(s_tooltips[1], std::make_pair(vec2i(2, 1), std::string("(removed)")));

    // A template without the property shows none.
    ASSERT_TRUE(Place("tall", 0, 1)->PrecacheMedia());
    EXPECT_EQ(s_tooltips.size(), 2u);
}
} // namespace
