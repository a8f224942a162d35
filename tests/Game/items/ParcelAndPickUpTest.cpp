// Supply parcels and pick-up: the falling item's own physics, the parcel's parachute, sway,
// landing, opening and record, and the clusters of unknown drops with their clicks.
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/DynamicEntityNotify.h"
#include "Source/Game/items/DynamicItemEntity.h"
#include "Source/Game/items/ParcelEntity.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/world/WorldCell.h"
#include "core/Config.h"
#include "core/FileUtils.h"
#include "core/HashNoCaseSdbm.h"
#include "core/SaveVersion.h"
#include "tests/Game/world/WorldTestSupport.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// One frame at 60 updates a second; the loops below count in these.
constexpr float kParcelFrame = 1.0f / 60.0f;

// Fixture with one block for the ground, two resources for contents and drops, and two templates:
// one whose "parcel" property makes a ParcelEntity, and a plain lamp.
class ParcelTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        // Entities and the grid count cells of one size.
        m_hadConfig = Config::InstanceIfExists() != nullptr;
        // Read after the question whether a Config exists, since Instance makes one. TearDown puts
        // the size back and releases the Config if it was made here.
        m_blockSize = Config::Instance()->blocksize;
        Config::Instance()->blocksize = 60;
        Resources(R"(<resource name="bread"/><resource name="axe"/>)");
        Blocks(R"(<block name="rock" resource="bread"/>)");
        dir.Write("data/items.xml", R"(<items><item name="parcel" properties="parcel" size="1"/>
                                           <item name="lamp"/></items>)");
        LoadResourcesAndBlocks();
        world.LoadItems(String("data/items.xml"));
    }
    void TearDown() override
    {
        // Entities go before the block size changes back and before the base fixture clears its
        // data.
        world.ClearContents();
        Config::Instance()->blocksize = m_blockSize;
        if (!m_hadConfig)
            Config::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    bool m_hadConfig = false;
    int32_t m_blockSize = 0;
    void Paint(const std::vector<std::string>& rows)
    {
        // Clears the world first, so pointers to entities from before are no longer valid. The
        // rows must be of one length, with row 0 at the top.
        world.ClearContents();
        world.Create(static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()));
        const int32_t rock = world.FindBlockTypeIndex(HashString("rock"));
        for (int32_t y = 0; y < world.GetHeight(); ++y)
            for (int32_t x = 0; x < world.GetWidth(); ++x)
            {
                WorldCell* cell = world.GetCell(x, y);
                cell->flags = 0;
                cell->front =
                    static_cast<int16_t>(rows[static_cast<size_t>(y)][static_cast<size_t>(x)] == '#' ? rock : -1);
            }
    }
    // Places a parcel without a block. The cast gives null if the world made some other class for
    // the template, which the parachute test checks before it goes on.
    ParcelEntity* Parcel(int32_t x, int32_t y)
    {
        ItemEntity* e = world.CreateItemEntity(world.FindItem(HashString("parcel")), CellPos{x, y}, nullptr, -1);
        return dynamic_cast<ParcelEntity*>(e);
    }
};
} // namespace

TEST_F(ParcelTest, AFallingItemWithoutAccelerationKeepsItsVelocityUntilItTouches)
{
    Paint({"...", "...", "...", "...", "###"});
    // Not placed through the world, so world, template, size and position are set by hand before
    // the first update.
    Ref<DynamicItemEntity> item(new DynamicItemEntity());
    item->SetWorld(&world);
    item->SetItem(world.FindItem(HashString("lamp")));
    item->SetSize(20.0f, 20.0f);
    // The position is the item's centre: the middle of column 1 in the top row, with cells of 60.
    item->SetPosition(vec2f(90.0f, 30.0f));
    item->SetVelocity(vec2f(0.0f, 60.0f));
    // Half a second at 60 units a second takes the centre from 30 to 60, well clear of the rock.
    // The velocity must come through unchanged, with no gravity added.
    for (int i = 0; i < 30; ++i)
        item->Update(kParcelFrame);
    EXPECT_EQ(item->GetVelocity(), vec2f(0.0f, 60.0f));
    EXPECT_FALSE(item->IsLanded());
    // About 170 more frames are needed until the lower edge meets the rock. The limit of 600 ends
    // the test if the item never lands.
    for (int i = 0; i < 600 && !item->IsLanded(); ++i)
        item->Update(kParcelFrame);
    EXPECT_TRUE(item->IsLanded());
    // Half the height of 20 is added to the centre to get the lower edge, which must lie on top of
    // row 4, at 240.
    EXPECT_NEAR(item->GetTransform()->GetPosition().y + 10.0f, 4.0f * world.GetCellSize(), 0.01f);
}

