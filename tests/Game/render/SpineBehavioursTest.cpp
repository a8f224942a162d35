// The skeleton an object owns and the behaviours that dress it: the skeleton made from the
// catalogue with its skin and animation, advancing or frozen off screen, queued drawing with its
// tint; skins combined out of groups (kept in the save), random slot attachments and slot
// visibility by chance.
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/FaderBehaviour.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/LightWorld.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/SpineBehaviour.h"
#include "Source/Game/render/SpineRenderBehaviour.h"
#include "Source/Game/render/SpineSkinGroupsBehaviour.h"
#include "Source/Game/render/SpineSlotsAttachmentsBehaviour.h"
#include "Source/Game/render/SpineSlotsVisibilityBehaviour.h"
#include "Tarnex/libs/skeleton/Attachment.h"
#include "Tarnex/libs/skeleton/Skeleton.h"
#include "Tarnex/libs/skeleton/Skin.h"
#include "core/Random.h"
#include "tests/Game/render/RenderTestSupport.h"
#include "tests/Game/render/SpineTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
using testsupport::MemoryByteStream;
// The lit world of the drawing tests, with cells that are still hidden.
class HiddenCellsWorld : public rendertest::LightGridWorld, public ILightWorld
{
public:
    int32_t GetLightCellSize() const override { return 60; }
    bool IsLightCellHidden(int32_t x, int32_t y) const override { return hidden.count({x, y}) != 0; }
    void RevealLightCells(int32_t, int32_t, int32_t) override {}
    int32_t GetDaylightStrength(int32_t) const override { return 255; }

    std::set<std::pair<int32_t, int32_t>> hidden;
    // Static because the source set in SpineRenderTest is a lambda without captures, which finds
    // the world through this pointer. It has to be cleared before the world goes.
    static inline HiddenCellsWorld* s_current = nullptr;
};

// Sets up a catalogue of two skeletons, an object manager and a fixed random seed. Tests put
// behaviours on new objects through Attach or Skeleton, let manager->Update start them and then
// look at the entity and at the choices made at start. The static helpers read the outcome back
// from the entity's skeleton and slot settings.
class SpineBehavioursTest : public spinetest::SpineFixture
{
protected:
    void SetUp() override
    {
        SpineFixture::SetUp();
        // A catalogue left by an earlier test read another folder.
        SpineAnimator::ReleaseInstance();
        dir.Write("data/voduv_resources.xml", "<resources/>");
        // A second skeleton whose hat slot has two attachments to choose from.
        dir.Write("spine/dress/dress.json", R"({"bones": [{"name": "root"}],
            "slots": [{"name": "hat", "bone": "root"}, {"name": "arm", "bone": "root", "attachment": "arm"}],
            "skins": [{"name": "default", "attachments": [
                {"slot": "hat", "name": "cap", "width": 4, "height": 4},
                {"slot": "hat", "name": "helm", "width": 4, "height": 4},
                {"slot": "arm", "name": "arm", "width": 4, "height": 4}]}]})");
        for (const char16_t* name : {u"spine/dress/cap", u"spine/dress/helm", u"spine/dress/arm"})
            Picture(name, 4, 4);
        dir.Write("data/SpineAnimations.xml", R"(<animations><figure path="spine/figure" json="figure.json"/>
            <dress path="spine/dress" json="dress.json"/></animations>)");
        manager = std::make_unique<GameObjectManager>();
        // The fixed seed makes the counts in the tests of random choice come out the same on each
        // run.
        Random::Seed(11);
    }
    void TearDown() override
    {
        // The objects go before Frustum and Render, which their behaviours work with.
        manager.reset();
        Frustum::ReleaseInstance();
        Render::ReleaseInstance();
        SpineFixture::TearDown();
    }

    // A behaviour of the class on a new object, with the configuration, awoken and started.
    template <class T>
    T* Attach(GameObject* object, const std::string& config, T* behaviour = nullptr)
    {
        if (!behaviour)
            behaviour = new T();
        // The text goes in before the behaviour joins the object, so it is there when the object
        // awakes and starts it.
        behaviour->SetConfigText(String(config));
        object->AddComponent(behaviour);
        return behaviour;
    }
    SpineBehaviour* Skeleton(GameObject* object, const std::string& values)
    {
        return Attach<SpineBehaviour>(object, "<c>" + values + "</c>");
    }
    static std::string SkinName(SpineAnimationEntity* entity)
    {
        const Skel::Skeleton* skeleton = entity->GetSkeleton();
        return skeleton && skeleton->GetSkin() ? skeleton->GetSkin()->GetName() : std::string();
    }
    static std::string Shown(SpineAnimationEntity* entity, const char* slot)
    {
        const Skel::Slot* s = entity->GetSkeleton()->FindSlot(slot);
        return s && s->GetAttachment() ? s->GetAttachment()->GetName() : std::string();
    }
    // The slot must exist in the skeleton: the index goes unchecked into the settings array.
    static bool Visible(SpineAnimationEntity* entity, const char* slot)
    {
        return entity->GetSlotSettings()[static_cast<size_t>(entity->FindSlotIndex(HashString(slot)))].visible;
    }

    std::unique_ptr<GameObjectManager> manager;
};

