// The quest requirements: each kind against its own event, another code and data without the
// values it needs; the double counts; the tunnel series; kill codes; maxima; the technology node;
// the availability tests.
#include "Source/Game/hud/Messager.h"
#include "Source/Game/items/Recipe.h"
#include "Source/Game/quests/QuestRequireBuildBlock.h"
#include "Source/Game/quests/QuestRequireDigTunnel.h"
#include "Source/Game/quests/QuestRequireKill.h"
#include "Source/Game/quests/QuestRequireTechnology.h"
#include "core/PropertyEnum.h"
#include "core/XmlParam.h"
#include "tests/Game/quests/QuestTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

using questtest::P;

namespace
{
// Adds nothing to its base, which supplies the world, the recipe book and the services. The
// separate type gives these tests a suite name of their own, apart from the record tests.
class QuestRequireTest : public questtest::QuestWorldTest
{
};
} // namespace

// One requirement goes through all the steps of its case: a foreign event, its own event with
// unusable data, then the proper event. Since the same object is kept, anything wrongly counted
// early also spoils the final progress.
TEST_F(QuestRequireTest, EachKindCountsItsOwnEventOnly)
{
    struct KindCase
    {
        std::string xml;
        QuestEventCode code;
        P data;
        bool answer;
        int32_t progress;
        // Kinds whose rule reads values from the event.
        bool needsValues;
    };
    const int32_t rock = BlockIndex("rock");
    // Most targets lie above what one event adds, so the answer is false while progress moves.
    // Deep takes the cell's y, here 3 of 5, and house_area takes the area itself, 15 of 20.
    // Technology stays at 0 even on its own event, because it asks for the state of a node and
    // does not count.
    const KindCase cases[] = {
        {R"(<build_block count="2" block="rock"/>)", QuestEventCode::BuildBlock, Values({Int(rock), Cell(1, 2)}), false,
         1, true},
        {R"(<cast_spell count="1" prop="light"/>)", QuestEventCode::CastSpell, Values({Int(Prop_light)}), true, 1,
         true},
        {R"(<put_to_char_inv class="helmet"/>)", QuestEventCode::PutToCharInv, Values({Int(Res("helm"))}), true, 1,
         true},
        {R"(<collect count="2" resources="coal"/>)", QuestEventCode::Collect, Values({Int(Res("coal")), Cell(1, 2)}),
         false, 1, true},
        {R"(<voduv count="2" resources="coal"/>)", QuestEventCode::Voduv, Values({Int(Res("coal"))}), false, 1, true},
        {R"(<deep count="5"/>)", QuestEventCode::DigBlock, Values({Int(rock), Cell(1, 3)}), false, 3, true},
        {R"(<dig_property count="3" prop="stone"/>)", QuestEventCode::DigBlock, Values({Int(rock), Cell(1, 2)}), false,
         1, true},
        {R"(<dig_res count="2" resources="coal"/>)", QuestEventCode::DigResource,
         Values({Int(Res("coal")), Cell(1, 2)}), false, 1, true},
        {R"(<dig_tunnel block="rock" series="3"/>)", QuestEventCode::DigBlock, Values({Int(rock), Cell(1, 2)}), false,
         1, true},
        {R"(<find_hidden/>)", QuestEventCode::FindHidden, Values({Int(1), Cell(1, 2)}), true, 1, false},
        {R"(<food_to_table count="2"/>)", QuestEventCode::FoodToTable, Values({}), false, 1, false},
        {R"(<house_activate/>)", QuestEventCode::HouseActivate, Values({Int(12), Cell(1, 2)}), true, 1, false},
        {R"(<house_area area="20"/>)", QuestEventCode::HouseArea, Values({Int(15), Cell(1, 2)}), false, 15, true},
        {R"(<kill creatures="zombie" count="2"/>)", QuestEventCode::Kill, Values({Int(0x8C03)}), false, 1, true},
        {R"(<shop count="2"/>)", QuestEventCode::Shop, Values({}), false, 1, false},
        {R"(<technology count="1"/>)", QuestEventCode::Technology, Values({Cell(0, 0)}), false, 0, true},
        {R"(<use_device device="workshop" count="2"/>)", QuestEventCode::UseDevice, Values({Int(Prop_workshop)}), false,
         1, true},
    };
    for (const KindCase& c : cases)
    {
        SCOPED_TRACE(c.xml);
        Ref<QuestRequire> r = Make(c.xml);
        ASSERT_TRUE(r);
        // Shop serves as the foreign event; the shop case itself needs another one and gets Kill.
        const QuestEventCode other = c.code == QuestEventCode::Shop ? QuestEventCode::Kill : QuestEventCode::Shop;
        EXPECT_FALSE(r->OnEvent(other, c.data));
        EXPECT_EQ(r->GetProgress(), 0);
        // Three shapes of unusable data are tried: no value at all, an empty list, and a number
        // that is not wrapped in a list. The last one carries a valid block index, so it has to be
        // refused for its shape.
        if (c.needsValues)
            for (const P& bare : {P(), Values({}), Int(rock)})
            {
                EXPECT_FALSE(r->OnEvent(c.code, bare));
                EXPECT_EQ(r->GetProgress(), 0);
            }
        // The answer of OnEvent and IsComplete are expected to agree here. Technology, tested
        // further down, is the kind where they part after its node is researched.
        EXPECT_EQ(r->OnEvent(c.code, c.data), c.answer);
        EXPECT_EQ(r->GetProgress(), c.progress);
        EXPECT_EQ(r->IsComplete(), c.answer);
    }
}

