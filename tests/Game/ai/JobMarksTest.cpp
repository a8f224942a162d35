// The job marks drawn in the renderer's passes: which pass takes a job's cell, frames of held
// jobs, jobs that never show, and the pale ghost of a build job.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/WorldCell.h"
#include "core/Config.h"
#include "framework/engDraw.h"
#include "framework/engParticleEmitterRef.h"
#include "tests/Game/world/WorldTestSupport.h"
#include "tests/framework/ParticleTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// Draws the marks into the test engine, which records each call as a line of text, and reads the
// result from that text: Draw gives the drawing calls of one pass in order, and Frames counts the
// frames among them. Job and Front build the scene before a pass is drawn.
class JobMarksTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        engine.AddPicture(u"gfx/boards", 60, 60);
        Exists(u"gfx/boards.png");
        Resources(R"(<resource name="planks" build="boards"/>)");
        Blocks(R"(<block name="rock"/><block name="wall" draw_layer="back"/>
                  <block name="boards" file="gfx/boards"/>)");
        LoadResourcesAndBlocks();
        world.Create(12, 6);
        // Each cell starts without flags, so a mark depends only on the jobs and blocks that a
        // test sets itself.
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 12; ++x)
                world.GetCell(x, y)->flags = 0;
        world.SetHorizonRow(10);
        // With no camera offset this shows 6 x 4 cells, 60 pixels each: columns 0 to 5 and rows 0
        // to 3. Jobs meant to be seen must lie in that range. Size and offset are set before
        // UpdateView works with them.
        world.SetScreenSize(360, 240);
        world.SetCameraOffset(0.0f, 0.0f);
        world.UpdateView();
        Scale::Instance()->SetIndex(0);
        objects = std::make_unique<GameObjectManager>();
        jobs = AIManager::Instance();
    }
    void TearDown() override
    {
        AIManager::ReleaseInstance();
        objects.reset();
        Frustum::ReleaseInstance();
        Render::ReleaseInstance();
        Scale::ReleaseInstance();
        Config::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    // The reference stays valid after the return because the list holds the job too, so a test can
    // change the job between two passes.
    CharTask& Job(int32_t x, int32_t y, uint32_t type, bool active, bool keepMarker)
    {
        Ref<CharTask> job(new CharTask(x, y, type));
        job->active = active ? 1 : 0;
        job->keepMarker = keepMarker ? 1 : 0;
        jobs->AddTaskUnlessPresent(job);
        return *job;
    }
    void Front(int32_t x, int32_t y, const char* block)
    {
        world.GetCell(x, y)->front = static_cast<int16_t>(Block(block).id);
    }
    // The drawing calls of one pass.
    std::vector<std::string> Draw(int32_t layer)
    {
        // Emptied first, so the result holds this pass alone. Only calls whose text begins with
        // "Draw" are kept; colour changes and the like are left out.
        engine.calls.clear();
        jobs->DrawJobMarks(layer);
        std::vector<std::string> drawn;
        for (const std::string& call : engine.calls)
            if (call.rfind("Draw", 0) == 0)
                drawn.push_back(call);
        return drawn;
    }
    size_t Frames(int32_t layer)
    {
        size_t lines = 0;
        for (const std::string& call : Draw(layer))
            lines += call.rfind("DrawLine", 0) == 0;
        // A frame is four lines. The division rounds down, so an incomplete frame of three lines
        // would count as none.
        return lines / 4;
    }

    std::unique_ptr<GameObjectManager> objects;
    AIManager* jobs = nullptr;
};