TEST_F(SpineBehavioursTest, TheSkeletonComesFromTheCatalogueWithASkinAndALoopingAnimation)
{
    struct Case
    {
        const char* values;
        const char* skin;
        const char* animation;
        bool pause;
    };
    // The catalogue name is matched without regard to case, but the pause flag is not: true sets
    // it, True and 1 do not. An empty skin list and an absent one both leave the skeleton without
    // a skin.
    const Case cases[] = {
        {R"(<spine value="figure"/><skins value="red"/><animation value="walk"/><pause_instead_fake value="true"/>)",
         "red", "walk", true},
        {R"(<spine value="FIGURE"/><skins value=""/><pause_instead_fake value="True"/>)", "", "", false},
        {R"(<spine value="figure"/><animation value="idle"/><pause_instead_fake value="1"/>)", "", "idle", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.values);
        auto* object = new GameObject(true, false);
        SpineBehaviour* spine = Skeleton(object, c.values);
        manager->Update(0.0f);
        SpineAnimationEntity* entity = spine->GetSpineEntity();
        ASSERT_NE(entity, nullptr);
        EXPECT_EQ(object->GetSpineEntity(), entity);
        EXPECT_EQ(SkinName(entity), c.skin);
        EXPECT_EQ(std::string(entity->GetCurrentAnimationName().c_str()), c.animation);
        if (*c.animation)
        {
            EXPECT_TRUE(entity->IsLooping());
        }
        EXPECT_EQ(spine->IsPauseInsteadFake(), c.pause);
        // Not advanced by the catalogue.
        EXPECT_TRUE(SpineAnimator::Instance()->GetEntities().empty());
    }

    // A name the catalogue does not hold leaves the behaviour without a skeleton.
    auto* object = new GameObject(true, false);
    SpineBehaviour* none = Skeleton(object, R"(<spine value="ghost"/><skins value="red"/>)");
    manager->Update(0.1f);
    EXPECT_EQ(none->GetSpineEntity(), nullptr);
    none->PushDraw(15, vec2f(1.0f, 1.0f), 1.0f);
    EXPECT_TRUE(Render::Instance()->GetItems(15).empty());

    // Given a skeleton, the parameters make none and set nothing on it.
    Ref<SpineAnimationEntity> given = Instance(Figure().Get());
    auto* holder = new GameObject(true, false);
    SpineBehaviour* made = Attach(holder, R"(<c><spine value="figure"/><skins value="red"/><animation value="walk"/>
        <pause_instead_fake value="true"/></c>)",
                                  new SpineBehaviour(given));
    manager->Update(0.0f);
    EXPECT_EQ(made->GetSpineEntity(), given.Get());
    EXPECT_EQ(SkinName(given.Get()), "");
    EXPECT_FALSE(given->HasAnimation());
    // The pause flag is the one parameter of the four still taken, as it belongs to the behaviour
    // and not to the skeleton.
    EXPECT_TRUE(made->IsPauseInsteadFake());
}

