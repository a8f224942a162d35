// World input of the running game: orders toggled by drags and clicks, the drag kind fixed at the
// press, the build selection, pointer samples, the camera's pan, and world clicks.
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/BaseMob.h"
#include "Source/Game/creatures/PyramidSpawnerEntity.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/environment/FireManager.h"
#include "Source/Game/hud/ActionMenu.h"
#include "Source/Game/hud/Dialog.h"
#include "Source/Game/hud/Helper.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/render/AnimationContainer.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/saves/GameSettings.h"
#include "Source/Game/world/BlockType.h"
#include "Tarnex/src/Event/EngineEvent.h"
#include "tests/Game/app/PaintedGameTest.h"
#include "tests/framework/AppTestSupport.h"

namespace
{
using GameInputTest = gametest::PaintedGameTest;

// The kind is read from the press cell and holds until the release. In the row xxwxw. cells 0, 1
// and 3 have a rock in front, cells 2 and 4 only a wall, and cell 5 nothing. A drag from cell 0
// therefore orders 0, 1 and 3 and skips the walls; a drag from cell 2 orders 2 and 4 and skips the
// rock at 3. Cell 5 is passed both times and never ordered.
TEST_F(GameInputTest, ADragFixesItsKindAtThePressAndTogglesOnlyCellsOfThatKind)
{
    struct Case
    {
        const char* description;
        int32_t startX;
        std::string ordered;
    };
    const Case cases[] = {
        {"from a rock: only cells with a front block", 0, "DD.D.."},
        {"from an empty wall cell: only walls without a front block", 2, "..W.W."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.description);
        Game* game = Paint({"......", "xxwxw."});
        Touch(Tarnex::kPointerRightDown, c.startX, 1);
        for (int32_t x = c.startX; x < 6; ++x)
            Touch(Tarnex::kPointerDrag, x, 1);
        Touch(Tarnex::kPointerRightUp, 5, 1);
        EXPECT_EQ(Orders(), (std::vector<std::string>{"......", c.ordered}));
        EXPECT_FALSE(game->IsOrderDrag());
        // The next case paints the same cells again. Orders left over from this one would be
        // toggled off instead of on.
        gametest::ReleaseGameSingletons();
    }
}

// Toggling is tied to entering a cell, not to receiving an event, so a pointer that trembles
// inside one cell does not switch its order on and off.
TEST_F(GameInputTest, PassingACellTwiceInARowTogglesItOnceAndReenteringTogglesItAgain)
{
    Paint({"###"});
    Touch(Tarnex::kPointerRightDown, 0, 0);
    Touch(Tarnex::kPointerDrag, 1, 0);
    Touch(Tarnex::kPointerDrag, 1, 0);
    // The press alone orders nothing. The first move into cell 1 toggles cells 0 and 1, and the
    // second move there is ignored.
    EXPECT_EQ(Orders(), (std::vector<std::string>{"DD."})) << "the press cell with the first cell reached";
    Touch(Tarnex::kPointerDrag, 2, 0);
    Touch(Tarnex::kPointerDrag, 1, 0);
    // Cell 2 is switched on, then coming back to cell 1 switches its order off.
    EXPECT_EQ(Orders(), (std::vector<std::string>{"D.D"}));
    Touch(Tarnex::kPointerDrag, 0, 0);
    EXPECT_EQ(Orders(), (std::vector<std::string>{"..D"})) << "re-entering the press cell toggles it again";
    EXPECT_EQ(OrderedMarks(0), "...") << "an order sets no mark; only a hold marks its cell";
}

// A drag marks the cell it started on, whether its first move stays in that cell or has already
// left it (a quick move, or a pointer that jumps); in either case the press cell is toggled once.
TEST_F(GameInputTest, ADragMarksItsPressCellHoweverFarItsFirstMoveGoes)
{
    struct Case
    {
        const char* description;
        std::vector<int32_t> moves;
        std::string ordered;
    };
    // In the jump case cell 1 gets no order, because the cells between two events are not filled
    // in. In the last case the move to cell 1 toggles cells 0 and 1, and the move back takes the
    // order at cell 0 away again, which leaves only cell 1.
    const Case cases[] = {
        {"a first move inside the press cell", {0, 1, 2}, "DDD."},
        {"a first move one cell away", {1, 2}, "DDD."},
        {"a first move that jumps two cells", {2, 3}, "D.DD"},
        {"a move back into the press cell", {1, 0}, ".D.."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.description);
        Paint({"####"});
        Touch(Tarnex::kPointerRightDown, 0, 0);
        for (int32_t x : c.moves)
            Touch(Tarnex::kPointerDrag, x, 0);
        // The release comes at the cell of the last move and must not toggle it once more, or that
        // cell's order would be lost.
        Touch(Tarnex::kPointerRightUp, c.moves.back(), 0);
        EXPECT_EQ(Orders(), (std::vector<std::string>{c.ordered}));
        gametest::ReleaseGameSingletons();
    }
}

TEST_F(GameInputTest, ToggingACellTwiceChangesNothing)
{
    Game* game = Paint({"#w"});
    World* world = game->GetWorld();
    const uint16_t before = world->GetCellFlags(0, 0);
    // The press is needed only to fix the drag kind. Without one the kind is none and
    // ToggleCellOrder makes no order.
    Touch(Tarnex::kPointerRightDown, 0, 0);
    ASSERT_NE(game->ToggleCellOrder(CellPos{0, 0}, false), nullptr);
    EXPECT_EQ(world->GetCellFlags(0, 0), before) << "a ready order sets no mark";
    // Null is the answer for an order taken back as well as for one refused, so the empty task
    // list below is what tells them apart.
    EXPECT_EQ(game->ToggleCellOrder(CellPos{0, 0}, false), nullptr);
    EXPECT_TRUE(AIManager::Instance()->GetTasks().empty());
    EXPECT_EQ(world->GetCellFlags(0, 0), before);
}

// A click has no move that could toggle the press cell, so the release does it. After a drag the
// release must leave the cells alone, since the moves have dealt with them.
TEST_F(GameInputTest, ARightClickWithoutMovingTogglesExactlyOneCell)
{
    Paint({"###"});
    Touch(Tarnex::kPointerRightDown, 1, 0);
    Touch(Tarnex::kPointerRightUp, 1, 0);
    EXPECT_EQ(Orders(), (std::vector<std::string>{".D."}));
    // A press, a move and a release toggle the press cell and the cells touched while moving.
    Touch(Tarnex::kPointerRightDown, 0, 0);
    Touch(Tarnex::kPointerDrag, 2, 0);
    Touch(Tarnex::kPointerRightUp, 2, 0);
    // The second gesture adds cells 0 and 2. It jumps over cell 1, which keeps the order of the
    // first click.
    EXPECT_EQ(Orders(), (std::vector<std::string>{"DDD"}));
}

// Fire takes precedence over the drag kind. The first toggle clears the dig job that is already
// there, the second makes an extinguish job, and the third removes that again.
TEST_F(GameInputTest, ABurningCellTogglesBetweenAnExtinguishJobAndNoJobs)
{
    Game* game = Paint({"#."});
    AIManager* jobs = AIManager::Instance();
    FireManager::Instance()->SetBurning(CellPos{0, 0}, true);
    jobs->AddDigTask(CellPos{0, 0});
    Touch(Tarnex::kPointerRightDown, 1, 0); // a wall drag: the kind does not matter on fire
    // Null here means that the existing dig job was removed and nothing put in its place.
    EXPECT_EQ(game->ToggleCellOrder(CellPos{0, 0}, true), nullptr);
    EXPECT_TRUE(jobs->GetTasks().empty());
    CharTask* task = game->ToggleCellOrder(CellPos{0, 0}, true);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->GetType(), CharTask::kExtinguish);
    EXPECT_TRUE(task->IsNewMark());
    // The gesture's end clears the marks of the jobs it made.
    Touch(Tarnex::kPointerRightUp, 1, 0);
    // The task outlives the gesture and only its new mark goes. The release also counts as a click
    // on the press cell, but that cell is empty and gets no order.
    EXPECT_FALSE(task->IsNewMark());
    EXPECT_EQ(game->ToggleCellOrder(CellPos{0, 0}, false), nullptr);
    EXPECT_TRUE(jobs->GetTasks().empty());
}

