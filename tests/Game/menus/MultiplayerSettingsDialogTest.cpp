// The expedition's settings window: the kinds of partner start from the last choices and one stays
// ticked, the modes show as tiles in the search's order, a tile's button enables or disables its
// mode (never the last enabled one), a dragged tile moves its mode to the slot it is dropped on (to
// the end outside every slot), and the order and enabled flags reach the game modes at most every
// 0.2 s after a change.
#include "Source/Game/menus/MultiplayerSettingsDialog.h"
#include "Source/Game/net/GameModes.h"
#include "Source/Game/saves/Profile.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutObject.h"
#include "framework/layout/engRequest.h"
#include "tests/Game/menus/MenuTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// The event codes that the tests pass to OnPointer as its first argument.
constexpr int32_t kPress = 4;
constexpr int32_t kMove = 12;
constexpr int32_t kRelease = 1;

// Gives the settings window a layout with four slots and puts the state that outlives a window
// back to known values, so that the tests do not depend on their order. The helpers call OnRequest
// and OnPointer directly, without going through the layout's input.
class MultiplayerSettingsDialogTest : public menutest::MenuTest
{
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        std::string tiles;
        std::string buttons;
        // Slots have their centres 150 apart, at 100, 250, 400 and 550. The button of a slot is 40
        // to the right and 40 above that centre, so the first pair is at 100|300 and 140|260. The
        // button's index is the index of its slot.
        for (int i = 0; i < 4; ++i)
        {
            const std::string x = std::to_string(100 + 150 * i);
            tiles += R"(<obj class="object" name="mode)" + std::to_string(i) + R"(" center=")" + x +
                     R"(|300" size="100|100"/>)";
            buttons += R"(<obj class="object" name="dis" center=")" + std::to_string(100 + 150 * i + 40) +
                       R"(|260" size="20|20"/>)";
        }
        // "example" holds the objects that mark the slots, and "items" starts empty, apart from
        // them. The slot objects can therefore serve as drop targets whichever tile is in them.
        dir.Write("Layouts/ui_multiplayer.xml",
                  R"(<root size="800|600">
                     <obj class="object" name="coop" var="coop" center="100|100" size="100|40"/>
                     <obj class="object" name="pvp" var="pvp" center="300|100" size="100|40"/>
                     <obj class="object" name="invite_friend" var="invite_friend" center="500|100" size="100|40"/>
                     <obj class="object" name="example" var="example" center="0|0" size="800|600">)" +
                      tiles + R"(</obj>
                     <obj class="object" name="items" var="items" center="0|0" size="800|600"/>
                     <obj class="object" name="dis_buttons" var="dis_buttons" center="0|0" size="800|600">)" +
                      buttons + R"(</obj></root>)");
        engine.screenWidth = 800;
        engine.screenHeight = 600;
        // The application reads the screen size when it is made, so it is made again after the
        // engine has been given 800 by 600. Without this it would keep the size from the base's
        // SetUp.
        MakeApp();
        GameModes::Init();
        // The order and flags of the modes and the two saved choices belong to the process and not
        // to a window. They are reset here because an earlier test may have changed them.
        MultiplayerSettingsDialog::SavedPvp() = true;
        MultiplayerSettingsDialog::SavedCoop() = true;
    }
    void TearDown() override
    {
        // Puts the modes back, so that a changed order or a disabled mode does not reach tests
        // outside this fixture.
        GameModes::Init();
        MenuTest::TearDown();
    }
    Ref<MultiplayerSettingsDialog> Open()
    {
        Ref<MultiplayerSettingsDialog> window(new MultiplayerSettingsDialog());
        window->Show();
        return window;
    }
    // A point inside the object on the screen.
    static vec2i On(const engLayoutObject* object)
    {
        const vec2f at = object->GetWorldPosition();
        return vec2i(static_cast<int32_t>(at.x) + 1, static_cast<int32_t>(at.y) + 1);
    }
    // A tile stores an index into the modes, not a name. Translating it lets the tests compare
    // what is shown from left to right, whatever order the modes are stored in.
    static std::vector<std::string> TileNames(const MultiplayerSettingsDialog& window)
    {
        std::vector<std::string> names;
        for (const MultiplayerSettingsDialog::Tile& tile : window.GetTiles())
            names.push_back(GameModes::GetModes()[static_cast<size_t>(tile.mode)].name);
        return names;
    }
    // Sends what the checkbox would report after a click, with the new state as the value. It does
    // not pass through OnPointer, so it skips the check that can swallow a press.
    static void Tick(MultiplayerSettingsDialog& window, const char* box, bool on)
    {
        engLayoutObject* sender = window.FindElement(box);
        window.OnRequest(engRequest(sender, engLayoutObject::kRequestCustom, box, engRequestParam(on)));
    }
    // The index is the button's place in "dis_buttons" and picks the tile at the same place in
    // GetTiles. The call toggles: a second one on the same tile enables it again.
    static void PressDisable(MultiplayerSettingsDialog& window, int32_t index)
    {
        engLayoutObject* buttons = window.FindElement("dis_buttons");
        engLayoutObject* button = buttons->GetChild(index);
        window.OnRequest(
            engRequest(button, engLayoutObject::kRequestEvent, "dis", engRequestParam(std::u16string(u"unclick"))));
    }
    static void Drag(MultiplayerSettingsDialog& window, const engLayoutObject* tile, const vec2i& to)
    {
        // The start is computed before the press, because the tile moves once it is dragged.
        // Press, move and release come in that order, and the release is at the point of the move.
        const vec2i from = On(tile);
        window.OnPointer(kPress, from.x, from.y);
        window.OnPointer(kMove, to.x, to.y);
        window.OnPointer(kRelease, to.x, to.y);
    }
};
} // namespace