TEST_F(QuestRequireTest, KindsAreMadeByTheirElementNameAndMissingOrUnknownThingsCountNothing)
{
    EXPECT_FALSE(QuestRequire::Create(HashName("craft"))) << "the craft kind's element is voduv";
    EXPECT_FALSE(QuestRequire::Create(0));
    // The list has a space after each comma, an unknown name and coal twice. Two coal events are
    // needed to reach 2: if the repeated entry counted again, the first event would already answer
    // true.
    Ref<QuestRequire> craft = Make(R"(<voduv count="2" resources="coal, nothing, coal"/>)");
    EXPECT_EQ(craft->GetKindHash(), HashName("voduv"));
    EXPECT_FALSE(craft->OnEvent(QuestEventCode::Voduv, Values({Int(Res("stone"))})));
    EXPECT_FALSE(craft->OnEvent(QuestEventCode::Voduv, Values({Int(9999)})));
    EXPECT_FALSE(craft->OnEvent(QuestEventCode::Voduv, Values({Int(Res("coal"))})));
    EXPECT_TRUE(craft->OnEvent(QuestEventCode::Voduv, Values({Int(Res("coal"))})));
    EXPECT_EQ(craft->GetProgress(), 2) << "the target is reached and kept";
    // An event after completion still answers true, but progress does not pass the target.
    EXPECT_TRUE(craft->OnEvent(QuestEventCode::Voduv, Values({Int(Res("coal"))})));
    EXPECT_EQ(craft->GetProgress(), 2);

    // The index 9999 names no block, so the lookup has to fail quietly and count nothing.
    Ref<QuestRequire> build = Make(R"(<build_block count="2" block="rock"/>)");
    EXPECT_FALSE(build->OnEvent(QuestEventCode::BuildBlock, Values({Int(9999), Cell(0, 0)})));
    EXPECT_EQ(build->GetProgress(), 0);
}

