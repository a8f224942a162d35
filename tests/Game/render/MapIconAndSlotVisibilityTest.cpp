// The map icon drawn at far zoom, and the children shown while a skeleton slot holds an
// attachment.
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/ISpineEntityable.h"
#include "Source/Game/render/DrawSimpleIconBehaviour.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/render/Sprite.h"
#include "Source/Game/render/VisibleOnSpineAttach.h"
#include "tests/Game/render/RenderTestSupport.h"
#include "tests/Game/render/SpineTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// A behaviour that carries a skeleton for its object.
class SkeletonHolder : public GameBehaviour, public ISpineEntityable
{
public:
    // The holder shares the entity through its Ref, so a test can go on changing attachments
    // through the entity field after the holder has been added to an object.
    explicit SkeletonHolder(Ref<SpineAnimationEntity> held) : entity(std::move(held)) {}
    SpineAnimationEntity* GetSpineEntity() override { return entity.Get(); }
    Ref<SpineAnimationEntity> entity;
};

// The Lantern slot starts with no attachment while the glove slot starts with one, and both hang
// on the same bone. A check that looked at the wrong slot would therefore find something attached
// and leave the child showing.
const char* const kHandSkeleton = R"({
  "bones": [{"name": "root"}, {"name": "hand", "parent": "root", "x": 4}],
  "slots": [{"name": "Lantern", "bone": "hand"}, {"name": "glove", "bone": "hand", "attachment": "glove"}],
  "skins": [{"name": "default", "attachments": [
    {"slot": "Lantern", "name": "lamp", "width": 2, "height": 2},
    {"slot": "glove", "name": "glove", "width": 2, "height": 2}
  ]}]
})";

class MapIconTest : public rendertest::RenderTest
{
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        // The lambda captures nothing, so it cannot reach the fixture's world member; it reads the
        // static s_world, which the next line points at this test's world.
        IRenderWorld::SetCurrentSource([]() -> IRenderWorld* { return s_world; });
        s_world = &world;
        world.view.cameraOffset = vec2f(100.0f, 50.0f);
    }
    void TearDown() override
    {
        // The source is removed before the pointer is cleared and before the fixture's world is
        // destroyed, so no later test can be handed a world that is gone.
        IRenderWorld::SetCurrentSource(nullptr);
        s_world = nullptr;
        RenderTest::TearDown();
    }
    // The icon name is set before the object is woken and updated, so it is already in place when
    // the behaviour first runs. The zero-length update lets no time pass.
    std::unique_ptr<GameObject> IconObject(const char* icon)
    {
        auto object = std::make_unique<GameObject>(String("mob"), true, false);
        object->GetTransform()->SetPosition(vec2f(200.0f, 300.0f));
        auto* behaviour = new DrawSimpleIconBehaviour();
        behaviour->SetIconName(String(icon));
        object->AddComponent(behaviour);
        object->SetAwoken(true);
        object->Update(0.0f);
        return object;
    }
    // The cast is unchecked: it holds only for objects from IconObject, where the icon behaviour
    // is expected at index 0.
    static DrawSimpleIconBehaviour* IconOf(GameObject& object)
    {
        return static_cast<DrawSimpleIconBehaviour*>(object.GetBehaviours()[0]);
    }

    rendertest::LightGridWorld world;
    static inline IRenderWorld* s_world = nullptr;
};
} // namespace

TEST_F(MapIconTest, AnIconIsLoadedOnlyWhenItsFileExists)
{
    engine.AddPicture(u"gfx/level_tiles/map_obj/mini/orc", 20, 10);
    engine.existing.insert(u"gfx/level_tiles/map_obj/mini/orc.png");
    const struct
    {
        const char* icon;
        bool loaded;
    } cases[] = {{"orc", true}, {"troll", false}, {"", false}, {"../../orc", false}, {"/orc", false}};
    for (const auto& c : cases)
    {
        std::unique_ptr<GameObject> object = IconObject(c.icon);
        EXPECT_EQ(IconOf(*object)->GetSprite() != nullptr, c.loaded) << c.icon;
        // 0.3 is below the 0.4 at which the next test still sees an icon, so an empty layer here
        // comes from the missing sprite and not from the zoom.
        SetZoom(0.3f);
        object->Render();
        EXPECT_EQ(render.GetItems(98).size(), c.loaded ? 1u : 0u) << c.icon;
        // Without this the item of the "orc" case would still be counted in the cases after it.
        render.ClearLayer(98);
    }
}

