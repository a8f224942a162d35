// The script state: the log's entries, running files and texts, calling globals, and print.
#include "tests/Game/lua/LuaFixture.h"

#include <cstdlib>
#include <string>
#include <vector>

using Lines = std::vector<std::string>;

// Checks what a LuaState writes to the log and what stays in it after files, texts and global
// functions have run. Making a state already logs its version line, so the tests either expect
// that line or count the lines before they act. Errors in loaded files and texts are logged, while
// errors inside a called global are dropped. In both cases the state must stay usable, which the
// tests confirm by reading globals back.
TEST_F(LuaTest, EveryStateLogsItsVersionAndARunStartsTheLogAfresh)
{
    {
        LuaState first;
        LuaState second;
    }
    EXPECT_EQ(LogLines(), (Lines{"Lua 5.3", "Lua 5.3"}));
    StartNewLuaLogRun();
    LuaState third;
    EXPECT_EQ(LogLines(), (Lines{"Lua 5.3"})) << "the first entry of a new run empties the file";
}

TEST_F(LuaTest, LoadScriptLogsThePathAndRunsTheFileUpToItsFirstNul)
{
    LuaState lua;
    EXPECT_FALSE(lua.LoadScript("scripts/missing.lua"));
    EXPECT_EQ(LogLines(), (Lines{"Lua 5.3", "loading lua script: scripts/missing.lua"}))
        << "a missing file logs only its path";

    // The length is given because a string built from the literal alone would stop at the NUL. It
    // is 15 characters, the NUL, and 14 more, 30 in all.
    dir.Write("scripts/nul.lua", std::string("print('before')\0print('after')", 30));
    EXPECT_TRUE(lua.LoadScript("scripts/nul.lua"));
    EXPECT_EQ(LastLine(), "before");

    dir.Write("scripts/broken.lua", "x = = 1");
    // The result tells whether the file could be read, not whether its code ran: a missing file
    // gives false, a syntax error gives true.
    EXPECT_TRUE(lua.LoadScript("scripts/broken.lua")) << "a failing script still loads";
    EXPECT_EQ(LastLine(), "sol: syntax error: [string \"x = = 1\"]:1: unexpected symbol near '='")
        << "the position shows the text's beginning, never the file name";

    // A new state logs its version first, so "before" as the last line shows that the constructor
    // ran the file.
    LuaState fromPath("scripts/nul.lua");
    EXPECT_EQ(LastLine(), "before");
}

TEST_F(LuaTest, FailuresOfTextsAreLoggedWithTheirStatusAndTraceback)
{
    LuaState lua;
    struct Case
    {
        const char* text;
        const char* first; // the entry's first line
        // False for texts that do not compile: no code has run, so there is no call stack to show.
        bool traceback;
    } cases[] = {
        {"error('boom')", "sol: runtime error: [string \"error('boom')\"]:1: boom", true},
        {"local a = nil; return a.b",
         "sol: runtime error: [string \"local a = nil; return a.b\"]:1: attempt to index a "
         "nil value (local 'a')",
         true},
        {"x = 1 -- a comment that runs past the name\nerror('late')",
         "sol: runtime error: [string \"x = 1 -- a comment that runs...\"]:2: late", true},
        {"error({})", "sol: runtime error: An unknown error has triggered the default error handler", true},
        {"return ('a'):upper()",
         "sol: runtime error: [string \"return ('a'):upper()\"]:1: attempt to index a string "
         "value",
         true},
        {"if then", "sol: syntax error: [string \"if then\"]:1: unexpected symbol near 'then'", false},
        {"\x1bLua", "sol: syntax error: attempt to load a binary chunk (mode is 't')", false},
    };
    for (const Case& c : cases)
    {
        const size_t before = LogLines().size();
        lua.RunString(c.text);
        const Lines lines = LogLines();
        ASSERT_GT(lines.size(), before) << c.text;
        // Compares only the beginning, as long as the expected text.
        EXPECT_EQ(lines[before].substr(0, std::string(c.first).size()), c.first) << c.text;
        // The size is checked first because an entry without a traceback may be the last line.
        const bool traced = lines.size() > before + 1 && lines[before + 1] == "stack traceback:";
        EXPECT_EQ(traced, c.traceback) << c.text;
    }
    lua.RunString("ok = 'still usable'");
    EXPECT_EQ(Global(lua, "ok"), "still usable");
}

