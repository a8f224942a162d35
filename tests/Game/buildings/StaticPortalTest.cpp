// The static portal: switching by use, the portal pair it holds open, the mana it charges on the
// last user's machine, running out of mana, the copy's pair, the pair found again after loading,
// and the record with its gate.
#include "Source/Game/buildings/BuildingRecordVersions.h"
#include "Source/Game/buildings/StaticPortalEntity.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Scale.h"
#include "core/FileUtils.h"
#include "core/PropertyEnum.h"
#include "tests/Game/buildings/PortalTestSupport.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

namespace
{
using testsupport::Bytes;

// The "%s" in use_mana is a slot that Make fills before the world parses the text, so each test
// picks its own price. The states form a ring: on leads to on_idle and off leads back to off_idle.
// The tests make these steps themselves through Run.
constexpr const char* kStaticPortalTemplates = R"(
    <item name="portal" size="1,1" properties="magic_portal,time=30"/>
    <item name="gate" file="gfx/gate" size="1,1" properties="static_portal">
        <params>
            <param name="effect_portal_entity" value="portal"/>
            <param name="use_mana" value="%s"/>
        </params>
        <states>
            <state name="off_idle" loop="true"/>
            <state name="on" next_state="on_idle"/>
            <state name="on_idle" next_state="on_idle"/>
            <state name="off" next_state="off_idle"/>
        </states>
    </item>)";

// Every test builds its gate with Make, moves it with Toggle (a use) and Run (the end of an
// animation), and reads the results from the held portal pair and from the recording host's mana
// and texts.
class StaticPortalTest : public portaltest::PortalWorldTest
{
protected:
    void SetUp() override
    {
        PortalWorldTest::SetUp();
        // The local player index is global state. It starts at -1 here and is put back in
        // TearDown, because one test sets it to 2 and a leftover value would change who pays in
        // the next test.
        NetworkHelper::SetLocalPlayerIndex(-1);
    }
    void TearDown() override
    {
        NetworkHelper::SetLocalPlayerIndex(-1);
        PortalWorldTest::TearDown();
    }
    // Builds a fresh 16 by 6 world with one gate at cell (10, 4) and returns it resting in
    // off_idle. The result is null when the template does not produce a StaticPortalEntity. An
    // empty mana text is allowed and leaves use_mana with an empty value.
    StaticPortalEntity* Make(const std::string& mana)
    {
        std::string items = kStaticPortalTemplates;
        // The 2 is the length of "%s". The slot has to stay in the template text, since replace
        // throws when find returns npos.
        items.replace(items.find("%s"), 2, mana);
        MakeWorld(items, 16, 6);
        auto* portal =
            dynamic_cast<StaticPortalEntity*>(world.CreateItemEntity(Template("gate"), CellPos{10, 4}, nullptr, -1));
        // The qualified call picks the StateEntity version, so the resting state is set without
        // running any SetState of the portal's own.
        if (portal)
            portal->StateEntity::SetState(StaticPortalEntity::kOffIdle);
        return portal;
    }
    // The template's animation runs to its next state.
    static void Run(StaticPortalEntity& portal, const HashString& state) { portal.SetState(state); }
};

TEST_F(StaticPortalTest, UseSwitchesItOnAndOffAndNotWhileItSwitches)
{
    StaticPortalEntity* portal = Make("3");
    ASSERT_NE(portal, nullptr);
    EXPECT_TRUE(Template("gate")->HasProperty(Prop_server_entity));
    ASSERT_EQ(StaticPortalEntity::GetAll().size(), 1u);
    EXPECT_TRUE(portal->IsCellInside(CellPos{10, 4}));
    EXPECT_FALSE(portal->IsCellInside(CellPos{10, 3}));

    // Only the resting states answer a use: off_idle goes to on and on_idle goes to off. In the
    // two states between, Toggle leaves the state alone until Run finishes the switch.
    portal->Toggle();
    EXPECT_TRUE(portal->IsState(StaticPortalEntity::kOn));
    portal->Toggle();
    EXPECT_TRUE(portal->IsState(StaticPortalEntity::kOn)) << "switching: the use does nothing";
    // The pair exists once on_idle is reached. It is static and has no countdown, so it stays
    // until the gate closes it.
    Run(*portal, StaticPortalEntity::kOnIdle);
    MPortal* pair = portal->GetHeldPortal();
    ASSERT_NE(pair, nullptr);
    EXPECT_TRUE(pair->IsStatic());
    EXPECT_EQ(pair->GetCountdown(), MTimeredSpell::kNoCountdown);
    EXPECT_EQ(pair->GetCell(), (CellPos{10, 4}));
    ASSERT_EQ(pair->GetLinks().size(), 1u);
    // The parameter announces the second portal, and read as one integer it gives the x of its
    // cell. The default of -1 can't match a cell in this world, so a parameter that was not set
    // fails the next check.
    const int32_t second = portal->GetIntParam(StaticPortalEntity::kSecondPortalParam.Hash(), -1);
    EXPECT_EQ(second, pair->GetLinks()[0]->GetCell().x);
    EXPECT_TRUE(host.texts.empty()) << "switching on charges nothing";

    portal->Toggle();
    EXPECT_TRUE(portal->IsState(StaticPortalEntity::kOff));
    EXPECT_EQ(portal->GetHeldPortal(), nullptr);
    // The gate has already let go of the pair, so the pointer taken before switching off is used
    // to see that the portal was closed too.
    EXPECT_TRUE(pair->IsDone());
    // With use_mana at 3, one charge takes the pool from 10 to 7. A second charge would leave 4.
    EXPECT_FLOAT_EQ(host.mana, 7.0f) << "switching off charges once";
    portal->Toggle();
    EXPECT_TRUE(portal->IsState(StaticPortalEntity::kOff));
    Run(*portal, StaticPortalEntity::kOffIdle);
    portal->Toggle();
    EXPECT_TRUE(portal->IsState(StaticPortalEntity::kOn));
}

