// The save-slot window: the titles of the slots, the selection that ends a rename, the rename
// written through the header's replacing save, deletion of a slot's files, and "play" on empty
// and occupied slots.
#include "Source/Game/menus/SelectSlotDialog.h"
#include "Source/Game/saves/GameSaveHeader.h"
#include "Source/Game/saves/GameSaves.h"
#include "Source/Game/saves/Profile.h"
#include "core/HashString.h"
#include "framework/engFile.h"
#include "framework/layout/engLayoutButton.h"
#include "tests/Game/menus/MenuHostRecorder.h"
#include "tests/Game/menus/MenuTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{
// In the slot titles %1 is the slot number counted from one, and %2 and %3 are the hours and
// minutes of play. The title tests compare against these exact texts.
const std::pair<const char*, const char16_t*> kTexts[] = {{"CustomSlot", u"%1. Custom [%2:%3]"},
                                                          {"CompaignSlot", u"%1. Campaign [%2:%3]"},
                                                          {"Compaign", u"Campaign"},
                                                          {"Custom", u"Custom"},
                                                          {"TechSandbox", u"Sandbox"}};

// Tests write slot headers to disk first and build the window afterwards, so that it finds them
// when it is shown. Choices reach the window as layout requests, and what it asks of the game is
// read from the host recorder.
class SelectSlotDialogTest : public menutest::MenuTest
{
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        std::string slots;
        // The four slots have different names but share the var "sc", so a request says which slot
        // is meant by its element and not by its name.
        for (int i = 0; i < 4; ++i)
            slots += "<obj class=\"button\" name=\"slot" + std::to_string(i) +
                     "\" var=\"sc\" size=\"100|40\" checkable=\"1\">"
                     "<obj class=\"text\" name=\"empty\" var=\"empty\" size=\"10|10\" />"
                     "<obj class=\"text\" name=\"title\" var=\"title\" size=\"10|10\" string=\"0\" />"
                     "<obj class=\"text\" name=\"desc\" var=\"desc\" size=\"10|10\" string=\"0\" /></obj>";
        const auto button = [](const char* name) {
            return std::string("<obj class=\"button\" name=\"") + name + "\" var=\"" + name + "\" size=\"40|40\" />";
        };
        // The groups "okcancel", "mode" and "del_req" start hidden. The tests watch them appear
        // and "main" disappear to see which state the window is in.
        Layout("choose_game", "<obj class=\"group\" name=\"list\" var=\"list\" center=\"512|200\" size=\"400|200\">"
                              "<obj class=\"group\" name=\"slots\" var=\"slots\" size=\"400|200\">" +
                                  slots + "</obj></obj>" + "<obj class=\"group\" name=\"tools\" var=\"tools\">" +
                                  "<obj class=\"group\" name=\"main\" var=\"main\">" + button("ren") + button("del") +
                                  button("play") + "</obj><obj class=\"group\" name=\"main_ios\" var=\"main_ios\" />" +
                                  "<obj class=\"group\" name=\"okcancel\" var=\"okcancel\" visible=\"0\">" +
                                  button("okay") + button("canc") +
                                  "<obj class=\"input\" name=\"input\" var=\"input\" size=\"100|20\" /></obj></obj>" +
                                  "<obj class=\"group\" name=\"mode\" var=\"mode\" visible=\"0\">" +
                                  button("compaign") + button("custom") + button("close_mode") + "</obj>" +
                                  "<obj class=\"group\" name=\"del_req\" var=\"del_req\" visible=\"0\">" +
                                  button("del_yes") + button("del_no") + "</obj>");
        for (const auto& [key, text] : kTexts)
            engLocal::Instance()->SetText(key, text);
        dir.Write("user/saves/slot_numbers", "done\n");
        Templates("");
        // The profile's current slot is the one the window selects when it opens. It is set to 0
        // here so that a choice made in an earlier test does not carry over.
        Profile::Instance()->SetCurrentSlot(0);
    }
    void TearDown() override
    {
        GameSaves::ReloadHeaders();
        // The texts live in a singleton that outlives the test, so they are blanked for the tests
        // that follow.
        for (const auto& [key, text] : kTexts)
            engLocal::Instance()->SetText(key, u"");
        MenuTest::TearDown();
    }
    void Slot(int32_t slot, const GameSaveHeader& header)
    {
        // The header is written by its own Write, so the file has the real format. Slots count
        // from 0 in the code and from 1 on disk: slot 2 goes to "slot3/info". Building the string
        // from a range keeps zero bytes, which a C string would cut off.
        testsupport::MemoryByteStream bytes;
        header.Write(bytes, {});
        dir.Write("user/saves/slot" + std::to_string(slot + 1) + "/info",
                  std::string(bytes.Bytes().begin(), bytes.Bytes().end()));
    }
    static void Select(SelectSlotDialog& window, int index)
    {
        engLayoutObject* button = window.FindElement("slots")->GetChild(index);
        // The request stands for the slot button being checked, with true as its new state. The
        // window learns of it in the Update that follows.
        window.GetLayout()->PushRequest(button, engLayoutObject::kRequestCustom, "sc", engRequestParam(true));
        window.Update(0.0f);
    }
    static std::u16string Title(SelectSlotDialog& window, int index)
    {
        return dynamic_cast<engLayoutText*>(window.FindElement("slots")->GetChild(index)->FindByVar("title"))
            ->GetText();
    }
    std::filesystem::path SlotFile(int32_t slot, const char* name) const
    {
        // The same shift by one as when writing: slot 0 has its files in "slot1".
        return std::filesystem::path(dir.Path()) / "user" / "saves" / ("slot" + std::to_string(slot + 1)) / name;
    }

    menutest::MenuHostRecorder host;
};

