// The portals' registry: portals join when made and leave when destroyed, and the job system
// weighs the way through them.
#include "Source/Game/combat/MPortal.h"
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/ITaskPortals.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/hud/Helper.h"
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
// The registry and the collected cells are compared as ordered vectors, so portals must be listed
// in the order they were made. Destroying one takes it out at once, while the rest stay.
TEST(MPortal, PortalsStandInTheRegistryWhileTheyLive)
{
    // The registry is shared by the whole process, so this also fails when an earlier test leaves
    // a portal behind.
    EXPECT_TRUE(MPortal::GetAll().empty());
    std::vector<CellPos> cells;
    {
        MPortal near(CellPos{1, 0});
        auto far = std::make_unique<MPortal>(CellPos{9, 0});
        EXPECT_EQ(MPortal::GetAll(), (std::vector<MPortal*>{&near, far.get()}));
        ASSERT_NE(ITaskPortals::Get(), nullptr);
        ITaskPortals::Get()->CollectPortalCells(cells);
        EXPECT_EQ(cells, (std::vector<CellPos>{{1, 0}, {9, 0}}));

        // The dwarf at (0, 0) is one cell from the near portal, and the far portal at (9, 0) is
        // one cell from the job. Both legs cost 1 and one of them counts double, giving 3 against
        // 10 * 10 = 100 for the direct way.
        Worker dwarf;
        dwarf.SetCell(0, 0);
        CharTask job(10, 0, CharTask::kDig);
        EXPECT_TRUE(AIManager::Instance()->EvaluateJobCost(dwarf, job, {}));
        EXPECT_EQ(job.cost, 1 + 2 * 1) << "to the near portal, out of the far one";
        // Destroyed while the near portal lives on: a registry that kept the pointer would make
        // the next cost evaluation read a dead portal.
        far.reset();
        EXPECT_TRUE(AIManager::Instance()->EvaluateJobCost(dwarf, job, {}));
        EXPECT_EQ(job.cost, 100) << "the near portal leads nowhere nearer";
    }
    EXPECT_TRUE(MPortal::GetAll().empty());
    // The vector still holds the two cells from above. It is emptied so that the check shows that
    // collecting adds nothing once the portals are gone.
    cells.clear();
    ITaskPortals::Get()->CollectPortalCells(cells);
    EXPECT_TRUE(cells.empty());
    // The manager was created by the first Instance() call here; releasing it keeps its state from
    // reaching later tests.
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
        // Read only when partnerHasOther is set; otherwise the third portal stays unlinked.
        bool otherDone;
        bool cascade;
        bool partnerClosed;
        // Separate from being done: the closing portal ends up done in each case, but keeps its
        // links where a partner still depends on it.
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
            // Setting the flag directly leaves the link in place, so the partner still has two
            // links and the close must look at whether the other end is open, not just count
            // links.
            other.SetDone(c.otherDone);
        }
        closing.Close(c.cascade);
        EXPECT_TRUE(closing.IsDone()) << c.what;
        EXPECT_EQ(partner.IsDone(), c.partnerClosed) << c.what;
        EXPECT_EQ(closing.GetLinks().empty(), c.linksDropped) << c.what;
        // Asked from the partner's side, because a link goes both ways: dropping it on one end
        // alone would leave the partner with an exit to a closed portal.
        EXPECT_EQ(partner.HasExitAt(CellPos{1, 1}), !c.linksDropped) << c.what;
    }
}