// A missing count, area or series reads as a target of 0, which progress 0 already meets. An
// element in the quest data that forgets its number is therefore done from the start. The kinds in
// the second loop read no count, so their target keeps its initial 1 and they still wait for an
// event.
TEST_F(QuestRequireTest, AKindWithoutCountIsCompleteAtOnce)
{
    for (const char* xml : {R"(<voduv resources="coal"/>)", R"(<kill creatures="monster"/>)", R"(<shop/>)",
                            R"(<technology/>)", R"(<house_area/>)", R"(<dig_tunnel block="rock"/>)"})
    {
        Ref<QuestRequire> r = Make(xml);
        EXPECT_EQ(r->GetRequired(), 0) << xml;
        EXPECT_TRUE(r->IsComplete()) << xml;
    }
    for (const char* xml : {R"(<put_to_char_inv class="boots"/>)", R"(<house_activate/>)", R"(<find_hidden/>)"})
        EXPECT_FALSE(Make(xml)->IsComplete()) << xml << ": no count, the target stays 1";
}

// The listed thing and each listed property are counted separately, so one event can add more than
// 1. The target of 5 is out of reach for a single event, which keeps the clamp from hiding a
// second count.
TEST_F(QuestRequireTest, ABlockOrResourceThatAlsoHasAListedPropertyCountsTwice)
{
    struct DoubleCase
    {
        std::string xml;
        QuestEventCode code;
        P data;
        int32_t progress;
    };
    // Brick has both stone and bricken and adds 2, while rock has only stone and adds 1. With
    // block="rock" and prop="stone", building rock adds 2, once for the block and once for the
    // property, and building brick adds 1 for the property alone.
    const DoubleCase cases[] = {
        {R"(<dig_property count="5" prop="stone,bricken"/>)", QuestEventCode::DigBlock,
         Values({Int(BlockIndex("brick")), Cell(0, 0)}), 2},
        {R"(<dig_property count="5" prop="stone,bricken"/>)", QuestEventCode::DigBlock,
         Values({Int(BlockIndex("rock")), Cell(0, 0)}), 1},
        {R"(<collect count="5" resources="sofa" prop="comfort"/>)", QuestEventCode::Collect,
         Values({Int(Res("sofa")), Cell(0, 0)}), 2},
        {R"(<dig_res count="5" resources="sofa" prop="comfort"/>)", QuestEventCode::DigResource,
         Values({Int(Res("sofa")), Cell(0, 0)}), 2},
        {R"(<build_block count="5" block="rock" prop="stone"/>)", QuestEventCode::BuildBlock,
         Values({Int(BlockIndex("rock")), Cell(0, 0)}), 2},
        {R"(<build_block count="5" block="rock" prop="stone"/>)", QuestEventCode::BuildBlock,
         Values({Int(BlockIndex("brick")), Cell(0, 0)}), 1},
        // The bench has no comfort; the sofa it yields has.
        {R"(<build_block count="5" prop="comfort"/>)", QuestEventCode::BuildBlock,
         Values({Int(BlockIndex("bench")), Cell(0, 0)}), 1},
        {R"(<build_block count="5" prop="light"/>)", QuestEventCode::BuildBlock,
         Values({Int(BlockIndex("bench")), Cell(0, 0)}), 0},
    };
    for (const DoubleCase& c : cases)
    {
        Ref<QuestRequire> r = Make(c.xml);
        r->OnEvent(c.code, c.data);
        EXPECT_EQ(r->GetProgress(), c.progress) << c.xml;
    }
    // A block match that completes stops before the properties.
    Ref<QuestRequire> one = Make(R"(<build_block count="1" block="rock" prop="stone"/>)");
    // The same event on a target of 5 adds 2 in the table above; here the first count already
    // reaches the target and the answer is given at once.
    EXPECT_TRUE(one->OnEvent(QuestEventCode::BuildBlock, Values({Int(BlockIndex("rock")), Cell(0, 0)})));
    EXPECT_EQ(one->GetProgress(), 1);
}

