// The sandbox of the script states, against hostile scripts: native libraries, bytecode, paths out
// of the mod, runaway loops, memory hogs and print storms.
#include "Source/Game/lua/LuaSandbox.h"
#include "tests/Game/lua/LuaFixture.h"

#include <string>
#include <vector>

using Lines = std::vector<std::string>;

// Checks the limits that a LuaState puts on scripts: the library functions they see, the files
// they can read, the instructions and memory they may use, and the amount they may log. The
// library and file tests print an expression and compare the text. The tests of instructions and
// memory let a script hit the limit, then use the same state again to show that it still works.
// File access depends on the global CurrentScriptMod, which the file test sets before it runs
// scripts.
TEST_F(LuaTest, ScriptsReachNoFileProcessOrOperatingSystemLibrary)
{
    LuaState lua;
    // Each expression printed as the script sees it.
    struct Case
    {
        // tostring(pcall(...)) shows just the success flag: tostring uses its first argument and
        // ignores the error message that follows. It is needed because print writes nothing for a
        // bare boolean.
        const char* expression;
        // print joins its arguments without a separator and writes nothing for nil. A failing
        // loadfile returns nil and a message, so only the message appears.
        const char* printed;
    } cases[] = {
        {"type(io), type(os), type(string), type(coroutine), type(utf8), type(bit32)", "nilnilnilnilnilnil"},
        {"type(package.loadlib), type(package.searchpath), type(package.cpath), type(package.path)", "nilnilnilnil"},
        {"#package.searchers", "2"},
        {"type(debug.traceback), type(debug.getinfo), type(debug.sethook), type(debug.getregistry)",
         "functionnilnilnil"},
        {"type(package.loaded.debug.sethook), type(package.loaded.debug.traceback)", "nilfunction"},
        {"type(math.sqrt), type(table.concat), type(require), type(load), type(pcall)",
         "functionfunctionfunctionfunctionfunction"},
        {"select(2, load('\\27Lua\\83\\0'))", "attempt to load a binary chunk (mode is 't')"},
        {"select(2, load('\\27Lua', 'name', 'b'))", "attempt to load a binary chunk (mode is 't')"},
        {"load('return 6 * 7')()", "42"},
        {"load('return x', 'chunk', 'bt', {x = 'own env'})()", "own env"},
        {"tostring(pcall(require, 'socket.core'))", "false"},
        {"loadfile('/etc/passwd')", "cannot open /etc/passwd"},
        {"select(2, loadfile('../../etc/passwd'))", "cannot open ../../etc/passwd"},
        {"tostring(pcall(dofile, '/etc/passwd'))", "false"},
        {"tostring(pcall(dofile))", "false"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Printed(lua, std::string("print(") + c.expression + ")"), (Lines{c.printed})) << c.expression;
}

TEST_F(LuaTest, RequireDofileAndLoadfileReadOnlyTheRunningModsTextFiles)
{
    dir.Write("mods/Castle/info.xml", "<mod/>");
    dir.Write("mods/Castle/scripts/towers/stone.lua", "return {height = 7}");
    dir.Write("mods/Castle/scripts/helper.lua", "helped = (helped or 0) + 1; return 'helper'");
    // Begins with the signature of precompiled Lua, so the text-only mode has to refuse it
    // although the file lies in the mod's own folder.
    dir.Write("mods/Castle/scripts/binary.lua", "\x1bLua\x53");
    dir.Write("mods/Other/scripts/secret.lua", "return 'other mod'");
    dir.Write("scripts/base.lua", "return 'base game'");
    // The mod's name selects the folder for file access. It changes further down while the same
    // state stays in use, so the folder follows the current value and is not fixed when the state
    // is made.
    CurrentScriptMod = "Castle";
    LuaState lua;
    struct Case
    {
        // The cases share one state and build on each other. require keeps a module's result, so
        // two calls run helper.lua once and "helped" is 1; dofile runs the file again and makes it
        // 2. require takes names below the scripts folder, while dofile and loadfile take paths
        // from the mod's folder.
        const char* expression;
        const char* printed;
    } cases[] = {
        {"require('towers.stone').height", "7"},
        {"require('helper'), require('helper'), helped", "helperhelper1"},
        {"dofile('scripts/helper.lua'), helped", "helper2"},
        {"loadfile('scripts/towers/stone.lua')().height", "7"},
        {"tostring(pcall(require, 'secret'))", "false"},
        {"tostring(pcall(dofile, '../Other/scripts/secret.lua'))", "false"},
        {"loadfile('scripts/../../Other/scripts/secret.lua')", "cannot open scripts/../../Other/scripts/secret.lua"},
        {"tostring(pcall(require, 'binary'))", "false"},
        {"select(2, loadfile('scripts/binary.lua'))", "attempt to load a binary chunk (mode is 't')"},
        {"tostring(pcall(dofile, '/work/scripts/base.lua'))", "false"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Printed(lua, std::string("print(") + c.expression + ")"), (Lines{c.printed})) << c.expression;

    CurrentScriptMod = "default";
    // For the base game, paths start in the scripts folder itself. The second path leads back to
    // the same file and is still refused, so the ".." alone is enough to fail.
    EXPECT_EQ(Printed(lua, "print(dofile('base.lua'), tostring(pcall(dofile, '../scripts/base.lua')))"),
              (Lines{"base gamefalse"}))
        << "the base game reads its own scripts folder";
}

TEST_F(LuaTest, ARunawayScriptEndsWithAnErrorAndTheStateGoesOn)
{
    LuaState lua;
    lua.SetInstructionBudget(2'000'000);
    // None of these ends by itself. In the second text the inner pcall catches the error and the
    // outer loop would carry on, so the budget must also stop a script that catches errors. The
    // third is a tail call, which uses no stack and so never overflows it.
    for (const char* text : {"while true do end", "while true do pcall(function() while true do end end) end",
                             "local function f() return f() end f()", "repeat until false"})
    {
        const size_t before = LogLines().size();
        lua.RunString(text);
        const Lines lines = LogLines();
        ASSERT_GT(lines.size(), before) << text;
        EXPECT_NE(lines[before].find("the script ran past its instruction budget"), std::string::npos)
            << text << ": " << lines[before];
    }
    // Runs after four texts have used up their budget, so the budget must start anew for each run.
    lua.RunString("function spin() while true do end end; after = 'yes'");
    const size_t before = LogLines().size();
    lua.CallGlobal("spin");
    EXPECT_EQ(LogLines().size(), before) << "a runaway hook ends silently, as every error inside a hook";
    EXPECT_EQ(Global(lua, "after"), "yes");
}

TEST_F(LuaTest, AMemoryHogFailsAsOutOfMemoryAndTheStateGoesOn)
{
    LuaState lua;
    lua.SetMemoryLimit(8u * 1024u * 1024u);
    lua.RunString("local hog = {} for i = 1, 100000000 do hog[i] = {i} end");
    EXPECT_EQ(LastLine(), "sol: memory error: not enough memory");
    // The table of the failed script is no longer reachable, but its memory is only given back by
    // a collection. Without this call the check for less than 1 MiB in use could still see the
    // leftovers.
    lua.RunString("collectgarbage(); small = {1, 2, 3}; n = #small");
    EXPECT_EQ(Global(lua, "n"), "3");
    EXPECT_LT(lua.GetMemoryUsed(), 1024u * 1024u);
}

TEST_F(LuaTest, APrintStormStopsAtTheLogsLimit)
{
    LuaState lua;
    lua.RunString("local line = '0123456789' for i = 1, 6 do line = line .. line end\n"
                  "for i = 1, 100000 do print(line) end");
    const std::string text = LogText();
    // The log need not end exactly at the limit, since a line is 640 characters long and a closing
    // entry follows. The window runs from 1000 below to 200 above.
    EXPECT_LE(static_cast<int64_t>(text.size()), kLuaLogLimit + 200);
    EXPECT_GT(static_cast<int64_t>(text.size()), kLuaLogLimit - 1000);
    EXPECT_EQ(LastLine(), "lua.log: the log of this run is full; further entries are dropped");
    lua.RunString("print('dropped')");
    EXPECT_EQ(LastLine(), "lua.log: the log of this run is full; further entries are dropped");
}

TEST_F(LuaTest, TypesRegisteredAfterAScriptRanIgnoreItsMetatableOnTheGlobals)
{
    LuaState lua;
    // With this metatable, an ordinary write of a new global or read of a missing one raises an
    // error, so the registration must bypass both handlers.
    lua.RunString("setmetatable(_G, {__newindex = function() error('refused') end, "
                  "__index = function(t, k) error('no ' .. k) end})");
    lua.RegisterWorldUsertype();
    lua.RegisterGameObjectManagerUsertype();
    // rawget skips __index, so a missing name would show as "nil" instead of raising an error.
    EXPECT_EQ(Printed(lua, "print(type(rawget(_G, 'World')), type(rawget(_G, 'GameObjectManager')), "
                           "type(rawget(_G, 'openRecipe')))"),
              (Lines{"tabletablefunction"}));
}
