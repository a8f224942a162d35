// Signs in the running game: placing one with its text, the sign window that writes or removes
// it, the new-text marks of a cell, and the sign's saved record.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/buildings/SignEntity.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/menus/SignDialog.h"
#include "Source/Game/objects/ClickCatcherBehaviour.h"
#include "Source/Game/objects/ClickListenerBehaviour.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "core/FileUtils.h"
#include "core/PropertyEnum.h"
#include "tests/Game/app/PaintedGameTest.h"
#include "tests/support/MemoryByteStream.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
constexpr float kSignFrame = 1.0f / 60.0f;

// Takes every click and counts them.
struct CountingListener : ClickListenerBehaviour
{
    // The position is ignored, so the count tells how many clicks reached the listener, wherever
    // they fell. Returning true reports the click as taken.
    bool OnClick(const vec2f& point) override
    {
        (void)point;
        ++clicks;
        return true;
    }
    int clicks = 0;
};

class GameSignsTest : public gametest::PaintedGameTest
{
protected:
    // A game on a three-cell world whose items include a sign.
    Game* SignGame()
    {
        dir.Write("data/items.xml", R"(<items><item name="signpost" properties="sign"/></items>)");
        Game* game = Paint({"..."});
        return game;
    }
    // Gives null when the entity made is not a SignEntity. The pointer does not keep the sign
    // alive, so a test that looks at a sign after its removal has to hold a Ref of its own.
    SignEntity* Place(Game* game, int32_t x, const std::u16string& text)
    {
        return dynamic_cast<SignEntity*>(game->PlaceSign(CellPos{x, 0}, text));
    }
    // The HUD counts its refreshes by name. Tests compare the count before and after a step,
    // because the game may have refreshed the list already while it was being set up.
    int MarksRebuilt(Game* game) const { return game->GetHud()->GetRefreshCount("UpdateMarksList"); }
};

TEST_F(GameSignsTest, APlacedSignShowsItsTextShortenedAfterNineCharacters)
{
    Game* game = SignGame();
    const int rebuilt = MarksRebuilt(game);
    SignEntity* sign = Place(game, 1, u"hello");
    ASSERT_NE(sign, nullptr) << "a sign item makes a sign entity";
    EXPECT_EQ(sign->GetText(), u"hello");
    EXPECT_EQ(sign->GetDrawLayer(), 98);
    EXPECT_FALSE(sign->IsLit());
    EXPECT_EQ(MarksRebuilt(game), rebuilt + 1);

    struct Case
    {
        std::u16string text;
        std::u16string shown;
    };
    // Nine characters still fit whole. The tenth brings the cut: the first nine stay and two dots
    // follow, so the ten characters of "1234567890" are shown as eleven.
    const Case cases[] = {{u"", u""},
                          {u"123456789", u"123456789"},
                          {u"1234567890", u"123456789.."},
                          {u"a long sign text", u"a long si.."}};
    for (const Case& c : cases)
    {
        sign->SetText(c.text);
        EXPECT_EQ(sign->GetShownText(), c.shown);
        EXPECT_EQ(sign->GetText(), c.text) << "the whole text is kept";
    }
}