TEST_F(SpineBehavioursTest, OneOfSeveralSkinsIsChosenUniformly)
{
    std::map<std::string, int> chosen;
    for (int i = 0; i < 200; ++i)
    {
        auto* object = new GameObject(true, false);
        SpineBehaviour* spine = Skeleton(object, R"(<spine value="figure"/><skins value="red,default"/>)");
        manager->Update(0.0f);
        ++chosen[SkinName(spine->GetSpineEntity())];
        GameObject::Destroy(object);
    }
    // The size is checked before the look-ups because operator[] would add a missing name. An even
    // draw gives about 100 of each with a standard deviation of about 7, so a bound of 70 leaves
    // more than four deviations of room.
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_GT(chosen["red"], 70);
    EXPECT_GT(chosen["default"], 70);
}

TEST_F(SpineBehavioursTest, OffScreenTheSkeletonAdvancesCheaplyOrFreezesWhenAsked)
{
    rendertest::LightGridWorld world;
    new Frustum(&world);
    struct Case
    {
        const char* pause;
        float cameraX;
        bool offScreen;
        float time;
    };
    // The object's box sits at the origin; a far camera puts it out of view.
    const Case cases[] = {
        {"false", 0.0f, false, 0.25f},
        {"false", -100000.0f, true, 0.25f},
        {"true", 0.0f, false, 0.25f},
        {"true", -100000.0f, true, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.pause) + " " + std::to_string(c.cameraX));
        auto* object = new GameObject(true, false);
        object->SyncSizeToTransform();
        SpineBehaviour* spine = Skeleton(
            object, std::string(R"(<spine value="figure"/><animation value="walk"/><pause_instead_fake value=")") +
                        c.pause + "\"/>");
        // The object starts in view and with a step of 0, so each case begins at time 0; then the
        // camera moves and the 0.25 step is the one measured.
        world.view.cameraOffset = vec2f(0.0f, 0.0f);
        manager->Update(0.0f);
        world.view.cameraOffset = vec2f(c.cameraX, 0.0f);
        manager->Update(0.25f);
        SpineAnimationEntity* entity = spine->GetSpineEntity();
        EXPECT_EQ(entity->IsOffScreen(), c.offScreen);
        EXPECT_FLOAT_EQ(entity->GetTime(), c.time);
        // Back in view, a frozen skeleton goes on from where it stood.
        world.view.cameraOffset = vec2f(0.0f, 0.0f);
        // The time spent frozen is not caught up: the frozen case ends at 0.25, the other three at
        // 0.5.
        manager->Update(0.25f);
        EXPECT_FLOAT_EQ(entity->GetTime(), c.time + 0.25f);
        GameObject::Destroy(object);
        manager->Update(0.0f);
    }
}