TEST(MPortal, ACascadeClosesEverySingleLinkedPartnerAndLonePortalsGo)
{
    MPortal hub(CellPos{1, 1});
    std::vector<std::unique_ptr<MPortal>> spokes;
    for (int32_t i = 0; i < 3; ++i)
    {
        // Held by pointer so that the portals keep their addresses when the vector grows; the
        // hub's links point straight at them.
        spokes.push_back(std::make_unique<MPortal>(CellPos{3 + i, 1}));
        hub.Link(spokes.back().get());
    }
    EXPECT_TRUE(hub.IsUsable());
    // With three spokes, a close that loses its place in the link list as partners drop out would
    // leave one of them open and fail below.
    hub.Close(true);
    for (const auto& spoke : spokes)
    {
        EXPECT_TRUE(spoke->IsDone());
        EXPECT_TRUE(spoke->GetLinks().empty());
    }
    // Being done is not what makes it unusable, since a done portal that keeps a link still works;
    // here the links are gone as well.
    EXPECT_FALSE(hub.IsUsable());
    // A done portal without links goes at its next update; one not done closes first.
    MPortal lone(CellPos{8, 8});
    // A zero time step shows that closing and removal take two updates, not elapsed time.
    lone.Update(0.0f);
    EXPECT_TRUE(lone.IsDone());
    EXPECT_FALSE(lone.IsRemoveMarked());
    lone.Update(0.0f);
    EXPECT_TRUE(lone.IsRemoveMarked());
    // The portal is a local and still exists here, so the search has to look at the removal mark
    // and not just at who is registered.
    EXPECT_EQ(MPortal::FindAt(CellPos{8, 8}), nullptr) << "a portal marked for removal is not found";
    // Its countdown runs out: done, and a linked pair lets go of each other.
    MPortal a(CellPos{2, 2});
    MPortal b(CellPos{4, 2});
    a.Link(&b);
    a.SetCountdown(0.5f);
    b.SetCountdown(0.5f);
    // The first portal runs out while its single-linked partner is still open, so the link stays
    // for now. The second update ends the partner too, and then both let go.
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
    // The load must read as many bytes as the save wrote, or whatever follows in the stream would
    // be read from the wrong place.
    EXPECT_EQ(saved.Position(), saved.Bytes().size());
    // Loading leaves the links as identifiers, because a partner may not have been loaded yet.
    EXPECT_EQ(loaded.GetPendingLinks(), (std::vector<uint64_t>{b.GetIdentifier()}));
    EXPECT_FLOAT_EQ(loaded.GetCountdown(), 12.0f);

    // Older files: before 310 one skipped word a link, before 414 a 4-byte id.
    struct Case
    {
        int version;
        std::vector<uint64_t> pending;
    };
    // The two versions lie on either side of the first change: one below, the link's word is
    // skipped and nothing is pending; at it, the same word is taken as an id.
    for (const Case& c : {Case{SaveVersion::kPortalLinkIds - 1, {}}, Case{SaveVersion::kPortalLinkIds, {0x01020304u}}})
    {
        // Sets the file version for this pass of the loop, so each case reads the same bytes by
        // its own rules.
        const FileUtils::LoadVersionScope scope(c.version);
        MPortal older;
        // One link with its 4-byte word, a byte and an int, then the countdown of 5 and the done
        // byte. The word must be consumed in both versions to keep the later fields in place.
        testsupport::Bytes record = testsupport::Bytes().I32(1).I32(0x01020304).U8(0).I32(0x7FFFFFFF).F32(5.0f).U8(0);
        testsupport::MemoryByteStream bytes(record.v);
        EXPECT_FALSE(older.LoadState(bytes)) << "the placed entity's record is missing";
        // The links come first in the record, so they are already read when the load fails further
        // on.
        EXPECT_EQ(older.GetPendingLinks(), c.pending) << c.version;
    }
    // A count far beyond the stream fails on the first missing id.
    std::vector<uint8_t> huge = testsupport::Bytes().I32(0x7FFFFFF0).U64(1).v;
    testsupport::MemoryByteStream short_(huge);
    MPortal broken;
    EXPECT_FALSE(broken.LoadState(short_));
    // Same order of fields without links, this time with the placed entity's record appended, so
    // the load can succeed. A countdown of -1 together with the done byte shows that the two are
    // restored independently.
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
        // The template's time=30 is what a cast portal gets as its countdown and what a repeated
        // cast adds.
        MakeWorld(R"(<item name="portal" size="1,1" properties="magic_portal,time=30"/>
            <item name="store" size="1,1" properties="warehouse"/>)",
                  20, 6);
        // Ground by the world's home cell (0, 0): the cells right of it can be stood on.
        for (int32_t x = 0; x <= 3; ++x)
            world.GetCell(x, 1)->front = static_cast<int16_t>(Block("rock").id);
        // The exit choice is shared state, so it is seeded again for each test to make the run
        // independent of test order.
        MPortal::SeedExitChoice(1);
    }
    void TearDown() override
    {
        // Refused casts leave hints in this shared helper, which would upset the hint counts of
        // later tests.
        Helper::ReleaseInstance();
        PortalWorldTest::TearDown();
    }
};

