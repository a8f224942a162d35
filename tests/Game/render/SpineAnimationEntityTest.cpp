// The skeleton instance: loading, playing and queueing, the update that fires one event per
// frame of 1/30 s, completion listeners, settings, bone positions, slots, children and clones.
#include "Source/Game/render/SpineAttachmentLoader.h"
#include "Tarnex/libs/skeleton/Animation.h"
#include "Tarnex/libs/skeleton/AnimationState.h"
#include "Tarnex/libs/skeleton/Bone.h"
#include "Tarnex/libs/skeleton/RegionAttachment.h"
#include "Tarnex/libs/skeleton/Skeleton.h"
#include "Tarnex/libs/skeleton/SkeletonData.h"
#include "Tarnex/libs/skeleton/Skin.h"
#include "core/Container.h"
#include "tests/Game/render/SpineTestSupport.h"
#include "tests/support/AllocationProbe.h"

namespace
{
using spinetest::SpineFixture;
using Names = std::vector<std::string>;

// Drives one skeleton instance directly, without the animator. A test builds a resource, makes an
// entity of it and calls Update with a time and a force flag; the time moves on, marks passed on
// the way go into a list of fired events, and an update delivers one of them. Loading is lazy:
// playing an animation or putting on a skin sets the skeleton up, attaching a child does not.
// Entities from Instance advance without the force flag, those constructed directly need it. Later
// tests follow the pictures, which belong to the resource and are shared by its entities.
class SpineAnimationEntityTest : public SpineFixture
{
};

// Counts completion calls and keeps the track of the last one. The track starts at -1 so that a
// call for track 0 can be told from no call.
struct CompletionCounter
{
    void Completed(int32_t track)
    {
        ++calls;
        lastTrack = track;
    }
    int calls = 0;
    int32_t lastTrack = -1;
};

// The container holds a pointer to the counter, not a copy, so the counter has to stay alive for
// as long as the entity may call the listener.
IContainer* CompletionListener(CompletionCounter& counter)
{
    return new Container<CompletionCounter, void(int32_t)>(&counter, &CompletionCounter::Completed);
}

TEST_F(SpineAnimationEntityTest, WithoutAPlayingAdapterOrAForceNothingAdvances)
{
    // Constructed directly instead of through Instance, so that no adapter counts as playing and
    // only the force flag can move the time.
    Ref<SpineAnimationEntity> e(new SpineAnimationEntity(Figure().Get()));
    ASSERT_TRUE(e->SetAnimationByName(String("walk"), true));
    EXPECT_EQ(e->GetCurrentAnimationName(), "walk");
    e->Update(0.5f, false);
    EXPECT_FLOAT_EQ(e->GetTime(), 0.0f);
    EXPECT_TRUE(e->GetCurrentEvent().empty());
    // Forced, the 0.5 s count in full: 0.5 x 30 = frame 15 of the 30 frames of walk.
    e->Update(0.5f, true);
    EXPECT_FLOAT_EQ(e->GetTime(), 0.5f);
    EXPECT_EQ(e->GetFrame(), 15);
    EXPECT_EQ(e->GetFrameCount(), 30);
    // Pausing and freezing each hold the time even against the force flag. The pause is lifted
    // before the freeze, so that each is seen to work alone.
    e->SetPaused(true);
    e->Update(0.25f, true);
    EXPECT_FLOAT_EQ(e->GetTime(), 0.5f) << "paused";
    e->SetPaused(false);
    e->SetFrozen(true);
    e->Update(0.25f, true);
    EXPECT_FLOAT_EQ(e->GetTime(), 0.5f) << "frozen";
    e->SetFrozen(false);
    EXPECT_TRUE(e->AddAnimationByName(String("idle"), false));
    // Both ways of asking for an unknown animation fail, but setting it still records the name, so
    // GetAnimationName can differ from what is playing.
    EXPECT_FALSE(e->AddAnimationByName(String("swim"), false));
    EXPECT_FALSE(e->SetAnimationByName(String("swim"), false));
    EXPECT_EQ(e->GetAnimationName(), "swim") << "the name last asked for";
}

// Walk has "step" marks at frames 0 and 15. An update may pass several marks but delivers one
// event, and the rest wait in the list for later updates or for PopEvent.
TEST_F(SpineAnimationEntityTest, EventsAreDeliveredOnePerUpdateAndFrameZeroFiresOnEveryLoop)
{
    Ref<SpineAnimationEntity> e = Instance(Figure().Get());
    ASSERT_TRUE(e->SetAnimationByName(String("walk"), true));
    // Frames: 7.5, 15, 22.5, 30 (the end: the loop starts again at 0), then 7.5 again.
    EXPECT_EQ(Events(*e, 5, 0.25f), (Names{"step", "step", "-", "-", "step"}));

    // 0.6 s is 18 frames, enough to pass the marks at 0 and 15 at once.
    Ref<SpineAnimationEntity> fast = Instance(Figure().Get());
    ASSERT_TRUE(fast->SetAnimationByName(String("walk"), true));
    // Both steps pass in the first update; the second waits for the next update.
    EXPECT_EQ(Events(*fast, 2, 0.6f), (Names{"step", "step"}));
    fast->Update(0.6f, false);
    // The third update has delivered one event and left one. PopEvent takes that one without any
    // time passing, and an empty list gives an empty string.
    EXPECT_EQ(fast->GetFiredEvents().size(), 1u);
    EXPECT_EQ(fast->PopEvent(), "step");
    EXPECT_EQ(fast->PopEvent(), "");
}

// The list of fired events is grown as the skeleton loads: an instance that fires its first
// events in play (a creature made a moment ago) allocates nothing for them.
TEST_F(SpineAnimationEntityTest, TheFirstEventsFiredInPlayAllocateNothing)
{
    Ref<SpineAnimationEntity> e = Instance(Figure().Get());
    // Idle is played and updated first so that the loading of the skeleton and other first-time
    // work happens before the probe is armed.
    ASSERT_TRUE(e->SetAnimationByName(String("idle"), true));
    e->Update(0.1f, true);
    ASSERT_TRUE(e->SetAnimationByName(String("walk"), true));
    // Only the update stands between Arm and Disarm. The checks come after, because the test
    // macros may allocate too.
    testsupport::allocprobe::Arm();
    e->Update(0.6f, true);
    const int allocations = testsupport::allocprobe::Disarm();
    EXPECT_EQ(e->GetCurrentEvent(), "step");
    EXPECT_EQ(e->GetFiredEvents().size(), 1u) << "both steps fired, the first delivered";
    EXPECT_EQ(allocations, 0);
}

// The marks are listed in a fixed order: those of the catalogue entry, then those of the
// skeleton's timelines, then an "attack_begin" six frames before each "attack" mark of the attack
// animation. So 12 gives 6, and 3 gives -3, which is kept in the list though the animation never
// reaches it.
TEST_F(SpineAnimationEntityTest, EventMarksFromTheEntryAndTheTimelinesWithAttackBeginTwins)
{
    Ref<SpineAnimation> r = Figure(R"(<events><event name="shout" frame="3"/><event name="ghost" frame="3" for="swim"/>
        <event name="attack" frame="3" for="attack"/></events>)");
    Ref<SpineAnimationEntity> e = Instance(r.Get());
    ASSERT_TRUE(e->EnsureLoaded());
    // A copy of an event mark with the animation's name in place of its pointer, so that whole
    // lists can be compared with the default operator.
    struct Mark
    {
        std::string name;
        std::string animation;
        // Set when "for" names an animation the skeleton lacks. The animation is empty then, just
        // as for a mark that fires everywhere, so this flag is what tells the two apart.
        bool never;
        int32_t frame;
        bool operator==(const Mark&) const = default;
    };
    std::vector<Mark> marks;
    for (const SpineAnimationEntity::EventMark& m : e->GetEventMarks())
        marks.push_back({m.name, m.animation ? m.animation->GetName() : "", m.never, m.frame});
    const std::vector<Mark> expected = {
        {"shout", "", false, 3},
        {"ghost", "", true, 3},
        {"attack", "attack", false, 3},
        {"step", "walk", false, 0},
        {"step", "walk", false, 15},
        {"attack", "attack", false, 12},
        {"attack_begin", "attack", false, -3},
        {"attack_begin", "attack", false, 6},
    };
    EXPECT_EQ(marks, expected);

    // Frame 3 fires shout and attack, and shout is delivered. Frame 6 fires attack_begin while
    // attack is delivered, so attack_begin comes out at frame 9. The mark at 12 is delivered at
    // once, and nothing is left for frame 15.
    ASSERT_TRUE(e->SetAnimationByName(String("attack"), false));
    // Frames 3, 6, 9, 12, 15: the unknown "for" never fires, the empty one fires in any animation.
    EXPECT_EQ(Events(*e, 5, 0.1f), (Names{"shout", "attack", "attack_begin", "attack", "-"}));
    // 0.1 s passes frame 0 and frame 3 in one update. Shout comes out first although its frame is
    // the later one: within an update the order of the list decides, not the frame.
    ASSERT_TRUE(e->SetAnimationByName(String("walk"), false));
    // The marks of the entry come first in the list.
    EXPECT_EQ(Events(*e, 1, 0.1f), (Names{"shout"}));
    EXPECT_EQ(e->PopEvent(), "step");
}

TEST_F(SpineAnimationEntityTest, CompletionListenersAreToldOnceOrAtEveryLoop)
{
    CompletionCounter once;
    Ref<SpineAnimationEntity> e = Instance(Figure().Get());
    ASSERT_TRUE(e->SetAnimationByName(String("attack"), false));
    e->SetCompletionListener(CompletionListener(once));
    EXPECT_FALSE(e->IsAnimationFinished());
    // 0.7 s runs attack past its end. A listener on an animation without a loop is told once and
    // then dropped.
    e->Update(0.7f, false);
    EXPECT_EQ(once.calls, 1);
    EXPECT_EQ(once.lastTrack, 0);
    EXPECT_EQ(e->GetCompletionListener(), nullptr);
    EXPECT_TRUE(e->IsAnimationFinished());
    // The ended entry still sat on its track after the first update, which is how
    // IsAnimationFinished could be asked; this second update takes it off.
    e->Update(0.7f, false);
    EXPECT_EQ(once.calls, 1);
    EXPECT_FALSE(e->HasAnimation()) << "the ended entry leaves its track";

    CompletionCounter loops;
    ASSERT_TRUE(e->SetAnimationByName(String("walk"), true));
    e->SetCompletionListener(CompletionListener(loops));
    // Walk lasts 1 s, so every update ends exactly one pass. The listener stays for the next pass,
    // and the time is back at 0 each time.
    for (int i = 0; i < 3; ++i)
        e->Update(1.0f, false);
    EXPECT_EQ(loops.calls, 3);
    EXPECT_NE(e->GetCompletionListener(), nullptr);
    EXPECT_FLOAT_EQ(e->GetTime(), 0.0f);
    EXPECT_TRUE(e->IsLooping());
}

TEST_F(SpineAnimationEntityTest, PlayingCopiesTheSettingsAndTheirTimeScale)
{
    Ref<SpineAnimation> r =
        Figure(R"(<settings><attack time_scale="3" offset="1,2"/></settings>)", R"(time_scale="2")");
    Ref<SpineAnimationEntity> e = Instance(r.Get());
    ASSERT_TRUE(e->SetAnimationByName(String("walk"), true));
    // Playing walk looks its settings up, and the lookup adds an empty record beside that of
    // attack. A time scale of 0 there means that the resource's 2 is used: 0.1 x 2 = 0.2.
    EXPECT_EQ(r->GetAllSettings().size(), 2u) << "a zero record for walk";
    e->Update(0.1f, false);
    EXPECT_FLOAT_EQ(e->GetTime(), 0.2f) << "the resource's time scale";
    ASSERT_TRUE(e->SetAnimationByName(String("attack"), true));
    EXPECT_FLOAT_EQ(e->GetAnimationSettings().offsetY, 2.0f);
    // Attack's own 3 replaces the resource's 2 instead of multiplying it: 0.1 x 3 x 0.5 = 0.15.
    e->SetSpeed(0.5f);
    e->Update(0.1f, false);
    EXPECT_FLOAT_EQ(e->GetTime(), 0.15f) << "its own time scale times the speed";
    // The fraction is added to the time already reached, here 0.3 s on top of 0.15.
    e->AdvanceByFraction(0.5f);
    EXPECT_FLOAT_EQ(e->GetTime(), 0.45f);
}

TEST_F(SpineAnimationEntityTest, OffScreenInstancesKeepTimeAndEventsButNotThePose)
{
    Ref<SpineAnimationEntity> e = Instance(Figure().Get());
    ASSERT_TRUE(e->SetAnimationByName(String("walk"), true));
    // Taken before any time passes, as the base for both comparisons below.
    const float x = e->FindBone("body")->worldX;
    e->SetOffScreen(true);
    EXPECT_EQ(Events(*e, 2, 0.25f), (Names{"step", "step"}));
    EXPECT_FLOAT_EQ(e->GetTime(), 0.5f);
    EXPECT_FLOAT_EQ(e->FindBone("body")->worldX, x);
    e->SetOffScreen(false);
    // The pose catches up in one update: the time is now 0.75 s, and the body has moved by the
    // whole 22.5 units, including the half second spent off screen.
    e->Update(0.25f, false);
    EXPECT_NEAR(e->FindBone("body")->worldX, x + 22.5f, 0.01f);
}

TEST_F(SpineAnimationEntityTest, BonePositionsFollowTheDirectionAndTheResourceMirror)
{
    Ref<SpineAnimationEntity> plain = Instance(Figure("", R"(scale="2")").Get());
    Ref<SpineAnimationEntity> mirrored = Instance(Figure("", R"(scale="2" mirror="true")").Get());
    const Skel::Bone* arm = plain->FindBone("arm");
    ASSERT_NE(arm, nullptr);
    // The bone's world position is multiplied by the resource's scale and the one passed in: 2 x
    // 1.5 = 3.
    const vec2f p = plain->GetBonePosition("arm", 1, 1.5f);
    EXPECT_FLOAT_EQ(p.x, arm->worldX * 3.0f);
    EXPECT_FLOAT_EQ(p.y, arm->worldY * 3.0f);
    EXPECT_LT(p.y, 0.0f) << "y grows downwards: the arm above the root has a negative y";
    // The mirror of the resource and the direction -1 each flip x, so together they cancel out.
    EXPECT_FLOAT_EQ(mirrored->GetBonePosition("arm", 1, 1.5f).x, -p.x);
    EXPECT_FLOAT_EQ(mirrored->GetBonePosition("arm", -1, 1.5f).x, p.x);
    // An unknown bone gives the origin, which a caller can't tell from a bone that really lies
    // there.
    EXPECT_EQ(plain->GetBonePosition("tail", 1, 1.0f), vec2f(0.0f, 0.0f));
}

TEST_F(SpineAnimationEntityTest, SlotsChildrenAndClones)
{
    Ref<SpineAnimation> r = Figure();
    Ref<SpineAnimationEntity> e(new SpineAnimationEntity(r.Get()));
    Ref<SpineAnimationEntity> early(new SpineAnimationEntity(r.Get()));
    // The slot's name can't be looked up before the skeleton is loaded, so the child is kept with
    // slot index -1.
    e->AttachChild(HashString("Shield"), early.Get());
    EXPECT_FALSE(e->IsLoaded()) << "attaching does not load";
    EXPECT_EQ(e->GetChildren()[0].slotIndex, -1);
    ASSERT_TRUE(e->EnsureLoaded());
    // Attaching the same child again adds a second entry. The skeleton is loaded now, so the slot
    // is found, and through the hash the letters' case does not matter.
    e->AttachChild(HashString("SHIELD"), early.Get());
    EXPECT_EQ(e->GetChildren()[1].slotIndex, 4);
    EXPECT_EQ(e->FindChild(HashString("shield")), early.Get());
    EXPECT_EQ(e->FindChild(HashString("hat")), nullptr);
    EXPECT_EQ(e->FindSlotIndex(HashString("ARM")), 2);
    EXPECT_EQ(e->FindSlotIndex(HashString("tail")), -1);
    // This lookup takes a plain string and does mind the case, unlike the ones by hash around it.
    EXPECT_EQ(e->FindSlotDrawIndex("Shield"), 4);
    EXPECT_EQ(e->FindSlotDrawIndex("shield"), -1);
    EXPECT_TRUE(e->SetSlotColor(HashString("body"), 10, 20, 30));
    EXPECT_TRUE(e->SetSlotVisible(HashString("hat"), false));
    EXPECT_TRUE(e->SetSlotColorEnabled(HashString("cloak"), true));
    EXPECT_FALSE(e->SetSlotColor(HashString("tail"), 1, 2, 3));
    EXPECT_EQ(e->GetSlotAttachmentNames("body"), Names{"body"});
    ASSERT_TRUE(e->SetSkinByName("red"));
    EXPECT_EQ(e->GetSlotAttachmentNames(std::string_view("hit")), Names{"hit"});
    EXPECT_EQ(e->GetSlotAttachmentNames(std::string_view("arm")), Names{"arm"}) << "from the default skin";
    // An unknown skin is refused and the one already worn stays on.
    EXPECT_FALSE(e->SetSkinByName("blue"));
    EXPECT_EQ(e->GetSkeleton()->GetSkin()->GetName(), "red");

    // The clone is loaded at once and takes over the slot settings, the skin and the children.
    // Settings go by slot index: 0 is the body and 5 the hat. The children are clones themselves,
    // so changing one does not touch the original's.
    Ref<SpineAnimationEntity> copy = e->Clone();
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->IsLoaded());
    EXPECT_EQ(copy->GetSlotSettings()[0].r, 10);
    EXPECT_FALSE(copy->GetSlotSettings()[5].visible);
    ASSERT_EQ(copy->GetChildren().size(), 2u);
    EXPECT_NE(copy->GetChildren()[1].child.Get(), early.Get());
    EXPECT_EQ(copy->GetChildren()[1].slotIndex, 4);
    EXPECT_EQ(copy->GetSkeleton()->GetSkin()->GetName(), "red");

