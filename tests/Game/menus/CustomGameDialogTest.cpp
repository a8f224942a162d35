// The custom game set-up: the rows from the data, the size row by world type (include, exclude,
// "ios"), the takeover of a custom game's settings, the arrows and "start".
#include "Source/Game/menus/CustomGameDialog.h"
#include "Source/Game/world/LevelConfig.h"
#include "tests/Game/menus/MenuTestSupport.h"

namespace
{
// A printf pattern for one row, taking the key twice and then the x of its centre. The children
// have the same names in every row, so they can only be told apart by searching inside their row.
const char* const kRowLayout = R"(
    <obj class="object" name="%s" var="%s" center="%d|300" size="150|60">
      <obj class="text" name="title" var="title" size="100|30"/>
      <obj class="button" name="prev" var="prev" center="-60|0" size="30|30"/>
      <obj class="button" name="next" var="next" center="60|0" size="30|30"/></obj>)";

class CustomGameDialogTest : public menutest::MenuTest
{
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        // The sizes cover the marks one by one: handheld only, excluded for one world, unmarked,
        // included for two, included for all but one, and excluded for all. The planet "hidden"
        // sits between shown ones, so leaving it out also shifts the indices after it.
        Templates(R"(<humidity><low local="HumLow"/><normal local="HumNormal"/><high local="HumHigh"/></humidity>
            <sizes>
              <tiny local="SizeTiny" ios="true"/>
              <small local="SizeSmall" exclude="ember"/>
              <normal local="SizeNormal"/>
              <large local="SizeLarge" include="ember,frost"/>
              <huge local="SizeHuge" include="all" exclude="frost"/>
              <giant local="SizeGiant" exclude="all"/>
            </sizes>
            <planets>
              <planet id="1" name="greenvale" local="PlanetGreen" file="levels/greenvale.xml"/>
              <planet id="2" name="hidden" local="PlanetHidden" show="false"/>
              <planet id="3" name="ember" local="PlanetEmber" file="levels/ember.xml"/>
              <planet id="4" name="frost" local="PlanetFrost"/>
            </planets>)");
        std::string rows;
        const char* keys[] = {"size", "humidity", "world_type", "tech_mode", "game_mode", "difficulty"};
        for (int i = 0; i < 6; ++i)
        {
            // The filled pattern with the longest key stays well below 600 characters. A longer
            // pattern would be cut by snprintf and give a broken layout, so the buffer has to grow
            // with it.
            char row[600];
            // The centres run from 100 to 900 in steps of 160, which keeps rows 150 wide from
            // overlapping.
            std::snprintf(row, sizeof row, kRowLayout, keys[i], keys[i], 100 + i * 160);
            rows += row;
        }
        Layout("choose_cusgame",
               rows + R"(<obj class="button" name="start" var="start" center="500|600" size="100|40"/>)");
        new LevelConfig();
    }
    void TearDown() override
    {
        // The window is released before the config from which it takes its settings.
        dialog = nullptr;
        LevelConfig::ReleaseInstance();
        MenuTest::TearDown();
    }
    CustomGameDialog& Open()
    {
        // Settings are taken over when the window opens, so a test has to fill LevelConfig before
        // this call. A second Open replaces the window and starts from the config as it is then.
        dialog = new CustomGameDialog();
        dialog->SetSlot(3);
        dialog->Show();
        return *dialog;
    }
    std::vector<std::string> Keys(int32_t row) const
    {
        std::vector<std::string> keys;
        for (const CustomGameDialog::OptionItem& item : dialog->GetRow(row).items)
            keys.push_back(item.key.Text().c_str());
        return keys;
    }
    engLayoutObject* RowChild(const char* row, const char* child) const
    {
        // Two steps, the row first and then the child, because "prev", "next" and "title" occur
        // six times in the layout.
        return dialog->FindElement(row)->FindByVar(child);
    }
    std::u16string Title(const char* row) const
    {
        // The cast is unchecked, so the child must be of class text. Argument 1 holds the name of
        // the current choice.
        return static_cast<engLayoutText*>(RowChild(row, "title"))->GetArgument(1);
    }
    // Passes the element itself, since the name of an arrow alone would not say which row is
    // meant.
    uint32_t Arrow(const char* row, const char* arrow) { return Click(*dialog, RowChild(row, arrow)); }

    Ref<CustomGameDialog> dialog;
};

