// The action icon over a dwarf: what the dwarf's logic sets, when the skin changes, where the text
// goes, and what is drawn.
#include "Source/Game/hud/UIDwarfActionBehaviour.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Scale.h"
#include "Tarnex/libs/skeleton/Skeleton.h"
#include "Tarnex/libs/skeleton/Skin.h"
#include "tests/Game/render/RenderTestSupport.h"
#include "tests/Game/render/SpineTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// An icon skeleton with a skin for each action.
std::string IconSkeleton()
{
    std::string skins =
        R"({"name": "default", "attachments": [{"slot": "icon", "name": "base", "width": 4, "height": 4}]})";
    for (int32_t id = 0; id < UIDwarfActionBehaviour::kActionCount; ++id)
        skins += std::string(R"(, {"name": ")") + UIDwarfActionBehaviour::SkinOf(id) +
                 R"(", "attachments": [{"slot": "icon", "name": "base", "width": 4, "height": 4}]})";
    return R"({"bones": [{"name": "root"}], "slots": [{"name": "icon", "bone": "root", "attachment": "base"}], "skins": [)" +
           skins + "]}";
}

class DwarfActionIconTest : public spinetest::SpineFixture
{
protected:
    void SetUp() override
    {
        SpineFixture::SetUp();
        // The catalogue holds the icon skeleton under "icons".
        dir.Write("spine/icons/icons.json", IconSkeleton());
        Picture(u"spine/icons/base", 4, 4);
        dir.Write("data/voduv_resources.xml", "<resources/>");
        dir.Write("data/SpineAnimations.xml",
                  R"(<animations><icons path="spine/icons" json="icons.json"/></animations>)");
        new GameObjectManager();
        dwarf = new GameObject(String("dwarf"), true, false);
        icon = MakeIcon(*dwarf, "icons");
    }
    void TearDown() override
    {
        Frustum::ReleaseInstance();
        Render::ReleaseInstance();
        Scale::ReleaseInstance();
        delete GameObjectManager::InstanceIfExists();
        SpineFixture::TearDown();
    }
    static UIDwarfActionBehaviour* MakeIcon(GameObject& object, const std::string& spine)
    {
        auto* made = new UIDwarfActionBehaviour();
        made->SetConfigText(String(R"(<root><spine value=")" + spine + R"("/><ani value="spin"/></root>)"));
        object.AddComponent(made);
        object.SetAwoken(true);
        object.Update(0.0f);
        return made;
    }
    // The name of the skin the icon's skeleton shows; empty while none was set.
    static std::string ShownSkin(SpineAnimationEntity& entity)
    {
        const Skel::Skeleton* skeleton = entity.GetSkeleton();
        return skeleton && skeleton->GetSkin() ? skeleton->GetSkin()->GetName() : std::string();
    }

    GameObject* dwarf = nullptr;
    UIDwarfActionBehaviour* icon = nullptr;
};
} // namespace

TEST_F(DwarfActionIconTest, AwakeReadsTheOffsetAndTintsTheIconGreen)
{
    EXPECT_EQ(icon->GetOffset(), vec2f(0.0f, -40.0f));
    EXPECT_EQ(icon->GetColour(), (SpineBehaviour::Colour{0.45f, 0.85f, 0.3f, 1.0f}));
    auto* other = new UIDwarfActionBehaviour();
    other->SetConfigText(String(R"(<root><offset value="12"/></root>)"));
    dwarf->AddComponent(other);
    dwarf->Update(0.0f);
    EXPECT_EQ(other->GetOffset(), vec2f(12.0f, 12.0f));
}

TEST_F(DwarfActionIconTest, TheSkinOfTheActionIsSetOnceItIsShown)
{
    SpineAnimationEntity* entity = icon->GetSpineEntity();
    ASSERT_NE(entity, nullptr) << "made from the catalogue's \"icons\"";
    EXPECT_EQ(entity->GetResourceName(), "icons");
    EXPECT_EQ(entity->GetAnimationName(), "spin");
    // SetAction 5 then SetVisible true: the next update shows "dig".
    icon->SetAction(5);
    dwarf->Update(0.1f);
    EXPECT_EQ(ShownSkin(*entity), "") << "a skin change waits until the icon is visible";
    icon->SetVisible(true);
    EXPECT_TRUE(icon->IsDirty());
    dwarf->Update(0.1f);
    EXPECT_EQ(ShownSkin(*entity), "dig");
    EXPECT_FALSE(icon->IsDirty());

    // The same values again change nothing: a skin shown meanwhile stays.
    ASSERT_TRUE(entity->SetSkinByName(UIDwarfActionBehaviour::SkinOf(0)));
    icon->SetAction(5);
    icon->SetVisible(true);
    icon->SetShowText(false);
    EXPECT_FALSE(icon->IsDirty());
    dwarf->Update(0.1f);
    EXPECT_EQ(ShownSkin(*entity), UIDwarfActionBehaviour::SkinOf(0));

    // Each table entry gives its skin.
    for (int32_t id = 0; id < UIDwarfActionBehaviour::kActionCount; ++id)
    {
        icon->SetAction(id);
        dwarf->Update(0.1f);
        EXPECT_EQ(ShownSkin(*entity), UIDwarfActionBehaviour::SkinOf(id));
    }
}

