// World entities: objects the world owns and steps, their record in the current and the oldest
// layout, the view tests and the message interface.
#include "Source/Game/objects/Entity.h"
#include "Source/Game/objects/MsgExchange.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/world/World.h"
#include "core/FileUtils.h"
#include "tests/Game/objects/ObjectTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <memory>

using namespace objtest;
using testsupport::MemoryByteStream;

namespace
{
// A placed thing that takes messages, as placed items do.
class TestPlacedCrate : public Entity, public virtual MsgExchange
{
public:
    void OnMessage(const String& message, const SimpleVariant& value) override
    {
        heard.push_back(message + "=" + std::to_string(value.AsInt(-1)) + "/" + std::to_string(value.type));
    }
    std::vector<std::string> heard;
};

// Fixture for entities in a current world seen through an 800 by 600 screen. The object manager
// does not delete entities, so each test holds them in a unique_ptr or frees them itself.
class EntityTest : public ObjectTest
{
protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        m_world.SetScreenSize(800, 600);
        m_world.SetCameraOffset(vec2f(-1000.0f, -500.0f));
        CurrentWorld = &m_world;
        Scale::Instance()->SetIndex(0);
        // The pointer is not kept because the instance is reached through the class;
        // ReleaseInstance in TearDown lets it go.
        new Frustum();
    }
    void TearDown() override
    {
        Frustum::ReleaseInstance();
        ObjectTest::TearDown();
    }
    static std::vector<uint8_t> Saved(Entity& entity)
    {
        MemoryByteStream out;
        entity.SaveState(out);
        return out.Bytes();
    }

    World m_world;
};
} // namespace

TEST_F(EntityTest, IsAnObjectThatTheWorldOwns)
{
    std::unique_ptr<Entity> entity(new Entity());
    EXPECT_FALSE(entity->IsUpdatable());
    EXPECT_TRUE(entity->IsSaveable());
    EXPECT_TRUE(entity->IsExternallyOwned());
    // Its identity is its own base, not one the game-object part makes.
    EXPECT_EQ(entity->GetIdentity(), nullptr);
    EXPECT_NE(entity->GetIdentifier(), 0u);
    EXPECT_EQ(entity->GetFirstFlag(), 1);
    EXPECT_EQ(entity->GetSecondFlag(), 1);
    EXPECT_EQ(entity->GetThirdFlag(), 0);
    EXPECT_EQ(entity->GetDrawLayer(), Entity::kDefaultDrawLayer);
    EXPECT_EQ(entity->GetItemName(), "");
    EXPECT_EQ(entity->GetWorld(), &m_world);

    // A cell is 60 units wide and the object is placed at its centre: 2 * 60 + 30 is 150 and 3 *
    // 60 + 30 is 210. Moving 100 to the left gives x 50, which is in column 0.
    entity->SetCell(2, 3);
    EXPECT_EQ(entity->GetTransform()->GetLocalPosition(), vec2f(150.0f, 210.0f));
    entity->Translate(vec2f(-100.0f, 0.0f));
    EXPECT_EQ(entity->GetTransform()->GetCell(), vec2i(0, 3));
    entity->SetSize(30.0f, 90.0f);
    EXPECT_EQ(entity->GetSizeRect().GetSize(), vec2f(30.0f, 90.0f));
}

TEST_F(EntityTest, TheManagerStepsItButNeitherUpdatesNorDeletesIt)
{
    auto* entity = new Entity();
    entity->AddComponent(new RecordingBehaviour("e"));
    m_manager->Update(1.0f / 60.0f);
    // The journal has FixedUpdate but no Update, because an entity is not updatable.
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"e.Awake", "e.OnEnable", "e.Start", "e.FixedUpdate"}));

    // Destroyed, it is taken out of the scene and marked finished for its owners, not deleted.
    GameObject::Destroy(entity);
    m_manager->Update(0.0f);
    EXPECT_TRUE(entity->IsFinished());
    EXPECT_TRUE(m_manager->GetObjects().empty());
    // The entity is still alive here, so the test frees it as an owner would, by taking a
    // reference and dropping it.
    Ref<Entity> owner(entity);
    owner = nullptr;

    // Nor does the manager's end delete one.
    auto* survivor = new Entity();
    delete m_manager;
    // Cleared so that the fixture's teardown does not meet a pointer to the deleted manager.
    m_manager = nullptr;
    EXPECT_FALSE(survivor->IsFinished());
    delete survivor;
}

