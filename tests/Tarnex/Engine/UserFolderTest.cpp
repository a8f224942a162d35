// The user folder: named from the data folder, the maker word and the application name, and
// made when the engine starts.
#include "tests/Tarnex/Engine/EngineTestSupport.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace Tarnex;
using namespace Tarnex::Test;

namespace
{
// Points XDG_DATA_HOME at a folder for the life of the object.
class DataHome
{
public:
    explicit DataHome(const std::string& folder)
    {
        if (const char* old = std::getenv("XDG_DATA_HOME"))
            m_old = old;
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
    }
    ~DataHome()
    {
        if (m_old.empty())
            unsetenv("XDG_DATA_HOME");
        else
            setenv("XDG_DATA_HOME", m_old.c_str(), 1);
    }

private:
    std::string m_old;
};

// Engine paths are lower case; the disk provider finds the folder whatever its spelling.
std::u16string LowerWide(const std::string& s)
{
    std::u16string out;
    for (char c : s)
        out += char16_t(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return out;
}
} // namespace

TEST(UserFolder, FollowsTheApplicationNameUntilTheWindowExists)
{
    testsupport::TempDir dir;
    DataHome home(dir.Path());
    TestEngine engine;
    std::u16string base = LowerWide(dir.Path()) + u"/tolvarin/";
    EXPECT_EQ(std::u16string(engine.GetState(ENG_USER_FOLDER)), base + u"engineapp/");
    engine.SetState(ENG_APP_NAME, u"Quarry: Moot!");
    EXPECT_EQ(std::u16string(engine.GetState(ENG_USER_FOLDER)), base + u"quarry moot/");

    engine.UseFakePlatform();
    engine.Init();
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path() + "/tolvarin/quarry moot"));
    for (const LogLine& line : DrainLog(engine))
        EXPECT_NE(line.level, kLogError) << std::string(line.text.begin(), line.text.end());
    engine.SetState(ENG_APP_NAME, u"Other");
    EXPECT_EQ(std::u16string(engine.GetState(ENG_USER_FOLDER)), base + u"quarry moot/");
}

TEST(UserFolder, ProgramPathAndName)
{
    TestEngine engine;
    std::u16string path;
    engine.GetProgramPath(path);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), u'/');
    EXPECT_EQ(std::u16string(engine.GetState(ENG_PROGRAM_NAME)), u"test_tarnex_engine");
}