TEST_F(ParcelTest, APictureParachuteSinksSlowlySwaysAndOpensAfterLanding)
{
    Paint({"...", "...", "...", "...", "...", "...", "###"});
    ParcelEntity* parcel = Parcel(1, 0);
    ASSERT_NE(parcel, nullptr) << "the parcel template makes a parcel";
    float widest = 0.0f;
    bool bothSides = false;
    // The starting side is not taken for granted; it is read before the first update and used to
    // recognise the other side below.
    int32_t firstDirection = parcel->GetSwayDirection();
    // Four seconds are enough for the first swing and the start of the one back, unless the parcel
    // touches the ground earlier.
    for (int i = 0; i < 60 * 4 && !parcel->HasTouchedGround(); ++i)
    {
        parcel->Update(kParcelFrame);
        // Checked on each frame, so the limit holds all the way down and not just at the end. The
        // small addition allows for rounding.
        EXPECT_LE(parcel->GetVelocity().y, ParcelEntity::kParachuteSpeed + 1e-3f);
        widest = std::max(widest, std::fabs(parcel->GetParachuteAngle()));
        // The product turns negative when the parachute leans away from its first direction; more
        // than one degree is asked, so that a wobble around zero does not count.
        bothSides = bothSides || parcel->GetParachuteAngle() * static_cast<float>(firstDirection) < -1.0f;
    }
    // The angle is sampled once a frame and may miss the exact peak, hence the wide tolerance.
    EXPECT_NEAR(widest, ParcelEntity::kSwayDegrees, 0.5f);
    EXPECT_TRUE(bothSides) << "the side flips after each three-second swing";
    // Up to a minute for the rest of the way, landing and opening, so a parcel that never opens
    // fails the test instead of hanging it.
    for (int i = 0; i < 60 * 60 && !parcel->IsOpened(); ++i)
        parcel->Update(kParcelFrame);
    EXPECT_TRUE(parcel->IsLanded());
    EXPECT_TRUE(parcel->IsOpened());
    EXPECT_FLOAT_EQ(parcel->GetParachuteAngle(), 0.0f) << "upright again";
}

TEST_F(ParcelTest, OpeningDropsTheContentsAsReadyDrops)
{
    Paint({"...", "...", "###"});
    ParcelEntity* parcel = Parcel(1, 1);
    parcel->SetContents({ResourceIndex("bread"), ResourceIndex("axe")});
    EXPECT_TRUE(parcel->Open()) << "opens before its parachute is gone too";
    // Opening only marks the parcel for removal, so the pointer is still valid here.
    EXPECT_TRUE(parcel->IsRemoveMarked());
    ASSERT_EQ(world.GetDroppedEntities().size(), 2u);
    // The drops come out ready, unlike those the cluster test spawns, which wait for a click.
    for (const Ref<DynamicEntity>& e : world.GetDroppedEntities())
        EXPECT_TRUE(e->IsReady());
}

