// Script-driven mobs: the patrol tree by state and target, destinations from the script, none and
// (0, 0), the stand search, the patrol radius, state 3 and a mob without a script.
#include "Source/Game/ai/BehaviourTree.h"
#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/creatures/BaseMob.h"
#include "Source/Game/creatures/MonsterLogicBehaviour.h"
#include "Source/Game/lua/LuaLog.h"
#include "Source/Game/lua/LuaMobLogic.h"
#include "Source/Game/lua/LuaState.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "core/Config.h"
#include "core/Random.h"
#include "tests/Game/world/GridTable.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Steps a script-driven mob through single frames in a small painted room and checks its
// destination, state and path target after each. MakeMob builds the mob, gives it an optional Lua
// script and starts it; Frame then moves the time on and updates the behaviour once. The time
// lives in this variable, which the behaviours read through FakeClock, so a test decides how much
// of it passes. The stand search and the bare script type are tested without stepping a mob.
int64_t s_now = 0;
// Installed as the behaviours' wall clock by its address. A plain function cannot carry a fixture
// pointer, which is why the time it returns is kept outside the class.
int64_t FakeClock() { return s_now; }

using State = MonsterLogicBehaviour::State;
using Lines = std::vector<std::string>;

// Owns one mob at a time and keeps a plain pointer to its behaviour, so that tests can reach both.
class MonsterLogicTest : public worldtest::GridTableTest
{
protected:
    void SetUp() override
    {
        // Set before the base fixture runs, so that the setup there already works with this block
        // size.
        Config::Instance()->blocksize = 60;
        GridTableTest::SetUp();
        StartNewLuaLogRun();
        s_now = 5000000;
        Behaviour::SetWallClock(&FakeClock);
        // A fixed seed makes the wandering take the same random choices in every run.
        Random::Seed(21);
        // A floor of rock under an open room.
        Paint({"..........", "..........", "..........", "##########"});
    }
    // The mob goes first, while the clock, the configuration and the world it was built on are
    // still there.
    void TearDown() override
    {
        mob.reset();
        Behaviour::SetWallClock(nullptr);
        Config::ReleaseInstance();
        GridTableTest::TearDown();
    }
    // A mob at the cell with the behaviour, its script the text (none for an empty text).
    void MakeMob(int32_t x, int32_t y, const std::string& script)
    {
        // Replaces any earlier mob, so a test can call this once per case and start with fresh
        // state each time.
        mob = std::make_unique<BaseMob>();
        mob->SetWorld(&world);
        // The cell is set before Awake and Start because the behaviour takes it as its spawn cell;
        // moving the mob later leaves the spawn cell alone.
        mob->SetCell(x, y);
        logic = static_cast<MonsterLogicBehaviour*>(GameBehaviourFactory::Instance()->Create("MonsterLogicBehaviour"));
        // A failed ASSERT leaves this helper only; the calling test goes on.
        ASSERT_NE(logic, nullptr);
        if (!script.empty())
        {
            // The file has to be in place before LoadConfig, which is given its path. Every mob
            // uses the same file name, so the latest text replaces the one before.
            dir.Write("scripts/mob.lua", script);
            logic->SetConfigText(String("<c><script value=\"scripts/mob.lua\"/></c>"));
            logic->LoadConfig();
        }
        mob->AddComponent(logic);
        // No game loop runs here, so the start-up calls are made by hand, after the behaviour has
        // been attached to its mob.
        logic->Awake();
        logic->Start();
    }
    void Frame(float dt = 0.1f)
    {
        // Each frame gets a new search budget, so a path request is not put off because of
        // searches in earlier frames.
        PathSearchBudget::Reset();
        // Moves the clock before the update, so that both agree on the time passed: the default
        // 0.1 seconds adds 100 milliseconds.
        s_now += static_cast<int64_t>(dt * 1000.0f);
        logic->Update(dt);
    }
    Lines LogLines() const
    {
        Lines lines;
        const std::string text = testsupport::ReadFile(dir / "lua.log");
        size_t start = 0;
        for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(text.substr(start, end - start));
        return lines;
    }

    std::unique_ptr<BaseMob> mob;
    // Not owned here, and stale as soon as the mob is replaced or reset.
    MonsterLogicBehaviour* logic = nullptr;
};