TEST_F(GameInputTest, AnotherJobAtTheCellIsLeftAsItIs)
{
    Game* game = Paint({"#"});
    AIManager* jobs = AIManager::Instance();
    // A job that is no dig job (an extinguish job of a fire that went out).
    CharTask* other = jobs->AddExtinguishTask(CellPos{0, 0});
    Touch(Tarnex::kPointerRightDown, 0, 0);
    // The job that is already there comes back unchanged, so a non-null result does not prove that
    // a new order was made.
    EXPECT_EQ(game->ToggleCellOrder(CellPos{0, 0}, true), other);
    EXPECT_EQ(jobs->GetTasks().size(), 1u);
}

// A left drag is an order drag only while shift is held. The key is checked when a move arrives,
// so letting go of shift has no effect until the next event.
TEST_F(GameInputTest, ReleasingShiftEndsAShiftLeftOrderDragAtTheNextMove)
{
    Game* game = Paint({"###"});
    engInput::Instance()->shift = 1;
    Touch(Tarnex::kPointerLeftDown, 0, 0);
    EXPECT_TRUE(game->IsOrderDrag());
    Touch(Tarnex::kPointerDrag, 1, 0);
    engInput::Instance()->shift = 0;
    // This move first toggles cell 2 and then ends the gesture, in that order; ending it first
    // would leave the result at DD.
    Touch(Tarnex::kPointerDrag, 2, 0);
    EXPECT_FALSE(game->IsOrderDrag());
    // The move that ended the gesture still toggled its cell.
    EXPECT_EQ(Orders(), (std::vector<std::string>{"DDD"}));
}

TEST_F(GameInputTest, AfterAShiftLeftClickThePlainLeftDragPansAndMarksNothing)
{
    Game* game = Paint({"###", "###"});
    engInput::Instance()->shift = 1;
    Touch(Tarnex::kPointerLeftDown, 0, 0);
    Touch(Tarnex::kPointerLeftUp, 0, 0);
    engInput::Instance()->shift = 0;
    EXPECT_FALSE(game->IsOrderDrag()) << "the gesture ends with its button";
    // The orders after the shift click are the baseline: the plain drag below must neither add to
    // them nor take any away.
    const std::vector<std::string> marked = Orders();
    // A plain left drag from another cell: a pan, no order on the cell it starts on or passes
    // (its release, with no time passing here, would still count as a click).
    Touch(Tarnex::kPointerLeftDown, 1, 1);
    Touch(Tarnex::kPointerDrag, 1, 1);
    Touch(Tarnex::kPointerDrag, 2, 1);
    EXPECT_EQ(Orders(), marked) << "the drag marks nothing";
    EXPECT_FALSE(game->IsOrderDrag());
}

// The press and the release are both sent under each condition, so a complete click is tried while
// loading and again on the slots screen. The cell holds a rock, which a click in play would order.
TEST_F(GameInputTest, EventsWhileLoadingOrWithoutPlayAreDropped)
{
    Game* game = Paint({"#"});
    game->SetLoading(true);
    Touch(Tarnex::kPointerRightDown, 0, 0);
    Touch(Tarnex::kPointerRightUp, 0, 0);
    EXPECT_TRUE(AIManager::Instance()->GetTasks().empty());
    game->SetLoading(false);
    game->SetScreenState(Game::kScreenSlots);
    Touch(Tarnex::kPointerRightDown, 0, 0);
    Touch(Tarnex::kPointerRightUp, 0, 0);
    EXPECT_TRUE(AIManager::Instance()->GetTasks().empty());
}

