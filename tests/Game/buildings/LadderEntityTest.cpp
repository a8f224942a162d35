// Ladders: the segment by the ladders above and below, and what a segment draws.
#include "Source/Game/buildings/LadderEntity.h"
#include "Source/Game/render/Render.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using worldtest::WorldDataTest;

// The fixture owns the ladders it places, so a test removes one by erasing its reference from the
// list.
class LadderEntityTest : public WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        world.Create(10, 10);
    }
    // The returned pointer is borrowed: it stays valid only while the list holds the ladder's
    // reference.
    LadderEntity* Place(int32_t x, int32_t y)
    {
        Ref<LadderEntity> ladder(new LadderEntity());
        ladder->SetCellXY(x, y);
        ladders.push_back(ladder);
        return ladder.Get();
    }
    // Two passes: every ladder is updated before any is read. The results come in the order of
    // placement, not by position.
    std::vector<int32_t> Segments()
    {
        for (const Ref<LadderEntity>& ladder : ladders)
            ladder->UpdateOnceASecond(1.0f);
        std::vector<int32_t> out;
        for (const Ref<LadderEntity>& ladder : ladders)
            out.push_back(ladder->GetSegment());
        return out;
    }
    std::vector<Ref<LadderEntity>> ladders;
};

TEST_F(LadderEntityTest, TheSegmentFollowsTheStack)
{
    Place(3, 3);
    EXPECT_EQ(Segments(), (std::vector<int32_t>{0})) << "a single ladder is a top";
    Place(3, 4);
    Place(3, 5);
    EXPECT_EQ(Segments(), (std::vector<int32_t>{0, 1, 2})) << "top, middle and bottom";
    Place(4, 2);
    EXPECT_EQ(Segments(), (std::vector<int32_t>{0, 1, 2, 0})) << "another column changes nothing";
    // A ladder that goes leaves the list; the others close the gap.
    ladders.erase(ladders.begin() + 1);
    EXPECT_EQ(LadderEntity::GetAll().size(), 3u);
    // With (3, 4) gone, (3, 5) has no ladder directly above it and turns from 2 to 0. The list now
    // reads (3, 3), (3, 5), (4, 2), all of them tops.
    EXPECT_EQ(Segments(), (std::vector<int32_t>{0, 0, 0}));
}

TEST_F(LadderEntityTest, ASegmentBeyondTheTemplatesPicturesDrawsNothing)
{
    Ref<Item> item(new Item());
    // One entry with a null picture covers both cases: segment 2 lies past the end of the list,
    // segment 0 is in range but finds nothing to draw.
    item->images.push_back(Ref<qoMPImage>());
    LadderEntity* ladder = Place(3, 3);
    ladder->SetItem(item.Get());
    Render* render = Render::Instance();
    ladder->SetSegment(2);
    EXPECT_TRUE(ladder->Draw(vec2f(0.0f, 0.0f)));
    ladder->SetSegment(0);
    EXPECT_TRUE(ladder->Draw(vec2f(0.0f, 0.0f))) << "a missing picture draws nothing either";
    for (int32_t layer = 0; layer < Render::kLayerCount; ++layer)
        EXPECT_TRUE(render->GetItems(layer).empty()) << layer;
    Render::ReleaseInstance();
}
} // namespace