TEST_F(EntityTest, RecordSurvivesSaveAndLoad)
{
    std::unique_ptr<Entity> entity(new Entity());
    entity->SetName("lamp");
    entity->AddTag(HashString("light"));
    entity->SetPosition(130.0f, 70.0f);
    entity->SetFirstFlag(0);
    entity->SetThirdFlag(1);
    entity->SetFlag(1);
    const std::vector<uint8_t> saved = Saved(*entity);
    Bytes head;
    // The record opens with 8 bytes of identifier, then the value given to SetFlag, then the
    // third, first and second flags, one byte each. The first and third were set to the opposite
    // of their defaults, so defaults written by mistake would show.
    head.U64(entity->GetIdentifier()).U8(1).U8(1).U8(0).U8(1);
    // std::equal below reads as many bytes from saved as head holds, so a shorter record must stop
    // the test here.
    ASSERT_GT(saved.size(), head.Size());
    EXPECT_TRUE(std::equal(head.Get().begin(), head.Get().end(), saved.begin()));

    std::unique_ptr<Entity> again(new Entity());
    MemoryByteStream in(saved);
    ASSERT_TRUE(again->LoadState(in));
    EXPECT_EQ(again->GetIdentifier(), entity->GetIdentifier());
    EXPECT_EQ(again->GetFlag(), 1);
    EXPECT_EQ(again->GetName(), "lamp");
    EXPECT_TRUE(again->HasTag(HashString("light")));
    EXPECT_EQ(again->GetTransform()->GetLocalPosition(), vec2f(130.0f, 70.0f));
    EXPECT_EQ(again->GetFirstFlag(), 0);
    EXPECT_EQ(again->GetSecondFlag(), 1);
    EXPECT_EQ(again->GetThirdFlag(), 1);
    EXPECT_TRUE(again->IsLoadedFromSave());
    // Saving the copy again compares the whole record at once, including fields that no check
    // above names.
    EXPECT_EQ(Saved(*again), saved);
}

TEST_F(EntityTest, TheOldestLayoutHoldsPositionSizeAndFlags)
{
    Bytes b;
    b.U64(0x0A0B0C0D0E0F1011ull).U8(0); // identity
    b.U8(1);                            // third flag
    b.F32(250.0f).F32(-40.0f).U8(0);    // position, first flag
    b.F32(120.0f).F32(60.0f).U8(0);     // size, second flag
    b.I32(12345);                       // read and dropped
    std::unique_ptr<Entity> entity(new Entity());
    // Makes the loader treat the record as version 500 until the end of the test, so the truncated
    // loads below are read in the same layout.
    FileUtils::LoadVersionScope scope(500);
    MemoryByteStream in(b.Get());
    ASSERT_TRUE(entity->LoadState(in));
    // The stream is at its end only if the trailing integer was consumed, although nothing keeps
    // its value.
    EXPECT_EQ(in.Position(), b.Size());
    EXPECT_EQ(entity->GetIdentifier(), 0x0A0B0C0D0E0F1011ull);
    EXPECT_EQ(entity->GetThirdFlag(), 1);
    EXPECT_EQ(entity->GetFirstFlag(), 0);
    EXPECT_EQ(entity->GetSecondFlag(), 0);
    EXPECT_EQ(entity->GetTransform()->GetLocalPosition(), vec2f(250.0f, -40.0f));
    EXPECT_EQ(entity->GetSizeRect().GetSize(), vec2f(120.0f, 60.0f));
    EXPECT_EQ(entity->GetName(), "");
    EXPECT_TRUE(entity->GetTags().empty());
    EXPECT_TRUE(entity->GetBehaviours().empty());

    // Every field is needed: a record cut anywhere fails.
    for (size_t cut = 0; cut < b.Size(); ++cut)
    {
        std::unique_ptr<Entity> partial(new Entity());
        // The full record is 32 bytes long, so the cuts run from 0, an empty stream, to 31, where
        // only the last byte of the dropped integer is missing.
        MemoryByteStream short_(std::vector<uint8_t>(b.Get().begin(), b.Get().begin() + static_cast<long>(cut)));
        EXPECT_FALSE(partial->LoadState(short_)) << cut;
    }
}

