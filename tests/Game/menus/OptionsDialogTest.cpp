// The options window: volumes at once and back on "cancel", the language read from "lang.txt"
// and paged, "ok" with and without a change of language, the resolutions offered, fullscreen
// alone, and the prepared saves loaded in turn.
#include "Source/Game/menus/OptionsDialog.h"
#include "Source/Game/menus/IMenuHost.h"
#include "Source/Game/render/Sounds.h"
#include "framework/layout/engLayoutSlider.h"
#include "tests/Game/menus/MenuTestSupport.h"

#include <fstream>
#include <sstream>
#include <vector>

namespace
{
// The engine with display modes and a recorded video-mode change.
class ModesEngine : public menutest::ScreenEngine
{
public:
    int GetDisplayModeCount() override { return static_cast<int>(modes.size()); }
    bool GetDisplayMode(int index, int* width, int* height, int* bits) override
    {
        // An index outside the list returns false and leaves the three outputs unwritten, so a
        // caller may read them only after true.
        if (index < 0 || static_cast<size_t>(index) >= modes.size())
            return false;
        *width = modes[static_cast<size_t>(index)].width;
        *height = modes[static_cast<size_t>(index)].height;
        *bits = modes[static_cast<size_t>(index)].bitsPerPixel;
        return true;
    }
    // Nothing is switched; the request is only recorded. EngineMode has no field for windowed, so
    // the flag travels in the third one: bitsPerPixel is 1 for windowed and 0 for fullscreen
    // wherever videoChanges is read.
    void SetVideoModeFlags(int width, int height, bool windowed) override
    {
        videoChanges.push_back({width, height, windowed ? 1 : 0});
    }
    // Empty unless a test fills it, in which case the window has no display mode to offer and
    // falls back to its single "---" entry.
    std::vector<OptionsDialog::EngineMode> modes;
    std::vector<OptionsDialog::EngineMode> videoChanges;
};

// Stands in for the game behind the menus. It counts the calls the options window makes and
// answers the others with fixed values, so a test can tell what a click caused without any game
// running.
class LanguageHost : public IMenuHost
{
public:
    int32_t GetCurrentLevel() const override { return 1; }
    void SetCurrentLevel(int32_t) override {}
    void StartLevel(bool, bool) override {}
    void LoadWithMods(const std::function<void(bool)>&) override {}
    bool LoadSlot(bool, int32_t) override { return false; }
    void AskRestartLevel() override {}
    bool SaveSlotHeader() override { return false; }
    // The conditional picks which counter to raise: full reloads belong to "ok" after a change of
    // language, quick ones to each press of a language arrow.
    void ReloadLanguageTexts(bool full) override { (full ? fullReloads : quickReloads) += 1; }
    // The path is stored before the answer is given, so a load that fails still appears in loads.
    bool LoadGame(const std::string& path) override
    {
        loads.push_back(path);
        return loadsSucceed;
    }
    void ApplyGraphicsQuality() override { ++qualityApplied; }

    int quickReloads = 0;
    int fullReloads = 0;
    std::vector<std::string> loads;
    bool loadsSucceed = true;
    int qualityApplied = 0;
};

// The dialog finds its elements by these names. "langs" holds one text per language, of which one
// at most is to be visible. "chinese_t" has a text here too, yet the tests expect it to be shown
// as "chinese" and left out of the paged list.
const char* const kOptionsLayout = R"(
  <obj class="slider" name="ambient" var="ambient" center="100|100" size="200|20"/>
  <obj class="slider" name="music" var="music" center="100|150" size="200|20"/>
  <obj class="slider" name="sound" var="sound" center="100|200" size="200|20"/>
  <obj class="checkbox" name="fullscreen" var="fullscreen" center="100|250" size="50|30" checkable="1"/>
  <obj class="checkbox" name="two_touch" var="two_touch" center="200|250" size="50|30" checkable="1"/>
  <obj class="object" name="disp_mode" var="disp_mode" size="10|10"/>
  <obj class="text" name="cur_res" var="cur_res" size="100|20"/>
  <obj class="object" name="langs" var="langs" center="500|300" size="100|30">
    <obj class="text" name="english" var="english" size="100|30"/>
    <obj class="text" name="chinese" var="chinese" size="100|30"/>
    <obj class="text" name="chinese_t" var="chinese_t" size="100|30"/>
    <obj class="text" name="russian" var="russian" size="100|30"/></obj>
  <obj class="button" name="prev" var="prev" center="400|300" size="30|30"/>
  <obj class="button" name="next" var="next" center="600|300" size="30|30"/>
  <obj class="button" name="prev_res" var="prev_res" center="400|400" size="30|30"/>
  <obj class="button" name="next_res" var="next_res" center="600|400" size="30|30"/>
  <obj class="button" name="load_pak_save" var="load_pak_save" center="500|500" size="30|30"/>
  <obj class="button" name="ok" var="ok" center="600|700" size="50|30"/>
  <obj class="button" name="cancel" var="cancel" center="400|700" size="50|30"/>)";