TEST_F(CustomGameDialogTest, TheRowsComeFromTheDataWithTheirFirstChoices)
{
    Open();
    EXPECT_TRUE(dialog->CanBeShown());
    EXPECT_EQ(Keys(CustomGameDialog::kRowHumidity), (std::vector<std::string>{"low", "normal", "high"}));
    EXPECT_EQ(Keys(CustomGameDialog::kRowWorldType), (std::vector<std::string>{"greenvale", "ember", "frost"}))
        << "planet types not shown are left out";
    EXPECT_EQ(dialog->GetChosen(CustomGameDialog::kRowWorldType)->extra, "levels/greenvale.xml");
    // The first choice is not always the first item: humidity starts on normal, tech mode on its
    // second entry and difficulty on its third. Size 0 is "small", because "tiny" never enters the
    // row.
    const struct
    {
        int32_t row;
        int32_t selection;
        std::u16string title;
    } rows[] = {{CustomGameDialog::kRowSize, 0, Localize("SizeSmall")},
                {CustomGameDialog::kRowHumidity, 1, Localize("HumNormal")},
                {CustomGameDialog::kRowWorldType, 0, Localize("PlanetGreen")},
                {CustomGameDialog::kRowTechMode, 1, Localize("TechTree")},
                {CustomGameDialog::kRowGameMode, 0, Localize("GameNormal")},
                {CustomGameDialog::kRowDifficulty, 2, Localize("Normal")}};
    for (const auto& r : rows)
    {
        const CustomGameDialog::OptionRow& row = dialog->GetRow(r.row);
        EXPECT_EQ(row.selection, r.selection) << row.key;
        EXPECT_EQ(Title(row.key.c_str()), r.title) << row.key;
    }
    EXPECT_EQ(dialog->GetChosen(CustomGameDialog::kRowTechMode)->value, CustomGameDialog::kTechTree);
    EXPECT_EQ(dialog->GetRow(CustomGameDialog::kRowDifficulty).items.size(), 6u);
}

TEST_F(CustomGameDialogTest, TheSizesFollowTheWorldTypeByIncludeExcludeAndHandheldMarks)
{
    Open();
    // For ember, "small" is excluded, "large" is included by name and "huge" by "all". For frost,
    // the exclude on "huge" beats its include="all". For greenvale, "large" drops out because its
    // include list does not name that world.
    const struct
    {
        const char* world;
        std::vector<std::string> sizes;
    } cases[] = {
        {"greenvale", {"small", "normal", "huge"}},
        {"ember", {"normal", "large", "huge"}},
        {"frost", {"small", "normal", "large"}},
    };
    for (const auto& c : cases)
    {
        dialog->BuildSizeRow(c.world);
        EXPECT_EQ(Keys(CustomGameDialog::kRowSize), c.sizes) << c.world << ": never \"tiny\" on a desktop";
    }
}

TEST_F(CustomGameDialogTest, ChangingTheWorldTypeRebuildsTheSizesOnTheirFirstEntry)
{
    Open();
    // Moves the size off 0 first, so that the jump back to the first entry can be seen when the
    // world type changes.
    Arrow("size", "next");
    EXPECT_EQ(dialog->GetRow(CustomGameDialog::kRowSize).selection, 1) << "normal";
    Arrow("world_type", "next");
    EXPECT_EQ(dialog->GetChosen(CustomGameDialog::kRowWorldType)->key.Text(), String("ember"));
    EXPECT_EQ(Keys(CustomGameDialog::kRowSize), (std::vector<std::string>{"normal", "large", "huge"}));
    EXPECT_EQ(dialog->GetRow(CustomGameDialog::kRowSize).selection, 0) << "even though normal is still offered";
    EXPECT_EQ(Title("size"), Localize("SizeNormal"));
    EXPECT_EQ(Title("world_type"), Localize("PlanetEmber"));
}

TEST_F(CustomGameDialogTest, TheArrowsStopAtTheEndsOfTheirRow)
{
    Open();
    EXPECT_FALSE(RowChild("game_mode", "prev")->IsEnabled());
    EXPECT_TRUE(RowChild("game_mode", "next")->IsEnabled());
    Arrow("game_mode", "next");
    EXPECT_TRUE(RowChild("game_mode", "prev")->IsEnabled());
    EXPECT_FALSE(RowChild("game_mode", "next")->IsEnabled());
    // The row has two items, so this press is one too many and must leave the selection at 1.
    Arrow("game_mode", "next");
    EXPECT_EQ(dialog->GetRow(CustomGameDialog::kRowGameMode).selection, 1) << "nothing past the end";
    EXPECT_EQ(Title("game_mode"), Localize("GamePermanentDeath"));
    // Eight presses from the third entry are more than the two needed, so the surplus has to be
    // ignored and not wrap round.
    for (int i = 0; i < 8; ++i)
        Arrow("difficulty", "prev");
    EXPECT_EQ(dialog->GetRow(CustomGameDialog::kRowDifficulty).selection, 0);
    EXPECT_FALSE(RowChild("difficulty", "prev")->IsEnabled());
    EXPECT_EQ(Click(*dialog, "start"), HashString("start").Hash());
    EXPECT_EQ(Click(*dialog, "start", false), 0u) << "released off the button";
}