TEST_F(GameSignsTest, TheSignWindowWritesTheTrimmedTextOrRemovesASignLeftEmpty)
{
    struct Case
    {
        const char* description;
        std::u16string typed;
        // Null means the window is answered with the key below instead of a named result.
        const char* result;
        int32_t key;
        // The sign's text after the answer. A removed sign keeps the single space it was placed
        // with, so nothing typed has reached it.
        std::u16string text;
        bool removed;
    };
    // Trimming touches the ends alone: "  north gate " keeps its inner space. Three spaces trim
    // down to nothing, which makes "ok" act like a removal.
    const Case cases[] = {
        {"ok keeps the trimmed text", u"  north gate ", "ok", 0, u"north gate", false},
        {"Enter answers ok", u"mine", nullptr, 13, u"mine", false},
        {"ok with only spaces removes the sign", u"   ", "ok", 0, u" ", true},
        {"cancel removes the sign", u"kept?", "cancel", 0, u" ", true},
        {"Escape answers cancel", u"kept?", nullptr, 27, u" ", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.description);
        Game* game = SignGame();
        // Held here: a removed sign leaves the world's list in the same frame.
        Ref<SignEntity> sign = Place(game, 1, u" ");
        ASSERT_NE(sign, nullptr);
        // Opened first so that the state under the sign window is not plain play; otherwise going
        // back to the state below could not be told from a fixed return to play.
        game->ShowGameMenu();
        game->ShowSignDialog(sign.Get());
        EXPECT_EQ(game->GetScreenState(), Game::kScreenSign);
        EXPECT_TRUE(game->IsPaused());
        auto* window = dynamic_cast<SignDialog*>(game->GetDialog(Game::kSlotSign));
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->GetLayoutName(), String("extra_dialBlue"));
        EXPECT_EQ(window->GetText(), u" ") << "the window starts from the sign's text";
        // The window carries the state it was opened over, and that is the state expected back
        // once it closes.
        EXPECT_EQ(window->GetStateTag(), Game::kScreenGameMenu);
        window->SetText(c.typed);
        // Read after the sign was placed, since placing rebuilds the list as well.
        const int rebuilt = MarksRebuilt(game);
        if (c.result)
            window->SetResult(HashString(c.result));
        else
            EXPECT_TRUE(window->OnKey(c.key, true));
        game->Update(kSignFrame);
        EXPECT_EQ(sign->GetText(), c.text);
        EXPECT_EQ(sign->IsRemoveMarked(), c.removed);
        const auto& entities = game->GetWorld()->GetItemEntities();
        const bool listed = std::any_of(entities.begin(), entities.end(),
                                        [&](const Ref<ItemEntity>& entity) { return entity.Get() == sign.Get(); });
        // The removal mark and the world's list are checked separately: a sign could be marked and
        // still be listed.
        EXPECT_EQ(listed, !c.removed);
        EXPECT_EQ(game->GetDialog(Game::kSlotSign), nullptr);
        EXPECT_EQ(game->GetScreenState(), Game::kScreenGameMenu) << "the window gives back the state below it";
        EXPECT_FALSE(game->IsPaused()) << "the pause ends whatever the state";
        // Exactly one rebuild for each answer, whether the sign was rewritten or removed.
        EXPECT_EQ(MarksRebuilt(game), rebuilt + 1);
        // Each case paints a new game, so the singletons of this one have to go before the next
        // pass of the loop.
        gametest::ReleaseGameSingletons();
    }
}

TEST_F(GameSignsTest, TheSignWindowWaitsForAnAnswerAndOutlivesItsSign)
{
    Game* game = SignGame();
    SignEntity* sign = Place(game, 1, u"old");
    game->ShowSignDialog(sign);
    // Frames without an answer must leave the window open and the game paused.
    for (int frame = 0; frame < 3; ++frame)
        game->Update(kSignFrame);
    EXPECT_EQ(game->GetScreenState(), Game::kScreenSign);
    EXPECT_TRUE(game->IsPaused());
    // A sign that goes while its window is up leaves the window with nothing to write to.
    auto* window = static_cast<SignDialog*>(game->GetDialog(Game::kSlotSign));
    window->SetText(u"new");
    // From here on the sign pointer must not be used; the window has to notice the loss by itself,
    // and GetSign then gives null.
    game->GetWorld()->ClearContents();
    EXPECT_EQ(window->GetSign(), nullptr);
    // Even "ok" with a new text is harmless now: the window closes and play goes on, with no sign
    // to write to.
    window->SetResult(HashString("ok"));
    game->Update(kSignFrame);
    EXPECT_EQ(game->GetScreenState(), Game::kScreenPlay);
    EXPECT_EQ(game->GetDialog(Game::kSlotSign), nullptr);
    // The sign state without its window is free play.
    game->SetScreenState(Game::kScreenSign);
    game->Update(kSignFrame);
    EXPECT_EQ(game->GetScreenState(), Game::kScreenPlay);
}

TEST_F(GameSignsTest, OnlyTheSignsAtTheCellGetTheNewTextMark)
{
    Game* game = SignGame();
    SignEntity* first = Place(game, 1, u"a");
    SignEntity* second = Place(game, 1, u"b");
    SignEntity* elsewhere = Place(game, 2, u"c");
    SignEntity* gone = Place(game, 1, u"d");
    // This sign stands at the marked cell but has vanished, so being at the right cell is not
    // enough to get the mark.
    gone->Vanish();
    game->MarkSignsAtCell(CellPos{1, 0});
    EXPECT_TRUE(first->HasNewTextMark());
    EXPECT_TRUE(second->HasNewTextMark());
    EXPECT_FALSE(elsewhere->HasNewTextMark());
    EXPECT_FALSE(gone->HasNewTextMark());
    // A cell outside the three-cell world has no signs to mark, and the call has to return
    // quietly.
    game->MarkSignsAtCell(CellPos{-5, 40});
}

