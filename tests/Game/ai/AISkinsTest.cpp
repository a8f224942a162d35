// The creature's appearance groups on its skeletons: the attachment each slot shows or hides, its
// colour and the show/hide groups, on every skeleton the creature's animations play on; and the
// ambient sound that plays on while the creature lives.
#include "Source/Game/ai/AI.h"
#include "Source/Game/render/SoundInstance.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/render/SpineAnimation.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Tarnex/libs/skeleton/Attachment.h"
#include "Tarnex/libs/skeleton/Skeleton.h"
#include "Tarnex/libs/skeleton/Slot.h"
#include "framework/engXml.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// Two slots with two hats and two beards each in the default skin, and a glowing eye.
const char* const kBeastJson = R"({
  "bones": [{"name": "root"}],
  "slots": [
    {"name": "hat", "bone": "root", "attachment": "hat_a"}, {"name": "beard", "bone": "root", "attachment": "beard_a"},
    {"name": "eye", "bone": "root"}
  ],
  "skins": [
    {"name": "default", "attachments": [
      {"slot": "hat", "name": "hat_a", "width": 4, "height": 4}, {"slot": "hat", "name": "hat_b", "width": 4, "height": 4},
      {"slot": "beard", "name": "beard_a", "width": 4, "height": 4},
      {"slot": "beard", "name": "beard_b", "width": 4, "height": 4},
      {"slot": "eye", "name": "eye", "width": 4, "height": 4}
    ]}
  ],
  "animations": [{"name": "idle", "bones": []}, {"name": "walk", "bones": []}]
})";

// The tests share one skeleton resource, loaded from kBeastJson by SetUp. Make builds a creature
// on it with two skeletons, first and second, and the tests look at the slots of these two to see
// what the creature's groups did.
class AISkinsTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, because world and dir, used right below, belong to it.
        WorldDataTest::SetUp();
        world.Create(6, 6);
        dir.Write("spine/beast/beast.json", kBeastJson);
        engXml document;
        ASSERT_TRUE(document.Parse(R"(<beast path="spine/beast" json="beast.json"/>)"));
        resource = Ref<SpineAnimation>(new SpineAnimation());
        resource->LoadFromXml(document.GetRoot().Element());
    }
    void TearDown() override
    {
        // The resource is released before the base takes down the data it was loaded from.
        resource = Ref<SpineAnimation>();
        WorldDataTest::TearDown();
    }
    // A creature with two animations on one skeleton and a third on a second skeleton, and the
    // groups of the elements.
    std::unique_ptr<AI> Make(const char* elements)
    {
        // Each call replaces first and second, so a test that calls Make in a loop has to read
        // them again after the call.
        auto creature = std::make_unique<AI>(String("beast"), &world);
        first = Ref<SpineAnimationEntity>(new SpineAnimationEntity(resource.Get()));
        second = Ref<SpineAnimationEntity>(new SpineAnimationEntity(resource.Get()));
        auto& list = creature->GetAnimations();
        // Twenty entries make room for index 16. Only 1, 2 and 16 are filled; the rest stay empty
        // and have to be skipped by whatever walks the list.
        list.resize(20);
        list[2] = Ref<IAnimation>(new SpineAniWrapper(first.Get(), String("idle")));
        list[1] = Ref<IAnimation>(new SpineAniWrapper(first.Get(), String("walk")));
        list[16] = Ref<IAnimation>(new SpineAniWrapper(second.Get(), String("idle")));
        engXml definition;
        EXPECT_TRUE(definition.Parse(
            (std::string("<beast><spine_elements>") + elements + "</spine_elements></beast>").c_str()));
        // The groups come from the parsed children of spine_elements, so a test writes only those
        // children.
        creature->LoadSpineElements(definition.GetRoot().Element());
        return creature;
    }
    // An unknown slot and a slot with nothing attached both give the empty string, so a misspelt
    // slot name looks like an empty slot.
    static std::string Shown(SpineAnimationEntity& skeleton, const char* slot)
    {
        const Skel::Slot* found = skeleton.GetSkeleton()->FindSlot(slot);
        return found && found->GetAttachment() ? found->GetAttachment()->GetName() : std::string();
    }
    // The slot has to be one of kBeastJson's, since the index found for its hashed name goes into
    // the settings unchecked.
    static const SpineAnimationEntity::SlotSetting& Setting(SpineAnimationEntity& skeleton, const char* slot)
    {
        return skeleton.GetSlotSettings()[static_cast<size_t>(skeleton.FindSlotIndex(HashString(slot)))];
    }

    Ref<SpineAnimation> resource;
    Ref<SpineAnimationEntity> first;
    Ref<SpineAnimationEntity> second;
};
} // namespace

TEST_F(AISkinsTest, TheSkeletonsAreThoseOfTheAnimationsEachOnce)
{
    std::unique_ptr<AI> creature = Make("");
    // The list starts with a null entry to show that CollectSkeletons replaces the old content.
    // Animations 1 and 2 play on the same skeleton, so three animations give two skeletons.
    std::vector<SpineAnimationEntity*> skeletons{nullptr};
    creature->CollectSkeletons(skeletons);
    EXPECT_EQ(skeletons, (std::vector<SpineAnimationEntity*>{first.Get(), second.Get()}));
    AI bare(String("bare"), &world);
    bare.CollectSkeletons(skeletons);
    EXPECT_TRUE(skeletons.empty());
    // With no animations there is no skeleton to dress, and the call has to come back without
    // touching one.
    bare.ApplyAppearance();
}

