// The heads-up display's world overlays on the shipped layout: the markers' fade by zoom, the
// path arrows' angles and pictures, the progress markers over crafting dwarves (made, kept and
// removed, their bars refreshed every half second), the skill marker over a training dwarf, the
// new-sign cursor and the selected dwarf's toggles, and the icons that fly to an element.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/Blackboard.h"
#include "Source/Game/ai/CharTask.h"
#include "Source/Game/ai/PathMan.h"
#include "Source/Game/buildings/TrainingDeviceEntity.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/hud/DialogManager.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/hud/SpineLayoutManager.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/SpineAnimator.h"
#include "core/Config.h"
#include "core/HashString.h"
#include "framework/engFontManager.h"
#include "framework/engInput.h"
#include "framework/engParticleEmitterRef.h"
#include "framework/engTimerManager.h"
#include "framework/engXml.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutBar.h"
#include "framework/layout/engLayoutButton.h"
#include "framework/layout/engLayoutText.h"
#include "tests/Game/world/WorldTestSupport.h"
#include "tests/framework/ParticleTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace
{
// Builds a small world of 20 by 12 cells from data written into the test's own folder, and shows a
// FastPanelDialog with the shipped layout over it. A test places dwarves with Dwarf or Crafter,
// sets their state by hand, calls Render on the HUD with a chosen time step and then reads the
// markers or the recorded draw calls back. Nothing moves between those calls, so the steps passed
// to Render are the HUD's whole clock. The world, the managers and the zoom are shared through
// singletons, which is why the teardown has to release them before the next test.
class HudOverlaysTest : public worldtest::WorldDataTest
{
protected:
    // The order matters: layout, fonts and data files are written before the loaders read them,
    // pictures are registered before LoadImages, and the HUD comes last because it is shown over
    // the finished world.
    void SetUp() override
    {
        WorldDataTest::SetUp();
        // QM_SOURCE_DIR must be set to the root of the source tree, since the shipped layout and
        // the fonts are read from there.
        const std::filesystem::path source = std::filesystem::path(std::getenv("QM_SOURCE_DIR"));
        std::ifstream shipped(source / "content/Layouts/ui_game.xml", std::ios::binary);
        std::stringstream text;
        text << shipped.rdbuf();
        dir.Write("Layouts/ui_game.xml", text.str());
        std::filesystem::copy(source / "content/fonts", "fonts", std::filesystem::copy_options::recursive);
        engXml description;
        ASSERT_TRUE(description.LoadFile(std::string("fonts/font_000.fnt")));
        // The font's picture is registered with the size its own description gives, so the two
        // agree whatever font is shipped.
        int32_t width = 0, height = 0;
        description.GetRoot().GetAttributeInt("imgWidth", width);
        description.GetRoot().GetAttributeInt("imgHeight", height);
        engine.AddPicture(u"fonts/font_000", width, height);
        engine.existing.insert(u"fonts/font_000.png");
        engFontManager::Instance()->LoadFonts();
        // The sizes of the two item pictures are chosen for the crafting markers: the sword is 80
        // wide and must shrink to 40, a scale of 0.5, while the axe at 30 by 20 already fits and
        // must stay at 1.
        for (const auto& [name, w, h] : {std::tuple{u"gfx/ui/new_interface/tiles/arrow", 60, 60},
                                         std::tuple{u"gfx/ui/new_interface/tiles/arrow_aim", 60, 60},
                                         std::tuple{u"gfx/items/sword", 80, 40}, std::tuple{u"gfx/items/axe", 30, 20}})
        {
            engine.AddPicture(name, w, h);
            // A picture is registered twice: by name without extension for its size, and by file
            // name with extension as an existing file.
            engine.existing.insert(std::u16string(name) + u".png");
        }

        dir.Write(Skills::kFile, R"(<skills><skill name="smith" title="Smith" properties="smith=1"/>
            <skill name="swordsman" title="Swordsman" properties="swordsman=1"/></skills>)");
        Skills::LoadDefinitions();
        Resources(R"(<resource name="iron"/><resource name="wood"/><resource name="stone" build="rock"/>
            <resource name="sword" file="gfx/items/sword.png"/><resource name="axe" file="gfx/items/axe.png"/>)");
        Blocks(R"(<block name="rock"/>)");
        // The voduv_need of both recipes is the property that the item "smithy" carries below.
        // Crafter relies on that match when it puts a smithy under the dwarf.
        dir.Write("data/recipes.xml", R"(<recipes>
            <recipe name="sword" produce="sword" ingredients="iron-1" voduv_need="smithy"/>
            <recipe name="axe" produce="axe" ingredients="iron-1" voduv_need="smithy"/></recipes>)");
        dir.Write("data/items.xml", R"(<items><item name="smithy" properties="smithy"/></items>)");
        world.LoadVoduvResources(String("data/voduv_resources.xml"));
        world.LoadRecipes(String("data/recipes.xml"));
        world.LoadItems(String("data/items.xml"));
        world.LoadBlocks(String("data/blocks.xml"), String(), 0);
        world.LoadImages();
        world.Create(20, 12);
        world.SetScreenSize(1280, 720);
        Config::Instance()->blocksize = 60;
        GameObjectManager::Instance();
        board = new GameObject(String("board"), true, false);
        board->AddComponent(new Blackboard());
        manager = AIManager::Instance();
        hud = Ref<FastPanelDialog>(new FastPanelDialog());
        hud->Show();
    }
    // Runs from the users to the used: the HUD goes while the dwarves it shows still exist, the
    // dwarves go before the manager's release, and the base class takes the world down last. The
    // flying icon test has already reset the HUD by then, so the first step also has to work on an
    // empty reference.
    void TearDown() override
    {
        hud.Reset();
        dwarves.clear();
        AIManager::ReleaseInstance();
        SpineLayoutManager::ReleaseInstance();
        // The HUD's buttons made the animation catalogue of this test's folder: it goes with it.
        SpineAnimator::ReleaseInstance();
        DialogManager::ReleaseInstance();
        engTimerManager::Instance()->Update(0.0f);
        delete board;
        // Deleting a null pointer does nothing, so no check is needed if there is no manager.
        delete GameObjectManager::InstanceIfExists();
        Frustum::ReleaseInstance();
        Render::ReleaseInstance();
        Scale::ReleaseInstance();
        Config::ReleaseInstance();
        Worker::ResetSharedTables();
        WorldDataTest::TearDown();
    }
    int32_t Res(const char* name) const { return world.FindResourceIndex(HashString(name)); }
    // The vector holds pointers rather than workers, so the returned reference stays valid when
    // later dwarves make the vector grow. Gravity is off so that a dwarf keeps its cell without a
    // floor under it. The manager is given a plain pointer; the fixture remains the owner.
    Worker& Dwarf(CellPos cell)
    {
        dwarves.push_back(std::make_unique<Worker>(String("worker"), &world));
        Worker& dwarf = *dwarves.back();
        dwarf.SetGravity(false);
        dwarf.SetCell(cell.x, cell.y);
        manager->AddWorker(&dwarf);
        return dwarf;
    }
    // A dwarf at the cell that took the crafting job of an order of the product and started its
    // work there (seconds of work).
    Worker& Crafter(CellPos cell, const char* product, float time)
    {
        // The first crafter gets 101, the next 102. The same number goes into the order's group
        // and the job's objectId, which ties each job to its own order even when two dwarves make
        // the same product.
        const uint64_t group = ++m_group;
        AIManager::VoduvOrder order;
        order.resource = Res(product);
        // The product must name a resource that has a recipe, because the result is used without a
        // check.
        order.workplace = VoduvResource::Get(Res(product))->GetRecipe()->workplace;
        order.time = time;
        order.group = group;
        manager->GetVoduvOrders().push_back(order);
        // The workplace stands in the dwarf's own cell, so no walk is needed before the work can
        // start.
        world.CreateItemEntity(world.FindItem(HashString("smithy")), cell, nullptr, -1);
        Ref<CharTask> job(new CharTask(cell.x, cell.y, CharTask::kCraft));
        job->placeResource = Res(product);
        job->objectId = group;
        manager->AddTaskUnlessPresent(job);
        Worker& dwarf = Dwarf(cell);
        // The offer is filled in by hand, so this dwarf takes this job without any choice between
        // candidates.
        AIManager::Candidate offer;
        offer.worker = &dwarf;
        offer.task = job;
        offer.goal = cell;
        // An EXPECT and not an ASSERT, because the fatal form returns without a value and cannot
        // be used in a function that returns a reference.
        EXPECT_TRUE(dwarf.TakeTask(offer));
        // The path requests the job made are marked as finished and found by hand, so that
        // UpdateJobStart sees answers without a search having run.
        PathMan* planner = dwarf.GetPathPlanner();
        for (size_t i = 0; i < planner->Count(); ++i)
        {
            planner->At(i)->done = 1;
            planner->At(i)->container->found = 1;
        }
        dwarf.UpdateJobStart();
        // A path of one cell that is also its goal, together with the arrived state, puts the
        // dwarf at its workplace. The work call after it passes zero seconds, so it enters timed
        // work with nothing done and its bar starts at 0.
        dwarf.SetPath(std::vector<vec2i>{vec2i(cell.x, cell.y)}, vec2i(cell.x, cell.y), AI::kArriveOnGoal, true);
        dwarf.SetState(AI::kStateArrived);
        dwarf.DoVoduvAtWorkplace(0.0f);
        EXPECT_EQ(dwarf.GetState(), Worker::kStateTimedWork);
        return dwarf;
    }
    // Returns -1 when the marker has no element "bar" or that element is not a bar. A real
    // fraction lies between 0 and 1, so a missing bar cannot pass for an empty one.
    static float Bar(engLayoutObject* marker)
    {
        auto* bar = dynamic_cast<engLayoutBar*>(marker->FindByVar("bar"));
        return bar ? bar->GetValue() : -1.0f;
    }
    static std::string Count(engLayoutObject* marker)
    {
        auto* text = dynamic_cast<engLayoutText*>(marker->FindByVar("count"));
        const std::u16string shown = text ? text->GetArgument(1) : u"<none>";
        return std::string(shown.begin(), shown.end());
    }
    // The camera offset is in world units, so it is added before the zoom is applied. With a
    // position of 300, an offset of -100 and a zoom of 0.5 the result is (300 - 100) * 0.5 = 100.
    vec2f Screen(const Worker& dwarf) const
    {
        const float zoom = Scale::GetZoom();
        const vec2f at = dwarf.GetPosition();
        return vec2f((at.x + world.GetCameraOffset().x) * zoom, (at.y + world.GetCameraOffset().y) * zoom);
    }

    // Owned through a plain pointer and deleted by hand in the teardown.
    GameObject* board = nullptr;
    AIManager* manager = nullptr;
    std::vector<std::unique_ptr<Worker>> dwarves;
    Ref<FastPanelDialog> hud;
    std::vector<Ref<Item>> items;

private:
    uint64_t m_group = 100;
};
} // namespace

