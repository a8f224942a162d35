// The slot folders: their numbers, and the one renumbering of the earlier layout (slot index i
// in "slot<i>") to "slot<i + 1>", whole or resumed after a cut-off start, never over a folder.
#include "Source/Game/saves/GameSaves.h"
#include "Tarnex/portable/Portable.h"
#include "framework/engBaseObject.h"
#include "tests/framework/FakeFileEngine.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace
{
class GameSavesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engine.texts[ENG_USER_FOLDER] = Utf8ToWideString(dir / "user/");
        engSetEngine(&engine);
    }
    void TearDown() override { engSetEngine(nullptr); }
    // Each slot folder under saves/ with the text of its "info", by folder name.
    std::map<std::string, std::string> Folders() const
    {
        std::map<std::string, std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(dir / "user/saves"))
            if (entry.is_directory())
                found[entry.path().filename().string()] =
                    dir.Read("user/saves/" + entry.path().filename().string() + "/info");
        return found;
    }

    testsupport::TempDir dir;
    FakeFileEngine engine;
};
} // namespace

TEST_F(GameSavesTest, SlotIndexIHasTheFolderNumberedIPlusOne)
{
    EXPECT_EQ(GameSaves::GetSlotFolder(0), dir / "user/saves/slot1/");
    EXPECT_EQ(GameSaves::GetSlotFolder(14), dir / "user/saves/slot15/");
    EXPECT_EQ(GameSaves::GetSlotFolder(-1), "");
    dir.Write("user/saves/slot15/info", "x");
    dir.Write("user/saves/slot0/info", "x");
    EXPECT_TRUE(GameSaves::HasSlot(14));
    EXPECT_FALSE(GameSaves::HasSlot(15));
    EXPECT_FALSE(GameSaves::HasSlot(-1));
    EXPECT_EQ(GameSaves::FindFreeSlot(), 0) << "\"slot0\" is no slot's folder";
}

TEST_F(GameSavesTest, TheEarlierLayoutIsRenumberedOnceAndNothingIsLost)
{
    struct Case
    {
        const char* what;
        std::string mark;                          // the mark left by an earlier start; empty for none
        std::map<std::string, std::string> before; // folder -> its "info"
        std::map<std::string, std::string> after;
        int32_t moved;
    };
    const Case cases[] = {
        {"every old folder moves up by one, the highest first",
         "",
         {{"slot0", "a"}, {"slot1", "b"}, {"slot2", "c"}, {"slot14", "o"}},
         {{"slot1", "a"}, {"slot2", "b"}, {"slot3", "c"}, {"slot15", "o"}},
         4},
        {"a gap stays a gap", "", {{"slot1", "b"}, {"slot5", "f"}}, {{"slot2", "b"}, {"slot6", "f"}}, 2},
        {"no saves yet", "", {}, {}, 0},
        {"a folder named 15 is of the new layout",
         "",
         {{"slot1", "a"}, {"slot15", "o"}},
         {{"slot1", "a"}, {"slot15", "o"}},
         0},
        {"a marked layout stays", "done\n", {{"slot0", "x"}, {"slot1", "a"}}, {{"slot0", "x"}, {"slot1", "a"}}, 0},
        // A start cut off while copying old 12 (13 and 14 are in place, slot13 holds a part).
        {"a copy cut off is made again",
         "move 12\n",
         {{"slot15", "o"}, {"slot14", "n"}, {"slot13", "part"}, {"slot12", "m"}, {"slot3", "d"}},
         {{"slot15", "o"}, {"slot14", "n"}, {"slot13", "m"}, {"slot4", "d"}},
         2},
        // Cut off after old 12's copy was whole, while its old folder was being removed.
        {"a whole copy keeps, the old folder goes",
         "copied 12\n",
         {{"slot15", "o"}, {"slot13", "m"}, {"slot12", "rest"}},
         {{"slot15", "o"}, {"slot13", "m"}},
         1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir / "user");
        std::filesystem::create_directories(dir / "user/saves");
        if (!c.mark.empty())
            dir.Write("user/saves/slot_numbers", c.mark);
        for (const auto& [folder, info] : c.before)
        {
            dir.Write("user/saves/" + folder + "/info", info);
            dir.Write("user/saves/" + folder + "/game1.sav", "world " + info);
        }
        EXPECT_EQ(GameSaves::MoveOldSlotFolders(), c.moved);
        EXPECT_EQ(Folders(), c.after);
        for (const auto& [folder, info] : c.after)
            EXPECT_EQ(dir.Read("user/saves/" + folder + "/game1.sav"), "world " + info) << folder;
        EXPECT_EQ(dir.Read("user/saves/slot_numbers"), "done\n");
        // Once done, the folders are never moved again.
        EXPECT_EQ(GameSaves::MoveOldSlotFolders(), 0);
        EXPECT_EQ(Folders(), c.after);
    }
}

TEST_F(GameSavesTest, AMissingSavesFolderIsMarkedAsTheNewLayout)
{
    EXPECT_EQ(GameSaves::MoveOldSlotFolders(), 0);
    EXPECT_EQ(dir.Read("user/saves/slot_numbers"), "done\n");
    // A slot written afterwards in the new layout stays where it is.
    dir.Write("user/saves/slot1/info", "new");
    EXPECT_EQ(GameSaves::MoveOldSlotFolders(), 0);
    EXPECT_EQ(dir.Read("user/saves/slot1/info"), "new");
}

TEST_F(GameSavesTest, AFolderThatCannotBeMarkedMovesNothingUntilItCan)
{
    dir.Write("user/saves/slot0/info", "a");
    engine.failReplaces = true;
    EXPECT_EQ(GameSaves::MoveOldSlotFolders(), -1);
    EXPECT_EQ(Folders(), (std::map<std::string, std::string>{{"slot0", "a"}}));
    engine.failReplaces = false;
    EXPECT_EQ(GameSaves::MoveOldSlotFolders(), 1);
    EXPECT_EQ(Folders(), (std::map<std::string, std::string>{{"slot1", "a"}}));
}