TEST_F(GameSignsTest, TheSignsRecordHoldsItsTextAndCountersBeforeTheEntitysRecord)
{
    Game* game = SignGame();
    SignEntity* sign = Place(game, 2, u"Ab");
    sign->SetUseCount(7);
    sign->SetIdleCount(3);
    testsupport::MemoryByteStream stream;
    sign->SaveState(stream);
    const std::vector<uint8_t>& bytes = stream.Bytes();
    // The text "Ab" leads and the use count 7 and the idle count 3 close this part. What follows
    // is the entity's own record, whose bytes are checked just through the round trip below.
    const std::vector<uint8_t> head = {3, 0, 0, 0, 'A', 0, 0, 0, 'b', 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 3, 0, 0, 0};
    ASSERT_GT(bytes.size(), head.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(head.size())), head);

    // Placed at another cell with a blank text and fresh counters, so every match below must come
    // from the record, the cell included.
    SignEntity* loaded = Place(game, 0, u" ");
    testsupport::MemoryByteStream in(bytes);
    ASSERT_TRUE(loaded->LoadState(in));
    EXPECT_EQ(loaded->GetText(), u"Ab");
    EXPECT_EQ(loaded->GetShownText(), u"Ab");
    EXPECT_EQ(loaded->GetUseCount(), 7);
    EXPECT_EQ(loaded->GetIdleCount(), 3);
    EXPECT_EQ(loaded->GetCellPos(), sign->GetCellPos());
    testsupport::MemoryByteStream again;
    loaded->SaveState(again);
    EXPECT_EQ(again.Bytes(), bytes) << "save, load, save gives the same bytes";

    // A record cut anywhere fails to load.
    for (size_t size : {size_t{2}, size_t{10}, head.size() - 1, bytes.size() - 1})
    {
        // The first two sizes end inside the sign's own part, the third is one byte short of its
        // end, and the last lacks just the final byte of the whole record. Each attempt gets a new
        // sign, so a half-read one is never loaded twice.
        testsupport::MemoryByteStream cut(
            std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size)));
        EXPECT_FALSE(Place(game, 0, u" ")->LoadState(cut)) << size;
    }
}
} // namespace

