// The portals' registry: portals join when made and leave when destroyed, and the job system
// weighs the way through them.
#include "Source/Game/combat/MPortal.h"
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/ITaskPortals.h"
#include "Source/Game/dwarves/Worker.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"
#include "tests/Game/buildings/PortalTestSupport.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
TEST(MPortal, PortalsStandInTheRegistryWhileTheyLive)
{
    EXPECT_TRUE(MPortal::GetAll().empty());
    std::vector<CellPos> cells;
    {
        MPortal near(CellPos{1, 0});
        auto far = std::make_unique<MPortal>(CellPos{9, 0});
        EXPECT_EQ(MPortal::GetAll(), (std::vector<MPortal*>{&near, far.get()}));
        ASSERT_NE(ITaskPortals::Get(), nullptr);
        ITaskPortals::Get()->CollectPortalCells(cells);
        EXPECT_EQ(cells, (std::vector<CellPos>{{1, 0}, {9, 0}}));

        Worker dwarf;
        dwarf.SetCell(0, 0);
        CharTask job(10, 0, CharTask::kDig);
        EXPECT_TRUE(AIManager::Instance()->EvaluateJobCost(dwarf, job, {}));
        EXPECT_EQ(job.cost, 1 + 2 * 1) << "to the near portal, out of the far one";
        far.reset();
        EXPECT_TRUE(AIManager::Instance()->EvaluateJobCost(dwarf, job, {}));
        EXPECT_EQ(job.cost, 100) << "the near portal leads nowhere nearer";
    }
    EXPECT_TRUE(MPortal::GetAll().empty());
    cells.clear();
    ITaskPortals::Get()->CollectPortalCells(cells);
    EXPECT_TRUE(cells.empty());
    AIManager::ReleaseInstance();
}
} // namespace

namespace
{
TEST(MPortal, AClosePassesToTheLinkedPortalsThatDependOnIt)
{
    // A partner depends on the closing portal when it never runs out, has no other link, or has a
    // partner still open; without cascade such a partner stops the close with the links kept.
    struct Case
    {
        const char* what;
        float partnerCountdown;
        bool partnerHasOther;
        bool otherDone;
        bool cascade;
        bool partnerClosed;
        bool linksDropped;
    };
    const Case cases[] = {
        {"a partner that never runs out keeps the pair", MTimeredSpell::kNoCountdown, false, false, false, false,
         false},
        {"with cascade it closes too", MTimeredSpell::kNoCountdown, false, false, true, true, true},
        {"a single-linked partner keeps the pair", 30.0f, false, false, false, false, false},
        {"a partner with another open partner keeps it", 30.0f, true, false, false, false, false},
        {"a partner whose other partner is done lets go", 30.0f, true, true, false, false, true},
    };
    for (const Case& c : cases)
    {
        MPortal closing(CellPos{1, 1});
        MPortal partner(CellPos{5, 1});
        MPortal other(CellPos{9, 1});
        partner.SetCountdown(c.partnerCountdown);
        closing.Link(&partner);
        if (c.partnerHasOther)
        {
            partner.Link(&other);
            other.SetDone(c.otherDone);
        }
        closing.Close(c.cascade);
        EXPECT_TRUE(closing.IsDone()) << c.what;
        EXPECT_EQ(partner.IsDone(), c.partnerClosed) << c.what;
        EXPECT_EQ(closing.GetLinks().empty(), c.linksDropped) << c.what;
        EXPECT_EQ(partner.HasExitAt(CellPos{1, 1}), !c.linksDropped) << c.what;
    }
}

TEST(MPortal, ACascadeClosesEverySingleLinkedPartnerAndLonePortalsGo)
{
    MPortal hub(CellPos{1, 1});
    std::vector<std::unique_ptr<MPortal>> spokes;
    for (int32_t i = 0; i < 3; ++i)
    {
        spokes.push_back(std::make_unique<MPortal>(CellPos{3 + i, 1}));
        hub.Link(spokes.back().get());
    }
    EXPECT_TRUE(hub.IsUsable());
    hub.Close(true);
    for (const auto& spoke : spokes)
    {
        EXPECT_TRUE(spoke->IsDone());
        EXPECT_TRUE(spoke->GetLinks().empty());
    }
    EXPECT_FALSE(hub.IsUsable());
    // A done portal without links goes at its next update; one not done closes first.
    MPortal lone(CellPos{8, 8});
    lone.Update(0.0f);
    EXPECT_TRUE(lone.IsDone());
    EXPECT_FALSE(lone.IsRemoveMarked());
    lone.Update(0.0f);
    EXPECT_TRUE(lone.IsRemoveMarked());
    EXPECT_EQ(MPortal::FindAt(CellPos{8, 8}), nullptr) << "a portal marked for removal is not found";
    // Its countdown runs out: done, and a linked pair lets go of each other.
    MPortal a(CellPos{2, 2});
    MPortal b(CellPos{4, 2});
    a.Link(&b);
    a.SetCountdown(0.5f);
    b.SetCountdown(0.5f);
    a.Update(1.0f);
    b.Update(1.0f);
    EXPECT_TRUE(a.IsDone());
    EXPECT_TRUE(a.GetLinks().empty());
}

TEST(MPortal, TheRecordKeepsTheLinksByIdInEveryStoredWidth)
{
    MPortal a(CellPos{2, 2});
    MPortal b(CellPos{4, 2});
    a.Link(&b);
    a.SetCountdown(12.0f);
    testsupport::MemoryByteStream saved;
    a.SaveState(saved);
    saved.Rewind();
    MPortal loaded;
    ASSERT_TRUE(loaded.LoadState(saved));
    EXPECT_EQ(saved.Position(), saved.Bytes().size());
    EXPECT_EQ(loaded.GetPendingLinks(), (std::vector<uint64_t>{b.GetIdentifier()}));
    EXPECT_FLOAT_EQ(loaded.GetCountdown(), 12.0f);

    // Older files: before 310 one skipped word a link, before 414 a 4-byte id.
    struct Case
    {
        int version;
        std::vector<uint64_t> pending;
    };
    for (const Case& c : {Case{SaveVersion::kPortalLinkIds - 1, {}}, Case{SaveVersion::kPortalLinkIds, {0x01020304u}}})
    {
        const FileUtils::LoadVersionScope scope(c.version);
        MPortal older;
        testsupport::Bytes record = testsupport::Bytes().I32(1).I32(0x01020304).U8(0).I32(0x7FFFFFFF).F32(5.0f).U8(0);
        testsupport::MemoryByteStream bytes(record.v);
        EXPECT_FALSE(older.LoadState(bytes)) << "the placed entity's record is missing";
        EXPECT_EQ(older.GetPendingLinks(), c.pending) << c.version;
    }
    // A count far beyond the stream fails on the first missing id.
    std::vector<uint8_t> huge = testsupport::Bytes().I32(0x7FFFFFF0).U64(1).v;
    testsupport::MemoryByteStream short_(huge);
    MPortal broken;
    EXPECT_FALSE(broken.LoadState(short_));
    testsupport::MemoryByteStream complete(
        portaltest::WithPlacedRecord(testsupport::Bytes().I32(0).U8(0).I32(0x7FFFFFFF).F32(-1.0f).U8(1).v));
    MPortal done;
    ASSERT_TRUE(done.LoadState(complete));
    EXPECT_TRUE(done.IsDone());
    EXPECT_EQ(done.GetCountdown(), MTimeredSpell::kNoCountdown);
}

class MPortalCastTest : public portaltest::PortalWorldTest
{
protected:
    void SetUp() override
    {
        PortalWorldTest::SetUp();
        MakeWorld(R"(<item name="portal" size="1,1" properties="magic_portal,time=30"/>
            <item name="store" size="1,1" properties="warehouse"/>)",
                  20, 6);
    }
};