TEST_F(EntityTest, FromVersion501TheFlagsAreFollowedByTheObjectPart)
{
    // The first layout with the game-object part: a box with its pivot, a transform without ids
    // (they come at 505), no active bytes, layer mask or identity frame yet.
    Bytes b;
    b.U64(0x0A0B0C0D0E0F1011ull).U8(1); // identity
    b.U8(1).U8(0).U8(1);                // third, first and second flags
    b.Str("lamp").U8(0).U8(1);          // name, updatable, saveable
    b.I32(1).Str("light");
    b.F32(10).F32(20).F32(70).F32(50).F32(0.25f).F32(0.5f);  // box: corners and pivot
    b.F32(250.0f).F32(-40.0f).F32(0.0f).F32(1.0f).F32(1.0f); // transform
    b.I32(0);                                                // no behaviours
    std::unique_ptr<Entity> entity(new Entity());
    FileUtils::LoadVersionScope scope(501);
    MemoryByteStream in(b.Get());
    ASSERT_TRUE(entity->LoadState(in));
    EXPECT_EQ(in.Position(), b.Size());
    EXPECT_EQ(entity->GetFlag(), 1);
    EXPECT_EQ(entity->GetThirdFlag(), 1);
    EXPECT_EQ(entity->GetFirstFlag(), 0);
    EXPECT_EQ(entity->GetSecondFlag(), 1);
    EXPECT_EQ(entity->GetName(), "lamp");
    EXPECT_TRUE(entity->HasTag(HashString("light")));
    EXPECT_EQ(entity->GetSizeRect().GetPivot(), vec2f(0.25f, 0.5f));
    EXPECT_EQ(entity->GetSizeRect().GetSize(), vec2f(60.0f, 30.0f));
    EXPECT_EQ(entity->GetTransform()->GetLocalPosition(), vec2f(250.0f, -40.0f));
    // The record stores neither a layer mask nor an active state, so both must keep the values a
    // new entity starts with.
    EXPECT_EQ(entity->GetLayerMask(), 1);
    EXPECT_TRUE(entity->IsActiveSelf());
}

TEST_F(EntityTest, AnIdentityStoredAsZeroIsMadeAfresh)
{
    std::unique_ptr<Entity> entity(new Entity());
    std::vector<uint8_t> bytes = Saved(*entity);
    std::fill(bytes.begin(), bytes.begin() + 8, 0);
    std::unique_ptr<Entity> again(new Entity());
    // The new entity's own identifier is cleared first, so a non-zero value afterwards can only
    // come from LoadState and not be left over from the constructor.
    again->SetIdentifier(0);
    MemoryByteStream in(bytes);
    ASSERT_TRUE(again->LoadState(in));
    EXPECT_NE(again->GetIdentifier(), 0u);
}

TEST_F(EntityTest, NearTheViewMeansCloserThanTheScreenIsWide)
{
    // Screen 800 by 600 at zoom 1, camera offset (-1000, -500): the centre is world (1400, 800).
    std::unique_ptr<Entity> entity(new Entity());
    // The distance is taken from the centre of the screen and the limit of 800 is excluded: 799 is
    // near, 800 is not, even when measured vertically. The diagonal offset of 560 by 560 is about
    // 792 away and so still near.
    entity->SetPosition(1400.0f + 799.0f, 800.0f);
    EXPECT_TRUE(entity->IsNearView());
    entity->SetPosition(1400.0f, 800.0f + 800.0f);
    EXPECT_FALSE(entity->IsNearView());
    entity->SetPosition(1400.0f - 560.0f, 800.0f - 560.0f);
    EXPECT_TRUE(entity->IsNearView());

    // Cleared before the entity is made, so it has no world from the start; without one there is
    // no view to be near, and the answer is false.
    CurrentWorld = nullptr;
    std::unique_ptr<Entity> worldless(new Entity());
    EXPECT_FALSE(worldless->IsNearView());
}

TEST_F(EntityTest, VisibleWhenTheSizeRectangleMeetsTheScreen)
{
    // The screen shows world x from 1000 to 1800 and y from 500 to 1100.
    std::unique_ptr<Entity> entity(new Entity());
    entity->SetSize(60.0f, 60.0f);
    struct Case
    {
        vec2f centre;
        bool visible;
    };
    // The rectangle reaches 30 units to each side of its centre, and touching the edge of the
    // screen counts as visible. At x 970 its right side lies at 1000 and touches; at 969 it ends
    // at 999 and misses. Likewise 1830 begins at 1800 and 1831 at 1801, while y 1130 begins at
    // 1100.
    const Case cases[] = {
        {{1400.0f, 800.0f}, true},  {{970.0f, 800.0f}, true},   {{969.0f, 800.0f}, false},  {{1830.0f, 800.0f}, true},
        {{1831.0f, 800.0f}, false}, {{1400.0f, 469.0f}, false}, {{1400.0f, 1130.0f}, true},
    };
    for (const Case& c : cases)
    {
        entity->GetSizeRect().SetPosition(c.centre);
        EXPECT_EQ(entity->IsVisible(), c.visible) << c.centre.x << "," << c.centre.y;
    }
}

TEST_F(EntityTest, APostedMessageArrivesWithTheValueZero)
{
    std::unique_ptr<TestPlacedCrate> crate(new TestPlacedCrate());
    MsgExchange* exchange = crate.get();
    exchange->Post("open");
    EXPECT_EQ(crate->heard, (std::vector<std::string>{"open=0/2"}));
    // TestPlacedCrate defines no answer of its own, so the result is an empty value of type None.
    const SimpleVariant answer = exchange->Query("contents");
    EXPECT_EQ(answer.type, SimpleVariant::None);
    EXPECT_EQ(answer.text, "");
}
