// Beds: made by the blocks manager for "bed" blocks, the skeleton made on the first draw in view,
// the name sign of an owned bed, and the mirrored cell.
#include "Source/Game/buildings/Bed.h"
#include "Source/Game/buildings/SpineSimplyDrawer.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/SpineAnimator.h"
#include "Source/Game/world/BlocksManager.h"
#include "tests/Game/buildings/RoomTestSupport.h"
#include "tests/Game/render/SpineTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using worldtest::WorldDataTest;

// Runs beds through the same path as the game: a block is put in a cell, the blocks manager makes
// the Bed, and drawing the instances makes its skeleton and queues a drawer in the bed layer. The
// tests then read that queue and the skeleton's slot settings. SetUp writes its own figure,
// animation list and block types and builds a small world with a fixed view. Much of the state is
// in singletons, which TearDown releases.
class BedTest : public WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        // Released before the files are written, so that the animator reads the animation list of
        // this test and not one it loaded earlier.
        SpineAnimator::ReleaseInstance();
        // The figure with a "sign" slot in place of its hat.
        std::string json = spinetest::kFigureJson;
        // 31 is the length of the hat entry being replaced; another count would cut into the JSON
        // around it or leave a piece of the old entry behind.
        json.replace(json.find(R"({"name": "hat", "bone": "head"})"), 31, R"({"name": "sign", "bone": "head"})");
        // And two slots that take the owner's colour in a client's game.
        const auto swap = [&json](const std::string& from, const std::string& to) {
            // If the figure no longer contains the text, find gives npos and replace throws
            // std::out_of_range, so a changed figure stops the setup instead of passing unnoticed.
            json.replace(json.find(from), from.size(), to);
        };
        swap(R"({"name": "Shield", "bone": "arm"})", R"({"name": "color_f", "bone": "arm"})");
        // The first swap renames a slot, this one puts a new slot at the head of the list, which
        // makes two coloured slots in all.
        swap(R"("slots": [)", R"("slots": [{"name": "color_b", "bone": "arm"},)");
        dir.Write("spine/bed/bed.json", json);
        dir.Write("data/SpineAnimations.xml", R"(<animations><bed path="spine/bed" json="bed.json"/></animations>)");
        Resources("");
        // Both types carry the property "bed" and so become a Bed, but only the first names a
        // skeleton.
        Blocks(R"(<block name="bed" through="true" spine="bed\idle" properties="bed"/>
                  <block name="cot" through="true" properties="bed"/>)");
        LoadResourcesAndBlocks();
        world.Create(40, 4);
        // Every flag is cleared, so a cell is mirrored only where a test sets it.
        for (int32_t y = 0; y < world.GetHeight(); ++y)
            for (int32_t x = 0; x < world.GetWidth(); ++x)
                world.GetCell(x, y)->flags = 0;
        // The view starts at the left edge and is 800 wide, which takes in the beds in the first
        // columns but not the one in column 35. UpdateView comes last because it works from the
        // size and offset set before it.
        world.SetScreenSize(800, 240);
        world.SetCameraOffset(0.0f, 0.0f);
        world.UpdateView();
        Scale::Instance()->SetIndex(0);
        blocks = new BlocksManager();
        // The host is a member of the fixture, so the previous one is kept and put back in
        // TearDown; otherwise the global pointer would dangle after the test.
        previousHost = IHouseHost::Get();
        IHouseHost::Set(&host);
    }
    void TearDown() override
    {
        IHouseHost::Set(previousHost);
        BlocksManager::ReleaseInstance();
        Frustum::ReleaseInstance();
        Render::ReleaseInstance();
        Scale::ReleaseInstance();
        SpineAnimator::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    Bed* PlaceBed(const char* name, const CellPos& cell)
    {
        // The cell holds the block before the manager is told of it, as the two must agree when
        // the instance is made.
        world.GetCell(cell)->front = static_cast<int16_t>(Block(name).id);
        blocks->OnBlockPlaced(cell, Block(name).id, true);
        // Null when there is no instance in the cell or it is no Bed. The pointer owns nothing and
        // is good only while the manager keeps the instance.
        return dynamic_cast<Bed*>(blocks->GetInstanceAt(cell).Get());
    }
    // The skeleton drawers queued in the bed layer.
    std::vector<const SpineSimplyDrawer*> Drawers()
    {
        std::vector<const SpineSimplyDrawer*> out;
        for (const DrawItem& item : Render::Instance()->GetItems(Bed::kDrawLayer))
            if (const auto* drawer = dynamic_cast<const SpineSimplyDrawer*>(item.drawer))
                out.push_back(drawer);
        return out;
    }
    roomtest::RecordingHost host;
    IHouseHost* previousHost = nullptr;
    BlocksManager* blocks = nullptr;
};

// Needs a bed that already has its skeleton, so call it only after a draw in view. A skeleton
// without the slot fails the test but does not stop it.
bool SignShown(const Bed& bed)
{
    for (const auto& setting : bed.GetSkeleton()->GetSlotSettings())
        if (setting.name == "sign")
            return setting.visible;
    ADD_FAILURE() << "no sign slot";
    return false;
}