TEST_F(SpineBehavioursTest, AQueuedDrawTakesTheTintAndScaleAndKeepsTheSkeletonAlive)
{
    auto* object = new GameObject(true, false);
    SpineBehaviour* spine = Skeleton(object, R"(<spine value="figure"/>)");
    manager->Update(0.0f);
    SpineAnimationEntity* entity = spine->GetSpineEntity();
    ASSERT_NE(entity, nullptr);
    // Set through the colour interface, as a fader does.
    static_cast<IColor*>(spine)->SetColor(Color4f(1.0f, 0.5f, -0.2f, 2.0f));
    // The colour is kept as given; clamping happens when the draw is queued, so reading it back
    // returns the -0.2 and the 2.0.
    EXPECT_EQ(spine->GetColor(), Color4f(1.0f, 0.5f, -0.2f, 2.0f));
    // The tint is packed as alpha, red, green, blue: alpha 2.0 gives FF, red 1.0 gives FF, green
    // 0.5 gives 7F and blue -0.2 gives 00, hence 0xFFFF7F00.
    spine->PushDraw(15, vec2f(100.0f, 50.0f), 0.5f);
    const auto& items = Render::Instance()->GetItems(15);
    ASSERT_EQ(items.size(), 1u);
    // 0.5 x 255 truncates to 127; out-of-range components clamp.
    EXPECT_EQ(items[0].colors[0], 0xFFFF7F00u);
    // The behaviour goes before the layer is drawn: the drawer still draws its skeleton.
    const int32_t before = entity->GetDrawCount();
    // Lets the test read the entity after its owner is gone. Once the layer is drawn this must be
    // the last reference, which is why a count of 1 is expected at the end.
    Ref<SpineAnimationEntity> watch(entity);
    GameObject::Destroy(object);
    manager->Update(0.0f);
    Render::Instance()->DrawLayers(0, 98, nullptr);
    EXPECT_EQ(watch->GetDrawCount(), before + 1);
    EXPECT_FLOAT_EQ(watch->GetScale(), 0.5f);
    EXPECT_EQ(watch->GetRefCount(), 1) << "the drawer let it go after the frame";
}

TEST_F(SpineBehavioursTest, FadersFindTheSkeletonBehavioursColour)
{
    auto* object = new GameObject(true, false);
    SpineBehaviour* spine = Skeleton(object, R"(<spine value="figure"/>)");
    auto* fader = new FaderBehaviour();
    object->AddComponent(fader);
    manager->Update(0.0f);
    // Both sides are compared as IColor pointers: the address of that base inside the behaviour
    // may differ from the behaviour's own.
    EXPECT_EQ(fader->GetColorTarget(), static_cast<IColor*>(spine));
}

TEST_F(SpineBehavioursTest, SkinGroupsChooseAfreshOnARepeatedAwake)
{
    SpineSkinGroupsBehaviour groups;
    groups.SetConfigText(String(R"(<c><groups><look value="red,blue"/><hat value="cap"/></groups></c>)"));
    groups.LoadConfig();
    groups.Awake();
    ASSERT_EQ(groups.GetGroups().size(), 2u);
    // Loaded names that are no candidates: the next awake drops them with the groups it read.
    const std::vector<uint8_t> saved = {2, 0, 0, 0, 2, 0, 0, 0, 'x', 0, 2, 0, 0, 0, 'y', 0};
    // The bytes hold a count of 2, then for each name its length as four bytes, low byte first,
    // and its text; the length of 2 covers the letter and the closing zero.
    MemoryByteStream in(saved);
    ASSERT_TRUE(groups.LoadState(in));
    ASSERT_EQ(groups.GetGroups()[0].chosen, "x");
    std::set<std::string> seen;
    for (int i = 0; i < 40; ++i)
    {
        groups.Awake();
        // Awake has to empty the groups before reading them; if it only added, the first round
        // would already give four.
        ASSERT_EQ(groups.GetGroups().size(), 2u);
        EXPECT_EQ(groups.GetGroups()[1].chosen, "cap");
        seen.insert(groups.GetGroups()[0].chosen);
    }
    EXPECT_EQ(seen, (std::set<std::string>{"red", "blue"})) << "each awake draws again";
}