// The home is used whenever the request ends without a usable destination, whether the script set
// none, set (0, 0) or failed.
TEST_F(MonsterLogicTest, DestinationsComeFromTheScriptAndFallBackToTheHome)
{
    world.SetHomeCell(CellPos{3, 2});
    // The destination (7.9, 2.2) is cut to cell (7, 2). The cell (0, 0) counts as no destination,
    // so it leads to the home at (3, 2) just like an empty request.
    struct Case
    {
        const char* request; // the body of onDestPointRequest
        CellPos walkTo;
    } cases[] = {
        {"getLogic():setDest(7.9, 2.2)", {7, 2}},
        {"getLogic():setDest(0, 0)", {3, 2}},
        {"", {3, 2}},
        {"error('no idea')", {3, 2}},
    };
    for (const Case& c : cases)
    {
        MakeMob(1, 2, std::string("function onDestPointRequest() ") + c.request + " end");
        // Counted after the script has loaded, so that only lines written during the two frames
        // would show.
        const size_t logged = LogLines().size();
        // Two frames are needed: the first only obtains the destination, and the path toward it is
        // asked for in the second.
        Frame();
        EXPECT_EQ(logic->destination, c.walkTo) << c.request << ": the first tick asks and fails";
        Frame();
        EXPECT_EQ(mob->GetPathContainer().GetTargetCell(), vec2i(c.walkTo.x, c.walkTo.y)) << c.request;
        EXPECT_EQ(LogLines().size(), logged) << c.request << ": errors in the request are not logged";
        EXPECT_EQ(logic->GetState(), State::GotoDest);
    }
}

// The fallback to the home belongs to the script's request. Without a script the destination stays
// (0, 0) and no path is made.
TEST_F(MonsterLogicTest, WithoutAScriptTheMobNeverGetsADestination)
{
    MakeMob(1, 2, "");
    EXPECT_FALSE(logic->HasScript());
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_EQ(logic->destination, (CellPos{0, 0}));
    EXPECT_EQ(logic->GetState(), State::GotoDest);
    EXPECT_TRUE(mob->GetPathContainer().GetPoints().empty());

    // A script path outside the game's folders is as missing.
    mob.reset();
    // Built by hand because MakeMob writes its script to a fixed path inside the scripts folder,
    // while this case needs a path that leaves it.
    mob = std::make_unique<BaseMob>();
    mob->SetWorld(&world);
    logic = static_cast<MonsterLogicBehaviour*>(GameBehaviourFactory::Instance()->Create("MonsterLogicBehaviour"));
    dir.Write("outside.lua", "print('ran')");
    logic->SetConfigText(String("<c><script value=\"../outside.lua\"/></c>"));
    logic->LoadConfig();
    mob->AddComponent(logic);
    logic->Awake();
    logic->Start();
    EXPECT_FALSE(logic->HasScript());
}

TEST_F(MonsterLogicTest, AReachedDestinationIsClearedAndLeadsToTheWalkWhenPatrollingNearPoints)
{
    // The script sends the mob to the cell it already stands on, so it arrives without walking.
    MakeMob(4, 2,
            "local logic = getLogic(); logic.patrolNearPoint = true; logic.patrolRadius = 2.5\n"
            "function onDestPointRequest() getLogic():setDest(4, 2) end");
    EXPECT_TRUE(logic->patrolNearPoint);
    EXPECT_EQ(logic->patrolRadius, 3) << "rounded half away from zero";
    Frame();
    EXPECT_EQ(logic->destination, (CellPos{4, 2}));
    Frame();
    EXPECT_EQ(logic->destination, (CellPos{0, 0})) << "the mob stands on its destination: cleared at once";
    EXPECT_EQ(logic->GetState(), State::Walking);
    // One step a frame: the first asks for the destination, the second clears it and switches to
    // walking, and this third one starts the wander.
    Frame();
    EXPECT_EQ(mob->GetState(), Behaviour::AIGoto::kStateWalking) << "the wander asked for its path";
}

TEST_F(MonsterLogicTest, ACombatTargetStopsThePatrol)
{
    MakeMob(1, 2, "function onDestPointRequest() getLogic():setDest(7, 2) end");
    // A local object that goes away before the mob does, so the target is set back to null further
    // down.
    IEnemyBase enemy;
    mob->SetAttackTarget(&enemy);
    // Three frames, although one is enough to get a destination when there is no target, as the
    // end of the test shows.
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_EQ(logic->destination, (CellPos{0, 0})) << "no destination is asked for while fighting";
    mob->SetAttackTarget(nullptr);
    Frame();
    EXPECT_EQ(logic->destination, (CellPos{7, 2}));
}

TEST_F(MonsterLogicTest, StateThreeTakesTheMobToItsSpawnCellAndDestroysIt)
{
    MakeMob(2, 2, "");
    EXPECT_EQ(logic->spawnCell, (CellPos{2, 2}));
    logic->SetState(State::GoAway);
    Frame();
    EXPECT_TRUE(mob->IsDestroyed()) << "at its spawn cell the mob goes at once";

    MakeMob(2, 2, "");
    // Moved after the start, so the spawn cell stays (2, 2) and the mob has somewhere to return
    // to.
    mob->SetCell(6, 2);
    logic->SetState(State::GoAway);
    Frame();
    EXPECT_FALSE(mob->IsDestroyed());
    EXPECT_EQ(mob->GetPathContainer().GetTargetCell(), vec2i(2, 2)) << "walks back to its spawn cell";
}

