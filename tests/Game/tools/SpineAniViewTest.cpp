// The skeletal-animation viewer over a catalogue of its own: the starting skin, the file filter, the
// wheel's zoom limits, dragging, the keys, and where the instance is drawn; and the game's content
// opened in it.
#include "Source/Game/tools/SpineAniView.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/SpineAnimation.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Tarnex/libs/skeleton/Skeleton.h"
#include "Tarnex/libs/skeleton/Skin.h"
#include "framework/engDraw.h"
#include "tests/Game/render/SpineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
// A dwarf of three skins and three animations whose only picture is a square centred on its root,
// and a bird of one skin and one animation; the bats' skeleton file is missing.
const char* const kCatalogue = R"(<animations>
  <dwarf path="spine/dwarf" json="dwarf.json"/>
  <bird path="spine/bird" json="bird.json"/>
  <bats path="spine/bats" json="bats.json"/>
</animations>)";
// The order of these lists is what the tests index: skin 1 is miner, and animations 0 to 2 are
// idle, walk and dig. Only the default skin carries the body picture, so with miner worn the
// square still has to come from the default skin. The head slot has no attachment and adds no
// shape, which keeps the drawing test at one shape.
const char* const kDwarfJson = R"({
  "bones": [{"name": "root"}, {"name": "head", "parent": "root", "y": -20, "rotation": 90}],
  "slots": [{"name": "body", "bone": "root", "attachment": "body"}, {"name": "head", "bone": "head"}],
  "events": [{"name": "dig"}],
  "skins": [
    {"name": "default", "attachments": [{"slot": "body", "name": "body", "width": 2, "height": 2}]},
    {"name": "miner", "attachments": []},
    {"name": "smith", "attachments": []}
  ],
  "animations": [
    {"name": "idle", "bones": [{"bone": "root", "rotate": [{"time": 0, "angle": 0}, {"time": 2, "angle": 0}]}]},
    {"name": "walk", "bones": [{"bone": "root", "rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 0}]}]},
    {"name": "dig", "bones": [{"bone": "head", "rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 20}]}],
     "events": [{"time": 0.5, "name": "dig"}]}
  ]
})";
// One skin and one animation, both at index 0, so selecting this entry must bring the skin and
// animation indices down from whatever the dwarf had.
const char* const kBirdJson = R"({
  "bones": [{"name": "root"}],
  "slots": [{"name": "wing", "bone": "root"}],
  "skins": [{"name": "default", "attachments": []}],
  "animations": [{"name": "fly", "bones": [{"bone": "root", "rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 0}]}]}]
})";

// Tests here call MakeView first, except the content test, which builds its view over the real
// files. Most checks then go through the view's getters, and Instance and SkinOf reach the
// animation objects behind them.
class SpineAniViewTest : public spinetest::SpineFixture
{
protected:
    // The view holds the entries and their animation instances, so its reference is dropped first,
    // while everything the base fixture set up still stands; the base teardown follows.
    void TearDown() override
    {
        view = nullptr;
        SpineFixture::TearDown();
    }
    // Files and picture have to be in place before the view is constructed, because the entries
    // are already there right after the constructor. A failed ASSERT in here only leaves this
    // helper, not the test that called it.
    void MakeView()
    {
        // The game's resource list that names no mod data.
        dir.Write("data/voduv_resources.xml", "<resources/>");
        // Each row's path and json attributes are joined into the entry's path, as in
        // spine/dwarf/dwarf.json. The files written below must sit at those joined paths, and
        // bats.json is deliberately not written.
        dir.Write("data/SpineAnimations.xml", kCatalogue);
        dir.Write("spine/dwarf/dwarf.json", kDwarfJson);
        dir.Write("spine/bird/bird.json", kBirdJson);
        // The picture is 8 by 8 while the attachment is 2 by 2. The drawing test can therefore
        // tell that the size on screen comes from the attachment: 2 units at scale 3.5 give 7
        // pixels.
        Picture(u"spine/dwarf/body", 8, 8);
        view = Ref<SpineAniView>(new SpineAniView());
        // Three, not two: an entry whose skeleton file is missing still takes its place, so
        // indices match the catalogue's rows.
        ASSERT_EQ(view->GetEntries().size(), 3u);
    }
    // A borrowed pointer that the entry keeps alive, so it must not outlive the view. The index is
    // not checked; callers pass 0 to 2 for the small catalogue.
    SpineAnimationEntity* Instance(size_t i) const { return view->GetEntries()[i].instance.Get(); }
    std::string SkinOf(size_t i) const
    {
        // An instance may have no skeleton, and a skeleton may have no skin; both give an empty
        // string, so a comparison fails with a readable message instead of a crash.
        const Skel::Skeleton* skeleton = Instance(i)->GetSkeleton();
        return skeleton && skeleton->GetSkin() ? skeleton->GetSkin()->GetName() : std::string();
    }

    Ref<SpineAniView> view;
};

// Skin choice at selection is checked on the three possible counts: three skins start at index 1,
// one skin at 0, and an unreadable skeleton with none also reports 0.
TEST_F(SpineAniViewTest, AnEntryWithTwoOrMoreSkinsStartsWithTheSecond)
{
    MakeView();
    EXPECT_EQ(view->GetCurrentInstance(), 0);
    EXPECT_EQ(view->GetCurrentSkin(), 1);
    EXPECT_EQ(SkinOf(0), "miner");
    EXPECT_EQ(std::string(view->GetEntries()[0].path), "spine/dwarf/dwarf.json");
    // Every entry plays its first animation, looping, from the start.
    EXPECT_EQ(std::string(Instance(0)->GetAnimationName()), "idle");
    EXPECT_TRUE(Instance(0)->IsLooping());
    EXPECT_EQ(std::string(Instance(1)->GetAnimationName()), "fly");
    // The dwarf had skin 1, which does not exist here, so the index must be worked out again for
    // the new entry and not carried over.
    view->SelectInstance(1);
    EXPECT_EQ(view->GetCurrentSkin(), 0);
    EXPECT_EQ(SkinOf(1), "default");
    view->SelectInstance(2);
    EXPECT_EQ(view->GetCurrentSkin(), 0);
    EXPECT_TRUE(view->GetSkinNames().empty()) << "the bats' skeleton cannot be read";
    EXPECT_TRUE(view->GetAnimationNames().empty());
    // With three entries the valid indices are 0 to 2. Both calls fall just outside and must be
    // ignored, neither clamped nor wrapped: a clamp of -1 would leave 0 here, not 2.
    view->SelectInstance(3);
    view->SelectInstance(-1);
    EXPECT_EQ(view->GetCurrentInstance(), 2);
}

// Filtering only decides what is listed; it never moves the selection. The list holds catalogue
// indices, not positions in the filtered list, so "b" gives 1 and 2 for the bird and the bats.
TEST_F(SpineAniViewTest, TheFilterIsCaseSensitiveAndAMissKeepsTheCurrentEntry)
{
    MakeView();
    view->SelectInstance(1);
    EXPECT_EQ(view->FilteredEntries(), (std::vector<int32_t>{0, 1, 2}));
    view->SetFilter("b");
    EXPECT_EQ(view->FilteredEntries(), (std::vector<int32_t>{1, 2}));
    // The same word in lower case would match the bird; the capital makes the list empty, and
    // entry 1 has to stay current all the same.
    view->SetFilter("Bird");
    EXPECT_TRUE(view->FilteredEntries().empty());
    EXPECT_EQ(view->GetCurrentInstance(), 1);
}

// The last argument of event 11 counts wheel steps. One step up divides the zoom by 0.9 and one
// step down multiplies it by 0.9, so equal numbers of steps up and down cancel until a limit is
// hit.
TEST_F(SpineAniViewTest, TheWheelZoomsWithinItsLimits)
{
    MakeView();
    Scale* scale = Scale::Instance();
    // Starting from exactly 1 makes the expected values plain factors: 1 / 0.9 = 1.1111112 after
    // one step up.
    scale->SetZoomEntry(Scale::kLiveZoomIndex, 1.0f);
    view->OnMouse(11, 0, 1);
    EXPECT_NEAR(scale->GetZoomEntry(Scale::kLiveZoomIndex), 1.1111112f, 1e-5f);
    // The table entry and the zoom in effect are checked separately: the wheel must change the
    // live entry, and that entry must be the one in use.
    EXPECT_NEAR(Scale::GetZoom(), 1.1111112f, 1e-5f);
    // Two steps in one event count as 0.9 * 0.9 = 0.81, which takes 1.1111112 to about 0.9.
    view->OnMouse(11, 0, -2);
    EXPECT_NEAR(scale->GetZoomEntry(Scale::kLiveZoomIndex), 1.1111112f * 0.81f, 1e-5f);
    // Large counts in a single event must end on the limit itself, not just short of it or past
    // it, hence the exact comparison in both directions.
    view->OnMouse(11, 0, 40);
    EXPECT_FLOAT_EQ(scale->GetZoomEntry(Scale::kLiveZoomIndex), SpineAniView::kMaxZoom);
    view->OnMouse(11, 0, -60);
    EXPECT_FLOAT_EQ(scale->GetZoomEntry(Scale::kLiveZoomIndex), SpineAniView::kMinZoom);
}

// Panning adds the difference between two successive drag points, so the first point of a drag has
// nothing to be compared with and leaves the pan alone.
TEST_F(SpineAniViewTest, TheFirstDragOnlyRecordsThePoint)
{
    MakeView();
    view->OnMouse(12, 100, 100);
    EXPECT_EQ(view->GetPan(), vec2f(0.0f, 0.0f));
    view->OnMouse(12, 110, 95);
    EXPECT_EQ(view->GetPan(), vec2f(10.0f, -5.0f));
    view->OnMouse(4, 110, 95); // any other event forgets the point
    // Had the old point (110, 95) been kept, this event would add (90, 105) and the pan would jump
    // to (100, 100).
    view->OnMouse(12, 200, 200);
    EXPECT_EQ(view->GetPan(), vec2f(10.0f, -5.0f));
    // Measured from the point just recorded: 201 - 200 = 1, added to the 10 already there. A new
    // drag continues the earlier pan and does not restart it.
    view->OnMouse(12, 201, 200);
    EXPECT_EQ(view->GetPan(), vec2f(11.0f, -5.0f));
}

// One view runs through the whole table, so each row starts from the state the row before it left.
// Inserting or moving a row changes what the later rows must expect.
TEST_F(SpineAniViewTest, TheKeysStepThroughEntriesAnimationsSkinsAndSettings)
{
    MakeView();
    // A key and the complete state expected after it. All five values are compared each time, so a
    // key that also disturbs an unrelated setting is caught.
    struct Step
    {
        int32_t key;
        int32_t instance, animation, skin, speed, scroll;
    };
    // Indices count from 0, so '1' picks animation 0, and ']' stops at skin 2, the dwarf's last.
    // Moving to another entry resets animation and skin, while ground speed and event scroll are
    // kept: the bird's row still shows 50 and 1.
    const Step steps[] = {
        {SpineAniView::kKeyPageUp, 0, 0, 1, 50, 0}, // no entry before the first
        {SpineAniView::kKeyEnd, 0, 1, 1, 50, 0},    // walk
        {SpineAniView::kKeyEnd, 0, 2, 1, 50, 0},    // dig
        {SpineAniView::kKeyEnd, 0, 2, 1, 50, 0},    // the last one stays
        {'1', 0, 0, 1, 50, 0},                      // idle
        {'4', 0, 0, 1, 50, 0},                      // there is no fourth animation
        {SpineAniView::kKeyCloseBracket, 0, 0, 2, 50, 0},
        {SpineAniView::kKeyCloseBracket, 0, 0, 2, 50, 0},
        {SpineAniView::kKeyOpenBracket, 0, 0, 1, 50, 0},
        {SpineAniView::kKeyLeft, 0, 0, 1, 49, 0},
        {SpineAniView::kKeyRight, 0, 0, 1, 50, 0},
        {SpineAniView::kKeyUp, 0, 0, 1, 50, 0}, // not below 0
        {SpineAniView::kKeyDown, 0, 0, 1, 50, 1},
        {SpineAniView::kKeyPageDown, 1, 0, 0, 50, 1},
        {SpineAniView::kKeyPageDown, 2, 0, 0, 50, 1},
        {SpineAniView::kKeyPageDown, 2, 0, 0, 50, 1}, // no entry after the last
    };
    for (const Step& s : steps)
    {
        view->OnKey(s.key, true);
        // A release must do nothing. If it stepped too, the first End would land on dig (2)
        // instead of walk (1).
        view->OnKey(s.key, false);
        EXPECT_EQ(view->GetCurrentInstance(), s.instance) << s.key;
        EXPECT_EQ(view->GetCurrentAnimation(), s.animation) << s.key;
        EXPECT_EQ(view->GetCurrentSkin(), s.skin) << s.key;
        EXPECT_EQ(view->GetGroundSpeed(), s.speed) << s.key;
        EXPECT_EQ(view->GetEventsScroll(), s.scroll) << s.key;
    }
    // The table ends on entry 2, so two presses lead back to the dwarf. No release is sent between
    // them, and each press still counts, as when a held key repeats.
    view->OnKey(SpineAniView::kKeyPageUp, true);
    view->OnKey(SpineAniView::kKeyPageUp, true);
    EXPECT_EQ(SkinOf(0), "miner") << "the skin starts again";

    view->OnKey(SpineAniView::kKeySpace, true);
    EXPECT_TRUE(Instance(0)->IsPaused());
    view->OnKey(SpineAniView::kKeyS, true);
    EXPECT_TRUE(view->HasGroundTicks());
    // Two steps up and one down leave a single net step, which is 1.01 on the entry's resource.
    view->OnKey(SpineAniView::kKeyAdd, true);
    view->OnKey(SpineAniView::kKeyAdd, true);
    view->OnKey(SpineAniView::kKeySubtract, true);
    EXPECT_NEAR(view->GetEntries()[0].Resource()->scale, 1.01f, 1e-5f);
    // The ground scrolls at its speed times the entry's time scale.
    view->Update(0.5f);
    // Ground speed is back at 50 after the table, and 50 * 0.5 s = 25, to the left. The resource's
    // scale of 1.01 plays no part, or this would be -25.25. Space was pressed only once, and time
    // still advances.
    EXPECT_FLOAT_EQ(view->GetGroundOffset(), -25.0f);
    EXPECT_FLOAT_EQ(Instance(0)->GetAdvancedTime(), 0.5f);
}

// Draws once with a pan, a zoom and a selected bone, then compares the recorded shapes and lines
// with positions worked out here from the screen size.
TEST_F(SpineAniViewTest, TheInstanceIsDrawnAtTheOriginAtSevenTimesTheZoom)
{
    MakeView();
    Scale::Instance()->SetZoomEntry(Scale::kLiveZoomIndex, 0.5f);
    // Writing the live entry does not by itself put it in use; selecting its index does. The
    // drawing scale is then 7 * 0.5 = 3.5.
    Scale::Instance()->SetIndex(Scale::kLiveZoomIndex);
    // The first event only records its point, so the pan is the difference to the second: (30,
    // 20), the offsets used for the origin below.
    view->OnMouse(12, 10, 10);
    view->OnMouse(12, 40, 30);
    // Without a selected bone there would be no cross and no direction line, and the line count
    // below would be three lower.
    view->SelectBone(String("head"));
    view->Draw(); // a new skeleton draws from its second draw on
    // Both records are emptied so that the counts and the first call belong to the second draw
    // alone.
    engine.calls.clear();
    engine.shapes.clear();
    view->Draw();
    const vec2i screen = engGetScreenSize();
    // The halves are taken in whole pixels before the conversion to float, so an odd screen size
    // rounds down here.
    const vec2f origin(30.0f + static_cast<float>(screen.x / 2), 20.0f + static_cast<float>(screen.y / 2));
    EXPECT_FLOAT_EQ(Instance(0)->GetScale(), 3.5f);
    // The square on the root, 2 units wide, is 7 pixels wide around the origin.
    ASSERT_EQ(engine.shapes.size(), 1u);
    EXPECT_NEAR(engine.shapes[0].Centre().x, origin.x, 1e-3f);
    EXPECT_NEAR(engine.shapes[0].Centre().y, origin.y, 1e-3f);
    // Corners 0 and 2 are opposite ones, so their distance in x is the full width whichever way
    // the square is turned over: 2 * 3.5 = 7.
    EXPECT_NEAR(std::abs(engine.shapes[0].corners[0].x - engine.shapes[0].corners[2].x), 7.0f, 1e-3f);
    // The screen is filled black first; the axes, the squares, the bone's cross and its direction
    // are lines; the cross stands on the head, 20 units (70 pixels) from the root.
    ASSERT_FALSE(engine.calls.empty());
    EXPECT_EQ(engine.calls[0], "SetColor 0 0 0 255");
    const std::vector<std::string> lines = engine.Calls("DrawLine");
    // Two axes, five squares of four sides each, then two strokes for the cross and one for the
    // direction: 25 in all.
    EXPECT_EQ(lines.size(), 2u + 5u * 4u + 3u);
    // The position is relative to the root, which is why the origin is added to it below. Only the
    // distance is checked, 20 * 3.5 = 70, so the sign of y is left open.
    const vec2f head = Instance(0)->GetBonePosition("head", 1, 3.5f);
    EXPECT_FLOAT_EQ(std::abs(head.y), 70.0f);
    char cross[96];
    // The upright stroke of the cross: same x at both ends, 10 pixels above and below the bone.
    // The search is on text, so the %g format and the order of the ends must match the recorded
    // call exactly.
    std::snprintf(cross, sizeof cross, "DrawLine %g %g %g %g", double(origin.x + head.x),
                  double(origin.y + head.y - 10.0f), double(origin.x + head.x), double(origin.y + head.y + 10.0f));
    EXPECT_NE(std::find(lines.begin(), lines.end(), cross), lines.end()) << cross;
}

// The application's mode 3 opens the game's own catalogue: one entry per skeleton, in order.
TEST_F(SpineAniViewTest, TheContentsSkeletonsAreTheEntries)
{
    const char* source = std::getenv("QM_SOURCE_DIR");
    // Has to stop the test here, since building a path from a null pointer is undefined.
    ASSERT_NE(source, nullptr);
    // The catalogue and skeletons are opened by relative paths, so the working directory of the
    // whole process moves to the content folder before the view is constructed.
    std::filesystem::current_path(std::filesystem::path(source) / "content");
    view = Ref<SpineAniView>(new SpineAniView());
    std::vector<std::string> paths;
    for (const SpineAniView::Entry& entry : view->GetEntries())
        paths.emplace_back(entry.path.c_str());
    // Order matters as well as content, because entries are selected by index. Adding, removing or
    // moving a skeleton in the game's catalogue means changing this list in the same place.
    EXPECT_EQ(paths, (std::vector<std::string>{"gfx/spine/bird/bird.json",
                                               "gfx/spine/bats/bats.json",
                                               "gfx/spine/figure/figure.json",
                                               "gfx/spine/lantern/lantern.json",
                                               "gfx/spine/bed/bed.json",
                                               "gfx/spine/totem/totem.json",
                                               "gfx/spine/cave_god/cave_god.json",
                                               "gfx/spine/parashute/parashute.json",
                                               "gfx/spine/wine_barrel/wine_barrel.json",
                                               "gfx/spine/signal_gate/signal_gate.json",
                                               "gfx/spine/new_year_tree/new_year_tree.json",
                                               "gfx/spine/new_year_tree/fir.json",
                                               "gfx/spine/wheat/wheat.json",
                                               "gfx/spine/elf_mine_table/elf_mine_table.json",
                                               "gfx/spine/shop/shop.json",
                                               "gfx/spine/greate_portal/greate_portal.json",
                                               "gfx/spine/greate_portal/portal_shard.json",
                                               "gfx/spine/animal_trap/animal_trap.json",
                                               "gfx/spine/arrow_tower/arrow_tower.json",
                                               "gfx/spine/mana_generator/mana_generator.json",
                                               "gfx/spine/spawn_cube/spawn_cube.json",
                                               "gfx/spine/trap/trap.json",
                                               "gfx/spine/horn/horn.json",
                                               "gfx/spine/cannon/cannon.json",
                                               "gfx/spine/incubator/incubator.json",
                                               "gfx/spine/egg/egg.json",
                                               "gfx/spine/pirate_lighthouse/pirate_lighthouse.json",
                                               "gfx/spine/pet_house/pet_house.json",
                                               "gfx/spine/training_dummy/training_dummy.json",
                                               "gfx/spine/biome_crystal/biome_crystal.json",
                                               "gfx/spine/home/home.json",
                                               "gfx/spine/beetle/beetle.json",
                                               "gfx/spine/beetle_nest/beetle_nest.json",
                                               "gfx/spine/skeleton/skeleton.json",
                                               "gfx/spine/zombie/zombie.json",
                                               "gfx/spine/thrower_giant/thrower_giant.json",
                                               "gfx/spine/beetle_nest/beetle_nest_mossy.json",
                                               "gfx/spine/beetle/beetle_queen.json",
                                               "gfx/spine/beetle/beetle_child.json",
                                               "gfx/spine/beetle/beetle_boss.json",
                                               "gfx/spine/beetle/beetle_egg.json",
                                               "gfx/spine/hud_buttons/siege_mode_button.json",
                                               "gfx/spine/hud_buttons/map_button.json",
                                               "gfx/spine/hud_buttons/ctree_button.json",
                                               "gfx/spine/hud_buttons/marks_button.json",
                                               "gfx/spine/hud_buttons/diary_button.json",
                                               "gfx/spine/hud_buttons/rest_button.json",
                                               "gfx/spine/hud_buttons/eat_button.json",
                                               "gfx/spine/hud_buttons/equip_button.json",
                                               "gfx/spine/hud_buttons/control_button.json",
                                               "gfx/spine/hud_buttons/equip1_button.json",
                                               "gfx/spine/hud_buttons/inv_button.json",
                                               "gfx/spine/hud_buttons/ui_train_button.json",
                                               "gfx/spine/zombie_score/zombie_score.json",
                                               "gfx/spine/hud_buttons/voduv_button.json",
                                               "gfx/spine/hud_buttons/voduv_table.json",
                                               "gfx/spine/worm/worm.json",
                                               "gfx/spine/ent/ent.json",
                                               "gfx/spine/catapult_tower/catapult_tower.json",
                                               "gfx/spine/tesla_tower/tesla_tower.json",
                                               "gfx/spine/tesla_tower/tesla_tower2.json",
                                               "gfx/spine/tesla_tower/tesla_tower3.json",
                                               "gfx/spine/stay_tower/stay_tower.json",
                                               "gfx/spine/rat/rat.json",
                                               "gfx/spine/kraken/kraken.json",
                                               "gfx/spine/figure/orc_boss.json",
                                               "gfx/spine/goblin/goblin.json",
                                               "gfx/spine/figure/pirate.json",
                                               "gfx/spine/figure/gargoyle.json",
                                               "gfx/spine/figure/elf.json",
                                               "gfx/spine/figure/golem.json",
                                               "gfx/spine/slug/toad.json",
                                               "gfx/spine/stay_tower/std_building.json",
                                               "gfx/spine/figure/wyvern.json",
                                               "gfx/spine/figure/rider.json",
                                               "gfx/spine/figure/dragon.json",
                                               "gfx/spine/larva/larva.json",
                                               "gfx/spine/slug/slug.json",
                                               "gfx/spine/spider/spider.json",
                                               "gfx/spine/scorpion/scorpion.json",
                                               "gfx/spine/octopus/octopus.json",
                                               "gfx/spine/tentacles/tentacles.json",
                                               "gfx/spine/predator_plant/predator_plant.json",
                                               "gfx/spine/yeti/yeti.json",
                                               "gfx/spine/worm/giant_worm.json",
                                               "gfx/spine/figure/vampire_guard.json",
                                               "gfx/spine/figure/troll.json",
                                               "gfx/spine/figure/cave_beast.json",
                                               "gfx/spine/main_menu/main_menu.json",
                                               "gfx/spine/goblin/menu_goblin.json",
                                               "gfx/spine/icons/icons.json"}));
    // Index 3 is the lantern, counting bird, bats and figure before it. This shows that a real
    // skeleton is loaded and its first animation started, not just listed.
    view->SelectInstance(3);
    EXPECT_EQ(view->GetAnimationNames(), std::vector<std::string>{"swing"});
    EXPECT_EQ(std::string(Instance(3)->GetAnimationName()), "swing");
}
} // namespace