TEST_F(MPortalCastTest, AFarCastOpensAnExitNearHomeAndASecondLengthensIt)
{
    Item* spell = Template("portal");
    EXPECT_EQ(MPortal::Cast(CellPos{12, 4}, nullptr, false), nullptr) << "no template";
    world.GetCell(12, 3)->front = static_cast<int16_t>(Block("rock").id);
    EXPECT_EQ(MPortal::Cast(CellPos{12, 3}, spell, false), nullptr) << "a blocked cell";
    // Two casts were refused but one hint stands: the missing template is turned down silently.
    EXPECT_EQ(Helper::Instance()->GetHints().size(), 1u) << "refused with a hint";
    // The minimum of 1 leaves out home itself and the maximum of 2 leaves out (3, 0), although
    // that cell has ground too.
    EXPECT_EQ(MPortal::CollectReachableCells(world, world.GetHomeCell(), 1, 2), (std::vector<CellPos>{{1, 0}, {2, 0}}));

    MPortal* portal = MPortal::Cast(CellPos{12, 4}, spell, false);
    ASSERT_NE(portal, nullptr);
    EXPECT_FLOAT_EQ(portal->GetCountdown(), 30.0f);
    ASSERT_EQ(portal->GetLinks().size(), 1u);
    MPortal* exit = portal->GetLinks()[0];
    const CellPos exitCell = exit->GetCell();
    EXPECT_TRUE(exitCell == (CellPos{1, 0}) || exitCell == (CellPos{2, 0})) << "standable, 1 or 2 cells from home";
    EXPECT_FLOAT_EQ(exit->GetCountdown(), MPortal::kExitSeconds);
    EXPECT_TRUE(portal->HasExitAt(exitCell));

    // The exit choice is pinned by its seed.
    MPortal::SeedExitChoice(1);
    // The exit made by the first cast still stands near home, so this cast must join it instead of
    // opening another.
    MPortal* again = MPortal::Cast(CellPos{8, 4}, spell, false);
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->GetLinks().size(), 1u) << "linked with the exit standing by home";
    EXPECT_EQ(again->GetLinks()[0], exit);

    // The exit lives its 10 s but stays while the cast portals need it.
    for (int i = 0; i < 12; ++i)
        exit->Update(1.0f);
    // Twelve seconds pass for the exit alone; the two cast portals are not updated and keep their
    // full 30.
    EXPECT_TRUE(exit->IsDone());
    EXPECT_TRUE(exit->IsUsable()) << "a partner still open keeps it linked";

    // A cast on the standing portal adds the template's time within one second.
    EXPECT_EQ(MPortal::Cast(CellPos{12, 4}, spell, false), portal);
    EXPECT_FLOAT_EQ(portal->GetAdjustRate(), 30.0f);
    for (int i = 0; i < 5; ++i)
        portal->Update(0.25f);
    // Five steps make 1.25 s of countdown, but the 30 are added during the first second only:
    // 58.75. Letting the rate run on for the last quarter would add 7.5 too much.
    EXPECT_NEAR(portal->GetCountdown(), 30.0f - 1.25f + 30.0f, 1e-3f);
    portal->Close(true);
    // The closed portal has not been updated since, so it still stands on the cell and blocks the
    // cast rather than being renewed.
    EXPECT_EQ(MPortal::Cast(CellPos{12, 4}, spell, false), nullptr) << "a done portal takes no cast";
}