// The two child options work at different moments: with_childs lets a child block pass for its
// listed parent, while include_parents leads to the child being in the list itself. For wall_left
// both end in one count.
TEST_F(QuestRequireTest, BuildBlockTakesChildBlocksOnlyWhenAskedAndHousesOnlyWhileRead)
{
    const P left = Values({Int(BlockIndex("wall_left")), Cell(0, 0)});
    EXPECT_FALSE(Make(R"(<build_block count="5" block="wall"/>)")->OnEvent(QuestEventCode::BuildBlock, left));
    Ref<QuestRequire> childs = Make(R"(<build_block count="5" block="wall" with_childs="true"/>)");
    childs->OnEvent(QuestEventCode::BuildBlock, left);
    EXPECT_EQ(childs->GetProgress(), 1);
    Ref<QuestRequire> parents = Make(R"(<build_block count="5" block="wall" include_parents="true"/>)");
    parents->OnEvent(QuestEventCode::BuildBlock, left);
    EXPECT_EQ(parents->GetProgress(), 1) << "the child block is listed itself";

    // No house holds the cell in this world; read back from a save the requirement counts anywhere.
    Ref<QuestRequire> inHouse = Make(R"(<build_block count="5" block="rock" in_house="true"/>)");
    const P rock = Values({Int(BlockIndex("rock")), Cell(3, 3)});
    EXPECT_FALSE(inHouse->OnEvent(QuestEventCode::BuildBlock, rock));
    // Without a cell there is no place to look up a house for, so this event must not count
    // either.
    EXPECT_FALSE(inHouse->OnEvent(QuestEventCode::BuildBlock, Values({Int(BlockIndex("rock"))})));
    EXPECT_EQ(inHouse->GetProgress(), 0);
    // The record holds progress, target, blocks and properties but neither in_house nor
    // with_childs, so both options are off after reading. Saving them would change the layout that
    // the record tests spell out byte by byte.
    Ref<QuestRequire> read = Read(Record(*inHouse));
    ASSERT_TRUE(read);
    EXPECT_FALSE(static_cast<QuestRequireBuildBlock&>(*read).InHouse());
    EXPECT_FALSE(static_cast<QuestRequireBuildBlock&>(*Read(Record(*childs))).WithChilds());
    read->OnEvent(QuestEventCode::BuildBlock, rock);
    EXPECT_EQ(read->GetProgress(), 1);
}

// Progress is the size of a connected group of dug cells, not the number of digs. Cells connect
// through a shared side, and the group is capped at the series when it is reported.
TEST_F(QuestRequireTest, ATunnelIsAGroupOfSideNeighboursAsLongAsTheSeries)
{
    // The mask -1 has all bits set, so no category is filtered out, and clearing first makes sure
    // that the last line checked below was added by this test.
    Messager::Instance()->SetCategoryMask(-1);
    Messager::Clear();
    const int32_t rock = BlockIndex("rock");
    auto dig = [&](QuestRequire& r, int32_t x, int32_t y) {
        return r.OnEvent(QuestEventCode::DigBlock, Values({Int(rock), Cell(x, y)}));
    };
    Ref<QuestRequire> row = Make(R"(<dig_tunnel block="rock" series="5"/>)");
    EXPECT_EQ(row->GetRequired(), 5);
    for (int32_t x = 0; x < 4; ++x)
        EXPECT_FALSE(dig(*row, x, 7));
    EXPECT_EQ(row->GetProgress(), 4);
    EXPECT_FALSE(dig(*row, 2, 7)) << "a cell dug again is kept once";
    EXPECT_TRUE(dig(*row, 4, 7));
    EXPECT_TRUE(row->IsComplete());
    ASSERT_FALSE(Messager::GetLines().empty());
    // Completing the series also writes a message, and the last line must be that one.
    EXPECT_EQ(Messager::GetLines().back().text, String("QuestRequireDigTunnel executed"));

    // The five cells are (0,0), (2,0), (4,0), (1,1) and (3,1). No two of them share a side, so
    // five digs still give a longest tunnel of 1.
    Ref<QuestRequire> scattered = Make(R"(<dig_tunnel block="rock" series="5"/>)");
    for (auto [x, y] : {std::pair{0, 0}, {2, 0}, {4, 0}, {1, 1}, {3, 1}})
        EXPECT_FALSE(dig(*scattered, x, y));
    EXPECT_EQ(scattered->GetProgress(), 1) << "diagonal cells are no neighbours";
    // The cell (1,0) touches (0,0), (2,0) and (1,1), which makes a group of four.
    EXPECT_FALSE(dig(*scattered, 1, 0));
    EXPECT_EQ(scattered->GetProgress(), 4);
    // The cell (3,0) touches (2,0), (4,0) and (3,1) and so links everything. The group has seven
    // cells, but progress stops at the series of 5.
    EXPECT_TRUE(dig(*scattered, 3, 0));
    EXPECT_EQ(scattered->GetProgress(), 5) << "two cells join the five into one group of seven";
    // The answer is false although progress has already reached the series: a block outside the
    // list is turned away before the tunnel is looked at.
    EXPECT_FALSE(scattered->OnEvent(QuestEventCode::DigBlock, Values({Int(BlockIndex("brick")), Cell(9, 9)})));
    EXPECT_EQ(static_cast<QuestRequireDigTunnel&>(*scattered).GetCells().size(), 7u)
        << "an unlisted block adds no cell";
    // Releasing the shared instance keeps the opened mask and the written lines from reaching
    // later tests.
    Messager::ReleaseInstance();
}

