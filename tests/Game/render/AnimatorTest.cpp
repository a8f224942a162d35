// The frame-animation catalogue: loading "data/animations.xml", look-ups, players and their update
// list, reloading one entry, and saving the catalogue.
#include "Source/Game/render/Animator.h"
#include "Source/Game/render/AnimationEntity.h"
#include "tests/Game/render/AnimationTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Each test writes its own catalogue file into the fixture's temporary working folder and then
// works through the one shared Animator. The first Instance() call reads the file, so File() has
// to come before it. A later File() needs a Load or a Reload to be seen.
class AnimatorTest : public AnimationFixture
{
protected:
    void TearDown() override
    {
        // The catalogue goes first, while the engine and the temporary folder are still in place;
        // the base TearDown takes both away.
        Animator::ReleaseInstance();
        AnimationFixture::TearDown();
    }
    void File(const std::string& entries) { dir.Write(Animator::kFile, "<root>" + entries + "</root>"); }
    static std::vector<std::string> Names()
    {
        std::vector<std::string> out;
        // Names come in catalogue order with duplicates kept, so a test can check order and count
        // in one comparison.
        for (const Ref<Animation>& animation : Animator::Instance()->GetAnimations())
            out.emplace_back(animation->name.Text().c_str());
        return out;
    }
};

TEST_F(AnimatorTest, LoadingSkipsDisabledEntries)
{
    File(R"(<ani name="walk" frames="2"/><ani name="old"><disabled/></ani><ani name="Run" frames="3"/>
        <ani name="walk" frames="5"/>)");
    EXPECT_EQ(Names(), (std::vector<std::string>{"walk", "Run", "walk"}));
    Animator* animator = Animator::Instance();
    // The index counts the loaded entries, not the elements of the file: "Run" is the third
    // element but gets 1, because the disabled "old" takes no number.
    EXPECT_EQ(animator->GetAnimations()[1]->catalogueIndex, 1);
    EXPECT_EQ(animator->Find(HashString("old")), nullptr);
    // A look-up by hash ignores case: "Walk" finds the entry "walk" and "RUN" finds "Run".
    ASSERT_NE(animator->Find(HashString("Walk")), nullptr);
    EXPECT_EQ(animator->Find(HashString("Walk"))->frames, 2) << "the first of two entries of the name";
    EXPECT_EQ(animator->Find(HashString("RUN"))->frames, 3);
    EXPECT_EQ(animator->Find(HashString("")), nullptr);
    // An unknown name and a null animation both give a null player, so callers have to check the
    // result.
    EXPECT_EQ(animator->CreateEntityByName(HashString("swim")), nullptr);
    EXPECT_EQ(animator->CreateEntity(nullptr), nullptr);
}

TEST_F(AnimatorTest, AMissingOrBrokenFileGivesAnEmptyCatalogue)
{
    // No file has been written yet in this test, so the first use of the catalogue finds none to
    // read.
    EXPECT_TRUE(Animator::Instance()->GetAnimations().empty());
    dir.Write(Animator::kFile, "<root><ani name=");
    // The instance already exists, so the broken text is read only because Load is called by hand.
    Animator::Instance()->Load();
    EXPECT_TRUE(Animator::Instance()->GetAnimations().empty());
}

TEST_F(AnimatorTest, AddedAnimationsFollowTheFile)
{
    File(R"(<ani name="walk"/>)");
    engXml document;
    ASSERT_TRUE(document.Parse(R"(<ani name="border_grass" frames="4"/>)"));
    Animation* added = Animator::Instance()->Add(document.GetRoot());
    ASSERT_NE(added, nullptr);
    // Numbering goes on after the file's entries: "walk" has 0, so the added one gets 1. The
    // pointer returned is the catalogue's own entry, the same one Find gives.
    EXPECT_EQ(added->catalogueIndex, 1);
    EXPECT_EQ(Animator::Instance()->Find(HashString("border_grass")), added);
    EXPECT_EQ(Animator::Instance()->Add(nullptr), nullptr);
}