TEST_F(MPortalCastTest, ACastByTheWarehouseTakesOverItsPortalsAndLinksTheOtherWarehouses)
{
    Item* spell = Template("portal");
    ASSERT_TRUE(world.CreateItemEntity(Template("store"), CellPos{12, 4}, nullptr, -1));
    ASSERT_TRUE(world.CreateItemEntity(Template("store"), CellPos{17, 4}, nullptr, -1));
    // The world creates entities by template, and the cast gives null if the class is not a
    // portal; the check below stops the test then.
    auto* far = dynamic_cast<MPortal*>(world.CreateItemEntity(spell, CellPos{6, 4}, nullptr, -1));
    auto* old = dynamic_cast<MPortal*>(world.CreateItemEntity(spell, CellPos{11, 4}, nullptr, -1));
    ASSERT_TRUE(far && old);
    old->Link(far);

    // The cell is next to the warehouse at (12, 4), whose other side holds the old portal. The
    // cast closes that one, takes over its link to the far portal and opens an exit by the
    // warehouse at (17, 4).
    MPortal* portal = MPortal::Cast(CellPos{13, 4}, spell, false);
    ASSERT_NE(portal, nullptr);
    EXPECT_TRUE(old->IsDone());
    EXPECT_TRUE(old->GetLinks().empty());
    EXPECT_EQ(far->GetLinks(), (std::vector<MPortal*>{portal})) << "the far portal now leads to the new one";
    ASSERT_EQ(portal->GetLinks().size(), 2u);
    // Links taken over come before those to other warehouses.
    EXPECT_EQ(portal->GetLinks()[0], far);
    const CellPos beside = portal->GetLinks()[1]->GetCell();
    EXPECT_TRUE(beside == (CellPos{16, 4}) || beside == (CellPos{18, 4})) << "beside the other warehouse";

    // Within the link radius of home a standing portal takes no second cast.
    auto* homePortal = dynamic_cast<MPortal*>(world.CreateItemEntity(spell, CellPos{1, 0}, nullptr, -1));
    ASSERT_NE(homePortal, nullptr);
    EXPECT_EQ(MPortal::Cast(CellPos{1, 0}, spell, false), nullptr);
    // The zero rate shows that the refused cast did not lengthen the portal either, unlike one far
    // from home.
    EXPECT_FLOAT_EQ(homePortal->GetAdjustRate(), 0.0f);
}

TEST_F(MPortalCastTest, BuildingOverAPortalClosesItAndItsSingleLinkedPartners)
{
    Item* spell = Template("portal");
    auto* hub = dynamic_cast<MPortal*>(world.CreateItemEntity(spell, CellPos{10, 4}, nullptr, -1));
    ASSERT_NE(hub, nullptr);
    std::vector<MPortal*> spokes;
    for (int32_t i = 0; i < 3; ++i)
    {
        spokes.push_back(dynamic_cast<MPortal*>(world.CreateItemEntity(spell, CellPos{2 + i, 4}, nullptr, -1)));
        ASSERT_NE(spokes.back(), nullptr);
        hub->Link(spokes.back());
    }
    hub->Update(0.1f);
    EXPECT_FALSE(hub->IsDone());
    // Nothing tells the portal about the block; it looks at its own cell in the next update.
    world.GetCell(10, 4)->front = static_cast<int16_t>(Block("rock").id);
    hub->Update(0.1f);
    EXPECT_TRUE(hub->IsDone());
    // The spokes are never updated here, so their state comes from the hub's cascading close
    // alone.
    for (const MPortal* spoke : spokes)
    {
        EXPECT_TRUE(spoke->IsDone());
        EXPECT_TRUE(spoke->GetLinks().empty());
    }
}