// The cell list is bounded. At the limit a new cell first pushes out the ten entries after the
// first one, so a long quest forgets its older digs but keeps the very first cell.
TEST_F(QuestRequireTest, TheTunnelKeepsThreeHundredCellsAndDropsTheTenAfterTheFirst)
{
    Ref<QuestRequire> r = Make(R"(<dig_tunnel block="rock" series="1000"/>)");
    // Held by reference, so the sizes checked below follow the digs.
    const auto& cells = static_cast<QuestRequireDigTunnel&>(*r).GetCells();
    // The x values step by 2, so no two cells touch, and with a series of 1000 the requirement
    // cannot complete and end the collecting early.
    for (int32_t i = 0; i < 300; ++i)
        r->OnEvent(QuestEventCode::DigBlock, Values({Int(BlockIndex("rock")), Cell(2 * i, 0)}));
    ASSERT_EQ(cells.size(), 300u);
    r->OnEvent(QuestEventCode::DigBlock, Values({Int(BlockIndex("rock")), Cell(2 * 300, 0)}));
    // 300 cells less 10 plus the new one make 291. The entries at positions 1 to 10, with x from 2
    // to 20, are gone, so position 1 now holds the former position 11, x = 22.
    ASSERT_EQ(cells.size(), 291u);
    EXPECT_EQ(cells[0], vec2i(0, 0));
    EXPECT_EQ(cells[1], vec2i(22, 0)) << "cells 2 to 11 went";
    EXPECT_EQ(cells.back(), vec2i(600, 0));
}