TEST_F(SelectSlotDialogTest, SlotTitlesNameTheGameOrItsKindWithThePlayTime)
{
    struct Case
    {
        const char* what;
        int32_t slot;
        const char16_t* name;
        int32_t custom;
        const char* planet;
        std::u16string title;
        std::u16string desc;
    };
    const Case cases[] = {
        {"named", 2, u"Colony", 0, "", u"3. Colony [01:02]", u""},
        {"campaign", 0, u"", 0, "", u"1. Campaign [01:02]", u""},
        {"custom without a planet", 4, u"", 1, "", u"5. Custom [01:02]", u"sandbox"},
    };
    for (const Case& c : cases)
    {
        GameSaveHeader header;
        header.name = c.name;
        header.customWorld = c.custom;
        header.gameKind = 1;
        // 3725 seconds are 1 hour, 2 minutes and 5 seconds. The titles show "01:02", so the
        // seconds are dropped.
        header.playTime = 3725.0f;
        // A name wins over the kind of game; without one, the title falls back to the campaign or
        // custom text. Slot 4 becomes "5." since the title counts from one.
        EXPECT_EQ(SelectSlotDialog::SlotTitle(c.slot, header), c.title) << c.what;
        if (c.custom)
        {
            EXPECT_EQ(SelectSlotDialog::SlotDescription(header), c.desc) << c.what;
        }
    }
    // In the window: the header's slot shows its title, an empty slot its marker; the last played
    // slot is checked.
    GameSaveHeader named;
    named.name = u"Colony";
    named.playTime = 3725.0f;
    Slot(2, named);
    // The profile has to name the slot before the window is shown, because the selection is taken
    // from it at that point.
    Profile::Instance()->SetCurrentSlot(2);
    Ref<SelectSlotDialog> window(new SelectSlotDialog());
    window->Show();
    EXPECT_EQ(window->GetSelection(), 2);
    EXPECT_EQ(Title(*window, 2), u"3. Colony [01:02]");
    EXPECT_TRUE(window->FindElement("slots")->GetChild(2)->FindByVar("title")->IsVisible());
    EXPECT_FALSE(window->FindElement("slots")->GetChild(2)->FindByVar("desc")->IsVisible());
    EXPECT_TRUE(window->FindElement("slots")->GetChild(1)->FindByVar("empty")->IsVisible());
    EXPECT_TRUE(dynamic_cast<engLayoutButton*>(window->FindElement("slots")->GetChild(2))->IsChecked());
    // Checking the button in code must not queue a request, or opening the window would be handled
    // as if the player had chosen the slot.
    EXPECT_EQ(window->GetLayout()->GetRequestCount(), 0) << "marking the last slot is no choice";
}

TEST_F(SelectSlotDialogTest, ARenameIsWrittenWithItsBackupAndEndsOnAnotherSelection)
{
    GameSaveHeader header;
    // Both slots get the same old name, so a changed name can only come from the rename.
    header.name = u"Old";
    Slot(0, header);
    Slot(1, header);
    Ref<SelectSlotDialog> window(new SelectSlotDialog());
    window->Show();
    Click(*window, "ren");
    ASSERT_TRUE(window->IsRenaming());
    // The input starts with the name from the header of the selected slot, which is slot 0 here.
    EXPECT_EQ(window->GetTypedName(), u"Old");
    EXPECT_FALSE(window->FindElement("main")->IsVisible());
    EXPECT_TRUE(window->FindElement("okcancel")->IsVisible());
    // Another slot ends the rename without writing.
    Select(*window, 1);
    EXPECT_FALSE(window->IsRenaming());
    EXPECT_FALSE(std::filesystem::exists(SlotFile(1, "info.bak")));

    // Escape cancels; Enter confirms.
    Click(*window, "ren");
    // Key code 27 is Escape and 13 is Enter; the second argument is true for a press and false for
    // a release.
    window->OnKey(27, true);
    EXPECT_FALSE(window->IsRenaming());
    EXPECT_EQ(GameSaves::GetHeader(1)->name, u"Old");
    Click(*window, "ren");
    engLayoutObject* input = window->FindElement("input");
    // The typed text arrives as a request from the input element. Update has to deliver it before
    // Enter is pressed, otherwise the window would still hold the old name.
    window->GetLayout()->PushRequest(input, engLayoutObject::kRequestCustom, "input",
                                     engRequestParam(std::u16string(u"New")));
    window->Update(0.0f);
    window->OnKey(13, false);
    EXPECT_TRUE(window->IsRenaming()) << "a key release does nothing";
    window->OnKey(13, true);
    EXPECT_FALSE(window->IsRenaming());
    // The backup shows that the former file was kept, and the missing "info.tmp" that the
    // temporary file did not stay behind after the save.
    EXPECT_TRUE(std::filesystem::exists(SlotFile(1, "info.bak")));
    EXPECT_FALSE(std::filesystem::exists(SlotFile(1, "info.tmp")));
    // The headers are read again, so the name compared below comes from the file and not from the
    // copy in memory.
    GameSaves::ReloadHeaders();
    ASSERT_NE(GameSaves::GetHeader(1), nullptr);
    EXPECT_EQ(GameSaves::GetHeader(1)->name, u"New");
    // The first six characters are "2. New"; the rest is the play time, which does not matter
    // here.
    EXPECT_EQ(Title(*window, 1).substr(0, 6), u"2. New");
}

