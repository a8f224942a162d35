// The creature base's animation list from the definition: skeletal entries (one name, a sequence,
// "|" alternatives) on one shared skeleton, frame animations, missing ones left empty, entries a
// subclass filled first kept, and the global name table numbering new names after the base's.
#include "Source/Game/ai/AI.h"
#include "Source/Game/render/AnimationEntity.h"
#include "Source/Game/render/Animator.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/render/SpineAniWrapperMulti.h"
#include "Source/Game/render/SpineAnimator.h"
#include "core/XmlLoader.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// Gives every test a data directory with one skeleton file, holding idle, walk and attack, and one
// frame animation, "spin", so that a creature definition can name both sorts. A test writes its
// definitions with Creatures, makes a creature with Make, and has it read them with LoadParams.
class AIAnimationListTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources("");
        dir.Write("data/SpineAnimations.xml",
                  R"(<animations><figure path="spine/figure" json="figure.json"/></animations>)");
        dir.Write(
            "spine/figure/figure.json",
            R"({"skeleton":{},"bones":[{"name":"root"}],"slots":[],"skins":[{"name":"default","attachments":{}}],)"
            R"("animations":{"idle":{},"walk":{},"attack":{}}})");
        dir.Write("data/animations.xml", R"(<animations><ani name="spin" frames="1" framerate="8"/></animations>)");
        // The animators come after the files above, so that the names are there to be found
        // whenever the animators read them.
        skeletons = std::make_unique<SpineAnimator>();
        frames = std::make_unique<Animator>();
        frames->Load();
    }
    void TearDown() override
    {
        // The creatures go first: they hold references to animations from both animators and a
        // pointer to the base fixture's world.
        creatures.clear();
        frames.reset();
        Animator::ReleaseInstance();
        skeletons.reset();
        SpineAnimator::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    void Creatures(const std::string& inner)
    {
        dir.Write("data/creatures.xml", "<creatures>" + inner + "</creatures>");
        // Dropping the loader makes the next read start from the file just written, not from
        // definitions loaded earlier, so this has to run before LoadParams.
        XmlLoader::ReleaseInstance();
    }
    // A creature of the kind; the array may be prepared before its parameters are read, as a
    // subclass reading its own list first would.
    AI& Make(const char* kind)
    {
        // Each creature has its own allocation, so a reference handed out earlier stays good when
        // the vector grows: the first test still holds "beetle" when it makes "plain".
        creatures.push_back(std::make_unique<AI>(String(kind), &world));
        return *creatures.back();
    }

    std::unique_ptr<SpineAnimator> skeletons;
    std::unique_ptr<Animator> frames;
    std::vector<std::unique_ptr<AI>> creatures;
};

// One entry for each form the reader has to tell apart: a single name, "|" for a choice, a comma
// for a sequence, and a bare name for frames. "sleep" names a skeleton file that does not exist
// and "dance" frames that do not exist. The second "stop" repeats a name, and "beetle_roll" is
// outside the base's table. In the raw string the backslash is a plain character.
constexpr const char* kBeetle = R"(
    <creature name="beetle"><params><height value="20"/><width value="20"/></params>
        <animations>
            <ani name="stop" ani="figure\idle"/>
            <ani name="move" ani="figure\walk"/>
            <ani name="run" ani="figure\idle|walk"/>
            <ani name="action" ani="figure\attack,idle"/>
            <ani name="eat" ani="spin"/>
            <ani name="sleep" ani="nowhere\idle"/>
            <ani name="dance" ani="no_such_frames"/>
            <ani name="stop" ani="spin"/>
            <ani name="beetle_roll" ani="figure\walk"/>
        </animations></creature>
    <creature name="plain"><params><height value="20"/></params></creature>)";
} // namespace

