// An object kept on a skeleton's bone: mirrored with the object's x scale, offset, over a parent
// (or local to it), turned with the bone, and left alone without bone or skeleton.
#include "Source/Game/render/BoneAttachBehaviour.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/ISpineEntityable.h"
#include "Tarnex/libs/skeleton/Bone.h"
#include "tests/Game/render/SpineTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Carries a skeleton for the object's lookup.
class SkeletonCarrier : public GameBehaviour, public ISpineEntityable
{
public:
    // The pointer is handed out unowned and is null until a test sets entity, so one carrier can
    // stand first for an object without a skeleton and later for one that has it.
    SpineAnimationEntity* GetSpineEntity() override { return entity; }
    SpineAnimationEntity* entity = nullptr;
};

// Sets up one manager and one skeleton instance for each test. TearDown goes in the reverse order:
// the manager is deleted first, then the skeleton reference is dropped, and the base fixture is
// closed last.
class BoneAttachTest : public spinetest::SpineFixture
{
protected:
    void SetUp() override
    {
        SpineFixture::SetUp();
        m_manager = new GameObjectManager();
        m_skeleton = Instance(Figure().Get());
        // A fatal failure here keeps the test body from running, so no expected value is worked
        // out from a bone that is not there.
        ASSERT_NE(m_skeleton->FindBone("arm"), nullptr);
    }
    void TearDown() override
    {
        delete GameObjectManager::InstanceIfExists();
        m_skeleton = Ref<SpineAnimationEntity>();
        SpineFixture::TearDown();
    }

    GameObjectManager* m_manager = nullptr;
    Ref<SpineAnimationEntity> m_skeleton;
};
} // namespace