TEST_F(SelectSlotDialogTest, DeletionRemovesOnlyTheFilesOfTheSlotsFolder)
{
    GameSaveHeader header;
    Slot(0, header);
    Slot(1, header);
    // Together with the "info" written by Slot, this gives the folder a save, its backup and
    // temporary file, and the header's backup. All of them have to go with the slot.
    for (const char* name : {"game1.sav", "game1.sav.bak", "game1.sav.tmp", "info.bak"})
        dir.Write("user/saves/slot1/" + std::string(name), "x");
    Ref<SelectSlotDialog> window(new SelectSlotDialog());
    window->Show();
    // The request is sent although its group is hidden. Without a question asked before, the
    // window must ignore it.
    Click(*window, "del_yes");
    EXPECT_TRUE(std::filesystem::exists(SlotFile(0, "info"))) << "no deletion without the question";
    Click(*window, "del");
    EXPECT_TRUE(window->IsDeleteConfirmationUp());
    EXPECT_TRUE(window->FindElement("del_req")->IsVisible());
    // The list is disabled while the question is up, so the selection cannot move to another slot
    // between the question and the answer.
    EXPECT_FALSE(window->FindElement("list")->IsEnabled());
    Click(*window, "del_yes");
    EXPECT_FALSE(window->IsDeleteConfirmationUp());
    for (const char* name : {"info", "game1.sav", "game1.sav.bak", "game1.sav.tmp", "info.bak"})
        EXPECT_FALSE(std::filesystem::exists(SlotFile(0, name))) << name;
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(dir.Path()) / "user/saves/slot1")) << "the folder stays";
    EXPECT_TRUE(std::filesystem::exists(SlotFile(1, "info"))) << "other slots keep their files";
    // The header in memory has to go along with the file, since the slot's "empty" marker is
    // expected right after the deletion without reopening the window.
    EXPECT_EQ(GameSaves::GetHeader(0), nullptr);
    EXPECT_TRUE(window->FindElement("slots")->GetChild(0)->FindByVar("empty")->IsVisible());
}

TEST_F(SelectSlotDialogTest, PlayOnAnEmptySlotAsksTheKindAndOnAnOccupiedOneContinues)
{
    GameSaveHeader campaign;
    Slot(1, campaign);
    GameSaveHeader custom;
    custom.customWorld = 1;
    Slot(2, custom);
    Ref<SelectSlotDialog> window(new SelectSlotDialog());
    window->Show();

    // Empty: the chooser; its buttons start a campaign or a custom game for the slot.
    Select(*window, 3);
    Click(*window, "play");
    EXPECT_TRUE(window->IsModeChooserUp());
    EXPECT_TRUE(window->FindElement("mode")->IsVisible());
    EXPECT_TRUE(host.levelChoices.empty());
    Click(*window, "custom");
    // The host receives the slot counted from 0. The window hides while the host takes over but is
    // not finished: OnActivated shows it again, and the test goes on with the same window.
    EXPECT_EQ(host.customGames, std::vector<int32_t>{3});
    EXPECT_FALSE(window->IsShown());
    window->OnActivated();
    EXPECT_TRUE(window->IsShown());

    // A campaign slot opens the level choice of the last played slot, now this one.
    Select(*window, 1);
    Click(*window, "play");
    // Playing a slot also makes it the profile's current one. The host's level choice opens for
    // that slot, so the profile has to be right by then.
    EXPECT_EQ(Profile::Instance()->GetCurrentSlot(), 1);
    ASSERT_EQ(host.levelChoices.size(), 1u);
    EXPECT_EQ(host.levelChoices[0].second, -1);
    window->OnActivated();

    // A custom slot loads, and the window answers "load".
    Select(*window, 2);
    Click(*window, "play");
    // The host's check of the mods comes into play on this path, and the load is recorded once.
    // The answer is handed out by the next Update.
    EXPECT_EQ(host.modsChecks, 1);
    ASSERT_EQ(host.loads.size(), 1u);
    EXPECT_EQ(window->Update(0.0f), HashString("load").Hash());
    // A failed load leaves the window without an answer.
    host.loadSucceeds = false;
    Click(*window, "play");
    EXPECT_EQ(window->Update(0.0f), 0u);
}
} // namespace
