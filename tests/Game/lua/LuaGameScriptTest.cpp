// The game's scripts: the base game's and the enabled mods' game scripts in one state with their
// hooks, the snippets with their event position, and the generation scripts each in a state of
// its own.
#include "Source/Game/lua/LuaGameScript.h"
#include "Source/Game/lua/GenerateScript.h"
#include "Source/Game/world/World.h"
#include "tests/Game/lua/LuaFixture.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
using Lines = std::vector<std::string>;

// The mods whose script ran a hook, in order (the script calls the global "whoRuns").
std::vector<std::string> s_runs;
// Checks how one LuaGameScript host runs the game scripts of the base game and the mods in a
// shared state, and how RunGenerateScript keeps generation scripts apart. Mods writes a mod list
// with its script files, then a test loads the host, calls hooks or snippets, and compares the log
// or s_runs. This C function is what scripts call to record CurrentScriptMod, the mod for which a
// hook is running. The host instance, the mod list and s_runs outlive a single test, so the
// fixture resets them.
int WhoRuns(lua_State*)
{
    s_runs.push_back(CurrentScriptMod);
    return 0;
}

class LuaGameScriptTest : public LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        ModSystem::ClearModList();
        s_runs.clear();
    }
    void TearDown() override
    {
        LuaGameScript::ReleaseInstance();
        ModSystem::ClearModList();
        LuaTest::TearDown();
    }
    // Mods in list order, each "name" enabled or "-name" disabled; a script text of "" writes none.
    void Mods(const std::vector<std::pair<std::string, std::string>>& mods, const char* file = "game.lua")
    {
        std::string list;
        int order = 0;
        for (const auto& [entry, script] : mods)
        {
            const bool enabled = entry[0] != '-';
            const std::string name = enabled ? entry : entry.substr(1);
            dir.Write("mods/" + name + "/info.xml", "<root><mod name=\"" + name + "\"/></root>");
            if (!script.empty())
                dir.Write("mods/" + name + "/scripts/" + file, script);
            // The number counts disabled mods too: with Alpha first and "-Beta" second, the second
            // line is "1;Beta;disabled".
            list += std::to_string(order++) + ";" + name + ";" + (enabled ? "enabled" : "disabled") + "\n";
        }
        dir.Write("mods/mods.txt", list);
        // Cleared after the file is written, so that a list held from before does not hide the new
        // one.
        ModSystem::ClearModList();
    }
    // Has to follow Load, because each load replaces the state and with it the registered
    // function. Scripts may name whoRuns inside their hooks before that, since Lua looks up a
    // global only when the function runs.
    static void AddWhoRuns(LuaGameScript& host) { lua_register(host.GetState()->Get(), "whoRuns", WhoRuns); }
    // Counts the lines equal to the whole text, not those that merely contain it.
    size_t Contains(const std::string& text) const
    {
        const Lines lines = LogLines();
        return static_cast<size_t>(std::count(lines.begin(), lines.end(), text));
    }
};

TEST_F(LuaGameScriptTest, GameScriptsLoadInModOrderAndEachEntryRunsTheLastHook)
{
    dir.Write("scripts/game.lua", "base = 'loaded'");
    Mods({{"Alpha", "function update() whoRuns() end"},
          {"-Beta", "print('the disabled mod ran')"},
          {"Gamma", "function update() whoRuns(); whoRuns() end; function start() whoRuns() end"},
          {"Delta", ""},
          {"Broken", "x = = 1"}});
    LuaGameScript& host = *LuaGameScript::Instance();
    host.Load();
    EXPECT_EQ(host.GetEntries(), (Lines{"default", "Alpha", "Gamma", "Broken"}))
        << "a script that fails keeps its entry; disabled mods and mods without a script have none";
    EXPECT_EQ(Contains("loading lua script: scripts/game.lua"), 1u);
    EXPECT_EQ(Contains("loading lua script: mods/Gamma/scripts/game.lua"), 1u);
    EXPECT_EQ(Contains("the disabled mod ran"), 0u);
    EXPECT_EQ(LogText().find("Beta"), std::string::npos) << "a disabled mod writes nothing to the log";

    AddWhoRuns(host);
    host.Update(0.016f);
    // Alpha and Gamma both define update in the same state, so Gamma's later definition replaces
    // Alpha's. It runs for each of the 4 entries and calls whoRuns twice, giving 8 records, even
    // for entries whose own script defines no update.
    EXPECT_EQ(s_runs, (Lines{"default", "default", "Alpha", "Alpha", "Gamma", "Gamma", "Broken", "Broken"}))
        << "the later definition runs once per entry, each with its mod";
    s_runs.clear();
    host.Create();
    EXPECT_TRUE(s_runs.empty()) << "a missing hook is skipped";
    host.Start();
    // Only Gamma defines start, and it calls whoRuns once, hence one record per entry.
    EXPECT_EQ(s_runs, (Lines{"default", "Alpha", "Gamma", "Broken"}));
}

