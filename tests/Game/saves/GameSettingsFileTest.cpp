// The settings file "config.xml" and the language file "lang.txt" of the user folder.
#include "Source/Game/net/GameSession.h"
#include "Source/Game/saves/GameSettings.h"
#include "Tarnex/portable/Portable.h"
#include "framework/engBaseObject.h"
#include "framework/engLocal.h"
#include "tests/framework/FakeAppEngine.h"
#include "tests/support/CoreLogCapture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{
// Drives the static GameSettings through real files in a temporary folder, with a fake engine
// supplying the user folder, desktop size, window state and system language. A test puts text into
// config.xml or lang.txt, calls Read or InitLanguages, then checks the getters, the fake engine
// and the files left on disk. GameSettings and the engLocal singleton outlive a single test, so
// the fixture resets the language and detaches the engine at the end. Read has to come before
// InitLanguages, which writes config.xml when none was found.
class SettingsEngine : public FakeAppEngine
{
public:
    // The pointer refers to the member's own buffer, so it holds only until systemLanguage is next
    // assigned.
    const char* GetSystemLanguage() override { return systemLanguage.c_str(); }
    std::string systemLanguage = "en_US";
};

class GameSettingsFileTest : public ::testing::Test
{
protected:
    // The temporary folder becomes the user folder, so no real settings are touched. The desktop
    // size differs from the 800x600 window used below, which lets a test tell which of the two a
    // value came from.
    void SetUp() override
    {
        engine.texts[ENG_USER_FOLDER] = Utf8ToWideString(dir / "");
        engine.desktopWidth = 1920;
        engine.desktopHeight = 1080;
        engSetEngine(&engine);
    }
    // engLocal is a singleton, so a language chosen here would leak into later tests. The engine
    // is a member of the fixture and must be unregistered before it is destroyed.
    void TearDown() override
    {
        engLocal::Instance()->SetLanguage("english");
        engSetEngine(nullptr);
    }
    // Replaces config.xml with the given elements inside a root. The text is not checked, so a
    // caller can also pass unbalanced elements to get a damaged file.
    void Config(const std::string& elements)
    {
        dir.Write("config.xml", "<?xml version=\"1.0\"?><root>" + elements + "</root>");
    }

    SettingsEngine engine;
    testsupport::TempDir dir;
};
} // namespace

TEST_F(GameSettingsFileTest, WithoutAFileTheDefaultsHoldAndTheFileIsWrittenAtStart)
{
    // A window unlike the defaults: the getters below report the 1920x1080 desktop, while the file
    // written later records this 800x600 window.
    engine.videoWidth = 800;
    engine.videoHeight = 600;
    engine.videoWindowed = true;
    GameSettings::Read();
    EXPECT_FALSE(GameSettings::WasRead());
    EXPECT_EQ(GameSettings::GetWidth(), 1920);
    EXPECT_EQ(GameSettings::GetHeight(), 1080);
    EXPECT_TRUE(GameSettings::IsShowFps());
    EXPECT_TRUE(GameSettings::IsMinimapOpen());
    EXPECT_FALSE(GameSettings::IsPauseOnFocusLost());
    EXPECT_EQ(GameSettings::GetMaxResourcesCount(), 999);
    EXPECT_FLOAT_EQ(GameSettings::GetAmbientVolume(), 0.7f);
    EXPECT_FLOAT_EQ(GameSettings::GetSoundVolume(), 1.0f);
    // The window the engine opened stays as it is.
    EXPECT_EQ(engine.videoModeChanges, 0);

    // With no file read, this call writes both files: the settings as they stand and the language
    // found from "en_US".
    GameSettings::InitLanguages();
    // The comparison is byte for byte, so element order, indentation and number format all count:
    // 0.7 is written as 0.700000 but a whole 1 as 1. Width, height and fullscreen come from the
    // engine's window, not from the getters checked above.
    EXPECT_EQ(dir.Read("config.xml"), "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\n"
                                      "<root>\n"
                                      "    <display>\n"
                                      "        <width value=\"800\" />\n"
                                      "        <height value=\"600\" />\n"
                                      "        <fullscreen value=\"false\" />\n"
                                      "        <fps value=\"true\" />\n"
                                      "        <vsync value=\"false\" />\n"
                                      "    </display>\n"
                                      "    <audio>\n"
                                      "        <ambient value=\"0.700000\" />\n"
                                      "        <music value=\"0.700000\" />\n"
                                      "        <sound value=\"1\" />\n"
                                      "    </audio>\n"
                                      "    <game>\n"
                                      "        <max_resources_count value=\"999\" />\n"
                                      "        <pause_on_focus_lost value=\"false\" />\n"
                                      "        <disable_detail_degradation value=\"false\" />\n"
                                      "        <show_minimap value=\"true\" />\n"
                                      "        <two_touch_scroll value=\"false\" />\n"
                                      "    </game>\n"
                                      "</root>\n");
    EXPECT_EQ(dir.Read("lang.txt"), "english");
    EXPECT_TRUE(GameSettings::AreVolumesHanded());
}