TEST_F(MPortalCastTest, AFarCastOpensAnExitByTheWarehouseAndASecondLengthensIt)
{
    Item* spell = Template("portal");
    EXPECT_EQ(MPortal::Cast(CellPos{12, 4}, nullptr, false), nullptr) << "no template";
    world.GetCell(12, 3)->front = static_cast<int16_t>(Block("rock").id);
    EXPECT_EQ(MPortal::Cast(CellPos{12, 3}, spell, false), nullptr) << "a blocked cell";
    ASSERT_TRUE(world.CreateItemEntity(Template("store"), CellPos{2, 4}, nullptr, -1));

    MPortal* portal = MPortal::Cast(CellPos{12, 4}, spell, false);
    ASSERT_NE(portal, nullptr);
    EXPECT_FLOAT_EQ(portal->GetCountdown(), 30.0f);
    ASSERT_EQ(portal->GetLinks().size(), 1u);
    const MPortal* exit = portal->GetLinks()[0];
    EXPECT_EQ(exit->GetCell(), (CellPos{3, 4})) << "beside the warehouse";
    EXPECT_FLOAT_EQ(exit->GetCountdown(), MPortal::kExitSeconds);
    EXPECT_TRUE(portal->HasExitAt(CellPos{3, 4}));

    // A second far cast links to the exit that stands by the warehouse.
    MPortal* second = MPortal::Cast(CellPos{16, 4}, spell, false);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->GetLinks().size(), 1u);
    EXPECT_EQ(second->GetLinks()[0], exit);

    // Cast on the standing portal: its life grows by the template's time.
    EXPECT_EQ(MPortal::Cast(CellPos{12, 4}, spell, false), portal);
    EXPECT_FLOAT_EQ(portal->GetCountdown(), 60.0f);
    portal->Close(true);
    EXPECT_EQ(MPortal::Cast(CellPos{12, 4}, spell, false), nullptr) << "a done portal takes no cast";
}
} // namespace
