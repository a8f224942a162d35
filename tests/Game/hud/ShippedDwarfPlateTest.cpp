// The shipped dwarves carry their action icon and name plate: every dwarf kind gets the icon
// behaviour from its kind, and the plate of a dwarf made the game's way shows the dwarf's name and
// the skin of its action over it once the dwarf is the one the panel shows.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/hud/UIDwarfActionBehaviour.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/render/FnDrawer.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/render/SpineAnimator.h"
#include "Tarnex/libs/skeleton/Skeleton.h"
#include "Tarnex/libs/skeleton/Skin.h"
#include "core/XmlLoader.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
class ShippedDwarfPlateTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        EnterShippedContent();
        XmlLoader::ReleaseInstance();
        // The animation catalogue is read from the folder current when it is made: this test's is
        // the shipped one, whatever an earlier test left.
        SpineAnimator::ReleaseInstance();
        world.Create(12, 12);
        world.SetScreenSize(640, 480);
        world.SetCameraOffset(0.0f, 0.0f);
        world.UpdateView();
        new Frustum(&world);
        Scale::Instance()->SetIndex(0);
        GameObjectManager::Instance();
        manager = AIManager::Instance();
    }
    void TearDown() override
    {
        AIManager::ReleaseInstance();
        delete GameObjectManager::InstanceIfExists();
        SpineAnimator::ReleaseInstance();
        Frustum::ReleaseInstance();
        Render::ReleaseInstance();
        Scale::ReleaseInstance();
        Worker::ResetSharedTables();
        WorldDataTest::TearDown();
    }
    // The plate behaviour a dwarf of the kind gets when it wakes; null without one.
    static UIDwarfActionBehaviour* PlateOf(const GameObject& dwarf)
    {
        for (GameBehaviour* behaviour : dwarf.GetBehaviours())
            if (auto* plate = dynamic_cast<UIDwarfActionBehaviour*>(behaviour))
                return plate;
        return nullptr;
    }
    static std::string ShownSkin(SpineAnimationEntity& entity)
    {
        const Skel::Skeleton* skeleton = entity.GetSkeleton();
        return skeleton && skeleton->GetSkin() ? skeleton->GetSkin()->GetName() : std::string();
    }

    AIManager* manager = nullptr;
};

// Each dwarf kind wakes with the icon skeleton, which has a skin for every action of the table.
TEST_F(ShippedDwarfPlateTest, EveryDwarfKindWakesWithItsIconSkeleton)
{
    const auto check = [](AI& creature) {
        // Made as the game makes them: the kind's definition read, then woken.
        creature.LoadParams();
        GameObjectManager::Instance()->AwakeObject(&creature);
        UIDwarfActionBehaviour* plate = PlateOf(creature);
        ASSERT_NE(plate, nullptr);
        SpineAnimationEntity* entity = plate->GetSpineEntity();
        ASSERT_NE(entity, nullptr) << "the shipped catalogue holds the icon skeleton";
        EXPECT_EQ(entity->GetResourceName(), "icons");
        EXPECT_EQ(entity->GetAnimationName(), "idle");
        for (int32_t id = 0; id < UIDwarfActionBehaviour::kActionCount; ++id)
        {
            EXPECT_TRUE(entity->SetSkinByName(UIDwarfActionBehaviour::SkinOf(id)))
                << UIDwarfActionBehaviour::SkinOf(id);
            EXPECT_EQ(ShownSkin(*entity), UIDwarfActionBehaviour::SkinOf(id));
        }
    };
    for (const char* kind : {"worker", "worker_female", "hero_delver", "hero_grovekeeper", "hero_moonhowler"})
    {
        SCOPED_TRACE(kind);
        Worker dwarf{String(kind), &world};
        check(dwarf);
    }
}

TEST_F(ShippedDwarfPlateTest, TheDwarfOfThePanelShowsItsNameAndActionOverIt)
{
    Worker* dwarf = manager->CreateWorker(false);
    dwarf->SetCell(3, 3);
    dwarf->SetNameText("Brogan");
    // The game may draw a new dwarf once before it wakes: it has no plate yet then.
    dwarf->DrawOverlay(vec2f(0.0f, 0.0f), false);
    GameObjectManager::Instance()->AwakeObject(dwarf);
    UIDwarfActionBehaviour* plate = PlateOf(*dwarf);
    ASSERT_NE(plate, nullptr);
    SpineAnimationEntity* entity = plate->GetSpineEntity();
    ASSERT_NE(entity, nullptr);

    // Not the panel's dwarf and no click target: told its name, but hidden.
    dwarf->DrawOverlay(vec2f(0.0f, 0.0f), false);
    plate->Update(0.1f);
    EXPECT_EQ(plate->GetText(), "Brogan");
    EXPECT_FALSE(plate->IsVisible());

    // The panel's dwarf: the plate and the icon of its action (idle: the arrow) show.
    dwarf->DrawOverlay(vec2f(0.0f, 0.0f), true);
    plate->Update(0.1f);
    EXPECT_TRUE(plate->IsVisible());
    EXPECT_TRUE(plate->IsShowingText());
    EXPECT_EQ(ShownSkin(*entity), "arrow");

    // A click target shows the command icon; the plate is queued into the overlay layer and
    // draws the icon.
    dwarf->SetClickTarget(CellPos{6, 3});
    dwarf->DrawOverlay(vec2f(0.0f, 0.0f), false);
    plate->Update(0.1f);
    EXPECT_EQ(ShownSkin(*entity), "command");
    plate->Render();
    ASSERT_EQ(Render::Instance()->GetItems(kOverlayLayer).size(), 1u);
    const int32_t before = entity->GetDrawCount();
    Render::Instance()->DrawLayers(0, kOverlayLayer, nullptr);
    EXPECT_EQ(entity->GetDrawCount(), before + 1);
    delete dwarf;
}
} // namespace
