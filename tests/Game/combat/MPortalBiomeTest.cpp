// The biome portal: its cast at the home cell with its refusals, the window it opens, its hidden
// wait, its end with the lobby, and a loaded portal going at once.
#include "Source/Game/combat/MPortalBiome.h"
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/combat/IBiomePortalHost.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/hud/Helper.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/render/SpineAnimator.h"
#include "tests/Game/buildings/PortalTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// A waiting skeleton with one looping animation.
const char* const kWaitingJson = R"({
  "bones": [{"name": "root"}],
  "animations": [
    {"name": "wait", "bones": [{"bone": "root", "rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 90}]}]}
  ]
})";

// Plays the game's window and lobby for the portal. Tests set windowOpen and lobby to steer what
// the portal sees, and read the counters and invites to learn what it asked for.
class RecordingBiomeHost : public IBiomePortalHost
{
public:
    bool IsGameWindowOpen() const override { return windowOpen; }
    void OpenMultiplayerSettings() override
    {
        ++openings;
        // Opening the window also makes it count as open, so a portal that has just been cast
        // finds it so at its next update.
        windowOpen = true;
    }
    LobbyState GetLobbyState() const override { return lobby; }
    // Only counts the call; the lobby state stays as the test set it.
    void LeaveLobby() override { ++leaves; }
    void OfferInvite(const CellPos& cell) override { invites.push_back(cell); }

    bool windowOpen = false;
    LobbyState lobby;
    int openings = 0;
    int leaves = 0;
    std::vector<CellPos> invites;
};

// Sets up a 20 by 6 world with its home at (5, 4), a recording host and six registered dwarves.
// The host, the lobby-left flag and the managers are shared by the whole program, so the fixture
// swaps or resets them around each test.
class MPortalBiomeTest : public portaltest::PortalWorldTest
{
protected:
    void SetUp() override
    {
        PortalWorldTest::SetUp();
        SpineAnimator::ReleaseInstance();
        dir.Write("spine/gate/gate.json", kWaitingJson);
        dir.Write("data/SpineAnimations.xml", R"(<animations><gate path="spine/gate" json="gate.json"/></animations>)");
        // The old animator was released above and the new one is made only after the skeleton and
        // its list are written, so that it can find "gate".
        SpineAnimator::Instance();
        MakeWorld(R"(<item name="biome" size="1,1" properties="magic_portal_biome,time=20,radius=2"><params>)"
                  R"(<param name="waiting" value="gate"/><param name="waiting_ani" value="wait"/></params></item>)",
                  20, 6);
        world.SetHomeCell(CellPos{5, 4});
        // The host in place before is kept, to be restored in TearDown().
        previousHost = IBiomePortalHost::Get();
        IBiomePortalHost::Set(&biomeHost);
        MPortalBiome::SetLobbyLeft(false);
        // Six dwarves are enough for a cast and five are not, so the colony starts right at the
        // limit.
        for (int i = 0; i < 6; ++i)
        {
            dwarves.push_back(std::make_unique<Worker>());
            // The manager gets a plain pointer; the fixture's list keeps ownership.
            AIManager::Instance()->AddWorker(dwarves.back().get());
        }
    }
    void TearDown() override
    {
        world.ClearContents();
        // The dwarves are destroyed while the manager they were added to still exists, and the
        // manager is released after them.
        dwarves.clear();
        AIManager::ReleaseInstance();
        // biomeHost is a member of the fixture, so the static pointer must stop referring to it
        // before the fixture is destroyed.
        IBiomePortalHost::Set(previousHost);
        MPortalBiome::SetLobbyLeft(false);
        Helper::ReleaseInstance();
        SpineAnimator::ReleaseInstance();
        PortalWorldTest::TearDown();
    }
    MPortalBiome* Standing()
    {
        return dynamic_cast<MPortalBiome*>(world.FindItemEntityAt(CellPos{5, 4}, Prop_magic_portal_biome));
    }

    RecordingBiomeHost biomeHost;
    IBiomePortalHost* previousHost = nullptr;
    std::vector<std::unique_ptr<Worker>> dwarves;
};

TEST_F(MPortalBiomeTest, ACastOpensTheWindowAndWaitsHiddenAtHomeWhileTheLobbyIsBusy)
{
    Item* spell = Template("biome");
    ASSERT_TRUE(MPortalBiome::Cast(world, world.GetHomeCell(), spell));
    EXPECT_EQ(biomeHost.openings, 1);
    MPortalBiome* portal = Standing();
    ASSERT_NE(portal, nullptr);
    EXPECT_EQ(MPortalBiome::GetCurrent(), portal);
    EXPECT_FALSE(portal->IsShown()) << "hidden until the window is confirmed";
    EXPECT_FLOAT_EQ(portal->GetCountdown(), 20.0f);
    ASSERT_NE(portal->GetWaitingSkeleton(), nullptr);
    EXPECT_EQ(portal->GetWaitingSkeleton()->GetCurrentAnimationName(), String("wait"));
    // With cells of 60 units, cell (5, 4) spans x 300 to 360 and y 240 to 300. The point (310,
    // 299) is just inside its bottom edge; the next one, at x 361, is just past its right edge.
    EXPECT_TRUE(portal->HitTest(vec2f(5 * 60.0f + 10.0f, 4 * 60.0f + 59.0f)));
    EXPECT_FALSE(portal->HitTest(vec2f(6 * 60.0f + 1.0f, 4 * 60.0f)));

    // Waiting while the window is open and the lobby in use; a click on it offers the invitation.
    biomeHost.lobby = {true, false};
    // The lobby has to be set before this first update: with an empty lobby state the portal would
    // end at once, as the second one does below. OnPointer() only notes the click, and Update()
    // acts on it.
    portal->OnPointer(1, 0, 0);
    portal->Update(0.1f);
    EXPECT_TRUE(biomeHost.invites.empty()) << "the pointer is not over it";
    // The update before has already dropped the click, so hovering afterwards must not bring it
    // back.
    portal->SetHovered(true);
    portal->Update(0.1f);
    EXPECT_TRUE(biomeHost.invites.empty()) << "a click elsewhere does not linger";
    portal->OnPointer(1, 0, 0);
    portal->Update(0.3f);
    EXPECT_EQ(biomeHost.invites, (std::vector<CellPos>{{5, 4}}));
    portal->Update(0.1f);
    EXPECT_EQ(biomeHost.invites.size(), 1u) << "once a click";
    EXPECT_FALSE(portal->IsDone());
    // Done once the window is closed and the lobby idle, leaving it.
    biomeHost.windowOpen = false;
    biomeHost.lobby.busy = true;
    portal->Update(0.5f);
    EXPECT_FALSE(portal->IsDone()) << "the lobby is busy";
    biomeHost.lobby.busy = false;
    portal->Update(0.5f);
    EXPECT_TRUE(portal->IsDone());
    EXPECT_EQ(biomeHost.leaves, 1);
    // Leaving the lobby also raises a static flag, which is lowered again before the second cast.
    EXPECT_TRUE(MPortalBiome::IsLobbyLeft());

    // A second cast takes the first portal away; without a lobby it closes at its first update.
    MPortalBiome::SetLobbyLeft(false);
    biomeHost.lobby = {};
    biomeHost.windowOpen = true;
    ASSERT_TRUE(MPortalBiome::Cast(world, world.GetHomeCell(), spell));
    // The first portal is only marked for removal by the second cast, so its pointer can still be
    // read here.
    EXPECT_TRUE(portal->IsRemoveMarked());
    EXPECT_EQ(biomeHost.openings, 1) << "a window is open already";
    // Both portals are on the home cell at this point, so GetCurrent() is used rather than a
    // search by cell.
    MPortalBiome* second = MPortalBiome::GetCurrent();
    ASSERT_NE(second, nullptr);
    // The window is open here, yet that alone doesn't keep a portal waiting when there is no
    // lobby.
    second->Update(0.1f);
    EXPECT_TRUE(second->IsDone());
    EXPECT_EQ(biomeHost.leaves, 1) << "no lobby to leave";
}

TEST_F(MPortalBiomeTest, RefusalsConcernTheHomeCellAndTheColony)
{
    Item* spell = Template("biome");
    struct Case
    {
        const char* what;
        bool blocked;
        bool hidden;
        bool exploredNear;
        int dwarves;
        const char* hint;
    };
    // The case with five dwarves has to come last, because the loop can only take dwarves away.
    const Case cases[] = {
        {"a blocked home", true, false, false, 6, "TooFar"},
        {"a hidden home far from explored ground", false, true, false, 6, "TooFar"},
        {"explored ground within the radius", false, true, true, 6, nullptr},
        {"five dwarves are too few", false, false, false, 5, "DwarfsSoFew"},
    };
    for (const Case& c : cases)
    {
        // The loops cover the whole 20 by 6 world, wiping what the previous case left in the
        // flags.
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 20; ++x)
                world.GetCell(x, y)->flags = c.hidden ? CellFlags::kHidden : 0;
        // (7, 4) lies 2 cells to the right of the home, just within the item's radius of 2. The
        // home cell itself stays hidden, and the cast is still allowed.
        if (c.exploredNear)
            world.GetCell(7, 4)->flags = 0;
        world.GetCell(5, 4)->front = c.blocked ? static_cast<int16_t>(Block("rock").id) : -1;
        while (static_cast<int>(dwarves.size()) > c.dwarves)
            dwarves.pop_back();
        // Hidden hints keep their records until they time out: the cast's hint is the one it adds.
        Helper::Instance()->HideAll();
        const size_t before = Helper::Instance()->GetHints().size();
        // A case without a hint is one where the cast must succeed.
        EXPECT_EQ(MPortalBiome::Cast(world, world.GetHomeCell(), spell), c.hint == nullptr) << c.what;
        if (c.hint)
        {
            ASSERT_EQ(Helper::Instance()->GetHints().size(), before + 1) << c.what;
            EXPECT_EQ(Helper::Instance()->GetHints().back().text, c.hint) << c.what;
        }
        else
            EXPECT_EQ(Helper::Instance()->GetHints().size(), before) << c.what;
    }
}

TEST_F(MPortalBiomeTest, ALoadedPortalGoesAtOnce)
{
    MPortalBiome saved;
    // There are 12 seconds left on the saved portal, so its removal after loading isn't a matter
    // of time run out.
    saved.SetCountdown(12.0f);
    testsupport::MemoryByteStream stream;
    saved.SaveState(stream);
    stream.Rewind();
    MPortalBiome loaded;
    // The load reports success and the portal is still marked for removal: the state is read
    // normally, but a portal isn't resumed.
    EXPECT_TRUE(loaded.LoadState(stream));
    EXPECT_TRUE(loaded.IsRemoveMarked());
}
} // namespace