class OptionsDialogTest : public menutest::MenuTest
{
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        // The replacement engine gets the base fixture's texts before it takes that engine's
        // place, and it is in place before the application is made.
        modes.texts = engine.texts;
        engSetEngine(&modes);
        MakeApp();
        Layout("dialog_options", kOptionsLayout);
        IMenuHost::Set(&host);
        engLocal::Instance()->SetLanguage("english");
        // The counter is static and outlives every window. Without the reset, the saves test would
        // start at whichever slot an earlier test had reached instead of at pakslot1.
        OptionsDialog::ResetPakSaveCounter();
    }
    void TearDown() override
    {
        // The window is let go first, while the host and the sounds it works with still exist. The
        // language is put back to English because engLocal is shared by all tests in the process.
        dialog = nullptr;
        IMenuHost::Set(nullptr);
        Sounds::ReleaseInstance();
        engLocal::Instance()->SetLanguage("english");
        MenuTest::TearDown();
    }
    // Each call builds a new window and drops the fixture's reference to the one before, so a test
    // can reopen the options to see what they read at opening.
    OptionsDialog& Open()
    {
        dialog = new OptionsDialog();
        dialog->Show();
        return *dialog;
    }
    std::string LangFile() const
    {
        std::ifstream in(dir / "user/lang.txt");
        if (!in)
            return "<none>";
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Joins the names of all visible languages. Two shown at once would give "englishrussian" and
    // fail the comparison, and none shown gives an empty string.
    std::string ShownLanguage() const
    {
        std::string shown;
        const engLayoutObject* langs = dialog->FindElement("langs");
        for (int i = 0; i < langs->GetChildCount(); ++i)
            if (langs->GetChild(i)->IsVisible())
                shown += langs->GetChild(i)->GetVar();
        return shown;
    }

    // Declared before the dialog, the engine and the host are destroyed after it, as members go in
    // reverse order.
    ModesEngine modes;
    LanguageHost host;
    Ref<OptionsDialog> dialog;
};

TEST_F(OptionsDialogTest, OnlyWideEnough32BitModesAreOfferedAndThePresentSizeIsShown)
{
    using Mode = OptionsDialog::EngineMode;
    // Three modes drop out: 800x600 is too small, 1280x720 is too low, and 1280x1024 has only 16
    // bits. What stays is 1024x768, 1920x1080 and 1024x768 again, so the present size 1024x768
    // matches at 0 and at 2, and 2 is expected.
    const std::vector<Mode> list = {{800, 600, 32},   {1024, 768, 32},  {1280, 720, 32},
                                    {1280, 1024, 16}, {1920, 1080, 32}, {1024, 768, 32}};
    const struct
    {
        const char* what;
        std::vector<Mode> modes;
        int32_t width, height;
        size_t count;
        int32_t index;
        const char* first;
    } cases[] = {
        {"the present size, last of its kind wins", list, 1024, 768, 3, 2, "1024x768"},
        {"1280 by 720 is below 768 high", list, 1280, 720, 3, -1, "1024x768"},
        {"no mode of the present size", list, 1600, 900, 3, -1, "1024x768"},
        {"no mode qualifies", {{800, 600, 32}, {1920, 1080, 16}}, 1600, 900, 1, 0, "---"},
        {"no modes at all", {}, 1024, 768, 1, 0, "---"},
    };
    for (const auto& c : cases)
    {
        // No case expects 99, so the check also proves that the function writes the index on every
        // path, including the one without a match.
        int32_t index = 99;
        const auto entries = OptionsDialog::BuildVideoModes(c.modes, c.width, c.height, index);
        // Asserted rather than expected, because the text check below reads entries[0] and needs
        // at least one entry.
        ASSERT_EQ(entries.size(), c.count) << c.what;
        EXPECT_EQ(index, c.index) << c.what;
        EXPECT_EQ(entries[0].text, c.first) << c.what;
    }
    int32_t index = 0;
    // The fallback entry shows dashes but carries the present screen size, so its width and height
    // remain usable.
    const auto fallback = OptionsDialog::BuildVideoModes({}, 1600, 900, index);
    EXPECT_EQ(fallback[0].width, 1600);
    EXPECT_EQ(fallback[0].height, 900);
}