TEST_F(GameInputTest, ALeftDragPansTheCameraAndLeavesItsVelocity)
{
    Game* game = Paint({"#...", "...."});
    World* world = game->GetWorld();
    // The test sets the clock by hand, because the fling velocity is distance over the time
    // between two pointer events.
    engine.totalTime = 1.0f;
    game->OnTouch(Tarnex::kPointerLeftDown, 5, 5);
    engine.totalTime = 1.1f;
    game->OnTouch(Tarnex::kPointerDrag, 25, 5); // starts the pan: a step but no sample yet
    EXPECT_TRUE(game->IsCameraDrag());
    EXPECT_TRUE(game->GetPointerSamples().empty());
    engine.totalTime = 1.2f;
    game->OnTouch(Tarnex::kPointerDrag, 35, 5);
    // The scroll holds both steps, 20 px from the move that began the pan and 10 px from the next,
    // although only the second one became a sample.
    EXPECT_EQ(world->GetPendingScroll(), vec2f(30.0f, 0.0f));
    ASSERT_EQ(game->GetPointerSamples().size(), 1u);
    EXPECT_FLOAT_EQ(game->GetFlingVelocity().x, 100.0f); // 10 px over 0.1 s
    game->OnTouch(Tarnex::kPointerLeftUp, 35, 5);
    EXPECT_FALSE(game->IsCameraDrag());
    // A press while the camera glides faster than 200 px/s is no click and stops the glide.
    game->SetFlingVelocity(vec2f(300.0f, 0.0f));
    // The press is on the rock at cell 0, where an ordinary click would leave a dig order. The
    // empty task list below shows that this one only stopped the glide.
    Touch(Tarnex::kPointerLeftDown, 0, 0);
    EXPECT_EQ(game->GetFlingVelocity(), vec2f(0.0f, 0.0f));
    Touch(Tarnex::kPointerLeftUp, 0, 0);
    EXPECT_TRUE(AIManager::Instance()->GetTasks().empty());
}

TEST_F(GameInputTest, ALeftClickOnABlockOrdersItsDigAndASecondCancelsIt)
{
    Game* game = Paint({"#w."});
    Touch(Tarnex::kPointerLeftDown, 0, 0);
    Touch(Tarnex::kPointerLeftUp, 0, 0);
    Touch(Tarnex::kPointerLeftDown, 1, 0);
    Touch(Tarnex::kPointerLeftUp, 1, 0);
    EXPECT_EQ(Orders(), (std::vector<std::string>{"DW."}));
    const vec2f rock(static_cast<float>(Centre(0, 0).x), static_cast<float>(Centre(0, 0).y));
    // The same path as a mouse click, called directly with the screen point at the centre of the
    // cell. The rock already has its order, so this click takes it back.
    EXPECT_TRUE(game->OnWorldClick(rock.x, rock.y, true));
    EXPECT_EQ(Orders(), (std::vector<std::string>{".W."}));
    // Paused or in the portal passage a click does nothing.
    game->SetPaused(true);
    // The rock has no order at this point, so a click that got through while paused would show up
    // as a new D.
    EXPECT_FALSE(game->OnWorldClick(rock.x, rock.y, true));
    EXPECT_EQ(Orders(), (std::vector<std::string>{".W."}));
}

// The selection is an unordered list: removing a cell moves the last one into its place, so
// nothing may rely on the order in which the cells were chosen.
TEST_F(GameInputTest, TheSelectionTogglesCellsAndMovesTheLastIntoAGap)
{
    Game* game = Paint({"...."});
    game->SetSelectionMode(1);
    // The lambda captures the game pointer by reference, so after the second Paint it reads
    // through the pointer assigned there.
    auto cells = [&]() {
        std::string out;
        for (const Game::SelectedCell& c : game->GetSelectedCells())
            out += std::to_string(c.x);
        return out;
    };
    game->ToggleSelectedCell(CellPos{0, 0}, 0);
    game->ToggleSelectedCell(CellPos{0, 0}, 0);
    EXPECT_EQ(cells(), "");
    for (int32_t x : {0, 1, 2})
        game->ToggleSelectedCell(CellPos{x, 0}, 0);
    // The list is 0, 1, 2. Taking out cell 0 puts cell 2 in its slot, which gives 2, 1.
    game->ToggleSelectedCell(CellPos{0, 0}, 0);
    EXPECT_EQ(cells(), "21");
    // A block of the normal draw layer counts as no block; a spell is never placed; mode 2 takes
    // only cells whose front block draws above the normal layer.
    Paint({"#..."});
    // Painting again without releasing the singletons leaves the selection as it was, so the calls
    // below start from 2, 1 and not from an empty list.
    game = Game::Instance();
    game->ToggleSelectedCell(CellPos{0, 0}, 0);
    game->ToggleSelectedCell(CellPos{1, 0}, 1);
    game->SetSelectionMode(2);
    game->ToggleSelectedCell(CellPos{2, 0}, 0);
    // Only cell 0 was added. Cells 1 and 2 were selected already, so if either of the last two
    // calls had been accepted it would have removed its cell.
    EXPECT_EQ(cells(), "210");
}