TEST_F(AIAnimationListTest, ACreatureThatIsNoDwarfHasItsListInItsArray)
{
    Creatures(kBeetle);
    AI& beetle = Make("beetle");
    ASSERT_NE(beetle.LoadParams(), nullptr);
    // One slot more than the count keeps the index kAnimationCount itself inside the array.
    // "beetle_roll" is numbered above that, so its entry is dropped and does not enlarge the
    // array.
    ASSERT_EQ(beetle.GetAnimations().size(), static_cast<size_t>(AI::kAnimationCount + 1));

    enum Form
    {
        kNone,
        kPlain,
        kSequence,
        kChoice,
        kFrames
    };
    struct Case
    {
        const char* name;
        Form form;
    };
    // "stop" is expected as a plain skeletal entry because its first entry wins over the later
    // "spin". "idle" is empty for another reason than "sleep" and "dance": the definition has no
    // entry of that name, only skeleton animations called so.
    const Case cases[] = {
        {"stop", kPlain}, {"move", kPlain}, {"run", kChoice}, {"action", kSequence},
        {"eat", kFrames}, {"sleep", kNone}, {"dance", kNone}, {"idle", kNone},
    };
    // Filled by the first skeletal case, then compared with the skeleton of each later one.
    SpineAnimationEntity* shared = nullptr;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        IAnimation* animation = beetle.GetAnimation(AI::AnimationNumber(String(c.name)));
        if (c.form == kNone)
        {
            EXPECT_EQ(animation, nullptr);
            continue;
        }
        ASSERT_NE(animation, nullptr);
        if (c.form == kFrames)
        {
            EXPECT_EQ(animation->GetKind(), IAnimation::kFrameAnimation);
            continue;
        }
        EXPECT_EQ(animation->GetKind(), IAnimation::kSkeletalAnimation);
        // A single name must not be a multi wrapper, while both "idle|walk" and "attack,idle" must
        // be. IsRandom then tells those two apart: true for the choice, false for the sequence.
        auto* multi = dynamic_cast<SpineAniWrapperMulti*>(animation);
        EXPECT_EQ(multi != nullptr, c.form != kPlain);
        if (multi)
        {
            EXPECT_EQ(multi->IsRandom(), c.form == kChoice);
        }
        auto* wrapper = dynamic_cast<SpineAniWrapper*>(animation);
        ASSERT_NE(wrapper, nullptr);
        if (!shared)
            shared = wrapper->GetInstance();
        EXPECT_EQ(wrapper->GetInstance(), shared) << "every name of the file plays on one skeleton";
    }
    ASSERT_NE(shared, nullptr);
    // Four skeletal entries share one skeleton, and the failed "nowhere" leaves no trace in either
    // list.
    EXPECT_EQ(beetle.GetAnimationSkeletons().size(), 1u);
    EXPECT_EQ(beetle.GetAnimationSkeletonFiles(), std::vector<std::string>{"figure"});
    EXPECT_EQ(beetle.GetAnimation(AI::kAnimStop)->GetKind(), IAnimation::kSkeletalAnimation)
        << "the first entry of a name is kept";
    EXPECT_GT(AI::AnimationNumber(String("beetle_roll")), AI::kAnimationCount)
        << "a name of its own is numbered, and fills nothing outside the array";

    // A kind without a list: the array holds the base's numbers, all empty.
    AI& plain = Make("plain");
    ASSERT_NE(plain.LoadParams(), nullptr);
    EXPECT_EQ(plain.GetAnimations().size(), static_cast<size_t>(AI::kAnimationCount + 1));
    for (const Ref<IAnimation>& animation : plain.GetAnimations())
        EXPECT_FALSE(animation);
    EXPECT_TRUE(plain.GetAnimationSkeletons().empty());
}

TEST_F(AIAnimationListTest, EntriesASubclassFilledFirstStayAndItsOwnNumbersAreRead)
{
    Creatures(kBeetle);
    AI& beetle = Make("beetle");
    // The subclass read "stop" itself and made room for a number of its own.
    const int32_t own = AI::AnimationNumber(String("beetle_roll"));
    std::vector<Ref<IAnimation>>& list = beetle.GetAnimations();
    // The number is an index, so the array needs one slot more than its value before the entry can
    // be read into it.
    list.resize(static_cast<size_t>(own) + 1);
    // A frame animation is put where the definition has a skeletal one, so an overwritten slot
    // would show. Holding the reference here also keeps the pointer valid for the comparison after
    // LoadParams.
    const Ref<IAnimation> first = frames->CreateEntityByName(HashString("spin"));
    ASSERT_TRUE(first);
    list[AI::kAnimStop] = first;

    ASSERT_NE(beetle.LoadParams(), nullptr);
    EXPECT_EQ(beetle.GetAnimation(AI::kAnimStop), first.Get());
    EXPECT_NE(beetle.GetAnimation(AI::kAnimMove), nullptr);
    ASSERT_NE(beetle.GetAnimation(own), nullptr);
    EXPECT_EQ(beetle.GetAnimation(own)->GetKind(), IAnimation::kSkeletalAnimation);
    EXPECT_EQ(beetle.GetAnimations().size(), static_cast<size_t>(own) + 1) << "the larger array is kept";
}

TEST_F(AIAnimationListTest, NamesOutsideTheBaseTableTakeTheNextFreeNumbers)
{
    // The lookup itself numbers an unknown name. The table is global and other tests may have
    // added names already, so the checks compare with this first number instead of a fixed one.
    const int32_t first = AI::AnimationNumber(String("list_test_first"));
    EXPECT_GT(first, AI::kAnimationCount);
    EXPECT_EQ(AI::AnimationNumber(String("list_test_second")), first + 1);

    // Read from a definition, a new name takes the next one too.
    Creatures(R"(<creature name="k"><animations><ani name="list_test_third" ani="spin"/></animations></creature>)");
    ASSERT_NE(Make("k").LoadParams(), nullptr);
    EXPECT_EQ(AI::AnimationNumber(String("list_test_third")), first + 2);
}
