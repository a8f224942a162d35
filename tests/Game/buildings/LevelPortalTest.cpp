// The level portal: parts from its template placed by resource, the hint, completion with its
// achievement once, its use ending the level, discovery, and the record that finds the placed
// parts by name in a renumbered resource table.
#include "Source/Game/buildings/LevelPortal.h"
#include "Source/Game/combat/AniParabolaMove.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "framework/engLocal.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutObject.h"
#include "tests/Game/buildings/PortalTestSupport.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
using testsupport::Bytes;

// In "exit" two parts share the gear, so the order in which sockets fill can be seen, and
// "nothing" names no resource, so AddPart can never fill the part "lost". In "shipped_gate" the
// part names are also the names of objects in the layout, and "rope" stands behind "ember_stone".
constexpr const char* kLevelPortalTemplates = R"(
    <item name="exit" size="1,1" properties="level_portal">
        <parts complete="finish">
            <part name="gear_socket" resource="gear"/>
            <part name="crystal_socket" resource="crystal"/>
            <part name="gear_socket_2" resource="gear"/>
            <part name="lost" resource="nothing"/>
        </parts>
    </item>
    <item name="shipped_gate" size="3,3" layout="level_portal" properties="level_portal">
        <parts complete="finish">
            <part name="crystal" resource="crystal"/>
            <part name="gold" resource="gear"/>
            <part name="ember_stone" resource="rope"/>
        </parts>
    </item>)";

class LevelPortalTest : public portaltest::PortalWorldTest
{
protected:
    void SetUp() override
    {
        PortalWorldTest::SetUp();
        // The hint's text must be loaded before a portal shows one: %1 becomes the number of
        // placed parts and %2 the number of all parts, as in "2 of 4".
        dir.Write("texts.xml", "<local><LevelPortalHint>%1 of %2</LevelPortalHint></local>");
        engLocal::Instance()->LoadFile(u"texts.xml");
        MakeWorld(kLevelPortalTemplates, 10, 8);
        Store::Init();
        StoreAchievements::Init(nullptr);
        Store::RunCallbacks(); // the user's statistics arrive
    }
    void TearDown() override
    {
        // The achievement is cleared while the store is still running, so that the next test
        // starts with it locked. The rest comes down in the reverse order of SetUp.
        Store::ClearAchievement("ACH_IMMORTAL");
        StoreAchievements::Shutdown();
        Store::Shutdown();
        PortalWorldTest::TearDown();
    }
    // Gives null if the template did not produce a LevelPortal. Tests that load a record call it
    // again to get a second portal with nothing placed.
    LevelPortal* Make()
    {
        return dynamic_cast<LevelPortal*>(world.CreateItemEntity(Template("exit"), CellPos{4, 6}, nullptr, -1));
    }
    // Resources are looked up by the hash of their name, because their index depends on the order
    // of the resource table.
    int32_t Id(const char* name) const { return world.FindResourceIndex(HashString(String(name))); }
};