// Eleven samples from 1 to 11 go in and the oldest falls out. What remains, 2 to 11, adds up to
// 65, and 65 / 10 = 6.5.
TEST_F(GameInputTest, PointerSamplesKeepTheLastTenAndTheirMean)
{
    Game* game = Paint({"."});
    EXPECT_EQ(game->AveragePointerSample(), vec2f(0.0f, 0.0f));
    for (int i = 1; i <= 11; ++i)
        game->AddPointerSample(vec2f(static_cast<float>(i), 0.0f));
    ASSERT_EQ(game->GetPointerSamples().size(), 10u);
    EXPECT_EQ(game->GetPointerSamples().front(), vec2f(2.0f, 0.0f));
    EXPECT_EQ(game->AveragePointerSample(), vec2f(6.5f, 0.0f));
    // A quarter turn from the x axis to the y axis, in radians.
    EXPECT_FLOAT_EQ(VectorAngle(vec2i(1, 0), vec2i(0, 1)), 1.5707964f);
}
TEST_F(GameInputTest, EachHeldOrderIsFramedInTheJobMarkLayerOfItsCell)
{
    Game* game = Paint({"#w.."});
    game->ToggleCellOrder(CellPos{0, 0}, false); // the drag kind is none: nothing
    Touch(Tarnex::kPointerRightDown, 0, 0);
    Touch(Tarnex::kPointerRightUp, 0, 0);
    Touch(Tarnex::kPointerRightDown, 1, 0);
    Touch(Tarnex::kPointerRightUp, 1, 0);
    ASSERT_EQ(AIManager::Instance()->GetTasks().size(), 2u);
    // An active order shows the world's dig mark (an effect); one held without its marker a frame.
    for (const Ref<CharTask>& task : AIManager::Instance()->GetTasks())
        task->active = task->keepMarker = 0;
    // Takes the place of the test's engine and counts the lines drawn, so frames can be checked
    // without a picture.
    struct LineCounter : gametest::ConsoleEngine
    {
        void DrawLine(float, float, float, float) override { ++lines; }
        int lines = 0;
    } counter;
    engSetEngine(&counter);
    Render::Instance()->DrawLayers(0, Render::kLastLayer, game->GetWorld());
    // Four lines a frame, one frame an order.
    EXPECT_EQ(counter.lines, 8);
    // An ordinary front block is framed above its blocks' layer, a cell with only a wall below.
    for (const auto& [layer, lines] : {std::pair{14, 4}, std::pair{76, 0}, std::pair{82, 4}})
    {
        // The counter adds up over calls, so it starts again for each layer. The four lines in
        // layer 14 and the four in layer 82 make up the eight counted over all layers.
        counter.lines = 0;
        Render::Instance()->DrawLayers(layer, layer, game->GetWorld());
        EXPECT_EQ(counter.lines, lines) << "layer " << layer;
    }
    // The counter is a local object. The engine pointer has to go back to the fixture's engine
    // before the counter is destroyed, or later drawing would use a dead object.
    engSetEngine(&engine);
}

TEST_F(GameInputTest, ACreatureIsSelectedByItsNetworkIdOnlyWhenItFights)
{
    Game* game = Paint({"."});
    Worker dwarf; // a creature of the combat layer too
    dwarf.SetIdentity(new BaseIdentifierItem(5));
    BaseMob mob;
    mob.SetIdentity(new BaseIdentifierItem(6));
    BaseMob inactive;
    inactive.SetIdentity(new BaseIdentifierItem(7));
    // Fighters join the registry when they are made; this one has left it.
    EnemyManager::Instance()->RemoveActive(&inactive);
    // The dwarf is entered by hand, so that its id can be found among the active creatures like
    // that of the mob.
    EnemyManager::Instance()->AddActive(&dwarf);
    EnemyManager::Instance()->AddActive(&mob);
    struct Case
    {
        uint64_t id;
        GameObject* selected;
    };
    // The cases build on each other. An id that finds nobody leaves the selection alone: 7 keeps
    // the dwarf chosen by 5, and 99 keeps the mob chosen by 6.
    for (const Case& c : {Case{5, &dwarf}, Case{7, &dwarf}, Case{6, &mob}, Case{99, &mob}})
    {
        game->SelectCreatureById(c.id);
        EXPECT_EQ(game->GetHud()->GetSelectedCharacter(), c.selected) << c.id;
    }
    // The registry is a singleton and these creatures are locals, so they leave it before they go
    // out of scope.
    EnemyManager::Instance()->RemoveActive(&dwarf);
    EnemyManager::Instance()->RemoveActive(&mob);
}

// Placing a sign needs an item type with the sign property and a cell inside the world. If either
// is missing the result is null and no entity is added.
TEST_F(GameInputTest, ASignIsPlacedWhereTheWorldHasASignItem)
{
    Game* game = Paint({"..."});
    EXPECT_EQ(game->PlaceSign(CellPos{1, 0}, u"hello"), nullptr) << "no sign item";
    dir.Write("data/items.xml", R"(<items><item name="signpost" properties="sign"/></items>)");
    game->GetWorld()->LoadItems(String("data/items.xml"));
    const size_t before = game->GetWorld()->GetItemEntities().size();
    // The world is three cells wide, so column 5 lies outside it.
    EXPECT_EQ(game->PlaceSign(CellPos{5, 0}, u"outside"), nullptr);
    ItemEntity* sign = game->PlaceSign(CellPos{1, 0}, u"hello");
    ASSERT_NE(sign, nullptr);
    EXPECT_TRUE(sign->HasProperty(Prop_sign));
    EXPECT_EQ(game->GetWorld()->FindItemEntityAt(CellPos{1, 0}, Prop_sign), sign);
    // Exactly one more than before, so the refused placement outside the world left no entity
    // behind.
    EXPECT_EQ(game->GetWorld()->GetItemEntities().size(), before + 1);
}

TEST_F(GameInputTest, TakingADwarfUnderControlLetsThePreviousOneGo)
{
    Game* game = Paint({"."});
    Worker first;
    Worker second;
    game->SelectWorker(&first);
    EXPECT_TRUE(first.IsControlled());
    game->SelectWorker(&second);
    EXPECT_FALSE(first.IsControlled());
    EXPECT_TRUE(second.IsControlled());
    EXPECT_EQ(game->GetSelectedWorker(), &second);
    // Selecting is not a toggle: choosing the dwarf already in control must not let it go.
    game->SelectWorker(&second); // again: stays in control
    EXPECT_TRUE(second.IsControlled());
    game->SelectWorker(nullptr);
    EXPECT_FALSE(second.IsControlled());
    EXPECT_EQ(game->GetSelectedWorker(), nullptr);
}