TEST_F(GameSettingsFileTest, ValuesAreReadByTheirPathsAndApplied)
{
    // Rows run in order on the same static settings. The third leaves the music at 0 and the
    // fourth, which names no music, expects 0.7 again, so Read must start from the defaults. A
    // size counts only as a pair: width 0 with height 700 gives 1920x1080, not 1920x700. A switch
    // that is present needs the word: '1' and an fps element without a value are false, while a
    // missing fps is true.
    struct Case
    {
        const char* elements;
        int width, height;
        bool fullscreen, fps;
        float music;
    } cases[] = {
        {"<display><width value='1024'/><height value='700'/><fullscreen value='TRUE'/></display>", 1024, 700, true,
         true, 0.7f},
        {"<display><fullscreen value='1'/><fps/></display><audio><music value='0.25'/></audio>", 1920, 1080, false,
         false, 0.25f},
        {"<display><width value='0'/><height value='700'/></display><audio><music value='x'/></audio>", 1920, 1080,
         true, true, 0.0f},
        {"<display><width value='-5'/><height value='-5'/><fps value='false'/></display>", 1920, 1080, true, false,
         0.7f},
    };
    for (const Case& c : cases)
    {
        Config(c.elements);
        GameSettings::Read();
        EXPECT_TRUE(GameSettings::WasRead()) << c.elements;
        EXPECT_EQ(GameSettings::GetWidth(), c.width) << c.elements;
        EXPECT_EQ(GameSettings::GetHeight(), c.height) << c.elements;
        EXPECT_EQ(GameSettings::IsFullscreen(), c.fullscreen) << c.elements;
        EXPECT_EQ(GameSettings::IsShowFps(), c.fps) << c.elements;
        EXPECT_FLOAT_EQ(GameSettings::GetMusicVolume(), c.music) << c.elements;
        // Reading also applies the values: the engine's window takes the width, and its windowed
        // flag is the opposite of fullscreen.
        EXPECT_EQ(engine.videoWidth, c.width) << c.elements;
        EXPECT_EQ(engine.videoWindowed, !c.fullscreen) << c.elements;
        EXPECT_TRUE(engine.bools[ENG_DISABLE_RESOLUTIONLOCK]);
    }
    Config("<game><max_resources_count value='50'/><two_touch_scroll value='true'/>"
           "<pause_on_focus_lost value='true'/></game>");
    GameSettings::Read();
    EXPECT_EQ(GameSettings::GetMaxResourcesCount(), 50);
    {
        // A running game on a biome map holds 200 of each resource, whatever the file says.
        struct BiomeSource : GameSession::ISource
        {
            bool biome = true;
            int32_t GetNetworkMode() const override { return GameSession::kNetworkAlone; }
            GameSession::Peers GetPeers() const override { return {}; }
            bool IsBiomeLevel() const override { return biome; }
            bool IsFullLight() const override { return false; }
            bool IsPointerLightOff() const override { return false; }
            bool IsCrasherMode() const override { return false; }
        } source;
        // The session keeps a pointer to this local object, as the change of biome below shows, so
        // it must be cleared before the scope ends.
        GameSession::SetSource(&source);
        EXPECT_EQ(GameSettings::GetMaxResourcesCount(), 200);
        // The 200 only covers the file's value while the biome lasts; the 50 was never
        // overwritten.
        source.biome = false;
        EXPECT_EQ(GameSettings::GetMaxResourcesCount(), 50);
        GameSession::SetSource(nullptr);
    }
    // No touch input here.
    EXPECT_FALSE(GameSettings::IsTwoTouchScroll());
    EXPECT_TRUE(GameSettings::IsPauseOnFocusLost());

    // A damaged file falls back to the one kept beside it.
    GameSettings::Write();
    // The display element stays open, so the root's closing tag does not match and the document
    // cannot be parsed.
    Config("<display><width value='1'/>");
    testsupport::CoreLogCapture log;
    GameSettings::Read();
    EXPECT_TRUE(GameSettings::WasRead());
    // The damaged text names no count and the default is 999, so 50 can only come from the kept
    // copy.
    EXPECT_EQ(GameSettings::GetMaxResourcesCount(), 50);
}