TEST_F(MapIconTest, TheIconIsDrawnOnlyAtFarZoomAtTheObjectsScreenPoint)
{
    engine.AddPicture(u"gfx/level_tiles/map_obj/mini/orc", 20, 10);
    // Here the file is registered without its extension, and above with ".png"; the icon is
    // expected to load either way.
    engine.existing.insert(u"gfx/level_tiles/map_obj/mini/orc");
    std::unique_ptr<GameObject> object = IconObject("orc");
    ASSERT_NE(IconOf(*object)->GetSprite(), nullptr);
    // The two zooms bracket the limit: nothing is queued at 0.5, one item at 0.4.
    SetZoom(0.5f);
    object->Render();
    EXPECT_TRUE(render.GetItems(98).empty());

    SetZoom(0.4f);
    object->Render();
    ASSERT_EQ(render.GetItems(98).size(), 1u);
    // Drops the calls recorded so far, so that the list below holds only what DrawLayers issues.
    TakeCalls();
    render.DrawLayers(0, 98, &world);
    const std::vector<std::string> calls = TakeCalls();
    // Centred on (position + camera offset) x zoom, at 0.6 of its size.
    ASSERT_FALSE(calls.empty());
    // x is (200 + 100) x 0.4 = 120 and y is (300 + 50) x 0.4 = 140. The scale stays 0.6 and is not
    // multiplied by the zoom.
    EXPECT_EQ(calls.back(), "DrawImageEx 1 120 140 0 0.6 0.6 0 0 0");
}

class SlotVisibilityTest : public spinetest::SpineFixture
{
protected:
    void SetUp() override
    {
        SpineFixture::SetUp();
        dir.Write("spine/hand/hand.json", kHandSkeleton);
        Picture(u"spine/hand/lamp", 2, 2);
        Picture(u"spine/hand/glove", 2, 2);
    }
};

TEST_F(SlotVisibilityTest, ChildrenFollowTheSlotsAttachmentAtEachCheck)
{
    const struct
    {
        const char* what;
        bool skeleton;
        const char* slot;
    } hidden[] = {{"no skeleton", false, "lantern"}, {"no such slot", true, "torch"}, {"empty slot", true, "lantern"}};
    for (const auto& c : hidden)
    {
        SCOPED_TRACE(c.what);
        GameObject owner(String("dwarf"), true, false);
        GameObject child(String("light"), true, false);
        child.GetTransform()->SetParent(owner.GetTransform());
        // Without a skeleton: an instance of no resource, which never loads.
        auto* holder =
            new SkeletonHolder(c.skeleton ? Instance(Resource(R"(<hand path="spine/hand" json="hand.json"/>)").Get())
                                          : Ref<SpineAnimationEntity>(new SpineAnimationEntity(nullptr)));
        if (c.skeleton)
        {
            // If the load failed unnoticed, the "empty slot" case could pass for the same reason
            // as the "no skeleton" one.
            ASSERT_TRUE(holder->entity->EnsureLoaded());
        }
        owner.AddComponent(holder);
        auto* visibility = new VisibleOnSpineAttach();
        // The config says "lantern" where the skeleton says "Lantern"; the child showing once the
        // lamp is attached depends on the two being matched regardless of case.
        visibility->SetConfigText(String(std::string("<root><slot value=\"") + c.slot + "\"/></root>"));
        owner.AddComponent(visibility);
        owner.SetAwoken(true);
        owner.Update(0.0f);
        owner.Update(0.999f);
        EXPECT_TRUE(child.IsActiveSelf()) << "nothing before the first second";
        // 0.999 + 0.001 completes the first second, and the check then hides the child in all
        // three cases: a missing skeleton or slot counts the same as an empty slot.
        owner.Update(0.001f);
        EXPECT_FALSE(child.IsActiveSelf());

        if (!c.skeleton || std::string(c.slot) != "lantern")
            continue;
        // The slot gets its lamp: the child shows at the next check, a second later.
        ASSERT_TRUE(holder->entity->SetAttachment("Lantern", "lamp"));
        // The wait starts again at each check, so half a second after the last one the new lamp
        // has not been noticed yet.
        owner.Update(0.5f);
        EXPECT_FALSE(child.IsActiveSelf());
        owner.Update(0.5f);
        EXPECT_TRUE(child.IsActiveSelf());
        ASSERT_TRUE(holder->entity->SetAttachment("Lantern", ""));
        owner.Update(1.0f);
        EXPECT_FALSE(child.IsActiveSelf());
        child.GetTransform()->SetParent(nullptr);
    }
}