TEST_F(GameInputTest, ADwarfNearAClosedPyramidRefusesControlAndCountsAsNone)
{
    // Written before Paint, so the rock that Paint puts down already carries the pyramid property.
    dir.Write("data/blocks.xml", R"(<blocks><block name="rock" properties="pyramid_block"/>)"
                                 R"(<block name="wall" draw_layer="back"/></blocks>)");
    Game* game = Paint({"...#......", "...#......"});
    Ref<PyramidSpawnerEntity> pyramid(new PyramidSpawnerEntity());
    pyramid->SetArea({2, 0, 2, 2});
    Worker first;
    // Column 9 is six away from the stone in column 3, far enough for the dwarf to be taken under
    // control. The other dwarf, in column 0, is three away.
    first.SetCell(9, 1);
    game->SelectWorker(&first);
    ASSERT_TRUE(first.IsControlled());
    Worker near;
    near.SetCell(0, 1);
    // The refusal still ends the previous selection. Afterwards no dwarf is selected, so a caller
    // cannot assume that the old one stays in control.
    game->SelectWorker(&near);
    EXPECT_FALSE(near.IsControlled()) << "3 columns from the pyramid's stone";
    EXPECT_EQ(game->GetSelectedWorker(), nullptr);
    EXPECT_FALSE(first.IsControlled()) << "the previous dwarf is let go";
    ASSERT_FALSE(Helper::Instance()->GetHints().empty());
    // The player is told of the refusal by a hint, which is the last one in the helper's list.
    EXPECT_EQ(Helper::Instance()->GetHints().back().text, "NoMagicPyramide");
    // Called for its effect, not its result: from here on the pyramid counts as open and no longer
    // blocks control.
    pyramid->CanBeCrashed();
    game->SelectWorker(&near);
    EXPECT_TRUE(near.IsControlled()) << "an open pyramid lets it be";
    game->SelectWorker(nullptr);
}

// While a dwarf is under control, clicks become jobs for that dwarf. A click on a block gives it a
// dig job, and a click on a free cell with a resource chosen gives it a build job.
TEST_F(GameInputTest, TheSelectedDwarfDigsTheClickedCellAndPlacesTheChosenResource)
{
    Game* game = Paint({"..", "##"});
    // The rock yields stone when dug.
    BlockType* type = game->GetWorld()->GetBlockType(game->GetWorld()->FindBlockTypeIndex(HashString("rock")));
    ASSERT_NE(type, nullptr);
    type->firstDropResourceIndex = 0;
    Worker dwarf;
    dwarf.SetCell(0, 0);
    game->SelectWorker(&dwarf);
    const vec2i rock = Centre(1, 1);
    EXPECT_TRUE(game->OnWorldClick(static_cast<float>(rock.x), static_cast<float>(rock.y), true));
    ASSERT_NE(dwarf.GetTask(), nullptr) << "the dwarf beside the rock digs it";
    EXPECT_EQ(dwarf.GetTask()->GetType(), CharTask::kDig);
    EXPECT_EQ(dwarf.GetTask()->GetCell(), (CellPos{1, 1}));
    // The dig job has to go first, so that the task checked after the next click can only be the
    // build job.
    AIManager::Instance()->RemoveTask(dwarf.GetTask());

    game->GetWorld()->GetResource(0)->SetStockCount(2);
    game->GetHud()->SetSlot(0, 0);
    game->GetHud()->SetChosenSlot(0);
    const vec2i free = Centre(1, 0);
    EXPECT_TRUE(game->OnWorldClick(static_cast<float>(free.x), static_cast<float>(free.y), true));
    ASSERT_NE(dwarf.GetTask(), nullptr) << "the dwarf places the resource itself";
    EXPECT_EQ(dwarf.GetTask()->GetType(), CharTask::kBuild);
    // The unit leaves the stock as soon as the job is given, 2 - 1 = 1, before the dwarf has built
    // anything.
    EXPECT_EQ(game->GetWorld()->GetResource(0)->GetStockCount(), 1);
    AIManager::Instance()->RemoveTask(dwarf.GetTask());
    // The dwarf is a local object, so the game must let go of it before the test ends.
    game->SelectWorker(nullptr);
}

TEST_F(GameInputTest, APressOnADialogNeverReachesTheWorld)
{
    // A shown dialog that takes every pointer event.
    struct Modal : Dialog
    {
        Modal() : Dialog(String("modal")) {}
        // The comma expression counts the event and then returns true, which marks it as taken.
        bool OnPointer(int32_t, int32_t, int32_t) override { return ++taken, true; }
        int taken = 0;
    };
    Game* game = Paint({"##"});
    // A selected cell and an open menu are set up first, because a press that a dialog takes must
    // clear both even though the world never sees it.
    game->SetSelectionMode(1);
    game->ToggleSelectedCell(CellPos{1, 0}, 0);
    ASSERT_EQ(game->GetSelectedCells().size(), 1u);
    game->SetActionMenu(new ActionMenu());
    Ref<Modal> modal(new Modal());
    modal->SetShown(true);
    Touch(Tarnex::kPointerRightDown, 0, 0);
    Touch(Tarnex::kPointerRightUp, 0, 0);
    // The press and the release both went to the dialog.
    EXPECT_EQ(modal->taken, 2);
    EXPECT_EQ(Orders(), (std::vector<std::string>{".."}));
    EXPECT_FALSE(game->HasActionMenu());
    EXPECT_TRUE(game->GetSelectedCells().empty());
    // Hidden, it lets the world have the events.
    modal->SetShown(false);
    Touch(Tarnex::kPointerRightDown, 0, 0);
    Touch(Tarnex::kPointerRightUp, 0, 0);
    // Still two: a hidden dialog is not asked, so the second click went to the world and ordered
    // the rock.
    EXPECT_EQ(modal->taken, 2);
    EXPECT_EQ(Orders(), (std::vector<std::string>{"D."}));
}
} // namespace