TEST_F(StaticPortalTest, EachCycleChargesTheLastUserAndTheEmptyPoolSwitchesItOff)
{
    struct Case
    {
        const char* mana;
        float charged;
    };
    // The first case pays 2.5 and leaves 2.5 of 5. The second has an empty use_mana, which costs 0
    // and leaves 5, yet the floating text still appears.
    for (const Case& c : {Case{"2.5", 2.5f}, Case{"", 0.0f}})
    {
        StaticPortalEntity* portal = Make(c.mana);
        // Switching off at the end of a round charges as well, so the pool and the recorded texts
        // are reset before each case.
        host.mana = 5.0f;
        host.texts.clear();
        portal->Toggle();
        Run(*portal, StaticPortalEntity::kOnIdle);
        portal->ChargeMana();
        EXPECT_FLOAT_EQ(host.mana, 5.0f - c.charged) << c.mana;
        ASSERT_EQ(host.texts.size(), 1u);
        EXPECT_EQ(host.texts[0], "- 1 gfx/ui/icons/mana_blue 20") << "one charge shows 1, whatever it cost";
        // The text stands one cell above the centre of the gate's cell. With 60-unit cells, (10,
        // 4) has its centre at (630, 270), so the text is at (630, 210).
        EXPECT_EQ(host.textPoints[0], vec2f(10 * 60 + 30, 4 * 60 + 30 - 60));
        portal->Toggle();
        Run(*portal, StaticPortalEntity::kOffIdle);
        // The loop walks a copy of the list, so a portal that leaves the registry while vanishing
        // can't upset the iteration.
        for (StaticPortalEntity* all : std::vector<StaticPortalEntity*>(StaticPortalEntity::GetAll()))
            all->Vanish();
    }

    // Another player's portal charges on that player's machine only.
    StaticPortalEntity* theirs = Make("1");
    // ChargeMana takes mana only where the last user is the local player. With user 2 and local
    // index -1 the pool stays at 5; once the local index is 2, the same call takes 1 and leaves 4.
    theirs->SetLastUser(2);
    host.mana = 5.0f;
    theirs->ChargeMana();
    EXPECT_FLOAT_EQ(host.mana, 5.0f);
    NetworkHelper::SetLocalPlayerIndex(2);
    theirs->ChargeMana();
    EXPECT_FLOAT_EQ(host.mana, 4.0f);
}

TEST_F(StaticPortalTest, WithTheManaUsedUpTheHostClosesThePair)
{
    StaticPortalEntity* portal = Make("1");
    // The pool holds less than one charge of 1, yet the pair stays open: the limit is mana above
    // 0, not enough mana for the next charge.
    host.mana = 0.5f;
    portal->Toggle();
    Run(*portal, StaticPortalEntity::kOnIdle);
    MPortal* pair = portal->GetHeldPortal();
    ASSERT_NE(pair, nullptr);
    portal->Update(0.0f);
    EXPECT_FALSE(pair->IsDone()) << "mana above 0 keeps it open";
    host.mana = 0.0f;
    // No time passes in this update, so the closing depends on the pool alone and not on a timer.
    portal->Update(0.0f);
    EXPECT_TRUE(pair->IsDone());
    EXPECT_EQ(portal->GetHeldPortal(), nullptr);
    EXPECT_TRUE(portal->IsState(StaticPortalEntity::kOff));
    // The closing charge is not held at zero: 0 minus 1 gives -1.
    EXPECT_FLOAT_EQ(host.mana, -1.0f) << "switching off charges once more";
}