    // Without a base a new skin is made under the given name. With a base, the source's
    // attachments are put into that same skin, which is returned; a null source leaves it as it
    // is.
    SpineSkin combined = e->CombineSkin(nullptr, r->GetSkeletonData()->FindSkin("red").get(), "mix", false);
    ASSERT_TRUE(combined);
    EXPECT_EQ(combined->GetName(), "mix");
    EXPECT_EQ(e->CombineSkin(combined, r->GetSkeletonData()->defaultSkin.get(), "", false), combined);
    EXPECT_EQ(combined->GetEntries().size(), 4u) << "the same slot and name are replaced";
    EXPECT_EQ(e->CombineSkin(combined, nullptr, "", false), combined);
}

// Every call must give an empty answer instead of failing. IsAnimationFinished answers true, so
// that code waiting for the end does not wait for good.
TEST_F(SpineAnimationEntityTest, AnInstanceOfAMissingSkeletonAnswersEmpty)
{
    Ref<SpineAnimationEntity> e(new SpineAnimationEntity(Resource(R"(<m path="spine/none" json="none.json"/>)").Get()));
    EXPECT_FALSE(e->EnsureLoaded());
    EXPECT_FALSE(e->IsLoadable());
    EXPECT_FALSE(e->SetAnimationByName(String("walk"), true));
    EXPECT_TRUE(e->IsAnimationFinished());
    EXPECT_FALSE(e->HasAnimation());
    EXPECT_EQ(e->GetCurrentAnimationName(), "");
    EXPECT_EQ(e->FindSlotIndex(HashString("body")), -1);
    EXPECT_FALSE(e->Clone());
    e->Update(1.0f, true);
    e->Draw(vec2f(0.0f, 0.0f), false, 0.0f);
    EXPECT_TRUE(engine.Calls("Draw").empty());
    // An entity made by name keeps that name even when no such resource exists.
    Ref<SpineAnimationEntity> unnamed(new SpineAnimationEntity(String("no_such_skeleton")));
    EXPECT_EQ(unnamed->GetResourceName(), "no_such_skeleton");
    EXPECT_FALSE(unnamed->EnsureLoaded());
}
} // namespace