TEST_F(BedTest, TheBlocksManagerMakesABedWithItsSkeletonOnTheFirstDrawInView)
{
    Bed* bed = PlaceBed("bed", CellPos{3, 2});
    ASSERT_NE(bed, nullptr);
    EXPECT_EQ(bed->GetKindByte(), Bed::kKindByte);
    Bed* far = PlaceBed("bed", CellPos{35, 2});
    ASSERT_NE(far, nullptr);
    blocks->DrawInstances(0.0f, 0.0f, 0);
    ASSERT_NE(bed->GetSkeleton(), nullptr);
    EXPECT_TRUE(bed->WasDrawn());
    EXPECT_EQ(far->GetSkeleton(), nullptr) << "a bed never seen has no skeleton";
    EXPECT_FALSE(SignShown(*bed));
    const std::vector<const SpineSimplyDrawer*> drawers = Drawers();
    // Two beds are placed but one drawer is queued: the bed out of view adds nothing to the layer.
    ASSERT_EQ(drawers.size(), 1u);
    EXPECT_EQ(drawers[0]->GetSkeleton(), bed->GetSkeleton());
    // A bed type without a skeleton draws nothing.
    Bed* cot = PlaceBed("cot", CellPos{5, 2});
    ASSERT_NE(cot, nullptr);
    blocks->DrawInstances(0.0f, 0.0f, 0);
    EXPECT_EQ(cot->GetSkeleton(), nullptr);
    EXPECT_FALSE(cot->WasDrawn());
}

TEST_F(BedTest, AnOwnedBedShowsItsSign)
{
    Bed* bed = PlaceBed("bed", CellPos{3, 2});
    ASSERT_NE(bed, nullptr);
    host.owned[{3, 2}] = true;
    // The owner is known to the host by now, but this update comes before the first draw, so there
    // is no sign to switch and the bed stays free. The same update after the draw takes the owner
    // over.
    bed->Update(0.1f);
    EXPECT_TRUE(bed->IsFree()) << "without a skeleton the bed keeps its state";
    blocks->DrawInstances(0.0f, 0.0f, 0);
    bed->Update(0.1f);
    EXPECT_FALSE(bed->IsFree());
    EXPECT_TRUE(SignShown(*bed));
    host.owned.clear();
    bed->Update(0.1f);
    EXPECT_TRUE(bed->IsFree());
    EXPECT_FALSE(SignShown(*bed));
}

TEST_F(BedTest, AMirroredCellDrawsTheBedMirrored)
{
    PlaceBed("bed", CellPos{3, 2});
    PlaceBed("bed", CellPos{6, 2});
    // Set after the placing and before the first draw, so the bed cannot have read the flag when
    // it was made.
    world.SetCellFlags(6, 2, CellFlags::kMirrored);
    blocks->DrawInstances(0.0f, 0.0f, 0);
    const std::vector<const SpineSimplyDrawer*> drawers = Drawers();
    ASSERT_EQ(drawers.size(), 2u);
    EXPECT_FALSE(drawers[0]->IsMirrored());
    EXPECT_TRUE(drawers[1]->IsMirrored());
    const float size = static_cast<float>(world.GetCellSize());
    // 6.5 is the middle of column 6 and 3.0 the lower edge of row 2, so the skeleton stands on the
    // middle of its cell's lower edge, scaled by the zoom.
    EXPECT_FLOAT_EQ(drawers[1]->GetPosition().x, 6.5f * size * Scale::GetZoom());
    EXPECT_FLOAT_EQ(drawers[1]->GetPosition().y, 3.0f * size * Scale::GetZoom());
}
} // namespace

TEST_F(BedTest, AClientsBedTakesTheColourOfThePlayerOwningItsCell)
{
    struct Case
    {
        const char* name;
        bool client;
    };
    // Columns 0 to 9 belong to player 2. Both beds, in columns 3 and 5, lie there, so only the
    // client settings can make the difference in colour.
    NetworkHelper::SetCellOwnerReader([](int32_t x, int32_t) { return x < 10 ? 2 : 0; });
    for (const Case& c : {Case{"alone", false}, Case{"a joined client", true}})
    {
        SCOPED_TRACE(c.name);
        NetworkHelper::SetHlkClientExists(c.client);
        NetworkHelper::SetGameNetworkMode(c.client ? 2 : 0);
        NetworkHelper::SetRole(c.client ? NetworkHelper::Role::JoinedClient : NetworkHelper::Role::Alone);
        // Each round uses a cell of its own, so the second gets a new bed whose skeleton is made
        // under the client settings.
        const CellPos cell{c.client ? 5 : 3, 2};
        Bed* bed = PlaceBed("bed", cell);
        ASSERT_NE(bed, nullptr);
        blocks->DrawInstances(0.0f, 0.0f, 0);
        ASSERT_NE(bed->GetSkeleton(), nullptr);
        const NetworkHelper::Colour want = c.client ? NetworkHelper::kPlayerColours[2] : NetworkHelper::kWhite;
        int coloured = 0;
        for (const auto& setting : bed->GetSkeleton()->GetSlotSettings())
            if (setting.name == "color_f" || setting.name == "color_b")
            {
                ++coloured;
                EXPECT_EQ((NetworkHelper::Colour{setting.r, setting.g, setting.b}), want) << setting.name;
            }
        // Without this count a skeleton lacking the slots would pass, since the loop would then
        // compare nothing.
        EXPECT_EQ(coloured, 2);
    }
    // These settings are static and TearDown does not touch them, so they are put back here for
    // the tests that follow.
    NetworkHelper::SetRole(NetworkHelper::Role::Alone);
    NetworkHelper::SetGameNetworkMode(0);
    NetworkHelper::SetHlkClientExists(false);
    NetworkHelper::SetCellOwnerReader(nullptr);
}