TEST_F(GameSettingsFileTest, TheLanguageComesFromTheFileOrTheSystem)
{
    // A null file leaves the choice to the system code, and an unknown or empty code gives
    // russian. A file that exists wins over the system: an empty one gives english, although the
    // system says "de".
    struct Case
    {
        const char* system;
        const char* file; // null: no file
        const char* language;
    } cases[] = {
        {"de_DE", nullptr, "german"}, {"xx", nullptr, "russian"},   {"", nullptr, "russian"},
        {"de", "polish", "polish"},   {"de", "English", "english"}, {"de", "", "english"},
    };
    Config("");
    GameSettings::Read();
    for (const Case& c : cases)
    {
        // The previous round wrote lang.txt, so both it and any copy kept beside it must go, or a
        // row without a file would find the last answer.
        std::filesystem::remove(dir / "lang.txt");
        std::filesystem::remove(dir / "lang.txt.bak");
        // Starts from a language that only one row expects, so a call that changes nothing fails
        // in the others.
        engLocal::Instance()->SetLanguage("polish");
        engine.systemLanguage = c.system;
        if (c.file)
            dir.Write("lang.txt", c.file);
        GameSettings::InitLanguages();
        EXPECT_EQ(engLocal::Instance()->GetLanguage(), c.language) << c.system << " " << (c.file ? c.file : "-");
        // The choice is written back in its final form: a file holding "English" ends as
        // "english".
        EXPECT_EQ(dir.Read("lang.txt"), c.language) << c.system << " " << (c.file ? c.file : "-");
    }
    engLocal::Instance()->SetLanguage("chinese_t");
    // The flag is refreshed by this call after each change of language; the test does not rely on
    // SetLanguage to do it.
    GameSettings::UpdateAsianLanguageFlag();
    EXPECT_TRUE(GameSettings::IsAsianLanguage());
    engLocal::Instance()->SetLanguage("polish");
    GameSettings::UpdateAsianLanguageFlag();
    EXPECT_FALSE(GameSettings::IsAsianLanguage());
    // The code must match as a whole: "en_" gives an empty name, not english.
    EXPECT_EQ(GameSettings::LanguageOfCode("zh_t"), "chinese_t");
    EXPECT_EQ(GameSettings::LanguageOfCode("en_"), "");
}

TEST_F(GameSettingsFileTest, NoUserFolderReadsAndWritesNothing)
{
    // Without a user folder, a path built from nothing would be the bare "config.xml" in the
    // working folder. Moving into the temporary folder makes such a stray file visible to the
    // check below, and keeps it out of the real working folder.
    engine.texts.erase(ENG_USER_FOLDER);
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    GameSettings::Read();
    GameSettings::Write();
    EXPECT_FALSE(GameSettings::WasRead());
    EXPECT_FALSE(std::filesystem::exists(dir / "config.xml"));
    // The working folder belongs to the whole process, and the temporary one should not stay in
    // use when the fixture removes it.
    std::filesystem::current_path(previous);
}