TEST_F(SpineBehavioursTest, SkinGroupsCombineTheChosenSkinsAndComeBackFromTheSave)
{
    const std::string config = R"(<c><groups>
        <look value="red"/>
        <none value=""/>
        <missing value="wing"/>
        <look2 value="default"/>
    </groups></c>)";
    auto* object = new GameObject(true, false);
    SpineBehaviour* spine = Skeleton(object, R"(<spine value="figure"/>)");
    auto* groups = Attach<SpineSkinGroupsBehaviour>(object, config);
    manager->Update(0.0f);
    ASSERT_EQ(groups->GetGroups().size(), 4u);
    // A group with an empty value stays in the list with an empty choice. It must keep its place,
    // since the save matches names to groups by position.
    EXPECT_EQ(groups->GetGroups()[1].chosen, "");
    SpineAnimationEntity* entity = spine->GetSpineEntity();
    // The chosen skins are not set one after another; they are merged into one new skin, which the
    // behaviour owns and lists, and the skeleton wears that.
    EXPECT_EQ(SkinName(entity), SpineSkinGroupsBehaviour::kCombinedSkinName);
    ASSERT_EQ(groups->GetCombinedSkins().size(), 1u);
    // red's body over the default one: the later group's entries of the same name replace.
    EXPECT_EQ(groups->GetCombinedSkins()[0]->GetEntries().size(), 4u);

    MemoryByteStream out;
    groups->SaveState(out);
    // Count 4, then each name with its length including the closing zero: red takes 4, the empty
    // name 1 for just the zero, wing 5 and default 8.
    const std::vector<uint8_t> expected = {4, 0, 0, 0, 4,   0,   0,   0,   'r', 'e', 'd', 0,   1,
                                           0, 0, 0, 0, 5,   0,   0,   0,   'w', 'i', 'n', 'g', 0,
                                           8, 0, 0, 0, 'd', 'e', 'f', 'a', 'u', 'l', 't', 0};
    EXPECT_EQ(out.Bytes(), expected);

    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        bool ok;
        std::vector<std::string> chosen;
    };
    // The one name lands in the first group by position, so default replaces red there, although
    // that group's own list offers only red.
    const std::vector<uint8_t> fewer = {1, 0, 0, 0, 8, 0, 0, 0, 'd', 'e', 'f', 'a', 'u', 'l', 't', 0};
    const Case cases[] = {
        {"every name", expected, true, {"red", "", "wing", "default"}},
        // The later groups keep their fresh choice; the others read their saved name.
        {"fewer names", fewer, true, {"default", "", "wing", "default"}},
        {"no count", {1, 0}, false, {}},
        {"a cut name", {2, 0, 0, 0, 4, 0, 0, 0, 'r', 'e'}, false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SpineSkinGroupsBehaviour loaded;
        loaded.SetConfigText(String(config));
        loaded.LoadConfig();
        // Awake comes before the load, because LoadState fills names into groups that must already
        // be there.
        loaded.Awake();
        MemoryByteStream in(c.bytes);
        // Two of the cases end too early: one has 2 bytes where the count needs 4, the other
        // announces a name of 4 bytes and holds 2. After a refusal the groups are not compared.
        ASSERT_EQ(loaded.LoadState(in), c.ok);
        if (!c.ok)
            continue;
        std::vector<std::string> chosen;
        for (const auto& group : loaded.GetGroups())
            chosen.push_back(group.chosen);
        EXPECT_EQ(chosen, c.chosen);
        MemoryByteStream again;
        loaded.SaveState(again);
        if (c.bytes == expected)
        {
            EXPECT_EQ(again.Bytes(), expected);
        }
    }

    // More stored names than groups: the extra ones are left unread.
    SpineSkinGroupsBehaviour one;
    one.SetConfigText(String(R"(<c><groups><g value="red"/></groups></c>)"));
    one.Awake();
    MemoryByteStream in(expected);
    ASSERT_TRUE(one.LoadState(in));
    EXPECT_EQ(one.GetGroups()[0].chosen, "red");
    // 4 bytes of count, 4 of length and 4 for red with its zero make 12; whoever reads the stream
    // next finds it at the second name, not at the end.
    EXPECT_EQ(in.Position(), 12u);

    // Destroying frees the combined skins.
    GameObject::Destroy(object);
    manager->Update(0.0f);
}

