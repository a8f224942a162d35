// The program path and the user folder.
#include "Tarnex/src/System/PosixEnvironment.h"

#include "tests/Tarnex/System/ScopedEnv.h"

#include <gtest/gtest.h>

#include <string>

using namespace Tarnex;

// Both paths stay empty until SetAppFolders has run, so code that needs them has to call it first.
TEST(PosixEnvironment, EmptyUntilFoldersAreSet)
{
    PosixEnvironment env;
    EXPECT_TRUE(env.GetProgramPath().IsEmpty());
    EXPECT_TRUE(env.GetUserFolder().IsEmpty());
}

TEST(PosixEnvironment, ProgramPathIsThisProgram)
{
    PosixEnvironment env;
    env.SetAppFolders(u"Tolvarin", u"Quarrymoot");
    const std::u16string& text = env.GetProgramPath().Text();
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text[0], u'/');
    // The expected name is all lower case although the program on disk has a capital S: Path
    // lowers the letters, unlike the crash services, which keep the disk's spelling.
    EXPECT_EQ(Path::FileName(env.GetProgramPath()), u"test_tarnex_system");
}

TEST(PosixEnvironment, UserFolderUnderTheDataFolder)
{
    struct Case
    {
        const char* xdg;
        const char* home;
        // An absolute XDG_DATA_HOME wins, and its trailing slash is not doubled. Null, empty and
        // relative values fall back to .local/share below HOME. With no usable HOME either, the
        // folder stays relative: "tolvarin/my game 2".
        std::u16string folder;
    };
    const Case cases[] = {
        {"/srv/Data", "/home/ann", u"/srv/data/tolvarin/my game 2"},
        {"/srv/data/", nullptr, u"/srv/data/tolvarin/my game 2"},
        {nullptr, "/home/ann", u"/home/ann/.local/share/tolvarin/my game 2"},
        {"", "/home/ann", u"/home/ann/.local/share/tolvarin/my game 2"},
        {"relative/dir", "/home/ann", u"/home/ann/.local/share/tolvarin/my game 2"},
        {nullptr, nullptr, u"tolvarin/my game 2"},
        {nullptr, "", u"tolvarin/my game 2"},
    };
    for (const Case& c : cases)
    {
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg), home("HOME", c.home);
        PosixEnvironment env;
        env.SetAppFolders(u"Tolvarin", u"My Game 2");
        // The text is checked letter by letter; the next check compares it as a Path built from
        // the same text.
        EXPECT_EQ(env.GetUserFolder().Text(), c.folder) << (c.xdg ? c.xdg : "-") << " " << (c.home ? c.home : "-");
        EXPECT_EQ(env.GetUserFolder(), Path(c.folder));
    }
}

TEST(PosixEnvironment, FoldersFollowANewName)
{
    ScopedEnv xdg("XDG_DATA_HOME", "/data");
    PosixEnvironment env;
    env.SetAppFolders(u"Tolvarin", u"GameApp");
    EXPECT_EQ(env.GetUserFolder().Text(), u"/data/tolvarin/gameapp");
    // A second call replaces the earlier folders instead of adding to them: "gameapp" gives way to
    // "other".
    env.SetAppFolders(u"Tolvarin", u"Other");
    EXPECT_EQ(env.GetUserFolder().Text(), u"/data/tolvarin/other");
}