TEST_F(LuaGameScriptTest, EveryLoadStartsAFreshStateSoCreateAndStartSeeDifferentGlobals)
{
    // If the globals survived the second load, start would see "from create" and a count of 2. A
    // fresh state makes "loads" nil again, so it becomes 0 + 1 = 1.
    dir.Write("scripts/game.lua",
              "loads = (loads or 0) + 1\n"
              "function create() remembered = 'from create' end\n"
              "function start() print('start sees ', remembered or 'nothing', ' after ', loads) end");
    LuaGameScript& host = *LuaGameScript::Instance();
    host.Load();
    host.Create();
    host.Load();
    host.Start();
    EXPECT_EQ(LastLine(), "start sees nothing after 1");
    // The call list belongs to the host and not to the state, so it spans both loads.
    EXPECT_EQ(host.GetCalls(), (Lines{"load", "create", "load", "start"}));
}

TEST_F(LuaGameScriptTest, NoGameScriptLeavesAStateWithItsTypesAndNoEntries)
{
    LuaGameScript& host = *LuaGameScript::Instance();
    host.Load();
    EXPECT_TRUE(host.GetEntries().empty());
    host.Update(0.1f);
    // print puts no separator between its arguments, so the four type names run together in the
    // expected line.
    host.GetState()->RunString("print(type(World), type(GameObjectManager), type(getEventPosition), type(Vector))");
    EXPECT_EQ(LastLine(), "tabletablefunctiontable");
}

TEST_F(LuaGameScriptTest, SnippetsRunWithTheirEventPositionKeptAfterThem)
{
    LuaGameScript& host = *LuaGameScript::Instance();
    host.RunSnippetAt("print('before any load at ', getEventPosition())", CellPos{12, 30});
    EXPECT_EQ(LastLine(), "before any load at 12.00,30.00") << "a snippet before the first load gets a state";

    dir.Write("scripts/game.lua", "function where() print('now ', getEventPosition()) end");
    host.Load();
    // Nothing has set a position since the load, so 12, 30 can only come from the host, which
    // handed it to the new state.
    host.GetState()->RunString("print(getEventPosition())");
    EXPECT_EQ(LastLine(), "12.00,30.00") << "a new state keeps the host's position";
    // The result is false although the next check shows that the snippet ran, so false must not be
    // read as a failure to run.
    EXPECT_FALSE(host.RunSnippetAt("where()", CellPos{-3, 7})) << "the game scripts' globals are visible";
    EXPECT_EQ(LastLine(), "now -3.00,7.00");
    // Called from outside a snippet, the function still gets the position of the last one.
    host.GetState()->CallGlobal("where");
    EXPECT_EQ(LastLine(), "now -3.00,7.00") << "the position stays after the snippet";
    host.RunSnippetAt("error('bad snippet')", CellPos{1, 1});
    EXPECT_EQ(Contains("sol: runtime error: [string \"error('bad snippet')\"]:1: bad snippet"), 1u)
        << "a failing snippet is logged";
}

TEST_F(LuaGameScriptTest, GenerationScriptsRunEachInAStateOfItsOwn)
{
    World world;
    // Width and height differ, so the printed "7.00,3.00" also shows the order of the two.
    world.Create(7, 3);
    // Kept as a starting value because other tests in the same process may already have raised the
    // counter. A run counts even when there is no script.
    const int32_t calls = GetGenerateScriptCalls();
    RunGenerateScript(world);
    EXPECT_EQ(GetGenerateScriptCalls(), calls + 1);
    EXPECT_TRUE(LogText().empty()) << "no generation script: nothing logged";

    // In a shared state the second script would print 2. World.new() stands inside generate
    // because the type can be reached there and not from the top-level code.
    const char* counter = "count = (count or 0) + 1\n"
                          "function generate() print(name, ' counts ', count, ' in ', World.new():getSize()) end";
    dir.Write("scripts/generate.lua", std::string("name = 'base'\n") + counter);
    // Gamma fails on its first line, before its generate is defined, so "not reached" is never
    // printed. Delta fails inside generate, and Omega comes last to show that the run goes on
    // after both kinds of error.
    Mods({{"Alpha", std::string("name = 'Alpha'\n") + counter},
          {"-Beta", "function generate() print('the disabled mod ran') end"},
          {"Gamma", "local size = World.new():getSize()\nfunction generate() print('not reached') end"},
          {"Delta", "function generate() error('inside generate') end"},
          {"Omega", "function generate() print('after the errors') end"}},
         "generate.lua");
    RunGenerateScript(world);
    const Lines lines = LogLines();
    auto has = [&](const std::string& text) { return std::count(lines.begin(), lines.end(), text); };
    EXPECT_EQ(has("base counts 1 in 7.00,3.00"), 1);
    EXPECT_EQ(has("Alpha counts 1 in 7.00,3.00"), 1) << "each script sees only its own globals";
    EXPECT_EQ(has("the disabled mod ran") + has("not reached"), 0);
    EXPECT_EQ(has("after the errors"), 1) << "an error inside generate stops nothing";
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) {
                                return l.find("attempt to index a nil value (global 'World')") != std::string::npos;
                            }),
              1)
        << "the world is not reachable from the top-level code";
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("inside generate") != std::string::npos; }),
              0)
        << "an error inside generate is not logged";
    // The five states are those of the base game, Alpha, Gamma, Delta and Omega. The disabled Beta
    // gets none, and the earlier run without scripts had logged nothing.
    EXPECT_EQ(has("Lua 5.3"), 5) << "one state per script";
}
} // namespace