TEST_F(DwarfActionIconTest, AnActionOutsideTheTableChangesNoSkin)
{
    SpineAnimationEntity* entity = icon->GetSpineEntity();
    ASSERT_NE(entity, nullptr);
    // Visible before any action: the initial -1 names no skin.
    icon->SetVisible(true);
    dwarf->Update(0.1f);
    EXPECT_EQ(ShownSkin(*entity), "");
    for (int32_t id : {12, -7, 1000000})
    {
        icon->SetAction(id);
        dwarf->Update(0.1f);
        EXPECT_EQ(ShownSkin(*entity), "") << id;
        EXPECT_FALSE(icon->IsDirty());
    }
    icon->SetAction(2);
    dwarf->Update(0.1f);
    EXPECT_EQ(ShownSkin(*entity), "build");
}

TEST_F(DwarfActionIconTest, TheTextSitsCentredAboveTheIcon)
{
    const vec2f point(200.0f, 100.0f);
    const vec2i size(50, 20);
    // Centred at 0.4 of its size; 40 units up for action 0, 90 for the others.
    EXPECT_EQ(UIDwarfActionBehaviour::TextPosition(point, size, 0), vec2f(190.0f, 56.0f));
    EXPECT_EQ(UIDwarfActionBehaviour::TextPosition(point, size, 5), vec2f(190.0f, 6.0f));
    EXPECT_EQ(UIDwarfActionBehaviour::TextPosition(point, size, -1), vec2f(190.0f, 6.0f));
}

TEST_F(DwarfActionIconTest, WithoutASkeletonNothingIsDrawnYetTheValuesAreKept)
{
    // A "spine" the catalogue does not hold: no skeleton.
    auto* other = new GameObject(String("dwarf"), true, false);
    icon = MakeIcon(*other, "nothing");
    ASSERT_EQ(icon->GetSpineEntity(), nullptr);
    icon->SetAction(3);
    icon->SetText(String("Hauling"));
    icon->SetVisible(true);
    icon->SetShowText(true);
    other->Update(0.1f);
    icon->Render();
    EXPECT_TRUE(Render::Instance()->GetItems(98).empty());
    EXPECT_EQ(icon->GetActionId(), 3);
    EXPECT_EQ(icon->GetText(), "Hauling");
    EXPECT_TRUE(icon->IsVisible());
    EXPECT_TRUE(icon->IsShowingText());
}

TEST_F(DwarfActionIconTest, TheIconIsDrawnAtItsScreenPointWhileVisible)
{
    SpineAnimationEntity* entity = icon->GetSpineEntity();
    ASSERT_NE(entity, nullptr);
    dwarf->GetTransform()->SetPosition(vec2f(300.0f, 200.0f));
    icon->SetAction(1);
    icon->Render();
    ASSERT_EQ(Render::Instance()->GetItems(98).size(), 1u);
    // Tinted with the icon's colour as bytes, each channel truncated.
    EXPECT_EQ(Render::Instance()->GetItems(98)[0].colors[0], 0xFF72D84Cu);
    Render::Instance()->DrawLayers(0, 98, nullptr);
    EXPECT_EQ(entity->GetDrawCount(), 0) << "invisible";

    icon->SetVisible(true);
    Scale::Instance()->SetZoomEntry(Scale::kLiveZoomIndex, 0.5f);
    Scale::Instance()->SetIndex(Scale::kLiveZoomIndex);
    icon->Render();
    Render::Instance()->DrawLayers(0, 98, nullptr);
    EXPECT_EQ(entity->GetDrawCount(), 1) << "a new skeleton's first draw shows nothing";
    icon->Render();
    Render::Instance()->DrawLayers(0, 98, nullptr);
    // The icon's picture centred on (camera offset (none without a world) + position + offset) x zoom.
    ASSERT_EQ(engine.shapes.size(), 1u);
    EXPECT_EQ(engine.shapes[0].Centre(), vec2f(150.0f, 80.0f));
    EXPECT_EQ(entity->GetScale(), 1.0f);
}

TEST_F(DwarfActionIconTest, TheIconAdvancesOnlyWhileItsDwarfIsInView)
{
    // The view tests run against this world from now on.
    rendertest::LightGridWorld world;
    new Frustum(&world);
    SpineAnimationEntity* entity = icon->GetSpineEntity();
    ASSERT_NE(entity, nullptr);
    dwarf->GetTransform()->SetPosition(vec2f(300.0f, 200.0f));
    dwarf->SyncSizeToTransform();
    // Without a world at awaking, the dwarf counted as out of view.
    EXPECT_TRUE(entity->IsOffScreen());

    // The flag set by one update decides whether the next one advances the icon.
    const struct
    {
        float cameraX;
        bool advanced, offScreen;
    } frames[] = {{0.0f, false, false}, {0.0f, true, false}, {-100000.0f, true, true}, {-100000.0f, false, true}};
    for (const auto& f : frames)
    {
        SCOPED_TRACE(f.cameraX);
        world.view.cameraOffset = vec2f(f.cameraX, 0.0f);
        const int32_t before = entity->GetUpdateCount();
        dwarf->Update(0.1f);
        EXPECT_EQ(entity->GetUpdateCount() > before, f.advanced);
        EXPECT_EQ(entity->IsOffScreen(), f.offScreen);
    }
    Frustum::ReleaseInstance();
}