TEST_F(AnimatorTest, ThePlayingPlayersAreAdvanced)
{
    // At one frame a second, an update of 1.0 is exactly one step, so the positions below can be
    // counted by hand: three frames are the positions 0, 1 and 2.
    File(R"(<ani name="once" frames="3" framerate="1" remove="true"/><ani name="loop" frames="3" framerate="1"/>)");
    Animator* animator = Animator::Instance();
    Ref<AnimationEntity> once = animator->CreateEntityByName(HashString("once"));
    Ref<AnimationEntity> loop = animator->CreateEntityByName(HashString("loop"));
    Ref<AnimationEntity> idle = animator->CreateEntityByName(HashString("loop"));
    // A player is on the update list from its creation, before Play is called; the list keeps the
    // order of creation.
    ASSERT_EQ(animator->GetEntities().size(), 3u);
    once->Play(false);
    loop->Play(true);
    animator->Update(1.0f);
    EXPECT_EQ(once->GetOrderPosition(), 1);
    EXPECT_EQ(idle->GetOrderPosition(), 0) << "a player that does not play is not advanced";
    // Here "once" leaves the list while the list is being updated. The player behind it must still
    // get its step in the same update.
    animator->Update(1.0f);
    EXPECT_EQ(animator->GetEntities(), (std::vector<AnimationEntity*>{loop.Get(), idle.Get()}))
        << "leaves the list in the update of its last step";
    EXPECT_EQ(once->GetOrderPosition(), 2);
    animator->Update(1.0f);
    // Three updates take "loop" through 1 and 2 back to 0. Had it missed its step when "once" left
    // the list, it would stand at 2 here.
    EXPECT_EQ(loop->GetOrderPosition(), 0);

    // The list holds bare pointers, so a player has to take itself off when its last reference
    // goes; otherwise the next update would reach a destroyed object.
    idle = nullptr;
    EXPECT_EQ(animator->GetEntities(), (std::vector<AnimationEntity*>{loop.Get()})) << "a destroyed player leaves";
    // A catalogue that goes before its players leaves them nothing to call.
    Animator::ReleaseInstance();
    loop = nullptr;
}