namespace
{
using BuildDragTest = gametest::PaintedGameTest;

// The single item of kind of the open action menu, or null.
const ActionMenu::Item* MenuItem(Game* game, int32_t kind)
{
    // The pointer returned leads into the menu's own list and is good only as long as the menu is.
    // Copy the item before running it.
    const ActionMenu* menu = game->GetActionMenu();
    if (!menu)
        return nullptr;
    for (const ActionMenu::Item& item : menu->GetItems())
        if (item.kind == kind)
            return &item;
    return nullptr;
}

// With a building resource in the chosen slot a drag collects cells instead of giving orders. The
// release opens the menu, and only its item turns the cells into build orders.
TEST_F(BuildDragTest, ADragWithABuildingResourceOffersToBuildAndTheItemOrdersEveryFreeUnit)
{
    Game* game = Paint({"....", "####"});
    World* world = game->GetWorld();
    world->GetResource(0)->SetStockCount(3);
    // Slot 0 holds resource 0 and is the chosen one. Both calls are needed for the drag to count
    // as building.
    game->GetHud()->SetSlot(0, 0);
    game->GetHud()->SetChosenSlot(0);
    // The press cell joins at the first cell the drag reaches beyond it.
    Touch(Tarnex::kPointerRightDown, 0, 0);
    for (int32_t x : {1, 2, 3})
        Touch(Tarnex::kPointerDrag, x, 0);
    EXPECT_EQ(game->GetDragKind(), Game::kDragWall);
    ASSERT_EQ(game->GetSelectedCells().size(), 4u);
    Touch(Tarnex::kPointerRightUp, 3, 0);
    // The release offers the order and keeps the cells for it.
    ASSERT_TRUE(game->HasActionMenu());
    EXPECT_EQ(game->GetActionMenu()->GetItems().size(), 1u);
    const ActionMenu::Item* build = MenuItem(game, ActionMenu::kBuildBlocks);
    ASSERT_NE(build, nullptr);
    EXPECT_EQ(game->GetSelectedCells().size(), 4u);
    // Nothing is ordered yet, since the menu is only an offer.
    EXPECT_EQ(Orders(), (std::vector<std::string>{"....", "...."}));
    // Three units in stock: the fourth cell gets no order; the selection is used up.
    const ActionMenu::Item item = *build;
    game->GetActionMenu()->Execute(item);
    // The cells are served in the order the drag reached them, so the three units go to columns 0
    // to 2 and column 3 gets nothing.
    EXPECT_EQ(Orders(), (std::vector<std::string>{"BBB.", "...."}));
    EXPECT_TRUE(game->GetSelectedCells().empty());
    // Orders reserve their units: 3 in stock less 3 ordered leaves 0 for further orders.
    EXPECT_EQ(AIManager::Instance()->AvailableAmount(0), 0);
}

TEST_F(BuildDragTest, CellsThatTakeNoBlockEmptyTheSelectionWithoutAMenu)
{
    // Empty cells under a work mark: no block may go there, and there is nothing to replace.
    Game* game = Paint({"...", "..."});
    for (int32_t x : {0, 1})
        game->GetWorld()->SetCellFlags(x, 0, CellFlags::kMarked);
    std::vector<Game::SelectedCell> cells{{0, 0, 0}, {1, 0, 0}};
    game->PlaceDragBuild(cells, 0, CellPos{1, 0});
    // An empty list with no menu means that no cell could take the block, so nothing stays
    // selected that the player has no way to act on.
    EXPECT_TRUE(cells.empty());
    EXPECT_FALSE(game->HasActionMenu());
    // An unknown resource offers nothing either.
    cells = {{0, 1, 7}};
    game->PlaceDragBuild(cells, 7, CellPos{0, 1});
    EXPECT_TRUE(cells.empty());
    EXPECT_FALSE(game->HasActionMenu());
}

TEST_F(BuildDragTest, ABlockThatReplacesOffersTheBackThenTheFrontReplacementAndDropsOldOrders)
{
    // Resource 0 builds the rock and resource 1 the brick. Only the second is given stock and used
    // below.
    dir.Write("data/voduv_resources.xml", R"(<resources><resource name="stone" build="rock"/>)"
                                          R"(<resource name="bricks" build="brick"/></resources>)");
    dir.Write("data/blocks.xml", R"(<blocks><block name="rock" properties="can_replace"/>)"
                                 R"(<block name="wall" draw_layer="back" properties="can_replace"/>)"
                                 R"(<block name="brick" properties="can_replace"/></blocks>)");
    Game* game = Paint({"x.", "##"});
    World* world = game->GetWorld();
    world->GetResource(1)->SetStockCount(5);
    AIManager* jobs = AIManager::Instance();
    // This order is here to be cleared: offering a replacement takes back the dig job of the cell
    // before the player has chosen anything.
    jobs->AddDigTask(CellPos{0, 0});
    // The selection is filled directly, without a gesture. The same list is then passed by
    // reference, so PlaceDragBuild works on the game's own cells.
    game->SelectedCells() = {{0, 0, 1}};
    game->PlaceDragBuild(game->SelectedCells(), 1, CellPos{0, 0});
    // The dig order at the cell went; the menu lists the back replacement first.
    EXPECT_EQ(Orders(), (std::vector<std::string>{"..", ".."}));
    ASSERT_TRUE(game->HasActionMenu());
    std::vector<int32_t> kinds;
    for (const ActionMenu::Item& item : game->GetActionMenu()->GetItems())
        kinds.push_back(item.kind);
    // The menu may hold more items than these, but with fewer than two the index 1 used below
    // would run past the end.
    ASSERT_GE(kinds.size(), 2u);
    EXPECT_EQ(kinds[0], ActionMenu::kReplaceBackBlocks);
    EXPECT_EQ(kinds[1], ActionMenu::kReplaceFrontBlocks);
    EXPECT_EQ(game->GetSelectedCells().size(), 1u);
    const ActionMenu::Item front = game->GetActionMenu()->GetItems()[1];
    game->GetActionMenu()->Execute(front);
    EXPECT_EQ(Orders(), (std::vector<std::string>{"R.", ".."}));
    ASSERT_EQ(jobs->GetTasks().size(), 1u);
    // A replacement is a single job that names both sides: the resource to put in and the block to
    // take out, here the rock in front of the wall.
    EXPECT_EQ(jobs->GetTasks()[0]->GetPlaceResource(), 1);
    EXPECT_EQ(jobs->GetTasks()[0]->GetRemoveBlock(), BlockIndex("rock"));
}

// Coal names no block to build, so resource 1 is refused at a cell where resource 0 is then
// accepted. The cell itself is not the reason.
TEST_F(BuildDragTest, OnlyAResourceThatBuildsABlockIsPlaced)
{
    dir.Write("data/voduv_resources.xml", R"(<resources><resource name="stone" build="rock"/>)"
                                          R"(<resource name="coal"/></resources>)");
    Game* game = Paint({"..."});
    game->SetSelectionMode(Game::kDragWall);
    game->ToggleSelectedCell(CellPos{0, 0}, 1);
    EXPECT_TRUE(game->GetSelectedCells().empty());
    game->ToggleSelectedCell(CellPos{0, 0}, 0);
    EXPECT_EQ(game->GetSelectedCells().size(), 1u);
}
} // namespace