// The pictures of a skeleton load when an entity sets it up (every skin's), and those of a skin put
// together at run time when it is put on, so that drawing an attachment for the first time loads
// nothing; a region still takes its sizes when first drawn.
TEST_F(SpineAnimationEntityTest, PicturesLoadWhenTheSkeletonSetsUpAndWhenASkinIsPutOn)
{
    Ref<SpineAnimation> resource = Figure();
    ASSERT_TRUE(resource->EnsureSkeletonData());
    const Skel::SkeletonData& data = *resource->GetSkeletonData();
    // The reference goes to the attachment in the shared data, not to a copy, so the sizes filled
    // in at the end of the test can be read through it.
    auto& body = static_cast<Skel::RegionAttachment&>(*data.defaultSkin->GetAttachment(0, "body"));
    EXPECT_FALSE(SpineAttachmentLoader::ImageOf(body)->IsPrecached()) << "reading the file loads no picture";
    // A skin put together at run time, of another resource's attachment not loaded yet.
    Ref<SpineAnimation> other = Figure();
    // A second resource of the same figure has attachments and pictures of its own. Setting up the
    // first can't load them, so only putting on the skin can.
    ASSERT_TRUE(other->EnsureSkeletonData());
    auto copy = std::make_shared<Skel::Skin>("copy");
    copy->AddAttachment(0, "body", other->GetSkeletonData()->defaultSkin->GetAttachment(0, "body"));
    engImage* own = SpineAttachmentLoader::ImageOf(*copy->GetAttachment(0, "body"));
    EXPECT_FALSE(own->IsPrecached());

    Ref<SpineAnimationEntity> first = Instance(resource.Get());
    // SetSkin finds the skeleton not set up yet and sets it up first, which loads the pictures of
    // the file's own skins as well as those of the new one.
    ASSERT_TRUE(first->SetSkin(copy));
    EXPECT_TRUE(own->IsPrecached());
    EXPECT_TRUE(SpineAttachmentLoader::ImageOf(body)->IsPrecached()) << "every skin of the file with the skeleton";
    const std::shared_ptr<Skel::Skin> red = data.FindSkin("red");
    ASSERT_NE(red, nullptr);
    EXPECT_TRUE(SpineAttachmentLoader::ImageOf(*red->GetAttachment(0, "body"))->IsPrecached());
    EXPECT_FLOAT_EQ(body.regionWidth, 0.0f);
    // The first request for drawing fills in the region's sizes, so the zero width has to be
    // checked before this line.
    EXPECT_EQ(SpineAttachmentLoader::PreparedRegionImage(body), SpineAttachmentLoader::ImageOf(body));
    EXPECT_FLOAT_EQ(body.regionWidth, 32.0f) << "drawn, it takes the picture's sizes";
}