TEST_F(MonsterLogicTest, TheStandCellIsTheNearestCellWithFooting)
{
    // Rows top first: rock, open air over a chasm, a ladder, a plank.
    Paint({"....#.....", "....#.....", "......l...", "##..#.....", "##..####=#"});
    // Cells are given as column and row. Cell (4, 1) is rock and (4, 2) below it is open with rock
    // underneath, so the mob stands there. The ladder at (6, 2) has nothing below it and still
    // counts. When no footing is found, as at (0, 4), the destination comes back unchanged and not
    // as a special value.
    struct Case
    {
        CellPos destination;
        CellPos stand;
        const char* what;
    } cases[] = {
        {{4, 1}, {4, 2}, "inside rock: the nearest free cell with ground below"},
        {{1, 1}, {0, 2}, "in the air: down to the ground"},
        {{6, 2}, {6, 2}, "a ladder gives footing"},
        {{8, 3}, {8, 3}, "a stayon plank below gives footing"},
        {{8, 2}, {7, 3}, "over the plank's side: the nearer ground"},
        {{0, 4}, {0, 4}, "enclosed in rock: the destination itself"},
    };
    for (const Case& c : cases)
    {
        // The search is static and needs nothing but the world, so no mob is made here.
        const CellPos at = MonsterLogicBehaviour::FindStandCell(&world, c.destination);
        EXPECT_EQ(at, c.stand) << c.what << ": got " << at.x << "," << at.y;
    }
}

TEST_F(MonsterLogicTest, TheSampleModsGuardPatrolsBetweenTwoPoints)
{
    const char* source = std::getenv("QM_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    // The script is read from the source tree and handed over as text, so MakeMob stores it like
    // any other script.
    MakeMob(1, 2, testsupport::ReadFile(std::string(source) + "/tests/Game/lua/script_mod/scripts/patrol.lua"));
    ASSERT_TRUE(logic->HasScript());
    Frame();
    EXPECT_EQ(logic->destination, (CellPos{7, 2})) << "six columns right, on the ground";
    // Clearing the destination by hand stands for having arrived. The next frame asks again, and
    // the guard chooses its other point.
    logic->destination = CellPos{0, 0};
    Frame();
    EXPECT_EQ(logic->destination, (CellPos{1, 2})) << "and back to the spawn cell";
}

// First a script attached to a mob, then MobLogic objects made by a script itself, with no mob
// behind them.
TEST_F(MonsterLogicTest, TheScriptSeesItsMobThroughMobLogic)
{
    MakeMob(2, 2,
            "function update(dt) print('update ', dt, ' at ', getLogic():getPositionCell(), ' from ', "
            "getLogic():getSpawnCell()) end");
    Frame(0.25f);
    EXPECT_EQ(LogLines().back(), "update 0.25 at 2.00,2.00 from 2.00,2.00");

    LuaState lua;
    // Registered without a behaviour. The objects therefore have no mob to ask, and their
    // positions read (0, 0) even after setDest(3, 4).
    RegisterMobLogicUsertype(lua.Get(), nullptr);
    // The radius is a whole number and rounds half away from zero, so -2.5 becomes -3. In Lua the
    // number 0 counts as true, so assigning 0 to the flag switches it on.
    struct Case
    {
        const char* text;
        const char* printed;
    } cases[] = {
        {"local l = MobLogic.new(); print(tostring(l.patrolNearPoint), l.patrolRadius)", "false5"},
        {"local l = MobLogic:new(); l.patrolRadius = -2.5; l.patrolNearPoint = 0; "
         "print(l.patrolRadius, tostring(l.patrolNearPoint))",
         "-3true"},
        {"local l = MobLogic.new(); l:setDest(3, 4); print(l:getPosition(), ' ', l:getSpawnCell())",
         "0.00,0.00 0.00,0.00"},
        {"MobLogic.new(1)", "sol: no matching function call"},
        {"MobLogic.setDest(1, 2)", "'setDest' needs a MobLogic"},
        {"MobLogic.new().other = 1", "sol: cannot set this field on a MobLogic"},
    };
    for (const Case& c : cases)
    {
        const size_t before = LogLines().size();
        lua.RunString(c.text);
        const Lines lines = LogLines();
        bool found = false;
        // Looks through every line the text added, since a failure may take several, and accepts
        // the expected text anywhere in one of them.
        for (size_t i = before; i < lines.size(); ++i)
            found = found || lines[i].find(c.printed) != std::string::npos;
        EXPECT_TRUE(found) << c.text << "\n" << lines.back();
    }
}
} // namespace