TEST_F(AnimatorTest, AKeptPlayerWaitsOffTheListUntilTakenAndAReloadDropsIt)
{
    File(R"(<ani name="loop" frames="3" framerate="1"/><ani name="walk" frames="2"/>)");
    Animator* animator = Animator::Instance();
    Animation* loop = animator->Find(HashString("loop"));
    animator->KeepEntityFor(loop);
    animator->KeepEntityFor(loop);
    animator->KeepEntityFor(nullptr);
    EXPECT_TRUE(animator->GetEntities().empty()) << "kept aside, once per animation";
    Ref<AnimationEntity> other = animator->CreateEntity(loop);
    other->Play(true);
    animator->Update(1.0f);

    // Taking hands over the waiting player and puts it at the end of the update list, behind
    // "other", which was created while it waited.
    Ref<AnimationEntity> first = animator->TakeEntityByName(HashString("loop"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetAnimation(), loop);
    EXPECT_EQ(first->GetOrderPosition(), 0) << "not advanced while kept";
    EXPECT_EQ(animator->GetEntities(), (std::vector<AnimationEntity*>{other.Get(), first.Get()}))
        << "joins the list where a new player would";
    Ref<AnimationEntity> second = animator->TakeEntity(loop);
    ASSERT_TRUE(second);
    EXPECT_NE(second.Get(), first.Get()) << "none kept any more: a new one";
    EXPECT_FALSE(animator->TakeEntity(nullptr));

    // A kept player holds the layers of the animation as it was.
    Animation* walk = animator->Find(HashString("walk"));
    // This player is kept while "walk" has no layers, so its own layer list is empty.
    animator->KeepEntityFor(walk);
    File(R"(<ani name="walk" frames="2"><layers><layer name="l"/></layers></ani>)");
    animator->Reload(walk);
    // One layer shows that the reload dropped the kept player with its empty layer list, and that
    // the player taken here was made from the new data.
    EXPECT_EQ(animator->TakeEntity(walk)->GetLayers().size(), 1u);
    first = nullptr;
    second = nullptr;
    other = nullptr;
}

TEST_F(AnimatorTest, ReloadReadsTheFirstEntryOfTheNameIntoTheSameAnimation)
{
    File(R"(<ani name="walk" frames="2"/><ani name="walk" frames="9"/>)");
    Animator* animator = Animator::Instance();
    // The second of two entries with one name is used on purpose, to show that a reload goes by
    // name and not by the entry's place in the file.
    Animation* second = animator->GetAnimations()[1].Get();
    Ref<AnimationEntity> player = animator->CreateEntity(second);
    File(R"(<ani name="Walk" frames="4"/><ani name="walk" frames="6"><layers><layer name="l"/></layers></ani>)");
    player->Reload();
    // Unlike Find, a reload compares names with their case: "Walk" with 4 frames is passed over
    // and "walk" with 6 is read.
    EXPECT_EQ(second->frames, 6) << "the first entry whose name is exactly the same";
    // The Animation object is refilled in place, so pointers that players and callers hold to it
    // stay valid.
    EXPECT_EQ(animator->GetAnimations()[1].Get(), second);
    EXPECT_EQ(second->catalogueIndex, 1);
    EXPECT_EQ(player->GetLayers().size(), 1u) << "the player copies the new layers";

    File(R"(<ani name="run" frames="1"/>)");
    animator->Reload(second);
    EXPECT_EQ(second->frames, 6) << "no entry of the name: nothing changes";
}

TEST_F(AnimatorTest, APlayerKeepsItsLayerCopiesWhenTheAnimationIsReadAgain)
{
    Picture(u"gfx/a", 16, 16);
    File(
        R"(<ani name="walk" frames="1"><layers><layer name="a" file="gfx/a"/><layer name="b" file="gfx/a"/></layers></ani>)");
    Animator* animator = Animator::Instance();
    Ref<AnimationEntity> player = animator->CreateEntityByName(HashString("walk"));
    File(R"(<ani name="walk" frames="1"><layers><layer name="a" file="gfx/a"/></layers></ani>)");
    // Reloading through the catalogue changes the animation but not the copies in existing
    // players; the player's own Reload would renew those too.
    animator->Reload(animator->Find(HashString("walk")));
    ASSERT_EQ(player->GetLayers().size(), 2u);
    player->Play(true);
    // Calls recorded so far are dropped, so the count below covers the one Draw.
    engine.calls.clear();
    // The player now has two layer copies against one layer in the animation, so drawing must not
    // reach past the animation's shorter list.
    player->Draw(vec2f(0, 0), 1.0f, false, 0);
    EXPECT_EQ(engine.Calls("DrawQuadTextured").size(), 1u) << "the layer the animation no longer has is not drawn";
}

TEST_F(AnimatorTest, SavedAndLoadedAgainTheCatalogueHoldsTheSameEntries)
{
    Picture(u"gfx/a", 16, 4);
    // The entries use both spellings of an order, with commas and as plain digits, and fractions
    // such as 0.8 and 0.4 that have no exact binary form. Saving must write enough digits for the
    // same float to be read back.
    File(R"(<ani name="first" frames="3" framerate="5" file="gfx/a" order="3,2,1,2,3,2,1,2,3,2,1,2"/>
        <ani name="gone"><disabled/></ani>
        <ani name="second" frames="2" continuously="false" remove="true" ani_scale="0.8">
            <layers><layer name="a" file="gfx/a" frames="4" order="4321"><moves><move pos="1.5,2" alpha="0.4"/>
            <move frame="2" angle="90" show="false"/></moves></layer></layers>
            <events><event name="hit" frame="2"/></events></ani>)");
    new Animator(true);
    // The values are copied out of the animations, so the first snapshot stays usable after Load
    // has rebuilt the catalogue. The defaulted comparison goes member by member and compares
    // floats exactly.
    struct Entry
    {
        std::string name;
        int32_t frames, framerate;
        bool continuously, remove;
        float aniScale;
        std::vector<int32_t> order;
        std::vector<AnimationEvent> events;
        std::vector<std::vector<AnimationMove>> moves;
        std::vector<std::vector<int32_t>> layerOrders;
        bool operator==(const Entry&) const = default;
    };
    auto entries = [] {
        std::vector<Entry> out;
        for (const Ref<Animation>& a : Animator::Instance()->GetAnimations())
        {
            // The values are matched to the members by position, so a member added to Entry needs
            // its value at the same place here. The two empty lists are filled per layer below.
            Entry e{a->name.Text().c_str(),
                    a->frames,
                    a->framerate,
                    a->continuously,
                    a->remove,
                    a->aniScale,
                    a->order,
                    a->events,
                    {},
                    {}};
            for (const AnimationLayer& layer : a->layers)
            {
                e.moves.push_back(layer.moves);
                e.layerOrders.push_back(layer.order);
            }
            out.push_back(e);
        }
        return out;
    };
    const std::vector<Entry> before = entries();
    // Two of three entries load, as "gone" is disabled. Without this check, two empty snapshots
    // would also compare as equal.
    ASSERT_EQ(before.size(), 2u);
    ASSERT_TRUE(Animator::Instance()->Save());
    Animator::Instance()->Load();
    EXPECT_EQ(entries(), before);
    const std::string saved = dir.Read(Animator::kFile);
    // The disabled entry is not in the catalogue, so it is looked for in the saved text itself.
    EXPECT_NE(saved.find("<ani name=\"gone\">"), std::string::npos) << "disabled entries are kept in the file";
    // The order is compared by position in the text: "gone" has to stay between its two
    // neighbours, as in the file it came from.
    EXPECT_LT(saved.find("name=\"first\""), saved.find("name=\"gone\""));
    EXPECT_LT(saved.find("name=\"gone\""), saved.find("name=\"second\""));
}
} // namespace