TEST_F(LevelPortalTest, PartsArePlacedByResourceOnceEachAndCompleteThePortal)
{
    LevelPortal* portal = Make();
    ASSERT_NE(portal, nullptr);
    ASSERT_EQ(LevelPortal::Find(&world), portal);
    ASSERT_EQ(portal->GetComponents().size(), 4u);
    EXPECT_EQ(portal->GetComponents()[0].name, "gear_socket");
    EXPECT_EQ(portal->GetComponents()[3].resource, -1) << "a resource no definition has";
    EXPECT_TRUE(portal->IsPart(Id("gear")));
    EXPECT_FALSE(portal->IsPart(Id("rope")));

    portal->AddPart(Id("rope"), vec2f(1.0f, 1.0f));
    EXPECT_EQ(portal->GetPlacedCount(), 0) << "not one of the pieces";
    portal->AddPart(Id("gear"), vec2f(10.0f, 20.0f));
    // The first gear filled index 0. Index 1 wants a crystal, so this one goes on to index 2, and
    // the last hand-over point moves with it to (11, 20).
    portal->AddPart(Id("gear"), vec2f(11.0f, 20.0f));
    EXPECT_TRUE(portal->GetComponents()[0].placed);
    EXPECT_TRUE(portal->GetComponents()[2].placed) << "the second gear goes to the next free socket";
    EXPECT_EQ(portal->GetLastHandOver(), vec2f(11.0f, 20.0f));
    portal->AddPart(Id("gear"), vec2f(12.0f, 20.0f));
    EXPECT_EQ(portal->GetLastHandOver(), vec2f(11.0f, 20.0f)) << "no free gear socket: nothing changes";
    // Only indices 0 and 2 are filled at this point. The rope and the third gear were refused and
    // do not count.
    EXPECT_EQ(host.hints.back(), "2 of 4");
    EXPECT_EQ(host.hintCell, vec2i(4, 6));
    EXPECT_EQ(host.hintRect, (std::vector<int32_t>{-1, -4, 3, 4}));
    // This is the third placed part. The fourth has resource -1, which no resource handed over
    // here matches, so the portal stays incomplete and the achievement locked.
    portal->AddPart(Id("crystal"), vec2f(0.0f, 0.0f));
    EXPECT_FALSE(portal->IsComplete()) << "the piece of an unknown resource never comes";
    EXPECT_FALSE(StoreAchievements::IsAchieved("ACH_IMMORTAL"));

    // Without a hint panel the hint stays.
    host.hintPanel = false;
    // PlaceAllParts goes by no resource and so also fills "lost", which AddPart could not. All
    // four are in now, yet the newest hint is still the "3 of 4" from the crystal, as the host
    // offers no panel.
    portal->PlaceAllParts();
    EXPECT_EQ(host.hints.back(), "3 of 4");
    EXPECT_TRUE(portal->IsComplete());
    EXPECT_TRUE(StoreAchievements::IsAchieved("ACH_IMMORTAL"));
}

// Update acts on an activation set earlier and clears it in the same call. That is why the level
// ends once, although Update runs again on the still complete portal.
TEST_F(LevelPortalTest, OnlyACompletePortalEndsTheLevelWhenActivated)
{
    LevelPortal* portal = Make();
    portal->Update(0.0f);
    EXPECT_FALSE(portal->IsActivatable());
    EXPECT_FALSE(portal->OnPointer(1, 0, 0));
    portal->PlaceAllParts();
    portal->Update(0.0f);
    EXPECT_TRUE(portal->IsActivatable());
    portal->SetActivated(true);
    portal->Update(0.0f);
    EXPECT_EQ(host.levelEnds, 1);
    EXPECT_FALSE(portal->IsActivated()) << "the activation is cleared";
    portal->Update(0.0f);
    EXPECT_EQ(host.levelEnds, 1);
}

// Discovery is checked on the second tick, not when the cell's flags change, so each change of the
// flag is followed by a tick. It goes one way: hiding the cell again does not take it back.
TEST_F(LevelPortalTest, ThePortalIsDiscoveredOnceItsCellIsSeen)
{
    LevelPortal* portal = Make();
    world.SetCellFlags(4, 6, CellFlags::kHidden);
    portal->OnSecondTick(1.0f);
    EXPECT_FALSE(portal->IsDiscovered());
    world.ClearCellFlags(4, 6, CellFlags::kHidden);
    portal->OnSecondTick(1.0f);
    EXPECT_TRUE(portal->IsDiscovered());
    world.SetCellFlags(4, 6, CellFlags::kHidden);
    portal->OnSecondTick(1.0f);
    EXPECT_TRUE(portal->IsDiscovered()) << "and stays so";
}