TEST_F(LuaTest, CallGlobalIsSilentForMissingAndFailingFunctions)
{
    LuaState lua;
    lua.RunString("calls = 0\n"
                  "function counted() calls = calls + 1 end\n"
                  "function failing() calls = calls + 10; error('dropped') end\n"
                  "function withNumber(dt) seen = dt end\n"
                  "notAFunction = 5");
    const size_t before = LogLines().size();
    lua.CallGlobal("missing");
    lua.CallGlobal("counted");
    lua.CallGlobal("failing");
    lua.CallGlobal("failing");
    lua.CallGlobalWithNumber("withNumber", 0.25f);
    lua.CallGlobalWithNumber("missing", 1.0f);
    EXPECT_EQ(LogLines().size(), before) << "nothing is logged for a missing or failing global";
    // counted adds 1 and failing adds 10 on each of its two calls, 1 + 10 + 10 = 21. The error
    // does not undo the addition made before it.
    EXPECT_EQ(Global(lua, "calls"), "21") << "a failing function runs again on its next call";
    EXPECT_EQ(Global(lua, "seen"), "0.25");

    lua.CallGlobal("notAFunction");
    EXPECT_EQ(LogLines().size(), before) << "calling a value that is no function fails inside the call";

    // Now the lookup of a missing name raises an error itself, before there is a function to call.
    // Unlike an error inside the call, this one is logged.
    lua.RunString("setmetatable(_G, {__index = function(t, k) error('no ' .. k) end})");
    lua.CallGlobal("unknown");
    const Lines lines = LogLines();
    ASSERT_GT(lines.size(), before) << "a lookup that fails is logged";
    EXPECT_EQ(lines[before], "sol: runtime error: [string \"setmetatable(_G, {__index = ...\"]:1: no unknown");
}

TEST_F(LuaTest, PrintJoinsItsArgumentsAsTheNumberModelWritesThem)
{
    LuaState lua;
    struct Case
    {
        // Nil, booleans, tables and functions add nothing to the line. Integers are written in
        // full and other numbers with seven significant digits, so 16777217 stays whole while
        // 16777217.0 becomes 1.677722e+07. A Vector has two decimals per component; -0.125 lies
        // exactly between two values and becomes -0.12.
        const char* arguments;
        const char* line;
    } cases[] = {
        {"1, 'a', nil, true", "1a"},
        {"Vector.new(1, 2)", "1.00,2.00"},
        {"Vector.new(-0.125, 1/3)", "-0.12,0.33"},
        {"0.1", "0.1"},
        {"16777217", "16777217"},
        {"16777217.0", "1.677722e+07"},
        {"1/3", "0.3333333"},
        {"'x', {}, print, false, 2.5", "x2.5"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Printed(lua, std::string("print(") + c.arguments + ")"), (Lines{c.line})) << c.arguments;
}

TEST_F(LuaTest, TheSampleScriptModLoadsAndDefinesItsCreateHook)
{
    const char* source = std::getenv("QM_SOURCE_DIR");
    // Stops the test here if the variable is not set, since building a std::string from a null
    // pointer is undefined.
    ASSERT_NE(source, nullptr);
    LuaState lua;
    EXPECT_TRUE(lua.LoadScript(std::string(source) + "/tests/Game/lua/script_mod/scripts/game.lua"));
    EXPECT_EQ(LastLine(), "Stone porch: the script is loaded");
    // Looks only at the type, so the hook is not run.
    lua.RunString("hook = type(create)");
    EXPECT_EQ(Global(lua, "hook"), "function");
}