TEST_F(BoneAttachTest, PlacementFollowsMirrorOffsetParentAndBone)
{
    // The expected positions come from the skeleton itself, with 1 and -1 as the direction, so the
    // table needs no numbers tied to the figure.
    const vec2f arm = m_skeleton->GetBonePosition("arm", 1, 1.0f);
    const vec2f armMirrored = m_skeleton->GetBonePosition("arm", -1, 1.0f);
    // If both directions gave the same x, the mirrored case would pass even without mirroring.
    ASSERT_NE(arm.x, armMirrored.x);
    const float armRotation = m_skeleton->FindBone("arm")->worldRotation;
    struct Case
    {
        const char* what;
        const char* bone;
        float scaleX;
        bool withParent;
        bool local;
        vec2f expected;
        bool turned;
    };
    // The two parts differ in size and sign, so swapped axes or a lost sign would show in the
    // result.
    const vec2f offset(3.0f, -4.0f);
    const vec2f parentAt(600.0f, 300.0f);
    // The local case has a parent too but expects no parentAt in the position. The missing bone
    // leaves only offset and parent: (3, -4) + (600, 300) = (603, 296).
    const Case cases[] = {
        {"plain", "arm", 1.0f, false, false, arm + offset, true},
        {"mirrored by x scale -1", "arm", -1.0f, false, false, armMirrored + offset, true},
        {"over the parent", "arm", 1.0f, true, false, arm + offset + parentAt, true},
        {"local to the parent", "arm", 1.0f, true, true, arm + offset, true},
        {"missing bone: the offset, rotation kept", "tail", 1.0f, true, false, offset + parentAt, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto* parent = new GameObject(true, false);
        parent->GetTransform()->SetPosition(parentAt);
        auto* object = new GameObject(true, false);
        // A starting angle that is not zero shows whether the rotation was left alone: the case
        // with turned false expects exactly this 5 back.
        object->GetTransform()->SetRotation(5.0f);
        object->GetTransform()->SetScale(vec2f(c.scaleX, 1.0f));
        if (c.withParent)
            object->GetTransform()->SetParent(parent->GetTransform());
        auto* attach = new BoneAttachBehaviour(m_skeleton.Get(), c.bone, offset);
        if (c.local)
            attach->SetConfigText("<c><local_transform value=\"true\"/></c>");
        object->AddComponent(attach);
        // One frame is enough to place the object; the test never calls the behaviour's own
        // update.
        m_manager->Update(0.01f);
        EXPECT_FLOAT_EQ(object->GetTransform()->GetPosition().x, c.expected.x);
        EXPECT_FLOAT_EQ(object->GetTransform()->GetPosition().y, c.expected.y);
        EXPECT_FLOAT_EQ(object->GetTransform()->GetRotation(), c.turned ? armRotation : 5.0f);
        GameObject::Destroy(parent);
        GameObject::Destroy(object);
        // Another frame runs after the two Destroy calls, before the next case builds its objects.
        m_manager->Update(0.01f);
    }
}

TEST_F(BoneAttachTest, ParametersAndTheSkeletonLookup)
{
    auto* carrier = new SkeletonCarrier();
    auto* object = new GameObject(true, false);
    object->AddComponent(carrier);
    // The cast is unchecked, so it relies on the factory creating exactly this type for the name.
    auto* attach = static_cast<BoneAttachBehaviour*>(GameBehaviourFactory::Instance()->Create("BoneAttachBehaviour"));
    attach->SetConfigText("<c><bone value=\"head\"/><offset value=\"7\"/><dynamic_spine value=\"True\"/></c>");
    object->AddComponent(attach);

    // No skeleton at start and no dynamic lookup ("True" is not "true"): never placed.
    m_manager->Update(0.01f);
    EXPECT_EQ(attach->GetBone(), "head");
    // A single number in the offset parameter fills both axes: "7" becomes (7, 7).
    EXPECT_EQ(attach->GetOffset(), vec2f(7.0f, 7.0f));
    EXPECT_FALSE(attach->IsDynamicSpine());
    EXPECT_EQ(attach->GetSkeleton(), nullptr);
    // The skeleton turns up only after the first frame. Without the dynamic lookup it must go
    // unnoticed, so the object stays at the origin.
    carrier->entity = m_skeleton.Get();
    m_manager->Update(0.01f);
    EXPECT_EQ(object->GetTransform()->GetPosition(), vec2f(0.0f, 0.0f));

    // With the dynamic lookup the skeleton is found again each frame.
    auto* dynamic = new BoneAttachBehaviour();
    dynamic->SetConfigText("<c><bone value=\"head\"/><offset value=\"1,2\"/><dynamic_spine value=\"true\"/></c>");
    auto* other = new GameObject(true, false);
    auto* otherCarrier = new SkeletonCarrier();
    other->AddComponent(otherCarrier);
    other->AddComponent(dynamic);
    m_manager->Update(0.01f);
    // The carrier has nothing to give yet, so even the dynamic behaviour leaves the object where
    // it was.
    EXPECT_EQ(other->GetTransform()->GetPosition(), vec2f(0.0f, 0.0f));
    otherCarrier->entity = m_skeleton.Get();
    m_manager->Update(0.01f);
    EXPECT_EQ(other->GetTransform()->GetPosition(), m_skeleton->GetBonePosition("head", 1, 1.0f) + vec2f(1.0f, 2.0f));

    // A constructor's bone name is kept over the parameter; the link clears when the skeleton goes.
    auto* named = new BoneAttachBehaviour(m_skeleton.Get(), "arm", vec2f(0.0f, 0.0f));
    named->SetConfigText("<c><bone value=\"head\"/></c>");
    (new GameObject(true, false))->AddComponent(named);
    m_manager->Update(0.01f);
    EXPECT_EQ(named->GetBone(), "arm");
    // The carrier holds a plain pointer that the dynamic behaviour reads each frame, so it is
    // cleared before the reference is dropped.
    otherCarrier->entity = nullptr;
    m_skeleton = Ref<SpineAnimationEntity>();
    EXPECT_EQ(named->GetSkeleton(), nullptr);
    // This frame has no expectation of its own: it checks that the behaviours can still update
    // once the skeleton is gone.
    m_manager->Update(0.01f);
}