TEST_F(HudOverlaysTest, MarkersFadeInBetweenZoomsSixAndSevenTenths)
{
    struct Case
    {
        float zoom;
        float opacity;
    } cases[] = {{0.3f, 0.0f}, {0.6f, 0.0f}, {0.65f, 0.5f}, {0.7f, 1.0f}, {1.5f, 1.0f}};
    for (const Case& c : cases)
        EXPECT_NEAR(FastPanelDialog::MarkerOpacity(c.zoom), c.opacity, 1e-5f) << c.zoom;
}

// A step to a greater y gives -90 and to a smaller y 90. The last case is diagonal and still
// expects -90, so the vertical part of a step decides over the horizontal one.
TEST_F(HudOverlaysTest, PathArrowsPointAlongThePath)
{
    struct Case
    {
        vec2i from, to;
        float angle;
    } cases[] = {
        {{3, 4}, {4, 4}, 0.0f},  {{3, 4}, {2, 4}, 180.0f}, {{3, 4}, {3, 5}, -90.0f},
        {{3, 4}, {3, 3}, 90.0f}, {{3, 4}, {4, 5}, -90.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(FastPanelDialog::PathArrowAngle(c.from, c.to), c.angle) << c.to.x << "," << c.to.y;
}

TEST_F(HudOverlaysTest, TheSelectedDwarfsPathDrawsAnArrowPerVisibleCellAndTheAimLast)
{
    Worker& dwarf = Dwarf(CellPos{2, 3});
    hud->SelectCharacter(&dwarf);
    const std::vector<vec2i> path = {vec2i(2, 3), vec2i(3, 3), vec2i(4, 3), vec2i(4, 4), vec2i(4, 5)};
    dwarf.SetPath(path, path.back(), AI::kArriveOnGoal, true);
    // Each arrow drawn: its picture and the direction of the picture's right edge on the screen.
    struct Arrow
    {
        int picture;
        vec2f direction;
    };
    // Draws one frame of zero seconds and reads back each textured quad. The text up to the first
    // space is the call's name; after it come the image and the first two corners, each as x, y,
    // u, v. The difference of the two corners shows how the picture is turned.
    const auto arrows = [&] {
        engine.calls.clear();
        hud->Render(0.0f);
        std::vector<Arrow> drawn;
        for (const std::string& call : engine.Calls("DrawQuadTextured"))
        {
            std::istringstream numbers(call.substr(call.find(' ')));
            float image = 0.0f, x0 = 0.0f, y0 = 0.0f, u0 = 0.0f, v0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
            numbers >> image >> x0 >> y0 >> u0 >> v0 >> x1 >> y1;
            drawn.push_back({static_cast<int>(image), vec2f(x1 - x0, y1 - y0)});
        }
        return drawn;
    };
    // In state 0 the path is not drawn, so this count covers the other textured quads of the
    // frame. The later checks subtract it to get the arrows alone.
    dwarf.SetState(0);
    const size_t still = arrows().size();
    dwarf.SetState(4);
    const std::vector<Arrow> walking = arrows();
    // Must be fatal: the next line steps back from the end by the path's length and would leave
    // the vector if fewer quads had been drawn.
    ASSERT_EQ(walking.size(), still + path.size()) << "one picture per path cell while walking";
    // Relies on the path being drawn after the other textured quads of the frame.
    const std::vector<Arrow> shown(walking.end() - static_cast<std::ptrdiff_t>(path.size()), walking.end());
    // The last cell has no next cell to point at, so it is checked apart. A positive dot product
    // means that the arrow points less than 90 degrees away from the step, whatever the length of
    // the drawn edge.
    for (size_t i = 0; i + 1 < path.size(); ++i)
    {
        const vec2f toward(static_cast<float>(path[i + 1].x - path[i].x),
                           static_cast<float>(path[i + 1].y - path[i].y));
        EXPECT_GT(shown[i].direction.x * toward.x + shown[i].direction.y * toward.y, 0.0f) << "arrow " << i;
        EXPECT_EQ(shown[i].picture, shown[0].picture) << i;
    }
    EXPECT_NE(shown.back().picture, shown[0].picture) << "the last cell shows the aim";
    EXPECT_GT(shown.back().direction.x, 0.0f) << "the aim is not turned";
    // Past points are left out.
    dwarf.SetPathIndex(3);
    // Index 3 of five cells leaves (4, 4) and (4, 5), so the cell at the index itself still gets
    // its picture.
    EXPECT_EQ(arrows().size(), still + 2);
    // Cells out of the view draw nothing: a narrow screen shows the first two columns only.
    dwarf.SetPathIndex(0);
    world.SetScreenSize(100, 720);
    // Three of the five cells lie in column 4, so the two that remain are those in columns 2 and
    // 3.
    EXPECT_EQ(arrows().size(), still + 2);
}

TEST_F(HudOverlaysTest, CraftingMarkersFollowTheCraftingDwarvesAndRefreshTheirBars)
{
    Worker& first = Crafter(CellPos{2, 8}, "sword", 10.0f);
    Worker& second = Crafter(CellPos{5, 8}, "axe", 10.0f);
    Worker& third = Crafter(CellPos{8, 8}, "sword", 10.0f);
    hud->Render(0.0f);
    // A copy, so that the first pointers can be compared after the HUD's own list has shrunk. The
    // third one must not be used once its marker has been removed.
    const std::vector<engLayoutObject*> markers = hud->GetCraftingMarkers();
    ASSERT_EQ(markers.size(), 3u);
    const Worker* crafting[] = {&first, &second, &third};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(markers[i]->IsVisible()) << i;
        EXPECT_NEAR(markers[i]->GetWorldPosition().x, Screen(*crafting[i]).x, 0.5f) << i;
        EXPECT_NEAR(markers[i]->GetWorldPosition().y, Screen(*crafting[i]).y, 0.5f) << i;
        EXPECT_FLOAT_EQ(Bar(markers[i]), 0.0f) << i;
        EXPECT_EQ(markers[i]->GetValues().value.GetPointer(), crafting[i]->GetTask())
            << i << ": the cancel button finds the job";
    }
    // The icon of the product: the wide sword is fitted into 40 pixels, the small axe keeps its size.
    EXPECT_FLOAT_EQ(markers[0]->FindByVar("ico")->GetScale().x, 0.5f);
    EXPECT_FLOAT_EQ(markers[1]->FindByVar("ico")->GetScale().x, 1.0f);
    EXPECT_EQ(hud->GetLayout()->GetRequestCount(), 0) << "the overlays queue no input";

    // Half of the work done: the bars wait for the half-second refresh.
    first.DoVoduvAtWorkplace(5.0f);
    // Only 0.2 s have passed since the markers were made, so the bar still shows the old value
    // although 5 of 10 seconds are done.
    hud->Render(0.2f);
    EXPECT_FLOAT_EQ(Bar(markers[0]), 0.0f);
    // These three steps bring the total to 0.8 s, past the half second, and the bar takes 5 / 10 =
    // 0.5.
    hud->Render(0.2f);
    hud->Render(0.2f);
    hud->Render(0.2f);
    EXPECT_NEAR(Bar(markers[0]), 0.5f, 1e-4f);

    // The second dwarf stops: the last marker goes, the others stay and refresh at once.
    second.DoVoduvAtWorkplace(1.0f);
    // With the 5 seconds from before this makes 7.5 of 10, the 0.75 expected below.
    first.DoVoduvAtWorkplace(2.5f);
    // Leaving timed work is enough to drop the dwarf from the HUD's list; its job is not cancelled
    // here.
    second.SetState(0);
    hud->Render(0.2f);
    ASSERT_EQ(hud->GetCraftingMarkers().size(), 2u);
    EXPECT_EQ(hud->GetCraftingMarkers()[0], markers[0]);
    // Markers belong to a place in the list and not to a dwarf. With the second dwarf gone the
    // third moves up to place 1, so the marker there has to change its position.
    EXPECT_EQ(hud->GetCraftingMarkers()[1], markers[1]);
    EXPECT_NEAR(Bar(markers[0]), 0.75f, 1e-4f);
    EXPECT_NEAR(markers[1]->GetWorldPosition().x, Screen(third).x, 0.5f) << "the second marker follows the third dwarf";

    // Far zooms hide them.
    Scale::Instance()->SetZoomEntry(Scale::kLiveZoomIndex, 0.65f);
    Scale::Instance()->SetIndex(Scale::kLiveZoomIndex);
    hud->Render(0.0f);
    // 0.65 is the middle of the fade. The next change only rewrites the entry already selected,
    // and at 0.3 the marker is hidden altogether rather than drawn with an alpha of 0.
    EXPECT_NEAR(markers[0]->GetAlpha(), 0.5f, 1e-4f);
    Scale::Instance()->SetZoomEntry(Scale::kLiveZoomIndex, 0.3f);
    hud->Render(0.0f);
    EXPECT_FALSE(markers[0]->IsVisible());

    // The zoom is still 0.3 here, so markers are also removed while they are hidden.
    first.SetState(0);
    third.SetState(0);
    hud->Render(0.0f);
    EXPECT_TRUE(hud->GetCraftingMarkers().empty());
}

// A marker needs both a training device as the target and the striking state. The test first gives
// the target without the state, then both, then takes the target away while the state stays 25.
TEST_F(HudOverlaysTest, ATrainingDwarfShowsItsSkillLevelAndFraction)
{
    Ref<Item> dummyItem(new Item());
    // The skill named here must be the one the dwarf is given below, and it must be among the
    // skills that SetUp defines.
    dummyItem->properties.ParseText(String("training_device,skill=swordsman"));
    Ref<TrainingDeviceEntity> dummy(new TrainingDeviceEntity());
    dummy->SetItem(dummyItem.Get());
    Worker& dwarf = Dwarf(CellPos{4, 6});
    // The value 4.25 is shown in two parts: the whole 4 as the count and the remaining 0.25 as the
    // bar.
    ASSERT_TRUE(dwarf.GetSkills().AddOrImproveByName("swordsman", 4.25f));
    dwarf.SetAttackTarget(dummy.Get());
    dwarf.SetState(0);
    hud->Render(0.0f);
    EXPECT_TRUE(hud->GetTrainingMarkers().empty()) << "only a dwarf striking the device";
    dwarf.SetState(25);
    hud->Render(0.0f);
    ASSERT_EQ(hud->GetTrainingMarkers().size(), 1u);
    engLayoutObject* marker = hud->GetTrainingMarkers()[0];
    EXPECT_EQ(Count(marker), "4");
    EXPECT_NEAR(Bar(marker), 0.25f, 1e-4f);
    EXPECT_NEAR(marker->GetWorldPosition().x, Screen(dwarf).x, 0.5f);
    const BaseIdentifierItem* identity = dwarf.GetIdentity();
    const std::u16string id = marker->GetValues().value.GetText();
    // A dwarf without an identity is expected to carry the id 0.
    EXPECT_EQ(std::string(id.begin(), id.end()), std::to_string(identity ? identity->GetIdentifier() : 0))
        << "the cancel button finds the dwarf by its id";
    dwarf.SetAttackTarget(nullptr);
    hud->Render(0.0f);
    EXPECT_TRUE(hud->GetTrainingMarkers().empty());
}

TEST_F(HudOverlaysTest, TheNewSignCursorFollowsThePointerOnlyInTheNewSignMode)
{
    engLayoutObject* cursor = hud->FindElement("new_sign_cursor");
    ASSERT_NE(cursor, nullptr);
    // The pointer is set directly in the input's state, in screen pixels. The cursor has to land
    // on the same numbers, with no camera offset or zoom applied.
    engInput::Instance()->cursor[0] = 300;
    engInput::Instance()->cursor[1] = 200;
    hud->SetPlacingSign(true);
    hud->Render(0.0f);
    EXPECT_TRUE(cursor->IsVisible());
    EXPECT_NEAR(cursor->GetWorldPosition().x, 300.0f, 0.5f);
    EXPECT_NEAR(cursor->GetWorldPosition().y, 200.0f, 0.5f);
    hud->SetPlacingSign(false);
    hud->Render(0.0f);
    EXPECT_FALSE(cursor->IsVisible());
}

TEST_F(HudOverlaysTest, TheSelectedDwarfsMarkerSitsOnItAndItsToggleFollowsQuietly)
{
    Worker& dwarf = Dwarf(CellPos{6, 4});
    hud->SelectCharacter(&dwarf);
    // Drops whatever selecting the dwarf has queued, so that the counts of 0 below speak only of
    // the frames and the quiet change.
    hud->GetLayout()->ClearRequests();
    hud->Render(0.0f);
    engLayoutObject* target = hud->FindElement("char_target");
    ASSERT_NE(target, nullptr);
    EXPECT_NEAR(target->GetWorldPosition().x, Screen(dwarf).x, 0.5f);
    EXPECT_NEAR(target->GetWorldPosition().y, Screen(dwarf).y, 0.5f);
    auto* control = dynamic_cast<engLayoutButton*>(hud->FindElement("take_control"));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->IsChecked(), dwarf.IsPlayerControlled());
    // A change of the toggle the HUD makes itself is no click of the player.
    hud->SetCheckedQuietly(control, !control->IsChecked());
    EXPECT_EQ(hud->GetLayout()->GetRequestCount(), 0);
    // The quiet change has put the button out of step with the dwarf. The next frame copies the
    // dwarf's state back to the button, again without queueing a request.
    hud->Render(0.0f);
    EXPECT_EQ(control->IsChecked(), dwarf.IsPlayerControlled());
    EXPECT_EQ(hud->GetLayout()->GetRequestCount(), 0);
}