TEST_F(ParcelTest, ParcelRecordsOfEveryFormKeepTheirKnownContents)
{
    Paint({"...", "...", "###"});
    ParcelEntity* parcel = Parcel(1, 1);
    parcel->SetContents({ResourceIndex("bread"), ResourceIndex("axe")});
    testsupport::MemoryByteStream stream;
    parcel->SaveState(stream);
    ParcelEntity* back = Parcel(0, 0);
    // The stream was just written and stands at its end, so it goes back to the start before
    // reading.
    stream.Rewind();
    ASSERT_TRUE(back->LoadState(stream));
    EXPECT_EQ(back->GetContents(), parcel->GetContents());

    // The older forms: one id, then a count of ids, by the save hash of the name; unknown ids go.
    // Only the parcel's own head is built here: the placed-entity record behind it has its own
    // older forms, which the world's record tests cover.
    const uint32_t bread = HashNoCaseSdbm("bread");
    struct Case
    {
        int version;
        testsupport::Bytes head;
        size_t contents;
    };
    // The form at version 273 has one id and no count. At 300 a count of 2 comes first, and since
    // 12345 belongs to no resource, one of the two is kept. At 425 the contents are names, and the
    // one name is added in the loop.
    const Case cases[] = {
        {273, testsupport::Bytes().U64(bread).U8(1), 1},
        {300, testsupport::Bytes().I32(2).U64(bread).U64(12345).U8(0), 1},
        {425, testsupport::Bytes().I32(1), 0},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = c.head.v;
        if (c.version == 425)
        {
            // One name no definition has.
            const std::vector<uint8_t> text = testsupport::Bytes().Str("nothing").U8(1).v;
            bytes.insert(bytes.end(), text.begin(), text.end());
        }
        // Opened anew for each case, because LoadState picks the form by this version.
        FileUtils::LoadVersionScope scope(c.version);
        testsupport::MemoryByteStream in(bytes);
        ParcelEntity* loaded = Parcel(2, 0);
        // The load fails for want of the rest of the record, but the contents are filled from the
        // head before that, so they can be checked all the same.
        EXPECT_FALSE(loaded->LoadState(in)) << "the record ends after the head";
        EXPECT_EQ(loaded->GetContents().size(), c.contents) << c.version;
    }
    // A count larger than the record is refused.
    testsupport::MemoryByteStream bad(testsupport::Bytes().I32(1000).v);
    EXPECT_FALSE(Parcel(2, 1)->LoadState(bad));
}

TEST_F(ParcelTest, ClustersGatherUnknownDropsAndAClickMakesThemReady)
{
    Paint({"................", "................", "................", "................", "................",
           "................", "################"});
    const float s = static_cast<float>(world.GetCellSize());
    std::vector<DynamicEntity*> drops;
    // Columns 10 and 12 lie close enough to share a cluster, while 15 is three columns further and
    // forms its own. The drops are placed at cell centres and set as landed by hand, as no update
    // runs here.
    for (int32_t x : {10, 12, 15})
    {
        DynamicEntity* e = world.SpawnDroppedResource(ResourceIndex("bread"), vec2f((x + 0.5f) * s, 5.5f * s), -1);
        e->SetLanded(true);
        drops.push_back(e);
    }
    // Lies in the same cell as the first drop but is ready already, so it must not raise that
    // cluster's count to 3.
    DynamicEntity* known = world.SpawnDroppedResource(ResourceIndex("bread"), vec2f(10.5f * s, 5.5f * s), -1);
    known->SetLanded(true);
    known->SetReady(true);
    DynamicEntityNotify notify;
    // Called by hand, since the object is used on its own here.
    notify.Awake();
    notify.RebuildClusters(world);
    const auto& clusters = notify.GetClusters();
    ASSERT_EQ(clusters.size(), 2u);
    // The centre is the middle of the members' columns, (10 + 12) / 2 = 11, a cell in which no
    // drop lies.
    EXPECT_EQ(clusters[0].centre, (CellPos{11, 5}));
    EXPECT_EQ(clusters[0].count, 2);
    EXPECT_EQ(clusters[1].centre, (CellPos{15, 5}));

    // Called for its side effect: it brings the Scale instance into being, which the next line
    // expects to find.
    Scale::GetZoom();
    Scale* scale = Scale::InstanceIfExists();
    ASSERT_NE(scale, nullptr);
    // Scale is shared by the whole process, so the forced detail is switched off again at the end
    // of the test.
    scale->SetForceDetail(true);
    // A drop does lie in this cell, but the click is compared with the centres of the clusters and
    // not with the drops.
    EXPECT_FALSE(notify.OnClickCell(CellPos{12, 5}, -1)) << "only a centre cell is hit";
    // One click on the centre makes both members ready; the drop in the other cluster stays as it
    // was.
    EXPECT_TRUE(notify.OnClickCell(CellPos{11, 5}, -1));
    EXPECT_TRUE(drops[0]->IsReady());
    EXPECT_TRUE(drops[1]->IsReady());
    EXPECT_FALSE(drops[2]->IsReady());
    // The clusters are built again from the drops as they are now, and only the one at column 15
    // is still unknown.
    notify.RebuildClusters(world);
    EXPECT_EQ(notify.GetClusters().size(), 1u) << "the ready drops leave the clusters";
    scale->SetForceDetail(false);
}