namespace
{
using EntityPointerTest = gametest::PaintedGameTest;

// A placed entity that records the pointer events it sees and may take them.
struct Catcher : ItemEntity
{
    bool OnPointer(int32_t kind, int32_t, int32_t) override
    {
        kinds.push_back(kind);
        // The test sets this answer: true keeps the event from the world, false lets it through.
        // The event is recorded either way.
        return takes;
    }
    std::vector<int32_t> kinds;
    bool takes = true;
};

TEST_F(EntityPointerTest, PlacedEntitiesSeeThePointerBeforeTheWorldAndWatchersKnowWhenItIsOverThem)
{
    Game* game = Paint({"####"});
    World* world = game->GetWorld();
    dir.Write("data/items.xml", R"(<items><item name="post"/></items>)");
    world->LoadItems(String("data/items.xml"));
    Ref<Catcher> catcher(new Catcher());
    ASSERT_NE(world->CreateItemEntity(world->GetItems().front().Get(), CellPos{0, 0}, catcher.Get(), -1), nullptr);
    catcher->SetHoverEnabled(true);
    // Taken: no order.
    Touch(Tarnex::kPointerRightDown, 3, 0);
    Touch(Tarnex::kPointerRightUp, 3, 0);
    // The entity stands at cell 0 and the click was at cell 3, so entities are offered pointer
    // events wherever they happen, not just over themselves.
    EXPECT_EQ(catcher->kinds, (std::vector<int32_t>{Tarnex::kPointerRightDown, Tarnex::kPointerRightUp}));
    EXPECT_TRUE(AIManager::Instance()->GetTasks().empty());
    EXPECT_FALSE(catcher->IsHovered());
    Touch(Tarnex::kPointerMove, 0, 0);
    EXPECT_TRUE(catcher->IsHovered());
    // Not taken: the world orders.
    catcher->takes = false;
    Touch(Tarnex::kPointerRightDown, 3, 0);
    Touch(Tarnex::kPointerRightUp, 3, 0);
    // The entity saw this click too but declined it, so the rock at cell 3 got its order.
    EXPECT_EQ(Orders(), (std::vector<std::string>{"...D"}));
    // Over a hidden cell the entities see nothing.
    catcher->takes = true;
    catcher->kinds.clear();
    world->SetCellFlags(2, 0, CellFlags::kHidden);
    Touch(Tarnex::kPointerRightDown, 2, 0);
    Touch(Tarnex::kPointerRightUp, 2, 0);
    // The entity would have taken the events, yet none reached it, so it is the hidden cell that
    // keeps them away. The world still gets them and orders that cell.
    EXPECT_TRUE(catcher->kinds.empty());
    EXPECT_EQ(Orders(), (std::vector<std::string>{"..DD"}));
}
} // namespace

namespace
{
using BuildOrderTest = gametest::PaintedGameTest;

// OrderBuild takes a column, a row and a resource, and works as a toggle for the same resource at
// the same cell.
TEST_F(BuildOrderTest, TheSameBuildOrderTwiceTakesItBackAndStockBoundsTheOrders)
{
    Game* game = Paint({"..", "##"});
    game->GetWorld()->GetResource(0)->SetStockCount(1);
    AIManager* jobs = AIManager::Instance();
    jobs->OrderBuild(0, 0, 0);
    EXPECT_EQ(Orders(), (std::vector<std::string>{"B.", ".."}));
    jobs->OrderBuild(0, 0, 0);
    EXPECT_EQ(Orders(), (std::vector<std::string>{"..", ".."}));
    // One unit: one order.
    jobs->OrderBuild(0, 0, 0);
    jobs->OrderBuild(1, 0, 0);
    // Taking the first order back released its unit, so cell 0 could be ordered again. Cell 1 then
    // finds none left and stays free.
    EXPECT_EQ(Orders(), (std::vector<std::string>{"B.", ".."}));
    // An unknown resource takes the cell's build orders back.
    jobs->OrderBuild(0, 0, 9);
    EXPECT_TRUE(jobs->GetTasks().empty());
}
} // namespace

namespace
{
using TapZoomTest = gametest::PaintedGameTest;

TEST_F(TapZoomTest, OnAMobileDeviceATapFromFarOutGlidesToThePointAndThenZoomsIn)
{
    // Set before the check below, because the device class is what makes the settings report a
    // mobile device.
    engine.ints[ENG_DEVICE_CLASS] = 2;
    RecordingApp app;
    ASSERT_TRUE(GameSettings::IsMobile());
    Game* game = Paint({"........", "........"});
    Scale* scale = Scale::Instance();
    // A live zoom of 0.3 counts as far out, the only state this test covers for a tap that zooms.
    scale->SetZoomEntry(Scale::kLiveZoomIndex, 0.3f);
    scale->SetIndex(Scale::kLiveZoomIndex);
    ASSERT_TRUE(scale->IsFarZoom());
    AnimationContainer& move = game->GetEffectsAnimation();
    // A gesture that began with two fingers is no tap for the zoom.
    game->GetInputListener()->OnEvent(1, 0, 0, 0);
    game->GetInputListener()->OnEvent(2, 0, 5, 5);
    Touch(Tarnex::kPointerLeftDown, 6, 1);
    Touch(Tarnex::kPointerLeftUp, 6, 1);
    // Two fingers were down when the tap came, so neither the glide nor the zoom was started.
    EXPECT_EQ(move.Count(), 0u);
    game->GetInputListener()->OnEvent(2, 2, 5, 5);
    game->GetInputListener()->OnEvent(1, 2, 0, 0);

    game->GetInputListener()->OnEvent(3, 0, 0, 0);
    Touch(Tarnex::kPointerLeftDown, 6, 1);
    Touch(Tarnex::kPointerLeftUp, 6, 1);
    // A tap with one finger starts two animations together, the glide and the delayed zoom.
    ASSERT_EQ(move.Count(), 2u);
    // The zoom holds for its delay while the glide runs; the glide reaches the tapped point in
    // 0.3 s and the zoom reaches 1.5.
    move.UpdateAnimations(0.0f);
    move.UpdateAnimations(0.1f);
    // After 0.1 s the scale is still 0.3, because the zoom is waiting out its delay.
    EXPECT_FLOAT_EQ(move.GetScale(), 0.3f);
    move.UpdateAnimations(0.1f);
    move.UpdateAnimations(0.1f);
    // The target is the centre of cell (6, 1) at 40 px a cell: 6.5 * 40 = 260 across and 1.5 * 40
    // = 60 down. A tolerance of 4 px is allowed.
    EXPECT_NEAR(move.GetPosition().x, 6.5f * 40.0f, 4.0f);
    EXPECT_NEAR(move.GetPosition().y, 1.5f * 40.0f, 4.0f);
    // At 0.3 s the zoom is under way but not finished, so the scale lies strictly between its two
    // ends.
    EXPECT_GT(move.GetScale(), 0.3f);
    EXPECT_LT(move.GetScale(), 1.5f);
    // Five more steps bring the total to 0.8 s, by which time both animations must have ended.
    for (int i = 0; i < 5; ++i)
        move.UpdateAnimations(0.1f);
    EXPECT_FLOAT_EQ(move.GetScale(), 1.5f);
    EXPECT_FALSE(move.IsAnyPlaying());
    EXPECT_TRUE(AIManager::Instance()->GetTasks().empty());
}
} // namespace