TEST_F(MultiplayerSettingsDialogTest, TheModesShowInTheSearchOrderAndTheChoicesStartFromTheLastOnes)
{
    // The order lists mode indices: 2, 0, 3, 1 appear as l1, biome, l4 and beetles. Mode 3 is l4,
    // which stands third, so its disabled state is expected on tile 2 and not on tile 3.
    GameModes::GetOrder() = {2, 0, 3, 1};
    GameModes::GetModes()[3].enabled = false;
    MultiplayerSettingsDialog::SavedPvp() = false;
    Ref<MultiplayerSettingsDialog> window = Open();
    EXPECT_EQ(TileNames(*window), (std::vector<std::string>{"l1", "biome", "l4", "beetles"}));
    EXPECT_EQ(window->GetSlots().size(), 4u);
    ASSERT_EQ(window->GetTiles().size(), 4u);
    EXPECT_FALSE(window->GetTiles()[2].object->IsEnabled()) << "l4 is disabled";
    EXPECT_TRUE(window->GetTiles()[0].object->IsEnabled());
    EXPECT_FALSE(window->GetOption(MultiplayerSettingsDialog::kOptionPvp));
    EXPECT_TRUE(window->GetOption(MultiplayerSettingsDialog::kOptionCoop));
    EXPECT_FALSE(window->GetOption(MultiplayerSettingsDialog::kOptionInvite));

    // Pvp is ticked before coop is cleared, since coop is the only one ticked at this point and
    // one kind has to stay.
    Tick(*window, "pvp", true);
    Tick(*window, "coop", false);
    Tick(*window, "invite_friend", true);
    EXPECT_TRUE(window->GetOption(MultiplayerSettingsDialog::kOptionInvite));
    Ref<MultiplayerSettingsDialog> again = Open();
    EXPECT_TRUE(again->GetOption(MultiplayerSettingsDialog::kOptionPvp));
    EXPECT_FALSE(again->GetOption(MultiplayerSettingsDialog::kOptionCoop));
    EXPECT_FALSE(again->GetOption(MultiplayerSettingsDialog::kOptionInvite)) << "the invitation starts unticked";
}

