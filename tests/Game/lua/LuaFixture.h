// A fixture for script tests: a file engine over a fresh folder that is also the current folder
// (the game's and the mods' files) and the user folder (lua.log), a log that starts afresh as at
// a program start, and the base game as the running script's mod.
#pragma once

#include "Source/Game/lua/LuaLog.h"
#include "Source/Game/lua/LuaState.h"
#include "Source/Game/saves/ModSystem.h"
#include "core/Utf8.h"
#include "tests/framework/EngineFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

class ScriptFileEngine : public FakeFileEngine
{
public:
    const char16_t* GetState(EngineTextState id) override
    {
        return id == ENG_USER_FOLDER ? userFolder.c_str() : FakeFileEngine::GetState(id);
    }
    std::u16string userFolder;
};

class LuaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engSetEngine(&engine);
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(dir.Path());
        std::filesystem::create_directories(dir / "user");
        engine.userFolder = Utf8ToWideString(dir / "user/");
        StartNewLuaLogRun();
        CurrentScriptMod.clear();
    }
    void TearDown() override
    {
        CurrentScriptMod.clear();
        std::filesystem::current_path(m_previous);
        engSetEngine(nullptr);
    }

    // The whole of lua.log.
    std::string LogText() const { return testsupport::ReadFile(dir / "user/lua.log"); }
    // lua.log cut at its line breaks (an entry with line breaks gives several lines).
    std::vector<std::string> LogLines() const
    {
        std::vector<std::string> lines;
        const std::string text = LogText();
        size_t start = 0;
        for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(text.substr(start, end - start));
        return lines;
    }
    // The last line of lua.log, empty when there is none.
    std::string LastLine() const
    {
        const std::vector<std::string> lines = LogLines();
        return lines.empty() ? std::string() : lines.back();
    }
    // Runs the text and answers what it printed after the state's own entries, one line per print.
    std::vector<std::string> Printed(LuaState& lua, const std::string& text) const
    {
        const size_t before = LogLines().size();
        lua.RunString(text);
        const std::vector<std::string> lines = LogLines();
        return std::vector<std::string>(lines.begin() + static_cast<long>(before), lines.end());
    }
    // The global's value as text after the state ran (tostring in the script), or "nil".
    static std::string Global(LuaState& lua, const char* name)
    {
        lua_State* state = lua.Get();
        lua_getglobal(state, name);
        std::string text = lua_isnil(state, -1) ? "nil" : (luaL_tolstring(state, -1, nullptr));
        lua_settop(state, 0);
        return text;
    }

    ScriptFileEngine engine;
    testsupport::TempDir dir;

private:
    std::filesystem::path m_previous;
};
