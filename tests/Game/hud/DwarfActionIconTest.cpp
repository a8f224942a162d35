// The action icon over a dwarf: what the dwarf's logic sets, when the skin changes, where the text
// goes, and what is drawn.
#include "Source/Game/hud/UIDwarfActionBehaviour.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Scale.h"
#include "tests/Game/objects/ObjectTestSupport.h"
#include "tests/Tarnex/skeleton/SkeletonTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// An icon skeleton with a skin for each action.
std::string IconSkeleton()
{
    std::string skins = R"({"name": "default", "attachments": [{"slot": "icon", "name": "base", "width": 4, "height": 4}]})";
    for (int32_t id = 0; id < UIDwarfActionBehaviour::kActionCount; ++id)
        skins += std::string(R"(, {"name": ")") + UIDwarfActionBehaviour::SkinOf(id) +
                 R"(", "attachments": [{"slot": "icon", "name": "base", "width": 4, "height": 4}]})";
    return R"({"bones": [{"name": "root"}], "slots": [{"name": "icon", "bone": "root", "attachment": "base"}], "skins": [)" +
           skins + "]}";
}

class DwarfActionIconTest : public objtest::ObjectTest
{
protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        data = SkelTest::ReadValid(IconSkeleton());
        ASSERT_TRUE(data);
        dwarf = new GameObject(String("dwarf"), true, false);
        icon = new UIDwarfActionBehaviour();
        icon->SetConfigText(String(R"(<root><spine value="icons"/><ani value="spin"/></root>)"));
        dwarf->AddComponent(icon);
        dwarf->SetAwoken(true);
        dwarf->Update(0.0f);
    }
    void TearDown() override
    {
        Render::ReleaseInstance();
        Scale::ReleaseInstance();
        ObjectTest::TearDown();
    }
    // Gives the icon a skeleton, as the catalogue would for its "spine".
    SpineAnimationEntity* GiveSkeleton()
    {
        Ref<SpineAnimationEntity> entity(new SpineAnimationEntity(String("icons")));
        entity->SetSkeletonData(data);
        icon->SetEntity(entity);
        return entity.Get();
    }

    std::shared_ptr<Skel::SkeletonData> data;
    GameObject* dwarf = nullptr;
    UIDwarfActionBehaviour* icon = nullptr;
};
} // namespace

TEST_F(DwarfActionIconTest, AwakeReadsTheOffsetAndTintsTheIconGreen)
{
    EXPECT_EQ(icon->GetOffset(), vec2f(0.0f, -40.0f));
    EXPECT_EQ(icon->GetColor(), (SpineBehaviour::Colour{0.45f, 0.85f, 0.3f, 1.0f}));
    auto* other = new UIDwarfActionBehaviour();
    other->SetConfigText(String(R"(<root><offset value="12"/></root>)"));
    dwarf->AddComponent(other);
    dwarf->Update(0.0f);
    EXPECT_EQ(other->GetOffset(), vec2f(12.0f, 12.0f));
}

TEST_F(DwarfActionIconTest, TheSkinOfTheActionIsSetOnceItIsShown)
{
    SpineAnimationEntity* entity = GiveSkeleton();
    // SetAction 5 then SetVisible true: the next update shows "dig".
    icon->SetAction(5);
    dwarf->Update(0.1f);
    EXPECT_EQ(entity->GetSkinChangeCount(), 0) << "a skin change waits until the icon is visible";
    icon->SetVisible(true);
    EXPECT_TRUE(icon->IsDirty());
    dwarf->Update(0.1f);
    EXPECT_EQ(entity->GetSkinName(), "dig");
    EXPECT_FALSE(icon->IsDirty());

    // The same values again change nothing.
    icon->SetAction(5);
    icon->SetVisible(true);
    icon->SetShowText(false);
    EXPECT_FALSE(icon->IsDirty());
    dwarf->Update(0.1f);
    EXPECT_EQ(entity->GetSkinChangeCount(), 1);

    // Each table entry gives its skin.
    for (int32_t id = 0; id < UIDwarfActionBehaviour::kActionCount; ++id)
    {
        icon->SetAction(id);
        dwarf->Update(0.1f);
        EXPECT_EQ(entity->GetSkinName(), UIDwarfActionBehaviour::SkinOf(id));
    }
}

TEST_F(DwarfActionIconTest, AnActionOutsideTheTableChangesNoSkin)
{
    SpineAnimationEntity* entity = GiveSkeleton();
    // Visible before any action: the initial -1 names no skin.
    icon->SetVisible(true);
    dwarf->Update(0.1f);
    EXPECT_EQ(entity->GetSkinChangeCount(), 0);
    for (int32_t id : {12, -7, 1000000})
    {
        icon->SetAction(id);
        dwarf->Update(0.1f);
        EXPECT_EQ(entity->GetSkinChangeCount(), 0) << id;
        EXPECT_FALSE(icon->IsDirty());
    }
    icon->SetAction(2);
    dwarf->Update(0.1f);
    EXPECT_EQ(entity->GetSkinName(), "build");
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
    icon->SetAction(3);
    icon->SetText(String("Hauling"));
    icon->SetVisible(true);
    icon->SetShowText(true);
    dwarf->Update(0.1f);
    icon->Render();
    EXPECT_TRUE(Render::Instance()->GetItems(98).empty());
    EXPECT_EQ(icon->GetActionId(), 3);
    EXPECT_EQ(icon->GetText(), "Hauling");
    EXPECT_TRUE(icon->IsVisible());
    EXPECT_TRUE(icon->IsShowingText());
}

TEST_F(DwarfActionIconTest, TheIconIsDrawnAtItsScreenPointWhileVisible)
{
    SpineAnimationEntity* entity = GiveSkeleton();
    dwarf->GetTransform()->SetPosition(vec2f(300.0f, 200.0f));
    icon->SetAction(1);
    icon->Render();
    ASSERT_EQ(Render::Instance()->GetItems(98).size(), 1u);
    // Tinted with the icon's colour as bytes, each part truncated.
    EXPECT_EQ(Render::Instance()->GetItems(98)[0].colors[0], 0xFF72D84Cu);
    Render::Instance()->DrawLayers(0, 98, nullptr);
    EXPECT_EQ(entity->GetDrawCount(), 0) << "invisible";

    icon->SetVisible(true);
    Scale::Instance()->SetZoomEntry(Scale::kLiveZoomIndex, 0.5f);
    Scale::Instance()->SetIndex(Scale::kLiveZoomIndex);
    icon->Render();
    Render::Instance()->DrawLayers(0, 98, nullptr);
    EXPECT_EQ(entity->GetDrawCount(), 1);
    // (camera offset (none without a world) + position + offset) x zoom.
    EXPECT_EQ(entity->GetLastDrawnPoint(), vec2f(150.0f, 80.0f));
    EXPECT_EQ(entity->GetScale(), 1.0f);
}