TEST_F(MultiplayerSettingsDialogTest, OneKindOfMatchStaysTickedAndOneModeStaysEnabled)
{
    Ref<MultiplayerSettingsDialog> window = Open();
    // Both kinds start ticked, so this one may go. It leaves coop as the last, and the press on it
    // returns true, which keeps the press from reaching the box.
    Tick(*window, "pvp", false);
    const vec2i coop = On(window->FindElement("coop"));
    EXPECT_TRUE(window->OnPointer(kPress, coop.x, coop.y)) << "the press on the only ticked box is swallowed";

    // Nothing has been reordered, so tile i shows mode i. Three presses leave mode 3 as the last
    // enabled one, and a further press on it has no effect until mode 0 is enabled again.
    for (int32_t i : {0, 1, 2})
        PressDisable(*window, i);
    int enabled = 0;
    for (const auto& tile : window->GetTiles())
        enabled += tile.object->IsEnabled() ? 1 : 0;
    EXPECT_EQ(enabled, 1);
    PressDisable(*window, 3);
    EXPECT_TRUE(window->GetTiles()[3].object->IsEnabled()) << "the last enabled mode stays";
    PressDisable(*window, 0);
    EXPECT_TRUE(window->GetTiles()[0].object->IsEnabled()) << "a disabled one comes back";
    PressDisable(*window, 3);
    EXPECT_FALSE(window->GetTiles()[3].object->IsEnabled()) << "with two enabled either may go";
    // The flags are handed to the game modes during Update, so the modes are read after it.
    window->Update(0.01f);
    EXPECT_TRUE(GameModes::GetModes()[0].enabled);
    EXPECT_FALSE(GameModes::GetModes()[1].enabled);
    EXPECT_FALSE(GameModes::GetModes()[3].enabled);
}

TEST_F(MultiplayerSettingsDialogTest, ADroppedTileTakesItsSlotOrTheEndAndTheOrderIsWrittenAtMostEveryFifthOfASecond)
{
    Ref<MultiplayerSettingsDialog> window = Open();
    const engLayoutObject* example = window->FindElement("example");
    ASSERT_NE(example, nullptr);
    // The first tile onto the third slot.
    Drag(*window, window->GetTiles()[0].object, On(example->GetChild(2)));
    EXPECT_EQ(TileNames(*window), (std::vector<std::string>{"beetles", "l1", "biome", "l4"}));
    EXPECT_EQ(window->GetDragged(), nullptr);
    EXPECT_TRUE(window->IsChanged());
    window->Update(0.01f);
    EXPECT_EQ(GameModes::GetOrder(), (std::vector<int32_t>{1, 2, 0, 3})) << "written at once";
    EXPECT_FALSE(window->IsChanged());

    // A further change within 0.2 s waits for the timer.
    Drag(*window, window->GetTiles()[3].object, vec2i(790, 590));
    EXPECT_EQ(TileNames(*window), (std::vector<std::string>{"beetles", "l1", "biome", "l4"}))
        << "outside every slot: to the end";
    // L1 goes from place 1 to place 0. The first Update brings the time since the last write to
    // 0.1 s, so the old order stays. The second brings it to 0.25 s, past the limit of 0.2 s, and
    // the new order is written.
    Drag(*window, window->GetTiles()[1].object, On(example->GetChild(0)));
    EXPECT_EQ(TileNames(*window), (std::vector<std::string>{"l1", "beetles", "biome", "l4"}));
    window->Update(0.1f);
    EXPECT_EQ(GameModes::GetOrder(), (std::vector<int32_t>{1, 2, 0, 3}));
    window->Update(0.15f);
    EXPECT_EQ(GameModes::GetOrder(), (std::vector<int32_t>{2, 1, 0, 3}));
    // Dropped back on its own slot, nothing changes.
    Drag(*window, window->GetTiles()[2].object, On(example->GetChild(2)));
    EXPECT_FALSE(window->IsChanged());
}