TEST_F(SpineBehavioursTest, SlotAttachmentsAndVisibilityAreChosenAtStart)
{
    // Each object draws its own attachment; names the skeleton lacks change nothing.
    std::map<std::string, int> hats;
    for (int i = 0; i < 40; ++i)
    {
        auto* dressed = new GameObject(true, false);
        SpineBehaviour* s = Skeleton(dressed, R"(<spine value="dress"/>)");
        // Only the hat entry can take effect. The arm slot has no sleeve, the slot nowhere does
        // not exist, and an empty attachment list must not clear the arm.
        Attach<SpineSlotsAttachmentsBehaviour>(dressed, R"(<c><slots>
            <a name="hat" attachments="cap,helm"/>
            <b name="arm" attachments="sleeve"/>
            <c name="nowhere" attachments="arm"/>
            <d name="arm" attachments=""/>
        </slots></c>)");
        manager->Update(0.0f);
        ++hats[Shown(s->GetSpineEntity(), "hat")];
        EXPECT_EQ(Shown(s->GetSpineEntity(), "arm"), "arm");
        GameObject::Destroy(dressed);
    }
    EXPECT_EQ(hats.size(), 2u);
    EXPECT_GT(hats["cap"], 5);
    EXPECT_GT(hats["helm"], 5);

    auto* object = new GameObject(true, false);
    SpineBehaviour* spine = Skeleton(object, R"(<spine value="figure"/>)");
    // With chance 1 the draw is certain: arm is shown and cloak hidden. An entry with no chance,
    // as for body, ends hidden, and Show with a capital hides as hide does.
    Attach<SpineSlotsVisibilityBehaviour>(object, R"(<c><slots>
        <show slots="arm" chance="1"/>
        <show slots="body"/>
        <hide slots="cloak" chance="1"/>
        <Show slots="hat" chance="1"/>
    </slots></c>)");
    manager->Update(0.0f);
    SpineAnimationEntity* entity = spine->GetSpineEntity();
    EXPECT_TRUE(Visible(entity, "arm"));
    EXPECT_FALSE(Visible(entity, "body"));
    EXPECT_FALSE(Visible(entity, "cloak"));
    EXPECT_FALSE(Visible(entity, "hat")) << "only \"show\" exactly shows";

    // Each slot of one entry draws its own chance: with 0.5 some are shown and some not.
    int shown = 0;
    for (int i = 0; i < 40; ++i)
    {
        auto* other = new GameObject(true, false);
        SpineBehaviour* s = Skeleton(other, R"(<spine value="figure"/>)");
        Attach<SpineSlotsVisibilityBehaviour>(other, R"(<c><slots><show slots="body,arm" chance="0.5"/></slots></c>)");
        manager->Update(0.0f);
        // Each object adds 0, 1 or 2, so 40 objects make 80 draws with 40 expected; 20 and 60 lie
        // more than four standard deviations of about 4.5 away.
        shown += Visible(s->GetSpineEntity(), "body") + Visible(s->GetSpineEntity(), "arm");
        GameObject::Destroy(other);
    }
    EXPECT_GT(shown, 20);
    EXPECT_LT(shown, 60);

    // Without a skeleton the three do nothing.
    auto* bare = new GameObject(true, false);
    Attach<SpineSlotsAttachmentsBehaviour>(bare, R"(<c><slots><a name="arm" attachments="body"/></slots></c>)");
    Attach<SpineSlotsVisibilityBehaviour>(bare, R"(<c><slots><show slots="arm" chance="1"/></slots></c>)");
    auto* groups = Attach<SpineSkinGroupsBehaviour>(bare, R"(<c><groups><g value="red"/></groups></c>)");
    // The object has no SpineBehaviour, so the start finds no entity to dress. Getting through
    // this update is most of the check; the groups are asked besides whether they made a combined
    // skin.
    manager->Update(0.0f);
    EXPECT_TRUE(groups->GetCombinedSkins().empty());
}