TEST_F(OptionsDialogTest, WithModesButNoneOfThePresentSizeTheShownEntryIsDashesAndTheArrowsStartAtAnEnd)
{
    modes.modes = {{1024, 768, 32}, {1920, 1080, 32}};
    modes.screenWidth = 1600;
    modes.screenHeight = 900;
    // The application is made again because SetUp made it before the screen size was changed.
    MakeApp();
    Open();
    EXPECT_EQ(dialog->GetVideoModeIndex(), -1);
    EXPECT_EQ(Argument(*dialog, "cur_res", 1), u"---");
    // "ok" with no valid entry keeps the video mode.
    Click(*dialog, "ok");
    EXPECT_TRUE(modes.videoChanges.empty());
    // From index -1 the left arrow goes to the last entry, 1920x1080. The right arrow then wraps
    // from the last entry to the first, 1024x768.
    Click(*dialog, "prev_res");
    EXPECT_EQ(Argument(*dialog, "cur_res", 1), u"1920x1080");
    Click(*dialog, "next_res");
    EXPECT_EQ(Argument(*dialog, "cur_res", 1), u"1024x768");
}

TEST_F(OptionsDialogTest, TheSameResolutionChangesNothingAndFullscreenAloneDoes)
{
    modes.modes = {{1024, 768, 32}, {1920, 1080, 32}};
    // The engine reports a windowed game, which the dialog must show as fullscreen off.
    modes.videoWindowed = 1;
    Open();
    EXPECT_EQ(Argument(*dialog, "cur_res", 1), u"1024x768");
    EXPECT_FALSE(dialog->GetFullscreen());
    Click(*dialog, "ok");
    EXPECT_TRUE(modes.videoChanges.empty());

    Open();
    engLayoutObject* fullscreen = dialog->FindElement("fullscreen");
    // The request is handed straight to the dialog as the checkbox would send it, with the new
    // state as its parameter.
    dialog->OnRequest(engRequest(fullscreen, engLayoutObject::kRequestCustom, "fullscreen", engRequestParam(true)));
    Click(*dialog, "ok");
    // Guards the reads of element 0 that follow; an empty list would make them undefined.
    ASSERT_FALSE(modes.videoChanges.empty());
    EXPECT_EQ(modes.videoChanges[0].width, 1024);
    EXPECT_EQ(modes.videoChanges[0].bitsPerPixel, 0) << "not windowed";

    // Cleared so that element 0 is the change made by the next window. The engine only records
    // changes and videoWindowed is still 1, so that window opens as windowed again and must pass 1
    // on.
    modes.videoChanges.clear();
    Open();
    Click(*dialog, "next_res");
    Click(*dialog, "ok");
    ASSERT_FALSE(modes.videoChanges.empty());
    EXPECT_EQ(modes.videoChanges[0].width, 1920);
    EXPECT_EQ(modes.videoChanges[0].bitsPerPixel, 1) << "windowed as before";
}

TEST_F(OptionsDialogTest, VolumesChangeAtOnceAndCancelOrEscapeRestoresThem)
{
    Sounds* sounds = Sounds::Instance();
    sounds->ambientVolume = 0.7f;
    sounds->musicVolume = 0.5f;
    // Both rounds run on the same Sounds object. The second opens with the slider at 0.7 only if
    // the first one's cancel really put the volume back.
    for (const bool byKey : {false, true})
    {
        Open();
        EXPECT_FLOAT_EQ(dynamic_cast<engLayoutSlider*>(dialog->FindElement("ambient"))->GetValue(), 0.7f);
        engLayoutObject* ambient = dialog->FindElement("ambient");
        dialog->OnRequest(engRequest(ambient, engLayoutObject::kRequestCustom, "ambient", engRequestParam(0.2f)));
        engLayoutObject* music = dialog->FindElement("music");
        // The name is sent in capitals here and must still reach the music volume.
        dialog->OnRequest(engRequest(music, engLayoutObject::kRequestCustom, "MUSIC", engRequestParam(0.1f)));
        EXPECT_FLOAT_EQ(sounds->ambientVolume, 0.2f);
        EXPECT_FLOAT_EQ(sounds->musicVolume, 0.1f);
        // Escape arrives as a result code without any button, so it takes the path through
        // OnResult. Both paths have to restore the volumes.
        if (byKey)
            dialog->OnResult(HashString("cancel").Hash());
        else
            Click(*dialog, "cancel");
        EXPECT_FLOAT_EQ(sounds->ambientVolume, 0.7f) << byKey;
        EXPECT_FLOAT_EQ(sounds->musicVolume, 0.5f) << byKey;
    }
}