namespace
{
TEST_F(GameSignsTest, AWorldClickPlacesAChosenSignOrOpensTheWindowOfOneStandingThere)
{
    Game* game = SignGame();
    const auto click = [&](int32_t x) {
        const vec2i p = Centre(x, 0);
        return game->OnWorldClick(static_cast<float>(p.x), static_cast<float>(p.y), true);
    };
    // The HUD's sign choice: the next click places a sign with a blank text and asks for it, once.
    game->GetHud()->SetPlacingSign(true);
    EXPECT_TRUE(click(2));
    // The choice is used up by the click that places the sign; if it stayed set, the next click
    // would place another.
    EXPECT_FALSE(game->GetHud()->IsPlacingSign());
    const std::vector<ItemEntity*> placed = game->GetWorld()->FindEntitiesAtCell(CellPos{2, 0});
    ASSERT_EQ(placed.size(), 1u);
    auto* sign = dynamic_cast<SignEntity*>(placed.front());
    ASSERT_NE(sign, nullptr);
    EXPECT_EQ(sign->GetText(), u" ");
    EXPECT_EQ(game->GetScreenState(), Game::kScreenSign);

    // An existing sign: a click on its cell opens its window and places nothing.
    game->SetScreenState(Game::kScreenPlay);
    // The window was never answered, so the state and the pause are put back by hand. The sign
    // state seen after the next click can then come from that click alone.
    game->SetPaused(false);
    EXPECT_TRUE(click(2));
    EXPECT_EQ(game->GetScreenState(), Game::kScreenSign);
    EXPECT_EQ(game->GetWorld()->FindEntitiesAtCell(CellPos{2, 0}).size(), 1u);
}

TEST_F(GameSignsTest, TheClickCatcherIsAskedAfterTheSignsAndBeforeOrders)
{
    Game* game = SignGame();
    const auto click = [&](int32_t x) {
        const vec2i p = Centre(x, 0);
        return game->OnWorldClick(static_cast<float>(p.x), static_cast<float>(p.y), true);
    };
    // A catcher whose listener covers the whole world.
    GameObjectManager* manager = GameObjectManager::Instance();
    auto* catcher = new ClickCatcherBehaviour();
    (new GameObject(true, false))->AddComponent(catcher);
    auto* listening = new GameObject(true, false);
    // The rectangle is set by hand on the next line, so it must not be derived from the transform.
    listening->SetSizeFollowsTransform(false);
    listening->GetSizeRect().SetMinMax(vec2f(-1000.0f, -1000.0f), vec2f(1000.0f, 1000.0f));
    auto* listener = new CountingListener();
    listening->AddComponent(listener);
    manager->Update(0.01f);
    // Makes sure the listener is known to the catcher; without that, the zero clicks expected
    // further down would prove nothing.
    ASSERT_EQ(catcher->GetListenerCount(), 1u);
    Place(game, 1, u"gate");

    // The sign at its cell comes first: its window opens.
    EXPECT_TRUE(click(1));
    EXPECT_EQ(game->GetScreenState(), Game::kScreenSign);
    // The listener's rectangle covers this cell too, so a count of zero shows that the sign was
    // served first.
    EXPECT_EQ(listener->clicks, 0);
    game->SetScreenState(Game::kScreenPlay);
    game->SetPaused(false);
    // Elsewhere the catcher takes the click before it becomes an order or a menu.
    EXPECT_TRUE(click(0));
    EXPECT_EQ(listener->clicks, 1);
    EXPECT_EQ(game->GetScreenState(), Game::kScreenPlay);
    // A click taken by the catcher goes no further: no task is made from it and no menu opens.
    EXPECT_TRUE(AIManager::Instance()->GetTasks().empty());
    EXPECT_EQ(game->GetActionMenu(), nullptr);
}
} // namespace

TEST_F(GameSignsTest, TheMarksListPagesJumpsAndForgetsUnusedMarks)
{
    Game* game = SignGame();
    FastPanelDialog* hud = game->GetHud();
    std::vector<SignEntity*> signs;
    for (int i = 0; i < 7; ++i)
        signs.push_back(Place(game, i % 3, u"m"));
    // Six of the seven signs remain, which still fit on one page; the seventh mark is what starts
    // the second page.
    signs[6]->SetSkipped(true);
    hud->RebuildMarksList();
    EXPECT_EQ(hud->GetMarks().size(), 6u) << "a skipped sign is left out";
    EXPECT_EQ(hud->GetMarksPageCount(), 1);
    signs[6]->SetSkipped(false);
    hud->RebuildMarksList();
    EXPECT_EQ(hud->GetMarksPageCount(), 2) << "seven marks make two pages";

    // The most used mark comes first; a jump uses the mark of the button on the shown page.
    signs[4]->SetUseCount(3);
    hud->SortMarks();
    ASSERT_EQ(hud->GetMarks().front(), signs[4]);
    // Buttons count from 1, so this uses the front mark, raising its uses from 3 to 4, while a
    // mark that was not chosen, such as that of signs[0], grows idle by one.
    hud->JumpToMark(1);
    EXPECT_EQ(signs[4]->GetUseCount(), 4);
    EXPECT_EQ(signs[0]->GetIdleCount(), 1);
    hud->JumpToMark(9);
    EXPECT_EQ(signs[4]->GetUseCount(), 4) << "no ninth mark on the first page";

    // A used mark that waits through 20 other jumps forgets its uses.
    signs[2]->SetUseCount(1);
    // Set back to zero so that the twenty jumps below are the whole wait, without the jump already
    // made above.
    signs[2]->SetIdleCount(0);
    hud->SortMarks();
    // With 4 uses against 1, signs[4] stays in front and takes each jump, while signs[2] waits one
    // jump longer every time. At the twentieth both of its counters fall to zero.
    for (int jump = 0; jump < 20; ++jump)
        hud->JumpToMark(1);
    EXPECT_EQ(signs[2]->GetUseCount(), 0);
    EXPECT_EQ(signs[2]->GetIdleCount(), 0);
    // The 4 uses it had plus the 20 jumps make 24.
    EXPECT_GE(signs[4]->GetUseCount(), 24) << "the first mark took every jump";
}