// The callbacks hold a reference to the local counter, so every flight must have ended before the
// test body returns. The reset at the end sees to that for the last icon.
TEST_F(HudOverlaysTest, AFlyingIconLandsOnItsElementOnceAndWhatIsInFlightLandsWhenTheHudGoes)
{
    const VoduvResource* sword = VoduvResource::FindByName(HashString("sword"));
    ASSERT_TRUE(sword && sword->icon);
    // The trail's effect and its picture.
    engine.AddPicture(u"gfx/particles/dot", 16, 16);
    engine.existing.insert(u"gfx/particles/dot.png");
    particletest::EffectText tail;
    tail.systems[0].number = 20;
    // The trail's effect has to be on disk before FlyIcon is called, since the trail is checked
    // straight after it.
    dir.Write("gfx/particles/tail.xml", tail.Text());
    int landed = 0;
    const vec2f from(900.0f, 500.0f);
    hud->FlyIcon(*sword->icon, from, "zombie_meter", [&landed] { ++landed; });
    ASSERT_EQ(hud->CountFlyingIcons(), 1u);
    const engParticleEmitterRef* trail = hud->GetFlyingIconTrail(0);
    ASSERT_NE(trail, nullptr) << "the icon trails its particles";
    EXPECT_EQ(trail->GetPosition(), from);
    // Halfway it is on its way, its trail with it; after 1.3 s it has landed, once.
    for (int i = 0; i < 6; ++i)
        hud->Render(0.1f);
    // Six steps of 0.1 s make 0.6 s, less than half of the 1.3 s flight.
    EXPECT_EQ(landed, 0);
    EXPECT_EQ(hud->CountFlyingIcons(), 1u);
    // Still the same emitter, so the trail was moved along and not made anew, and the pointer
    // taken before is good to use.
    ASSERT_EQ(hud->GetFlyingIconTrail(0), trail);
    const vec2f moved = trail->GetPosition() - from;
    // Compares squared lengths, which saves a root: the trail must be more than 100 pixels from
    // its start.
    EXPECT_GT(moved.x * moved.x + moved.y * moved.y, 100.0f * 100.0f) << "the trail follows the icon";
    EXPECT_GT(trail->GetParticleCount(-1), 0);
    for (int i = 0; i < 8; ++i)
        hud->Render(0.1f);
    // Eight more steps make 1.4 s in all, just past the landing.
    EXPECT_EQ(landed, 1);
    EXPECT_EQ(hud->CountFlyingIcons(), 0u);
    // A further frame must not call the callback again.
    hud->Render(0.5f);
    EXPECT_EQ(landed, 1);

    // An icon still flying when the HUD is gone has landed all the same.
    hud->FlyIcon(*sword->icon, vec2f(10.0f, 10.0f), "no_such_element", [&landed] { ++landed; });
    // 0.2 s is far too short for a landing, so the second call can only come from the reset. It
    // comes even though the layout has no element of that name.
    hud->Render(0.2f);
    hud.Reset();
    EXPECT_EQ(landed, 2);
}