TEST_F(OptionsDialogTest, TheLanguageFileChoosesTheShownLanguageAndBadCodesAreIgnored)
{
    // "chinese_t" maps to "chinese", and the spaces around "russian" are trimmed while one inside
    // a word spoils the code. Malformed or empty text falls back to English. "klingon" is well
    // formed but not in the list, so nothing is shown and the index is -1.
    const struct
    {
        const char* file;
        const char* shown;
        int32_t index;
    } cases[] = {
        {"chinese_t", "chinese", 1}, {" russian ", "russian", 2}, {"../../secret", "english", 0},
        {"rus sian", "english", 0},  {"", "english", 0},          {"klingon", "", -1},
    };
    for (const auto& c : cases)
    {
        // The file is written before the window opens, since the language is read at opening. A
        // bad code that follows the Russian row must give English, not the language left from that
        // row.
        dir.Write("user/lang.txt", c.file);
        Open();
        EXPECT_EQ(dialog->GetLanguages(), (std::vector<std::string>{"english", "chinese", "russian"})) << c.file;
        EXPECT_EQ(ShownLanguage(), c.shown) << c.file;
        EXPECT_EQ(dialog->GetLanguageIndex(), c.index) << c.file;
    }
    // Letters, digits and the underscore pass. An empty code, a slash, a dot, a hyphen or a space
    // makes it fail.
    const struct
    {
        const char* code;
        bool plain;
    } codes[] = {{"english", true}, {"chinese_t", true}, {"pt2", true},    {"", false},
                 {"a/b", false},    {"..", false},       {"en-us", false}, {"x y", false}};
    for (const auto& c : codes)
        EXPECT_EQ(OptionsDialog::IsPlainLanguageCode(c.code), c.plain) << c.code;
}

TEST_F(OptionsDialogTest, PagingBackToTheOpeningLanguageWritesNothingAndAChangeIsStoredAndReloaded)
{
    // Puts a file into "user", so the folder exists when the dialog stores lang.txt there.
    dir.Write("user/profile", "");
    Open();
    EXPECT_EQ(dialog->GetOpenLanguage(), "english");
    // With three languages, three steps forward go English, Chinese, Russian and back to English.
    // Each step reloads the texts quickly, but "ok" compares with the language at opening and
    // finds no change.
    for (int i = 0; i < 3; ++i)
        Click(*dialog, "next");
    EXPECT_EQ(host.quickReloads, 3);
    EXPECT_EQ(ShownLanguage(), "english");
    Click(*dialog, "ok");
    EXPECT_EQ(LangFile(), "<none>");
    EXPECT_EQ(host.fullReloads, 0);
    EXPECT_EQ(engLocal::Instance()->GetLanguage(), "english");

    Open();
    // One step back from the first language wraps to the last, Russian.
    Click(*dialog, "prev");
    EXPECT_EQ(engLocal::Instance()->GetLanguage(), "russian") << "the arrows switch the texts at once";
    Click(*dialog, "ok");
    EXPECT_EQ(LangFile(), "russian");
    EXPECT_EQ(host.fullReloads, 1);
    // Return applies as the button does, once.
    dialog->OnResult(HashString("ok").Hash());
    EXPECT_EQ(host.fullReloads, 1);
}

TEST_F(OptionsDialogTest, ThePreparedSavesLoadInTurnAndAFailedLoadIsTriedAgain)
{
    Open();
    Click(*dialog, "load_pak_save");
    Click(*dialog, "load_pak_save");
    // The two loads before this succeed and move the counter from 1 to 3. The third is attempted
    // with pakslot3 and fails, so the counter stays at 3 and the same save comes up at the next
    // press.
    host.loadsSucceed = false;
    Click(*dialog, "load_pak_save");
    EXPECT_EQ(host.loads, (std::vector<std::string>{"saves/pakslot1.sav", "saves/pakslot2.sav", "saves/pakslot3.sav"}));
    // Two for three presses: the graphics quality is applied only after a load that succeeded.
    EXPECT_EQ(host.qualityApplied, 2);
    EXPECT_EQ(OptionsDialog::GetNextPakSave(), 3);
}
} // namespace