// A new world unloads the pictures of every skeleton resource; an entity kept from world to world
// (the flyer) loads its skeleton's pictures again at once, before any draw. An entity not set up
// yet loads nothing.
TEST_F(SpineAnimationEntityTest, AKeptEntityLoadsItsPicturesAgainAfterTheResourceUnloadedThem)
{
    Ref<SpineAnimation> resource = Figure();
    Ref<SpineAnimationEntity> waiting = Instance(resource.Get());
    // Called before the entity is set up, which must leave the pictures alone; the check comes
    // after the data is read, because only then are there pictures to look at.
    waiting->LoadImages();
    ASSERT_TRUE(resource->EnsureSkeletonData());
    const Skel::SkeletonData& data = *resource->GetSkeletonData();
    engImage* body = SpineAttachmentLoader::ImageOf(*data.defaultSkin->GetAttachment(0, "body"));
    engImage* red = SpineAttachmentLoader::ImageOf(*data.FindSkin("red")->GetAttachment(0, "body"));
    EXPECT_FALSE(body->IsPrecached()) << "an entity not set up loads no picture";

    Ref<SpineAnimationEntity> kept = Instance(resource.Get());
    ASSERT_TRUE(kept->EnsureLoaded());
    ASSERT_TRUE(body->IsPrecached());
    // Unloading keeps the picture objects and drops only what they loaded, so the pointers taken
    // above can be asked again.
    resource->UnloadImages();
    ASSERT_FALSE(body->IsPrecached());
    ASSERT_FALSE(red->IsPrecached());
    kept->LoadImages();
    EXPECT_TRUE(body->IsPrecached());
    EXPECT_TRUE(red->IsPrecached()) << "every skin's, as when the skeleton was set up";
}