namespace
{
using CellMenuTest = gametest::PaintedGameTest;

// A click collects the orders that are possible at the cell. A single one is given at once, and
// only a real choice opens the menu.
TEST_F(CellMenuTest, AClickWithOneOrderGivesItAndWithMoreOpensTheMenu)
{
    // The property lets the rock be removed separately, which is what gives the cell with a rock
    // before a wall its second order.
    dir.Write("data/blocks.xml", R"(<blocks><block name="rock" properties="remove_action"/>)"
                                 R"(<block name="wall" draw_layer="back"/></blocks>)");
    Game* game = Paint({"xw#"});
    const auto click = [&](int32_t x) {
        const vec2i p = Centre(x, 0);
        return game->OnWorldClick(static_cast<float>(p.x), static_cast<float>(p.y), true);
    };
    // A wall alone: its dig at once.
    EXPECT_TRUE(click(1));
    EXPECT_FALSE(game->HasActionMenu());
    EXPECT_EQ(Orders(), (std::vector<std::string>{".W."}));
    // A removable block in front of a wall: both orders offered, in that order.
    EXPECT_TRUE(click(0));
    ASSERT_TRUE(game->HasActionMenu());
    std::vector<int32_t> kinds;
    for (const ActionMenu::Item& item : game->GetActionMenu()->GetItems())
        kinds.push_back(item.kind);
    EXPECT_EQ(kinds, (std::vector<int32_t>{ActionMenu::kRemoveFront, ActionMenu::kDig}));
    EXPECT_EQ(game->GetActionMenu()->GetItems()[0].name, "rock");
    const ActionMenu::Item front = game->GetActionMenu()->GetItems()[0];
    game->GetActionMenu()->Execute(front);
    // The chosen item adds the removal at cell 0 and leaves the earlier wall order at cell 1 in
    // place.
    EXPECT_EQ(Orders(), (std::vector<std::string>{"DW."}));
    // The next click lets the open menu go.
    EXPECT_TRUE(click(2));
    EXPECT_FALSE(game->HasActionMenu());
    // The click that closed the menu was not used up by it: the rock at cell 2 has no wall behind,
    // so its one order was given at once.
    EXPECT_EQ(Orders(), (std::vector<std::string>{"DWD"}));
}

TEST_F(CellMenuTest, OneWallInFrontAndBehindIsOfferedOnce)
{
    // The nested wall element gives this block the wall shape that the comparison asks for; the
    // rock has none.
    dir.Write("data/blocks.xml", R"(<blocks><block name="rock"/><block name="wall" draw_layer="back"><wall/></block>)"
                                 R"(</blocks>)");
    Game* game = Paint({"."});
    World* world = game->GetWorld();
    const BlockType* wall = world->GetBlockType(BlockIndex("wall"));
    const BlockType* rock = world->GetBlockType(BlockIndex("rock"));
    ASSERT_NE(wall, nullptr);
    ASSERT_EQ(wall->shapeKind, BlockType::kShapeWall);
    EXPECT_TRUE(Game::IsSameWallBlock(wall, wall));
    // Being the same type is not enough, as both sides must have the wall shape.
    EXPECT_FALSE(Game::IsSameWallBlock(rock, rock)); // no wall shape
    EXPECT_FALSE(Game::IsSameWallBlock(wall, rock));
    EXPECT_FALSE(Game::IsSameWallBlock(wall, nullptr));
}
} // namespace

namespace
{
using BuildClickTest = gametest::PaintedGameTest;

// A click with a building resource chosen gives the order directly, without the menu that ends a
// build drag. A second click on the cell cancels it.
TEST_F(BuildClickTest, AClickWithABuildingResourceOrdersTheBlockAndASecondTakesItBack)
{
    Game* game = Paint({"..", "##"});
    game->GetWorld()->GetResource(0)->SetStockCount(2);
    game->GetHud()->SetSlot(0, 0);
    game->GetHud()->SetChosenSlot(0);
    const vec2i p = Centre(0, 0);
    EXPECT_TRUE(game->OnWorldClick(static_cast<float>(p.x), static_cast<float>(p.y), true));
    EXPECT_EQ(Orders(), (std::vector<std::string>{"B.", ".."}));
    EXPECT_FALSE(game->HasActionMenu());
    EXPECT_TRUE(game->OnWorldClick(static_cast<float>(p.x), static_cast<float>(p.y), true));
    EXPECT_EQ(Orders(), (std::vector<std::string>{"..", ".."}));
    // A resource that builds nothing is not used up by a click.
    game->GetHud()->SetSlot(0, 7);
    // False tells the caller that the click was not taken. The cell is empty as well, so there was
    // no other order to give.
    EXPECT_FALSE(game->OnWorldClick(static_cast<float>(p.x), static_cast<float>(p.y), true));
}
} // namespace
