// A game test run in a folder of its own, which is the working folder and holds the user folder
// ("user/"); the land outline and the mod list are let go afterwards.
#pragma once

#include "Source/Game/saves/ModSystem.h"
#include "Source/Game/world/LevelPrism.h"
#include "tests/Game/app/GameTestSupport.h"
#include "tests/support/TempDir.h"

#include <filesystem>

namespace gametest
{
class FolderGameTest : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(dir.Path());
        engine.texts[ENG_USER_FOLDER] = Utf8ToWideString(dir / "user/");
        ModSystem::ClearModList();
    }
    void TearDown() override
    {
        LevelPrism::ReleaseInstance();
        GameTest::TearDown();
        ModSystem::ClearModList();
        std::filesystem::current_path(m_previous);
    }
    testsupport::TempDir dir;
    std::filesystem::path m_previous;
};
} // namespace gametest