TEST_F(CustomGameDialogTest, ARowWithOneOrNoItemHasBothArrowsOff)
{
    // Written before Open, so the window finds one size and neither humidity nor planets.
    Templates(R"(<sizes><only local="SizeOnly"/></sizes>)");
    Open();
    EXPECT_TRUE(dialog->GetRow(CustomGameDialog::kRowHumidity).items.empty());
    EXPECT_TRUE(dialog->GetRow(CustomGameDialog::kRowWorldType).items.empty());
    EXPECT_EQ(Keys(CustomGameDialog::kRowSize), std::vector<std::string>{"only"}) << "no world type: the name is empty";
    for (const char* row : {"size", "humidity", "world_type"})
    {
        EXPECT_FALSE(RowChild(row, "prev")->IsEnabled()) << row;
        EXPECT_FALSE(RowChild(row, "next")->IsEnabled()) << row;
    }
    EXPECT_EQ(Title("humidity"), u"") << "an empty row keeps its title";
    // An empty row has no chosen item and gives null, so callers have to check before using it.
    EXPECT_EQ(dialog->GetChosen(CustomGameDialog::kRowHumidity), nullptr);
}

TEST_F(CustomGameDialogTest, ACustomGameHandsOverItsSettingsAndValuesOutsideARowAreLeft)
{
    LevelConfig* config = LevelConfig::Instance();
    GameSaveHeader* header = config->GetHeader();
    header->customWorld = 1;
    header->gameKind = CustomGameDialog::kTechSandbox;
    header->secondValue = 1;
    header->difficulty = 4;
    config->SetPlanetType(HashString("ember"));
    // Written in another case than the keys "high" and "large", and still expected to match.
    config->SetText("params/humidityTemplate", String("HIGH"));
    config->SetText("params/sizeTemplate", String("Large"));
    Open();
    // The sizes depend on the world type, so ember has to be taken over before the size: greenvale
    // offers no "large". In ember's row of normal, large and huge it is entry 1.
    const struct
    {
        int32_t row;
        int32_t selection;
    } taken[] = {{CustomGameDialog::kRowSize, 1},      {CustomGameDialog::kRowHumidity, 2},
                 {CustomGameDialog::kRowWorldType, 1}, {CustomGameDialog::kRowTechMode, 0},
                 {CustomGameDialog::kRowGameMode, 1},  {CustomGameDialog::kRowDifficulty, 4}};
    for (const auto& t : taken)
        EXPECT_EQ(dialog->GetRow(t.row).selection, t.selection) << dialog->GetRow(t.row).key;
    EXPECT_EQ(Title("size"), Localize("SizeLarge"));
    EXPECT_EQ(Title("difficulty"), Localize("VeryHard"));

    // Values a row does not hold leave its first choice.
    header->secondValue = 7;
    header->difficulty = -3;
    header->gameKind = 0;
    config->SetPlanetType(HashString("unknown"));
    // "giant" is in the data but excluded for every world, so the row never holds it.
    config->SetText("params/sizeTemplate", String("giant"));
    Open();
    EXPECT_EQ(dialog->GetRow(CustomGameDialog::kRowGameMode).selection, 0);
    // Each row falls back to its own first choice, here 2 and 1, and not to index 0 throughout.
    EXPECT_EQ(dialog->GetRow(CustomGameDialog::kRowDifficulty).selection, 2);
    EXPECT_EQ(dialog->GetRow(CustomGameDialog::kRowTechMode).selection, 1);
    EXPECT_EQ(dialog->GetRow(CustomGameDialog::kRowWorldType).selection, 0);
    EXPECT_EQ(dialog->GetRow(CustomGameDialog::kRowSize).selection, 0);

    // A campaign game hands over nothing.
    header->customWorld = 0;
    // 5 is a valid difficulty and would be taken over from a custom game, so only the cleared
    // customWorld flag keeps the row on 2.
    header->difficulty = 5;
    Open();
    EXPECT_EQ(dialog->GetRow(CustomGameDialog::kRowDifficulty).selection, 2);
}
} // namespace
