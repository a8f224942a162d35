// The shipped texts: every key the game asks for is in data/local.xml, the file of data/local/
// overrides its key, and the string table has both languages on every line.
#include "framework/engLocal.h"
#include "framework/engStringTable.h"
#include "tests/framework/AppTestSupport.h"

#include <gtest/gtest.h>

#include <set>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

namespace
{
// Runs in the source tree's content folder, where the game reads its data by relative path.
class ContentTextsTest : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        const char* source = std::getenv("QM_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(std::filesystem::path(source) / "content");
        app = std::make_unique<RecordingApp>();
    }
    void TearDown() override
    {
        app.reset();
        std::filesystem::current_path(m_previous);
        AppFixture::TearDown();
    }

    std::unique_ptr<RecordingApp> app;
    std::filesystem::path m_previous;
};
} // namespace

TEST_F(ContentTextsTest, EveryKeyTheGameAsksForHasAText)
{
    engLocal local;
    local.LoadAll();
    // clang-format off
    const char* const kKeys[] = {
        "RateTitle", "RateText", "RateNo", "RateOk", "RateLater",
        "NoMana", "NoMagic", "NoMagicPyramide", "TooFar", "MaxImps", "NormalModeEnabled", "SiegeModeEnabled",
        "MRemove", "MRemoveBack", "MRemoveFront", "MDig", "MCut", "MGatherWater", "MFishing", "MUse",
        "MSelectWorker", "MEnterShop", "MBuild", "MReplaceFront", "MReplaceBack", "MCatch", "MKill", "MToCut",
        "InviteFriend", "ReturnToHome", "MToFree", "MExtinguishFire", "MTrainingWorker",
        "NoToCutTool", "AlreadyToCut", "NoFishTackle", "NoFarmSpace", "NotYet", "SpeechNoBattleSkill",
        "SpeechNoTool", "SpeechPathNotFound", "SpeechICantEat", "SpeechNoBed", "SpeechNoCompatibleWeapon",
        "SpeechNoDivingHelm", "SpeechNoEmpyTreiningDevice", "SpeechNoFood", "SpeechNoHouse", "SpeechNoTable",
        "SpeechNoTrainingPlace", "SpeechNoValidHouse",
        "mess_save_corrupt", "mess_recipe_new", "TimeString",
        "SpellAlreadyAvailable", "CantDo", "PortalNotFoundYet", "NeedToBuildDevice",
        "Kitchen", "Lab", "Workshop", "Smithy", "Workbench", "Millstone", "Library",
        "mess_release_soul", "Empty", "Lycanthropy", "HintTool1", "HintTool2", "HintWeapon",
        "server_full", "server_kick", "server_ban", "server_pass_incorrect", "server_lost",
        "hlk_connected", "hlk_disconnected", "Disconnect",
        "AddPlayer", "FriendGame", "WarGame", "SingleBiom", "YouWin", "YouDefeat", "OpponentDeath",
    };
    // clang-format on
    for (const char* key : kKeys)
    {
        bool found = false;
        const std::u16string text = local.Localize(key, &found);
        EXPECT_TRUE(found) << key;
        EXPECT_FALSE(text.empty()) << key;
    }
    EXPECT_EQ(local.Localize("RateText"),
              u"If you enjoy digging with your dwarves, would you take a moment to rate the game?")
        << "the file of data/local/ replaces the main file's text";
    // Three parts: the hours, minutes and seconds suffixes of a duration.
    EXPECT_EQ(local.Localize("TimeString"), u"h ,m ,s");
}

TEST_F(ContentTextsTest, TheStringTableHasBothLanguagesOnEveryLine)
{
    engStringTable table;
    ASSERT_TRUE(table.Load("lang/strings.csv"));
    EXPECT_EQ(table.GetLanguages(), (std::vector<std::string>{"english", "russian"}));
    ASSERT_GT(table.Count(), 1);
    // A text missing from the second column would show the first column's; id 0 never does, nor
    // a line that is only the placeholder of a text given at run time, nor the signs that read the
    // same in every language (page arrows, the question mark, the clear cross, the unlimited mark
    // and the multipliers).
    const std::set<std::u16string> signs = {u"<", u">", u"?", u"X", u"oo", u"x1", u"x1.5", u"x2", u"x1 x10 x50"};
    for (int32_t id = 0; id < table.Count(); ++id)
    {
        table.SetLanguage("English");
        const std::u16string english = table.GetText(id);
        table.SetLanguage("Russian");
        const std::u16string russian = table.GetText(id);
        EXPECT_FALSE(english.empty()) << id;
        EXPECT_FALSE(russian.empty()) << id;
        // Placeholder lines ("%1", "+%1", "%1 / %2") hold no word to translate.
        const bool words = std::any_of(english.begin(), english.end(),
                                       [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); });
        if (id > 0 && words && !signs.count(english))
        {
            EXPECT_NE(russian, english) << id;
        }
    }
    table.SetLanguage("russian");
    EXPECT_EQ(table.GetText(1), u"Играть");
}