TEST_F(JobMarksTest, AHeldJobShowsAFrameInThePassOfItsCell)
{
    struct Case
    {
        const char* what;
        const char* front; // null: no front block
        bool active;
        bool keepMarker;
        uint32_t type;
        // Frames expected in pass 14 and in pass 82.
        size_t lower, upper;
    };
    // The wall block, defined with the back draw layer, moves the frame to pass 14. An ordinary
    // block and an empty cell both leave it in pass 82.
    const Case cases[] = {
        {"held dig job, ordinary block", "rock", false, false, CharTask::kDig, 0, 1},
        {"held dig job, block of the back level", "wall", false, false, CharTask::kDig, 1, 0},
        {"held dig job, no block at all", nullptr, false, false, CharTask::kDig, 0, 1},
        {"held job keeping its marker", "rock", false, true, CharTask::kDig, 0, 0},
        {"active dig job", "rock", true, true, CharTask::kDig, 0, 0},
        {"held light job", "rock", false, false, CharTask::kBurnLight, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The cases share one cell, so the job of the previous case has to go or its frame would
        // be counted again.
        jobs->ClearAllTasks();
        // -1 stands for no block. The case without a block follows the one with the wall and would
        // otherwise inherit it.
        world.GetCell(2, 2)->front = -1;
        if (c.front)
            Front(2, 2, c.front);
        Job(2, 2, c.type, c.active, c.keepMarker);
        EXPECT_EQ(Frames(14), c.lower);
        EXPECT_EQ(Frames(82), c.upper);
    }
}

TEST_F(JobMarksTest, BlinksWithoutTheHoldFlagAndCellsOutOfViewDrawNothing)
{
    Front(2, 2, "rock");
    Job(2, 2, CharTask::kDig, false, false);
    world.BlinkCell(CellPos{2, 2}, 1);
    EXPECT_EQ(Frames(82), 1u) << "a hold's own blink keeps the frame";
    // Takes away the first blink, so that the second check sees only the one with 0.
    world.GetBlinks().clear();
    world.BlinkCell(CellPos{2, 2}, 0);
    EXPECT_EQ(Frames(82), 0u) << "another blink of the cell shows instead";

    jobs->ClearAllTasks();
    // The last cell of the 12 x 6 world, well outside the visible columns and rows. Apart from its
    // place, the job is like the one that showed a frame above.
    Front(11, 5, "rock");
    Job(11, 5, CharTask::kDig, false, false);
    EXPECT_TRUE(Draw(82).empty()) << "the view is 6 x 4 cells";
}

TEST_F(JobMarksTest, ABuildJobShowsAPaleGhostOfItsBlockThenItsHoldFrame)
{
    CharTask& job = Job(3, 1, CharTask::kBuild, false, false);
    job.placeResource = world.FindResourceIndex(HashString("planks"));
    // An index of -1 would mean that planks were not found, and the job would have no block to
    // show.
    ASSERT_GE(job.placeResource, 0);
    const std::vector<std::string> drawn = Draw(96);
    ASSERT_FALSE(drawn.empty());
    // Being first in the list also proves the order: the ghost is drawn before the frame's lines.
    EXPECT_EQ(drawn.front().rfind("DrawQuadTextured", 0), 0u) << drawn.front();
    // The ghost's quad covers the job's cell (cells of 40 units): x from 120 to 160, y from 40.
    EXPECT_NE(drawn.front().find(" 120 40 "), std::string::npos) << drawn.front();
    size_t lines = 0;
    for (const std::string& call : drawn)
        lines += call.rfind("DrawLine", 0) == 0;
    EXPECT_EQ(lines, 4u) << "the held job's frame after the ghost";
    // The list shares this job, so the next pass sees the change without adding it again.
    job.active = 1;
    for (const std::string& call : Draw(96))
        EXPECT_NE(call.rfind("DrawLine", 0), 0u) << "an active build job has no frame";
}

TEST_F(JobMarksTest, DigMarksOfAFieldAllTakeTheColourSetForThem)
{
    // The dig mark effect: particles of half visibility, so that a mark drawn in the colour of
    // the last particle drawn would be paler than the one before it.
    engine.AddPicture(u"gfx/particles/dot", 16, 16);
    Exists(u"gfx/particles/dot.png");
    particletest::EffectText text;
    text.channels["Visibility"] = 50;
    text.systems[0].number = 4;
    // Written before LoadImages runs, so that the effect is there when it is asked for below.
    dir.Write("gfx/particles/tile_highlight.xml", text.Text());
    world.LoadImages();
    engParticleEmitterRef* effect = world.GetWorldEmitter(1);
    ASSERT_NE(effect, nullptr);
    // Particles are put out by hand, so the effect has something to draw before any time has
    // passed.
    for (int n = 0; n < 3; ++n)
        effect->EmitAt(effect->GetSystemState(0), vec2f(0.0f, 0.0f));
    effect->BuildQuads();
    // Without particles the comparisons below would run over nothing and pass.
    ASSERT_GT(effect->GetParticleCount(-1), 0);
    // All three columns are inside the view. The jobs are active, so they show the dig mark and
    // not a hold frame.
    for (int32_t x : {1, 3, 5})
    {
        Front(x, 2, "rock");
        Job(x, 2, CharTask::kDig, true, false);
    }
    // A known colour to start from, so that the check after each pass can tell whether it was put
    // back.
    engDraw::Instance()->SetColorRGBA(255, 255, 255, 255);
    for (int frame = 0; frame < 3; ++frame)
    {
        SCOPED_TRACE(frame);
        // The alpha each quad is drawn with, mark by mark.
        engine.calls.clear();
        jobs->DrawJobMarks(82);
        std::vector<std::string> alphas;
        std::string alpha;
        for (const std::string& call : engine.calls)
        {
            // A quad is drawn in the colour set last, so the alpha is carried along from the
            // latest SetColor call, whose last number it is.
            if (call.rfind("DrawQuadTextured", 0) == 0)
                alphas.push_back(alpha);
            else if (call.rfind("SetColor", 0) == 0)
                alpha = call.substr(call.rfind(' '));
        }
        // Read before the update at the end of the loop, so it matches the quads just drawn. With
        // 3 particles there are 9 quads: 0 to 2 belong to the first mark, 3 to 5 to the second and
        // 6 to 8 to the third.
        const auto particles = static_cast<size_t>(effect->GetParticleCount(-1));
        ASSERT_EQ(alphas.size(), 3u * particles) << "every mark draws the effect";
        for (size_t i = 0; i < particles; ++i)
        {
            EXPECT_EQ(alphas[i], alphas[i + particles]) << "the second mark draws like the first";
            EXPECT_EQ(alphas[i], alphas[i + 2 * particles]) << "the third mark draws like the first";
        }
        EXPECT_EQ(effect->GetAlpha(), 1.0f) << "the effect keeps the full alpha set for it";
        const Color4i after = engDraw::Instance()->GetColor();
        EXPECT_EQ(after, Color4i(255, 255, 255, 255)) << "the colour set before the pass is left";
        // Moves the effect on, so that the next round compares the marks with the particles in a
        // later state.
        effect->Update(0.1f);
    }
}
} // namespace