TEST_F(LevelPortalTest, ALoadFindsThePlacedPartsByNameAfterRenumbering)
{
    LevelPortal* portal = Make();
    portal->AddPart(Id("crystal"), vec2f(0.0f, 0.0f));
    testsupport::MemoryByteStream saved;
    portal->SaveState(saved);
    saved.Rewind();
    LevelPortal* loaded = Make();
    ASSERT_TRUE(loaded->LoadState(saved));
    // The load must use up exactly the bytes that the save wrote. A field added to one side only
    // would leave the stream at another position and upset whatever is read after the portal.
    EXPECT_EQ(saved.Position(), saved.Bytes().size());
    EXPECT_TRUE(loaded->GetComponents()[1].placed);
    EXPECT_EQ(loaded->GetPlacedCount(), 1);

    // A record written when the resources stood in another order: names decide, in any case;
    // an unknown name and an empty one place nothing.
    Bytes record = Bytes().I32(4);
    record.Str("CRYSTAL").I32(7).U8(1);
    record.Str("gear").I32(9).U8(1);
    record.Str("rope").I32(1).U8(1);
    // The empty name carries index -1, the same as the resource of the part "lost". That part must
    // still stay empty, so an equal index is not enough to place it.
    record.Str("").I32(-1).U8(1);
    record.U8(0).U8(1);
    testsupport::MemoryByteStream bytes(portaltest::WithPlacedRecord(record.v));
    LevelPortal* renumbered = Make();
    ASSERT_TRUE(renumbered->LoadState(bytes));
    EXPECT_TRUE(renumbered->GetComponents()[0].placed);
    EXPECT_TRUE(renumbered->GetComponents()[1].placed);
    // Each stored entry fills at most one socket. The single "gear" takes index 0, and index 2,
    // which wants the same resource, stays free.
    EXPECT_FALSE(renumbered->GetComponents()[2].placed) << "one stored gear places the first gear only";
    EXPECT_FALSE(renumbered->GetComponents()[3].placed);
    EXPECT_TRUE(renumbered->IsDiscovered());

    // A count beyond what the stream holds fails.
    testsupport::MemoryByteStream cut(Bytes().I32(1000).Str("gear").v);
    EXPECT_FALSE(Make()->LoadState(cut));
}

TEST_F(LevelPortalTest, TheAchievementIsUnlockedOnceAlsoAfterALoad)
{
    LevelPortal* portal = Make();
    portal->PlaceAllParts();
    EXPECT_TRUE(StoreAchievements::IsAchieved("ACH_IMMORTAL"));
    // Another process with a fresh world record: the loaded portal asks again.
    Store::ClearAchievement("ACH_IMMORTAL");
    StoreAchievements::ClearRecord();
    testsupport::MemoryByteStream saved;
    portal->SaveState(saved);
    saved.Rewind();
    LevelPortal* loaded = Make();
    ASSERT_TRUE(loaded->LoadState(saved));
    EXPECT_TRUE(loaded->IsComplete());
    loaded->Refresh();
    EXPECT_TRUE(StoreAchievements::IsAchieved("ACH_IMMORTAL"));
}