TEST_F(StaticPortalTest, ACopyMakesThePairTheHostAnnounces)
{
    StaticPortalEntity* copy = Make("1");
    // Flag 1 makes this gate the copy of one that another machine runs. It then opens its pair
    // from the received parameter and needs no Toggle.
    copy->SetFlag(1);
    copy->ReceiveParam(StaticPortalEntity::kLastUsedParam.Hash(), NetParamValue{NetParamValue::kInt, 3, 0});
    EXPECT_EQ(copy->GetLastUser(), 3);
    // The world is 16 cells wide, so x = 99 is refused and no pair is made. The valid cell (2, 4)
    // that follows is still accepted.
    copy->ReceiveParam(StaticPortalEntity::kSecondPortalParam.Hash(), NetParamValue{NetParamValue::kIntPair, 99, 1});
    EXPECT_EQ(copy->GetHeldPortal(), nullptr) << "a cell outside the world";
    copy->ReceiveParam(StaticPortalEntity::kSecondPortalParam.Hash(), NetParamValue{NetParamValue::kIntPair, 2, 4});
    MPortal* first = copy->GetHeldPortal();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsStatic());
    ASSERT_EQ(first->GetLinks().size(), 1u);
    EXPECT_EQ(first->GetLinks()[0]->GetCell(), (CellPos{2, 4}));
    // Only the far portal gets a countdown on the copy; the near one is static, as on the host.
    EXPECT_FLOAT_EQ(first->GetLinks()[0]->GetCountdown(), StaticPortalEntity::kCopyExitSeconds);
    // The copy forgets a pair that is done and goes off.
    first->Close(true);
    // The copy notices the closed pair in its own update, so the pointer and the state change here
    // and not inside Close.
    copy->Update(0.0f);
    EXPECT_EQ(copy->GetHeldPortal(), nullptr);
    EXPECT_TRUE(copy->IsState(StaticPortalEntity::kOff));
}

// Zoomed far out the portal shows its marker on the second kind of background instead of itself.
TEST_F(StaticPortalTest, FromFarOutItShowsItsMarkerOfTheSecondKind)
{
    engine.AddPicture(u"gfx/gate", 20, 20);
    Exists(u"gfx/gate");
    StaticPortalEntity* portal = Make("1");
    ASSERT_NE(portal, nullptr);
    world.LoadImages();
    world.SetGameWorld(true);
    // The two zooms lie on either side of the switch to markers: 0.36 shows the marker and leaves
    // the portal's own layer empty, 1.0 does the opposite.
    for (const float zoom : {0.36f, 1.0f})
    {
        SCOPED_TRACE(zoom);
        Scale::Instance()->SetZoomEntry(Scale::kLiveZoomIndex, zoom);
        Scale::Instance()->SetIndex(Scale::kLiveZoomIndex);
        world.UpdateView();
        const bool drew = portal->Draw(vec2f(0.0f, 0.0f));
        const auto marks = Render::Instance()->GetItems(98);
        if (zoom < 0.37f)
        {
            EXPECT_TRUE(drew);
            ASSERT_EQ(marks.size(), 2u);
            EXPECT_EQ(marks[0].texture, world.GetMiniMarkerImage(1));
            EXPECT_TRUE(Render::Instance()->GetItems(portal->GetDrawLayer()).empty());
        }
        else
            EXPECT_TRUE(marks.empty()) << "nearer in, the portal itself";
        // Drawing empties the queued layers. Without it the marks of the first zoom would still be
        // on layer 98 when the second expects none.
        Render::Instance()->DrawLayers(0, Render::kLastLayer, &world);
    }
}

TEST_F(StaticPortalTest, TheRecordKeepsTheLastUserFromItsGateOn)
{
    StaticPortalEntity* portal = Make("1");
    portal->SetLastUser(5);
    testsupport::MemoryByteStream saved;
    portal->SaveState(saved);
    saved.Rewind();
    // The loaded entity has no template, so the state read from the record is kept as pending and
    // is checked there.
    StaticPortalEntity loaded;
    ASSERT_TRUE(loaded.LoadState(saved));
    EXPECT_EQ(loaded.GetLastUser(), 5);
    EXPECT_EQ(loaded.GetPendingState().Hash(), StaticPortalEntity::kOffIdle.Hash());

    // Files of version 411 begin with the state record.
    const FileUtils::LoadVersionScope scope(SaveVersion::kStaticPortalLastUser - 1);
    // Eight zero bytes stand for a state hash of 0, and the stream ends after them. The load
    // fails, but the last user must keep its default of -1, which shows that the older layout has
    // no such field.
    testsupport::MemoryByteStream old(Bytes().U64(0).v);
    StaticPortalEntity older;
    EXPECT_FALSE(older.LoadState(old)) << "the placed entity's record is missing";
    EXPECT_EQ(older.GetLastUser(), -1);
}

TEST_F(StaticPortalTest, AfterLoadingThePortalTakesThePairAtItsCell)
{
    StaticPortalEntity* portal = Make("1");
    // The portal is made on its own and not handed to the gate. The first update can find it only
    // because it stands at the gate's cell, (10, 4).
    Ref<MPortal> standing(new MPortal(CellPos{10, 4}));
    portal->OnFirstUpdate(0.0f);
    EXPECT_EQ(portal->GetHeldPortal(), standing.Get());
}
} // namespace
