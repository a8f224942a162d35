// Objects that go with the block they watch: the watched cell by offset, breaking, placing and
// moving away.
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/world/DestroyOnCrashBehaviour.h"
#include "core/Config.h"
#include "tests/Game/world/GridTable.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Each test paints a small table of blocks, puts an object on one of its cells and lets its
// behaviour watch a cell at an offset from it. The behaviour remembers the watched block when it
// wakes, and an update destroys the object if that cell is empty or holds another block. The
// watched cell moves with the object, so moving can destroy it too. Table cells are turned into
// world cells by At, and y grows down the rows.
class DestroyOnCrashTest : public worldtest::GridTableTest
{
public:
    // The cases change the grid through the fixture.
    using GridTableTest::At;
    using GridTableTest::Index;
    using GridTableTest::world;

protected:
    void SetUp() override
    {
        Config::Instance()->blocksize = 60;
        GridTableTest::SetUp();
    }
    void TearDown() override
    {
        // The object goes first, while the configuration and the grid it stands on still exist.
        object.reset();
        Config::ReleaseInstance();
        GridTableTest::TearDown();
    }
    // An object on the table cell, watching with the given configuration.
    DestroyOnCrashBehaviour* Watch(int32_t x, int32_t y, const char* config)
    {
        // This destroys the object of the previous call, so a watch returned earlier must not be
        // used any more.
        object = std::make_unique<GameObject>(true, false);
        const CellPos cell = At(x, y);
        // The cell and the configuration must be set before Awake, which reads the watched block
        // from both.
        object->GetTransform()->SetCell(cell.x, cell.y);
        auto* watch =
            static_cast<DestroyOnCrashBehaviour*>(GameBehaviourFactory::Instance()->Create("DestroyOnCrashBehaviour"));
        // Null leaves the offset at 0,0, so the object watches its own cell.
        if (config)
            watch->SetConfigText(config);
        object->AddComponent(watch);
        watch->LoadConfig();
        watch->Awake();
        return watch;
    }

public:
    // Public because the change functions of the cases move the object from outside the class.
    std::unique_ptr<GameObject> object;
};

TEST_F(DestroyOnCrashTest, TheOffsetPicksTheWatchedCell)
{
    Paint({"...", ".#.", ".d."}, {}, 1);
    struct Case
    {
        const char* what;
        const char* config;
        vec2i offset;
        const char* block;
    };
    // From cell 1,1 the offset 0,1 reaches the dirt in the last row. The pair 0.4,0.6 rounds to 0
    // and 1, and a single -1 reaches the empty corner 0,0.
    const Case cases[] = {
        {"own cell", nullptr, {0, 0}, "rock"},
        {"one row down", "<c><offset value=\"0,1\"/></c>", {0, 1}, "dirt"},
        {"rounded to the nearest cell", "<c><offset value=\"0.4,0.6\"/></c>", {0, 1}, "dirt"},
        {"one number sets both", "<c><offset value=\"-1\"/></c>", {-1, -1}, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const DestroyOnCrashBehaviour* watch = Watch(1, 1, c.config);
        EXPECT_EQ(watch->GetOffset(), c.offset);
        // A null name in the table stands for an empty cell, which reads as -1.
        EXPECT_EQ(watch->GetWatchedBlock(), c.block ? Index(c.block) : -1);
    }
}

TEST_F(DestroyOnCrashTest, BreakingPlacingOrMovingAwayRemovesTheObject)
{
    struct Case
    {
        const char* what;
        const char* config;
        // Applied between the first update and the second.
        void (*change)(DestroyOnCrashTest& test);
        bool destroyedFirst;
        bool destroyedAfter;
    };
    const Case cases[] = {
        {"block stays", "<c><offset value=\"0,1\"/></c>", [](DestroyOnCrashTest&) {}, false, false},
        {"block below broken", "<c><offset value=\"0,1\"/></c>",
         [](DestroyOnCrashTest& t) { t.world.GetCell(t.At(1, 2))->front = -1; }, false, true},
        {"block below replaced", "<c><offset value=\"0,1\"/></c>",
         [](DestroyOnCrashTest& t) { t.world.GetCell(t.At(1, 2))->front = t.Index("dirt"); }, false, true},
        {"empty watched cell", nullptr, [](DestroyOnCrashTest&) {}, true, true},
        {"moved over another block", "<c><offset value=\"0,1\"/></c>",
         [](DestroyOnCrashTest& t) {
             // The object now watches 2,2, which holds dirt and not the remembered rock.
             const CellPos cell = t.At(2, 1);
             t.object->GetTransform()->SetCell(cell.x, cell.y);
         },
         false, true},
        {"moved over the same block", "<c><offset value=\"0,1\"/></c>",
         [](DestroyOnCrashTest& t) {
             // The watched cell becomes 0,2, which is rock again. The kind of block is compared
             // and not the cell, so the object stays.
             const CellPos cell = t.At(0, 1);
             t.object->GetTransform()->SetCell(cell.x, cell.y);
         },
         false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Painted anew for each case, since some of them change the grid.
        Paint({"...", "...", "##d"}, {}, 1);
        DestroyOnCrashBehaviour* watch = Watch(1, 1, c.config);
        watch->Update(0.1f);
        EXPECT_EQ(object->IsDestroyed(), c.destroyedFirst);
        c.change(*this);
        watch->Update(0.1f);
        // A destroyed object is still held by the fixture, so the second update may run on it, and
        // it stays destroyed.
        EXPECT_EQ(object->IsDestroyed(), c.destroyedAfter);
    }
    // Placing a block into an empty watched cell removes the object too: the watch knew nothing.
    Paint({"...", "...", "..."}, {}, 1);
    DestroyOnCrashBehaviour* watch = Watch(1, 1, "<c><offset value=\"0,1\"/></c>");
    // The block is placed after Awake but before the first update, so the cell is no longer empty
    // when the watch looks at it.
    world.GetCell(At(1, 2))->front = Index("rock");
    watch->Update(0.1f);
    EXPECT_TRUE(object->IsDestroyed());
}
} // namespace