// The shipped gate's layout shows a part and its rune once placed, and the glow and passage once
// every part is in.
TEST_F(LevelPortalTest, TheShippedGateShowsEachPlacedPartAndTheFinishedPassage)
{
    // QM_SOURCE_DIR must point to the source tree. The real layout is copied into the test's
    // directory before the gate is created, so a part renamed in the shipped file makes this test
    // fail.
    std::ifstream shipped(std::filesystem::path(std::getenv("QM_SOURCE_DIR")) / "content/Layouts/level_portal.xml");
    std::stringstream text;
    text << shipped.rdbuf();
    ASSERT_FALSE(text.str().empty());
    dir.Write("Layouts/level_portal.xml", text.str());
    auto* gate =
        dynamic_cast<LevelPortal*>(world.CreateItemEntity(Template("shipped_gate"), CellPos{4, 6}, nullptr, -1));
    ASSERT_NE(gate, nullptr);
    gate->PrecacheMedia();
    engLayout* layout = gate->GetLayout();
    ASSERT_NE(layout, nullptr);
    // A missing object counts as not shown. A false result alone therefore proves little, and the
    // loop below first asserts that each object exists.
    const auto shown = [&](const char* name) {
        const engLayoutObject* object = layout->FindObject(name);
        return object && object->IsVisible();
    };
    gate->Refresh();
    for (const char* name :
         {"crystal", "crystal_c", "gold", "gold_c", "ember_stone", "ember_stone_c", "finish", "portal"})
    {
        ASSERT_NE(layout->FindObject(name), nullptr) << name;
        EXPECT_FALSE(shown(name)) << name;
    }
    EXPECT_TRUE(shown("gate"));

    engLayoutObject* crystal = layout->FindObject("crystal");
    // The resting places are noted before any piece flies, since a flight moves the layout object
    // itself.
    const vec2f home = crystal->GetPosition();
    const vec2f emberHome = layout->FindObject("ember_stone")->GetPosition();
    gate->AddPart(Id("crystal"), vec2f(0.0f, 0.0f));
    EXPECT_TRUE(shown("crystal"));
    EXPECT_TRUE(shown("crystal_c"));
    EXPECT_FALSE(shown("gold"));
    EXPECT_FALSE(shown("finish"));
    // The piece flies in from the hand-over point: an arc topping out 100 units above the higher
    // end, a spin, a scale up and down.
    EXPECT_EQ(gate->GetFlyingPart(), crystal);
    EXPECT_EQ(gate->GetFlight().Count(), 4u);
    const auto* arc = dynamic_cast<const AniParabolaMove*>(gate->GetFlight().GetAnimations()[0].Get());
    ASSERT_NE(arc, nullptr);
    // Smaller y is higher on the screen, so the minimum picks the higher end and subtracting the
    // rise puts the top above it.
    EXPECT_FLOAT_EQ(arc->GetTopY(), std::min(arc->GetFrom().y, arc->GetTo().y) - LevelPortal::kFlightRise);
    gate->Update(0.5f);
    EXPECT_NE(crystal->GetPosition(), home) << "on its way";
    EXPECT_GT(gate->GetFlight().GetAngle(), 0.0f);
    EXPECT_GT(gate->GetFlight().GetScale(), 1.0f);

    // A second piece ends the first one's flight at once and starts its own.
    gate->AddPart(Id("gear"), vec2f(0.0f, 0.0f));
    EXPECT_EQ(crystal->GetPosition(), home) << "back in its socket";
    EXPECT_EQ(gate->GetFlyingPart(), layout->FindObject("gold"));
    // The rope fills the last part, so all three are placed from here on. The glow and the passage
    // wait for the flight, not for the count.
    gate->AddPart(Id("rope"), vec2f(0.0f, 0.0f));
    EXPECT_TRUE(shown("gold") && shown("ember_stone_c"));
    EXPECT_FALSE(shown("finish")) << "until the last piece has arrived";
    // Four steps of 0.5 make 2 seconds, enough for the last flight to end. The angle then rests at
    // the full spin, while the scale is back at 1.
    for (int i = 0; i < 4; ++i)
        gate->Update(0.5f);
    EXPECT_EQ(gate->GetFlyingPart(), nullptr);
    EXPECT_FLOAT_EQ(gate->GetFlight().GetAngle(), LevelPortal::kFlightSpin);
    EXPECT_FLOAT_EQ(gate->GetFlight().GetScale(), 1.0f);
    EXPECT_TRUE(shown("finish"));
    EXPECT_TRUE(shown("portal"));
    EXPECT_EQ(layout->FindObject("ember_stone")->GetPosition(), emberHome) << "every piece home again";
    EXPECT_EQ(crystal->GetPosition(), home);
}
} // namespace