TEST_F(QuestRequireTest, KillMatchesExactTypesAndCategories)
{
    struct MatchCase
    {
        const char* listed;
        int32_t killed;
        bool matches;
    };
    // Monster is the category 0x8000, a bit that 0x8C03 and 0x8C11 have and 0x4C05 lacks. Zombie
    // is the exact type 0x8C03. The killed code 0x8C2B contains all bits of 0x8C03, so a plain
    // mask test would take it for a zombie; a type has to be compared for equality.
    const MatchCase cases[] = {
        {"monster", 0x8C03, true}, {"monster", 0x8C11, true}, {"monster", 0x4C05, false}, {"zombie", 0x8C03, true},
        {"zombie", 0x8C2B, false}, {"zombie", 0x8C11, false}, {"animal", 0x4C05, true},   {"animal", 0x8C03, false},
    };
    for (const MatchCase& c : cases)
    {
        Ref<QuestRequire> r = Make(std::string(R"(<kill count="5" creatures=")") + c.listed + R"("/>)");
        r->OnEvent(QuestEventCode::Kill, Values({Int(c.killed)}));
        EXPECT_EQ(r->GetProgress(), c.matches ? 1 : 0) << c.listed << " " << c.killed;
    }
    // The unknown name "nobody" adds no code and the others keep their listed order. The killed
    // 0x8C03 fits both the type and the category, so counting every match would give 2.
    Ref<QuestRequire> r = Make(R"(<kill count="5" creatures="zombie,monster,nobody"/>)");
    EXPECT_EQ(static_cast<QuestRequireKill&>(*r).GetCodes(), (std::vector<int32_t>{0x8C03, 0x8000}));
    r->OnEvent(QuestEventCode::Kill, Values({Int(0x8C03)}));
    EXPECT_EQ(r->GetProgress(), 1) << "the first matching code counts once";
}

// These kinds keep state instead of adding up events: house_area and deep remember the largest
// value seen, and find_hidden remembers that it was met.
TEST_F(QuestRequireTest, HouseAreaAndDeepKeepMaximaAndFindHiddenStaysMet)
{
    Ref<QuestRequire> area = Make(R"(<house_area area="20"/>)");
    EXPECT_FALSE(area->OnEvent(QuestEventCode::HouseArea, Values({Int(15), Cell(0, 0)})));
    EXPECT_EQ(area->GetProgress(), 15);
    EXPECT_TRUE(area->OnEvent(QuestEventCode::HouseArea, Values({Int(25), Cell(0, 0)})));
    EXPECT_EQ(area->GetProgress(), 25) << "not clamped";
    // A smaller area neither lowers the stored 25 nor takes back the completion.
    EXPECT_TRUE(area->OnEvent(QuestEventCode::HouseArea, Values({Int(10), Cell(0, 0)})));
    EXPECT_EQ(area->GetProgress(), 25);

    Ref<QuestRequire> deep = Make(R"(<deep count="10"/>)");
    // The block index is 0 in all three digs because this kind lists no blocks and goes by the
    // depth alone.
    deep->OnEvent(QuestEventCode::DigBlock, Values({Int(0), Cell(0, 6)}));
    deep->OnEvent(QuestEventCode::DigBlock, Values({Int(0), Cell(0, 2)}));
    EXPECT_EQ(deep->GetProgress(), 6);
    // Unlike the area, the depth is clamped: y = 40 is stored as the target 10.
    EXPECT_TRUE(deep->OnEvent(QuestEventCode::DigBlock, Values({Int(0), Cell(0, 40)})));
    EXPECT_EQ(deep->GetProgress(), 10);

    Ref<QuestRequire> hidden = Make("<find_hidden/>");
    // This has to come before the FindHidden event, since afterwards a Kill event is answered with
    // true as well.
    EXPECT_FALSE(hidden->OnEvent(QuestEventCode::Kill, Values({Int(1)})));
    EXPECT_TRUE(hidden->OnEvent(QuestEventCode::FindHidden, P()));
    for (QuestEventCode code : {QuestEventCode::Kill, QuestEventCode::Shop, QuestEventCode::DigBlock})
        EXPECT_TRUE(hidden->OnEvent(code, P()));
}

// The requirement has a place in the tech tree and reads the progress of the node there. The event
// only says which place changed; it does not prove that the research is finished.
TEST_F(QuestRequireTest, TheTechnologyIsMetOnlyOnItsEventOnceResearched)
{
    services.mode = RecipeServices::kTechTree;
    // The tree is built from the text given here, and the two entries become the nodes (0, 0) and
    // (0, 1).
    book->Init();
    book->ClearTechTree();
    book->ReadTechTable("a,p0;b,p1\n", "data/tt.csv");
    book->LinkTechTree();
    // The assertion stops the test before progress is written through a null node.
    ASSERT_NE(book->GetTechNode(0, 1), nullptr);
    Ref<QuestRequire> r = QuestRequire::Create(HashName("technology"));
    static_cast<QuestRequireTechnology&>(*r).SetNode(0, 1);
    // The requirement's own node is half done and the other one finished. The first event
    // therefore fails on the unfinished node, and the second on naming another place, although
    // that place is researched.
    book->GetTechNode(0, 1)->progress = 0.5f;
    book->GetTechNode(0, 0)->progress = 1.0f;
    EXPECT_FALSE(r->OnEvent(QuestEventCode::Technology, Values({Cell(0, 1)})));
    EXPECT_FALSE(r->OnEvent(QuestEventCode::Technology, Values({Cell(0, 0)})));
    book->GetTechNode(0, 1)->progress = 1.0f;
    EXPECT_TRUE(r->OnEvent(QuestEventCode::Technology, Values({Cell(0, 1)})));
    EXPECT_FALSE(r->OnEvent(QuestEventCode::Technology, Values({Int(0), Int(1)}))) << "the place is one value, not two";
    // The true answer two events earlier left no mark on the object: progress stays 0 and
    // IsComplete false. Whoever sends the event has to act on the answer itself, because it cannot
    // be asked for later.
    EXPECT_EQ(r->GetProgress(), 0);
    EXPECT_FALSE(r->IsComplete());
    // The column is written before the row; the place (0, 1) has two different numbers, so a swap
    // would show.
    Ref<QuestRequire> read = Read(Record(*r));
    EXPECT_EQ(static_cast<QuestRequireTechnology&>(*read).GetColumn(), 0);
    EXPECT_EQ(static_cast<QuestRequireTechnology&>(*read).GetRow(), 1);
}

// Availability asks whether the listed things can be obtained at present, which for some of them
// depends on a recipe being enabled. The recipe is changed in place through this reference, and
// each round builds its requirements anew.
TEST_F(QuestRequireTest, AvailabilityFollowsTheRecipesOfTheListedThings)
{
    Recipe& coal = Named("rc");
    struct AvailableCase
    {
        const char* xml;
        bool whenEnabled;
        bool whenDisabled;
    };
    // The rows with prop="comfort" use it as a second list that is known to answer false, as the
    // cast_spell row shows. The first list then decides alone: ore and coal follow the recipe,
    // while rock and stone answer false in both rounds.
    const AvailableCase cases[] = {
        {R"(<build_block block="ore" prop="comfort"/>)", true, false},
        {R"(<build_block block="rock" prop="comfort"/>)", false, false},
        // Either list answers; an empty property list finds no resource and answers true.
        {R"(<build_block block="rock"/>)", true, true},
        {R"(<build_block prop="stone"/>)", true, true},
        {R"(<cast_spell prop="any"/>)", true, true},
        {R"(<cast_spell prop="comfort"/>)", false, false},
        {R"(<put_to_char_inv resources="coal" prop="comfort"/>)", true, false},
        {R"(<put_to_char_inv resources="stone" prop="comfort"/>)", false, false},
        {R"(<use_device device="workshop"/>)", true, true},
        {R"(<voduv resources="stone"/>)", true, true},
    };
    for (bool enabled : {true, false})
    {
        coal.SetEnabled(enabled);
        for (const AvailableCase& c : cases)
            EXPECT_EQ(Make(c.xml)->IsAvailable(), enabled ? c.whenEnabled : c.whenDisabled) << c.xml << enabled;
    }
    // The loop ends with the recipe disabled, so it has to be enabled again for the checks below.
    coal.SetEnabled(true);
    EXPECT_TRUE(QuestRequire::AnyResourceAvailable({}));
    // One available entry is enough: stone fails, coal passes. In the next check 9999 names no
    // resource and counts as not available.
    EXPECT_TRUE(QuestRequire::AnyResourceAvailable({Res("stone"), Res("coal")}));
    EXPECT_FALSE(QuestRequire::AnyResourceAvailable({Res("stone"), 9999}));
    EXPECT_TRUE(QuestRequire::AnyPropertyAvailable({Prop_totem})) << "no resource has it";
    EXPECT_TRUE(QuestRequire::AnyBlockAvailable({}));
}

// Checks the real data files against the code, so a misspelled kind, text key or resource in them
// fails here and not in a running game. It needs no quest world, only QM_SOURCE_DIR pointing at
// the source tree.
TEST(ShippedQuests, EveryRequirementIsAKindEveryTextAKeyAndEveryAwardNamesAResource)
{
    const char* source = std::getenv("QM_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    // A file that cannot be opened gives an empty string and no error at this point.
    auto readText = [&](const char* file) {
        std::ifstream in(std::string(source) + "/content/data/" + file);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    engXml resources;
    ASSERT_TRUE(resources.Parse(readText("voduv_resources.xml").c_str()));
    std::set<std::string> names;
    for (engXmlNode r = resources.GetRoot().GetChild("resource"); r.IsValid(); r = r.GetNextNamed("resource"))
        if (const char* n = r.GetAttributeText("name"))
            names.insert(n);
    engXml local;
    ASSERT_TRUE(local.Parse(readText("local.xml").c_str()));
    std::set<std::string> keys;
    // In this table the element names are the keys, so the names are collected and not an
    // attribute.
    for (engXmlNode text = local.GetRoot().GetFirstChild(); text.IsValid(); text = text.GetNext())
        if (const char* key = text.GetName())
            keys.insert(key);
    engXml quests;
    ASSERT_TRUE(quests.Parse(readText("quests.xml").c_str()));
    int count = 0;
    for (engXmlNode q = quests.GetRoot().GetChild("quest"); q.IsValid(); q = q.GetNextNamed("quest"), ++count)
    {
        // The name only labels the failure messages. A quest without one gets an empty label,
        // because building a std::string from a null pointer is undefined.
        const char* attribute = q.GetAttributeText("name");
        const std::string name = attribute ? attribute : "";
        // The children of the require element are the requirements themselves, and Create returns
        // nothing for a hash that belongs to no kind.
        for (engXmlNode r = q.GetChild("require").GetFirstChild(); r.IsValid(); r = r.GetNext())
            EXPECT_TRUE(QuestRequire::Create(HashName(r.GetName()))) << name << ": " << r.GetName();
        // Titles and descriptions are string-table keys, each one in the English table.
        for (const char* text : {"title", "desc"})
        {
            // The value is a percent sign followed by the key, so value + 1 skips the sign before
            // the lookup. The assertion also guards that step against a missing attribute.
            const char* value = q.GetAttributeText(text);
            ASSERT_TRUE(value && value[0] == '%') << name << ": " << text;
            EXPECT_TRUE(keys.count(std::string(value + 1))) << name << ": " << value;
        }
        EXPECT_EQ(q.GetAttributeText("tech"), nullptr) << name << ": the file's tasks start by their order";
        const engXmlNode awards = q.GetChild("awards");
        ASSERT_TRUE(awards.IsValid()) << name;
        for (const String& entry : XmlParam::GetStringList(awards, "resources", ','))
        {
            // The part before the first dash is the resource name: from "coal-5" the lookup takes
            // "coal". Without a dash find returns npos and substr keeps the whole text. A resource
            // whose own name has a dash would be cut short here.
            const std::string text = entry.c_str();
            EXPECT_TRUE(names.count(text.substr(0, text.find('-')))) << name << ": " << text;
        }
    }
    // With no quests found the loop would check nothing and still pass, so a minimum number is
    // required.
    EXPECT_GE(count, 4);
}
