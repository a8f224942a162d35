// The program path and the user folder.
#include "Tarnex/src/System/PosixEnvironment.h"

#include "tests/Tarnex/System/ScopedEnv.h"

#include <gtest/gtest.h>

#include <string>

using namespace Tarnex;

TEST(PosixEnvironment, EmptyUntilFoldersAreSet)
{
    PosixEnvironment env;
    EXPECT_TRUE(env.GetProgramPath().empty());
    EXPECT_TRUE(env.GetUserFolder().empty());
}

TEST(PosixEnvironment, ProgramPathIsThisProgram)
{
    PosixEnvironment env;
    env.SetAppFolders(u"Tolvarin", u"Quarrymoot");
    const std::u16string& text = env.GetProgramPath();
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text[0], u'/');
    EXPECT_EQ(text.substr(text.rfind(u'/') + 1), u"test_tarnex_System");
}

TEST(PosixEnvironment, UserFolderUnderTheDataFolder)
{
    struct Case
    {
        const char* xdg;
        const char* home;
        std::u16string folder;
    };
    const Case cases[] = {
        {"/srv/Data", "/home/ann", u"/srv/Data/Tolvarin/My Game 2"},
        {"/srv/data/", nullptr, u"/srv/data/Tolvarin/My Game 2"},
        {nullptr, "/home/ann", u"/home/ann/.local/share/Tolvarin/My Game 2"},
        {"", "/home/ann", u"/home/ann/.local/share/Tolvarin/My Game 2"},
        {"relative/dir", "/home/ann", u"/home/ann/.local/share/Tolvarin/My Game 2"},
        {nullptr, nullptr, u"Tolvarin/My Game 2"},
        {nullptr, "", u"Tolvarin/My Game 2"},
    };
    for (const Case& c : cases)
    {
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg), home("HOME", c.home);
        PosixEnvironment env;
        env.SetAppFolders(u"Tolvarin", u"My Game 2");
        EXPECT_EQ(env.GetUserFolder(), c.folder) << (c.xdg ? c.xdg : "-") << " " << (c.home ? c.home : "-");
    }
}

TEST(PosixEnvironment, FoldersFollowANewName)
{
    ScopedEnv xdg("XDG_DATA_HOME", "/data");
    PosixEnvironment env;
    env.SetAppFolders(u"Tolvarin", u"GameApp");
    EXPECT_EQ(env.GetUserFolder(), u"/data/Tolvarin/GameApp");
    env.SetAppFolders(u"Tolvarin", u"Other");
    EXPECT_EQ(env.GetUserFolder(), u"/data/Tolvarin/Other");
}