TEST_F(AISkinsTest, AnAttachmentGroupShowsTheChosenAttachmentOrHidesItsSlots)
{
    struct Case
    {
        int32_t value;
        const char* hat;
        bool visible;
    };
    // With attach_count 2 the values 0 and 1 pick hat_a and hat_b. The next value, 2, is valid
    // only because of can_hide: it clears the visible flag, while the slot still holds hat_a.
    const Case cases[] = {
        {0, "hat_a", true},
        {1, "hat_b", true},
        {2, "hat_a", false}, // the extra value of a group that may hide
        {-1, "", true},      // the group's own attachment, here none
    };
    for (const Case& c : cases)
    {
        // A new creature for each row keeps the attachment chosen by one row out of the next.
        std::unique_ptr<AI> creature = Make(R"(<random name="hats" attach_count="2" can_hide="true" slots="hat"/>)");
        ASSERT_EQ(creature->GetAttachGroups().size(), 1u);
        creature->GetAttachGroups()[0]->value = c.value;
        creature->ApplyAppearance();
        for (SpineAnimationEntity* skeleton : {first.Get(), second.Get()})
        {
            EXPECT_EQ(Shown(*skeleton, "hat"), c.hat) << c.value;
            EXPECT_EQ(Setting(*skeleton, "hat").visible, c.visible) << c.value;
            EXPECT_EQ(Shown(*skeleton, "beard"), "beard_a") << "other slots stay";
        }
    }
}

TEST_F(AISkinsTest, ShowHideAndColourGroupsGoOnEverySkeleton)
{
    // Four elements give five groups, two attachment, two show/hide and one colour, so an element
    // can make more than one group. The unknown element is skipped without spoiling the others.
    std::unique_ptr<AI> creature = Make(R"(<show slot="beard" attach="beard_b"/>
        <hide name="cap" slots="hat"/>
        <random_color slots="eye,beard" colors="10,20,30"/>
        <unknown slots="eye"/>)");
    EXPECT_EQ(creature->GetAttachGroups().size(), 2u);
    EXPECT_EQ(creature->GetShowHideGroups().size(), 2u);
    ASSERT_EQ(creature->GetColourGroups().size(), 1u);
    creature->ApplyAppearance();
    for (SpineAnimationEntity* skeleton : {first.Get(), second.Get()})
    {
        EXPECT_EQ(Shown(*skeleton, "beard"), "beard_b");
        EXPECT_TRUE(Setting(*skeleton, "beard").visible);
        EXPECT_FALSE(Setting(*skeleton, "hat").visible) << "a hide group hides its slots";
        // Only one colour is offered, so the random choice can only be 10, 20, 30. It reaches both
        // slots of the group, eye and beard.
        EXPECT_EQ(Setting(*skeleton, "eye").r, 10);
        EXPECT_EQ(Setting(*skeleton, "eye").g, 20);
        EXPECT_EQ(Setting(*skeleton, "beard").b, 30);
    }

    // The group lists alone leave the show/hide flags as they are.
    creature->GetShowHideGroups()[1]->visible = 1;
    creature->GetColourGroups()[0]->colour = Color3i(1, 2, 3);
    // The hat's group now says visible, yet the hat stays hidden while the new colour arrives.
    // Only the ApplyAppearance further down takes the show/hide flags over.
    creature->ApplyGroupLists();
    EXPECT_FALSE(Setting(*first, "hat").visible);
    EXPECT_EQ(Setting(*first, "eye").r, 1);
    creature->ApplyAppearance();
    EXPECT_TRUE(Setting(*first, "hat").visible);
}

TEST_F(AISkinsTest, TheAmbientSoundPlaysOnWhileTheCreatureLives)
{
    AI creature(String("beast"), &world);
    // The cell gives the creature a position, which the sound has to take over when it plays.
    creature.SetCell(2, 2);
    Ref<SoundInstance> ambient(new SoundInstance(nullptr));
    creature.SetSound(AI::kSoundAmbient, ambient);
    creature.SetSound(AI::kSoundSlots, ambient);
    creature.OnAnimationEvent(0.1f);
    EXPECT_EQ(ambient->GetState(), SoundInstance::kPlaying);
    EXPECT_EQ(ambient->GetPosition().x, creature.GetExactPosition().x);

    ambient->Stop(0.0f);
    // The creature moves while the sound is stopped, so the next event has to do both: start the
    // sound again and bring it to the new place.
    creature.SetCell(3, 2);
    creature.OnAnimationEvent(0.1f);
    EXPECT_EQ(ambient->GetState(), SoundInstance::kPlaying) << "a stopped ambient sound starts again";
    EXPECT_EQ(ambient->GetPosition().x, creature.GetExactPosition().x);

    creature.Die();
    // The sound is put back after the death, so the null found below is the work of
    // OnAnimationEvent and not a leftover of Die.
    creature.SetSound(AI::kSoundAmbient, ambient);
    creature.OnAnimationEvent(0.1f);
    EXPECT_EQ(creature.GetSound(AI::kSoundAmbient), nullptr) << "a dead creature's sounds are released, not started";
}