// Adds a lit world and a frustum so that a whole drawing can be followed: SpineRenderBehaviour
// takes the entity from its object's skeleton behaviour, tints it with the light at the object and
// queues it, and DrawLayers then draws it into the engine's recorded shapes.
class SpineRenderTest : public SpineBehavioursTest
{
protected:
    void SetUp() override
    {
        SpineBehavioursTest::SetUp();
        HiddenCellsWorld::s_current = &world;
        IRenderWorld::SetCurrentSource([]() -> IRenderWorld* { return HiddenCellsWorld::s_current; });
        new Frustum(&world);
    }
    void TearDown() override
    {
        // s_current is static and outlives the test, whereas world is a member; left set, it would
        // point at a dead world for the next test.
        IRenderWorld::SetCurrentSource(nullptr);
        HiddenCellsWorld::s_current = nullptr;
        SpineBehavioursTest::TearDown();
    }
    // An object at the point with a skeleton and its world drawing.
    SpineRenderBehaviour* Drawn(const vec2f& point, const std::string& values)
    {
        auto* object = new GameObject(true, false);
        object->GetTransform()->SetPosition(point);
        // The skeleton goes on first: SpineRenderBehaviour looks for it when it starts and does
        // not look again.
        Skeleton(object, R"(<spine value="figure"/>)");
        return Attach<SpineRenderBehaviour>(object, "<c>" + values + "</c>");
    }
    // The centre of the first picture drawn this frame.
    vec2f DrawnCentre()
    {
        // Old shapes are cleared so that the first one is of this frame. Render only queues; the
        // shapes appear when DrawLayers runs. A result of (-1, -1) means that nothing was drawn.
        engine.shapes.clear();
        manager->Render();
        Render::Instance()->DrawLayers(0, 98, nullptr);
        return engine.shapes.empty() ? vec2f(-1.0f, -1.0f) : engine.shapes[0].Centre();
    }

    HiddenCellsWorld world;
};