TEST_F(MultiplayerSettingsDialogTest, TheProfileKeepsTheLastPvpAndCoopChoices)
{
    Profile* profile = Profile::Instance();
    // The arguments are coop and then pvp. SetUp left both saved choices at true, so a cleared
    // coop box shows that the profile's value takes precedence.
    profile->SetChoices(false, true);
    Ref<MultiplayerSettingsDialog> window = Open();
    EXPECT_FALSE(window->GetOption(MultiplayerSettingsDialog::kOptionCoop)) << "restored from the profile";
    EXPECT_TRUE(window->GetOption(MultiplayerSettingsDialog::kOptionPvp));
    // Coop is ticked first so that one kind stays ticked when pvp goes. The profile is read
    // without an Update in between, so the choices have to reach it with the click itself.
    Tick(*window, "coop", true);
    Tick(*window, "pvp", false);
    EXPECT_TRUE(profile->GetCoopChoice());
    EXPECT_FALSE(profile->GetPvpChoice());
}

// A press on a tile's disable button is the button's and drags nothing when the button's name or
// var is exactly "dis" (a loaded layout numbers repeated names and keeps the var); a name "dis" in
// another case lets the tile be dragged, though its release still toggles the tile.
TEST_F(MultiplayerSettingsDialogTest, APressOnAButtonNamedExactlyDisDragsNoTile)
{
    struct Case
    {
        const char* name;
        const char* var;
        bool dragged;
    };
    // The first three cases match through both name and var, through the var alone, and through
    // the name alone. The last two differ from "dis" only in case, so the press starts a drag. A
    // new window is opened for each case because the loop renames and moves its buttons.
    for (const Case& c : {Case{"dis", "dis", false}, Case{"dis1", "dis", false}, Case{"dis", "", false},
                          Case{"Dis", "Dis", true}, Case{"DIS", "", true}})
    {
        Ref<MultiplayerSettingsDialog> window = Open();
        engLayoutObject* buttons = window->FindElement("dis_buttons");
        ASSERT_NE(buttons, nullptr);
        ASSERT_EQ(buttons->GetChildCount(), 4);
        // The other buttons are no disable buttons on a press.
        for (int32_t k = 1; k < 4; ++k)
        {
            buttons->GetChild(k)->SetName("other" + std::to_string(k));
            buttons->GetChild(k)->SetVar("other");
        }
        engLayoutObject* button = buttons->GetChild(0);
        button->SetName(c.name);
        button->SetVar(c.var);
        engLayoutObject* tile = window->GetTiles()[0].object;
        // The button over its tile, as the shipped layout places it, and a point on both.
        button->SetPosition(tile->GetWorldPosition() - buttons->GetWorldPosition());
        button->UpdateTransform();
        // The value -1 means that no point has been found. The scan goes row by row and both loops
        // stop at the first pixel that lies in the button and in the tile.
        vec2i at(-1, -1);
        for (int32_t y = 0; y < 600 && at.x < 0; ++y)
            for (int32_t x = 0; x < 800 && at.x < 0; ++x)
                if (button->ContainsPoint(vec2i(x, y)) && tile->ContainsPoint(vec2i(x, y)))
                    at = vec2i(x, y);
        ASSERT_GE(at.x, 0) << c.name;
        window->OnPointer(kPress, at.x, at.y);
        EXPECT_EQ(window->GetDragged(), c.dragged ? tile : nullptr) << c.name << "/" << c.var;
        // The release is at the point of the press, so a dragged tile falls back into its own slot
        // and is still tile 0 for the next step.
        window->OnPointer(kRelease, at.x, at.y);
        EXPECT_EQ(window->GetDragged(), nullptr) << c.name;
        PressDisable(*window, 0);
        EXPECT_FALSE(tile->IsEnabled()) << c.name << ": the release compares without regard to case";
    }
}