TEST(MPortal, PassagesTakeTheirTimeOffBothPortalsOverASecondAndFlashRed)
{
    MPortal a(CellPos{1, 1});
    MPortal b(CellPos{5, 1});
    MPortal stranger(CellPos{9, 1});
    a.Link(&b);
    a.SetCountdown(100.0f);
    b.SetCountdown(100.0f);
    // A portal does stand at (9, 1), but it is not linked, and an unlinked one must not cost any
    // time.
    a.ChargePassage(CellPos{9, 1});
    EXPECT_FLOAT_EQ(a.GetAdjustRate(), 0.0f) << "no partner stands there";

    // The passage is counted and charged to both ends even without a traveller, and neither end is
    // left passing.
    a.Teleport(nullptr, CellPos{5, 1});
    EXPECT_EQ(a.GetPassages(), 1);
    EXPECT_FALSE(a.IsPassing());
    EXPECT_FALSE(b.IsPassing());
    for (MPortal* p : {&a, &b})
    {
        // The charge is spread as a negative rate over one second, so the countdown glides down
        // instead of jumping.
        EXPECT_FLOAT_EQ(p->GetAdjustRate(), -MPortal::kMinDecreaseSeconds);
        EXPECT_FLOAT_EQ(p->GetAdjustTime(), 1.0f);
        EXPECT_EQ(p->GetTint().Count(), 2u) << "to red and back";
    }
    a.Update(0.2f);
    // Green and blue fall from 255 to 0 on the way to red; half of 255 is 127.5, cut to 127.
    EXPECT_EQ(*a.GetTint().GetColor(), Color4i(255, 127, 127, 255)) << "half way to red";
    a.Update(0.3f);
    b.Update(0.5f);
    // A second passage half a second later: what is left of the first is kept.
    b.ChargePassage(CellPos{1, 1});
    for (int i = 0; i < 3; ++i)
    {
        a.Update(0.5f);
        b.Update(0.5f);
    }
    // Both have run 0.5 + 3 * 0.5 = 2 s, and two full charges have come off. Losing the rest of
    // the first would leave half a charge too much.
    EXPECT_NEAR(a.GetCountdown(), 100.0f - 2.0f - 2.0f * MPortal::kMinDecreaseSeconds, 1e-3f);
    EXPECT_NEAR(b.GetCountdown(), a.GetCountdown(), 1e-3f);
    EXPECT_FLOAT_EQ(a.GetAdjustRate(), 0.0f);
}

TEST(MPortal, TheTimeTextShowsTheLongestTimeOfThePortalAndItsPartners)
{
    struct Case
    {
        const char* what;
        float own;
        float partner;
        bool linked;
        // -1 stands for no time shown.
        float shown;
    };
    const Case cases[] = {
        {"alone", 7.5f, 0.0f, false, 7.5f},
        {"its own time has run out, the partner's shows", 0.0f, 12.0f, true, 12.0f},
        {"its own is the longer", 20.0f, 12.0f, true, 20.0f},
        {"a partner that never runs out shows none", 5.0f, MTimeredSpell::kNoCountdown, true, -1.0f},
        {"a portal that never runs out shows none", MTimeredSpell::kNoCountdown, 5.0f, true, -1.0f},
    };
    // A plain maximum would fail the last two rows: of 5 and -1 it gives 5, while a portal or
    // partner without a countdown must suppress the text.
    for (const Case& c : cases)
    {
        MPortal own(CellPos{1, 1});
        MPortal partner(CellPos{3, 1});
        own.SetCountdown(c.own);
        partner.SetCountdown(c.partner);
        if (c.linked)
            own.Link(&partner);
        EXPECT_FLOAT_EQ(own.GetShownTime(), c.shown) << c.what;
    }
}

TEST(MPortal, TheExitChoiceIsPinnedByItsSeed)
{
    MPortal entry(CellPos{1, 1});
    std::vector<std::unique_ptr<MPortal>> exits;
    for (int32_t i = 0; i < 3; ++i)
    {
        exits.push_back(std::make_unique<MPortal>(CellPos{4 + i, 1}));
        entry.Link(exits.back().get());
    }
    EXPECT_EQ(entry.GetLinkedCells(), (std::vector<CellPos>{{4, 1}, {5, 1}, {6, 1}}));
    MPortal::SeedExitChoice(42);
    std::vector<CellPos> first;
    // Which exits come up does not matter, only that the same seed repeats them. Eight picks from
    // three exits make a chance match unlikely, 1 in 6561 for even picks.
    for (int i = 0; i < 8; ++i)
        first.push_back(entry.PickExitCell());
    MPortal::SeedExitChoice(42);
    for (const CellPos& cell : first)
        EXPECT_EQ(entry.PickExitCell(), cell);
    MPortal lone(CellPos{8, 8});
    // Without links there is nothing to pick from, and the portal's own cell comes back.
    EXPECT_EQ(lone.PickExitCell(), (CellPos{8, 8}));
}
} // namespace