TEST_F(SpineRenderTest, TheSkeletonIsQueuedLitAndTintedIntoItsLayer)
{
    struct Case
    {
        const char* values;
        int32_t layer;
        vec2f offset;
    };
    // Layer 76 is used when the order is absent, 0 or not a number; 80 is taken as given. A single
    // offset number applies to both axes, and an empty text gives no offset.
    const Case cases[] = {
        {"", 76, vec2f(0.0f, 0.0f)},
        {R"(<draw_order value="0"/><offset value=""/>)", 76, vec2f(0.0f, 0.0f)},
        {R"(<draw_order value="x"/><offset value="0.5"/>)", 76, vec2f(0.5f, 0.5f)},
        {R"(<draw_order value="80"/><offset value="1,-2"/>)", 80, vec2f(1.0f, -2.0f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.values);
        SpineRenderBehaviour* drawn = Drawn(vec2f(300.0f, 200.0f), c.values);
        manager->Update(0.0f);
        EXPECT_EQ(drawn->GetDrawOrder(), c.layer);
        EXPECT_EQ(drawn->GetOffset(), c.offset);
        ASSERT_NE(drawn->GetSpineBehaviour(), nullptr);
        EXPECT_EQ(drawn->GetSpineEntity(), drawn->GetSpineBehaviour()->GetSpineEntity());
        // The light's green of 200 x 127 / 255 is 99.6, cut to 99 or 63 in hex; red 44 is 2C and
        // blue 7 is 07, which gives the expected FF2C6307.
        drawn->GetSpineBehaviour()->SetColor(SpineBehaviour::Colour{1.0f, 0.5f, 1.0f, 1.0f});
        drawn->Render();
        const auto items = Render::Instance()->GetItems(c.layer);
        ASSERT_EQ(items.size(), 1u);
        // The light at (300, 200) is (44, 200, 7); green is halved by the colour (127 / 255).
        EXPECT_EQ(items[0].colors[0], 0xFF2C6307u);
        // Drawing empties the queue, so that the next case again finds just its own item.
        Render::Instance()->DrawLayers(0, 98, nullptr);
        GameObject::Destroy(drawn->GetOwner());
        manager->Update(0.0f);
    }
}

TEST_F(SpineRenderTest, TheOffsetMovesTheDrawingByCellsAtTheZoom)
{
    Scale::Instance()->SetZoomEntry(Scale::kLiveZoomIndex, 0.5f);
    Scale::Instance()->SetIndex(Scale::kLiveZoomIndex);
    world.view.cameraOffset = vec2f(-100.0f, 20.0f);
    Drawn(vec2f(300.0f, 200.0f), "");
    manager->Update(0.0f);
    DrawnCentre();
    const vec2f plain = DrawnCentre();
    GameObject::Destroy(manager->GetObjects().front());
    // The update removes the destroyed object from the manager; front() below is then the new one.
    manager->Update(0.0f);
    Drawn(vec2f(300.0f, 200.0f), R"(<offset value="0.5,1"/>)");
    manager->Update(0.0f);
    DrawnCentre();
    const vec2f moved = DrawnCentre();
    // Half a cell and a cell, zoomed by 0.5.
    EXPECT_NEAR(moved.x - plain.x, 15.0f, 0.01f);
    EXPECT_NEAR(moved.y - plain.y, 30.0f, 0.01f);
    EXPECT_FLOAT_EQ(manager->GetObjects().front()->GetSpineEntity()->GetScale(), 0.5f);
}

TEST_F(SpineRenderTest, NothingIsQueuedOutOfViewInAHiddenCellOrWithoutTheSkeletonBehaviour)
{
    SpineRenderBehaviour* drawn = Drawn(vec2f(300.0f, 200.0f), "");
    manager->Update(0.0f);
    const vec2i cell = drawn->GetTransform()->GetCell();
    // Render is called directly while one obstacle at a time is in place. The single item queued
    // at the end, with both lifted, shows that it was the obstacles that held the drawing back.
    world.hidden.insert({cell.x, cell.y});
    drawn->Render();
    EXPECT_TRUE(Render::Instance()->GetItems(76).empty()) << "hidden cell";
    world.hidden.clear();
    world.view.cameraOffset = vec2f(-100000.0f, 0.0f);
    drawn->Render();
    EXPECT_TRUE(Render::Instance()->GetItems(76).empty()) << "out of view";
    world.view.cameraOffset = vec2f(0.0f, 0.0f);
    drawn->Render();
    EXPECT_EQ(Render::Instance()->GetItems(76).size(), 1u);
    Render::Instance()->DrawLayers(0, 98, nullptr);

    // A skeleton behaviour added after start is not found; a subclass of it never is.
    auto* late = new GameObject(true, false);
    late->GetTransform()->SetPosition(vec2f(300.0f, 200.0f));
    auto* lateDrawn = Attach<SpineRenderBehaviour>(late, "<c/>");
    manager->Update(0.0f);
    // The object knows its skeleton from now on, as GetSpineEntity shows, but the render behaviour
    // did its search at start and stays without one, so nothing is queued although the point is in
    // view.
    Skeleton(late, R"(<spine value="figure"/>)");
    manager->Update(0.0f);
    ASSERT_NE(late->GetSpineEntity(), nullptr);
    EXPECT_EQ(lateDrawn->GetSpineBehaviour(), nullptr);
    EXPECT_EQ(lateDrawn->GetSpineEntity(), nullptr);
    lateDrawn->Render();
    EXPECT_TRUE(Render::Instance()->GetItems(76).empty());

    // The skeleton behaviour goes first: the reference clears.
    GameBehaviour* spine = drawn->GetSpineBehaviour();
    GameObject::DestroyComponent(spine);
    // The component is gone after this update; the reference must be null by then, or Render would
    // use a behaviour that no longer exists.
    manager->Update(0.0f);
    EXPECT_EQ(drawn->GetSpineBehaviour(), nullptr);
    drawn->Render();
    EXPECT_TRUE(Render::Instance()->GetItems(76).empty());
}
} // namespace
