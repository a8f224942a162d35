// The skeleton-drawn dialog elements and their registry, on a small figure skeleton: what a play
// request starts (at once, after a delay, as a chain), the listeners, drawing in the bound object's
// place, letting go of the pictures, and the registry's replacing, removing and marking for removal.
#include "Source/Game/hud/SpineButton.h"
#include "Source/Game/hud/SpineLayoutManager.h"
#include "Source/Game/render/SpineAttachmentLoader.h"
#include "Tarnex/libs/skeleton/Skeleton.h"
#include "Tarnex/libs/skeleton/SkeletonData.h"
#include "Tarnex/libs/skeleton/Skin.h"
#include "core/Color4i.h"
#include "core/Container.h"
#include "core/IArguments.h"
#include "framework/engDraw.h"
#include "framework/engImage.h"
#include "framework/layout/engLayoutObject.h"
#include "tests/Game/render/SpineTestSupport.h"
#include "tests/support/AllocationProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <pthread.h>
#include <string>
#include <vector>

namespace
{
// Counts the allocations of the counting thread while counting is on.
std::atomic<bool> g_countAllocations{false};
std::atomic<int> g_allocations{0};
pthread_t g_countingThread{};
} // namespace

void* operator new(std::size_t size)
{
    if (g_countAllocations.load(std::memory_order_relaxed) && pthread_equal(pthread_self(), g_countingThread))
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    // The program's other tests count through the shared probe.
    testsupport::allocprobe::Note();
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// The library's temporary buffers take the no-throw form: it must come from the same heap.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (g_countAllocations.load(std::memory_order_relaxed) && pthread_equal(pthread_self(), g_countingThread))
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    testsupport::allocprobe::Note();
    return std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace
{
// What the listeners heard, as "animation/button" lines.
struct Heard
{
    void Finished(const HashString& animation, const HashString& button)
    {
        finished.push_back(std::string(animation.Text()) + "/" + std::string(button.Text()));
    }
    void Event(const HashString& event, const HashString& button)
    {
        events.push_back(std::string(event.Text()) + "/" + std::string(button.Text()));
    }
    std::vector<std::string> finished;
    std::vector<std::string> events;
};

class CountedButton : public SpineButton
{
public:
    CountedButton(engLayoutObject* object, Ref<SpineAnimationEntity> skeleton, int* deleted)
        : SpineButton(object, std::move(skeleton)), m_deleted(deleted)
    {
    }
    ~CountedButton() override { ++*m_deleted; }

private:
    int* m_deleted;
};

// The figure: "walk" (1 s, "step" at 0 and 0.5 s), "attack" (0.6 s, "attack" at 0.4 s and its
// twin "attack_begin" six frames earlier), "idle" (2 s); skins "default" and "red".
class SpineButtonTest : public spinetest::SpineFixture
{
protected:
    void SetUp() override
    {
        SpineFixture::SetUp();
        object.SetScale(0.5f);
        object.SetColor(255, 0, 255, 255);
        object.SetPosition(300.0f, 120.0f);
        figure = Figure();
    }
    void TearDown() override
    {
        SpineLayoutManager::ReleaseInstance();
        SpineFixture::TearDown();
    }
    // A button on a fresh figure of its own (the button advances it without adapters).
    Ref<SpineButton> Button()
    {
        skeleton = Ref<SpineAnimationEntity>(new SpineAnimationEntity(figure.Get()));
        return Ref<SpineButton>(new SpineButton(&object, skeleton));
    }
    static std::string Current(SpineAnimationEntity& entity) { return entity.GetCurrentAnimationName().c_str(); }

    engLayoutObject object;
    Ref<SpineAnimation> figure;
    Ref<SpineAnimationEntity> skeleton;
};

TEST_F(SpineButtonTest, PlayingTheCurrentAnimationAgainChangesNothing)
{
    Ref<SpineButton> button = Button();
    EXPECT_FLOAT_EQ(skeleton->GetScale(), 0.5f) << "the skeleton takes the object's scale";
    EXPECT_FALSE(button->IsStarted());
    EXPECT_EQ(button->Play(HashString("idle"), 1, 0.0f), 1);
    EXPECT_TRUE(button->IsStarted());
    EXPECT_TRUE(button->IsWaitingForEnd());
    EXPECT_EQ(std::string(skeleton->GetAnimationName()), "idle");
    EXPECT_TRUE(skeleton->IsLooping());
    // The same name in other letters, another loop flag, a delay: nothing happens.
    EXPECT_EQ(button->Play(HashString("IDLE"), 0, 2.0f), 0);
    EXPECT_EQ(button->GetDelay(), 0.0f);
    EXPECT_TRUE(button->GetPendingAnimation().Text().empty());
    EXPECT_TRUE(skeleton->IsLooping());
}

TEST_F(SpineButtonTest, AChainPlaysItsAnimationsInTurnTheLastLooping)
{
    Ref<SpineButton> button = Button();
    button->Play(HashString("attack||walk|idle"), 0, 0.0f);
    EXPECT_EQ(std::string(button->GetCurrentAnimation().Text()), "attack||walk|idle");
    EXPECT_EQ(Current(*skeleton), "attack");
    EXPECT_FALSE(skeleton->IsLooping());
    // Each animation of the chain follows when the one before it has ended (0.6 s, then 1 s); only the last loops.
    std::vector<std::string> played{Current(*skeleton)};
    for (int i = 0; i < 50; ++i)
    {
        button->Update(0.1f);
        if (Current(*skeleton) != played.back())
        {
            played.push_back(Current(*skeleton));
            EXPECT_EQ(skeleton->IsLooping(), played.back() == "idle") << played.back();
        }
    }
    EXPECT_EQ(played, (std::vector<std::string>{"attack", "walk", "idle"}));
    EXPECT_TRUE(skeleton->IsLooping()) << "the last one queued loops";
}

// A menu's buttons play their animations again and again: once each has played, playing a name
// or a chain again allocates nothing.
TEST_F(SpineButtonTest, PlayingAgainOnceWarmAllocatesNothing)
{
    Ref<SpineButton> button = Button();
    const HashString names[] = {HashString("idle"), HashString("walk"), HashString("attack|walk")};
    const auto playAll = [&] {
        for (const HashString& name : names)
        {
            button->Play(name, 1, 0.0f);
            button->Update(0.1f);
        }
    };
    playAll();
    g_countingThread = pthread_self();
    g_allocations = 0;
    g_countAllocations = true;
    playAll();
    playAll();
    g_countAllocations = false;
    EXPECT_EQ(g_allocations.load(), 0);
    EXPECT_EQ(Current(*skeleton), "attack");
}

TEST_F(SpineButtonTest, ADelayedPlayLeavesTheCurrentAnimationUntilItsTime)
{
    Ref<SpineButton> button = Button();
    button->Play(HashString("idle"), 1, 0.0f);
    EXPECT_EQ(button->Play(HashString("walk"), 0, 1.0f), 0);
    EXPECT_EQ(std::string(button->GetPendingAnimation().Text()), "walk");
    button->Update(0.5f);
    EXPECT_EQ(Current(*skeleton), "idle");
    button->Update(0.6f);
    EXPECT_EQ(Current(*skeleton), "walk");
    EXPECT_FALSE(skeleton->IsLooping());
    // A button delayed from the start is neither updated nor drawn before its play.
    Ref<SpineButton> late = Button();
    late->Play(HashString("attack"), 0, 0.5f);
    late->Update(0.2f);
    EXPECT_EQ(skeleton->GetUpdateCount(), 0);
    EXPECT_EQ(skeleton->GetAdvancedTime(), 0.0f);
    EXPECT_FALSE(late->Draw(&object));
    late->Update(0.4f);
    EXPECT_TRUE(late->IsStarted());
    EXPECT_FLOAT_EQ(skeleton->GetAdvancedTime(), 0.4f) << "advanced once, by the update that started it";
    EXPECT_EQ(Current(*skeleton), "attack");
}

TEST_F(SpineButtonTest, ListenersHearTheEndOnceAndEveryEvent)
{
    Heard heard;
    Ref<SpineButton> button = Button();
    button->SetName(HashString("siege"));
    button->SetFinishedListener(
        new Container<Heard, void(const HashString&, const HashString&)>(&heard, &Heard::Finished));
    button->SetEventListener(new Container<Heard, void(const HashString&, const HashString&)>(&heard, &Heard::Event));
    button->Play(HashString("attack"), 0, 0.0f);
    // Frames 3, 7.5, 13.5 and 22.5 of the 18 the swing lasts.
    for (const float dt : {0.1f, 0.15f, 0.2f, 0.3f})
    {
        EXPECT_TRUE(heard.finished.empty());
        button->Update(dt);
    }
    button->Update(0.1f);
    EXPECT_EQ(heard.finished, (std::vector<std::string>{"attack/siege"}));
    EXPECT_EQ(heard.events, (std::vector<std::string>{"attack_begin/siege", "attack/siege"}));
}

TEST_F(SpineButtonTest, ItDrawsInItsObjectsPlaceAndColourOnly)
{
    Ref<SpineButton> button = Button();
    EXPECT_FALSE(button->Draw(&object)) << "nothing before the first play";
    button->Play(HashString("idle"), 1, 0.0f);
    engLayoutObject other;
    EXPECT_FALSE(button->Draw(&other));
    object.SetScale(2.0f);
    object.SetAlpha(0.5f);
    EXPECT_TRUE(button->Draw(&object)) << "a new skeleton draws from its second draw on";
    engine.calls.clear();
    engine.shapes.clear();
    EXPECT_TRUE(button->Draw(&object));
    EXPECT_FLOAT_EQ(skeleton->GetScale(), 2.0f);
    ASSERT_FALSE(engine.Calls("SetColor").empty());
    EXPECT_EQ(engine.Calls("SetColor").front(), "SetColor 127 0 127 127");
    const std::vector<spinetest::SpineRecordingEngine::Shape> drawn = engine.shapes;
    ASSERT_FALSE(drawn.empty());
    // The same pose drawn directly at the object's screen place, scale and colour.
    Ref<SpineAnimationEntity> same(new SpineAnimationEntity(figure.Get()));
    same->SetAnimationByName(String("idle"), true);
    same->SetScale(2.0f);
    engDraw::Instance()->SetColor(Color4i(127, 0, 127, 127));
    same->Draw(object.GetWorldPosition());
    engine.shapes.clear();
    same->Draw(object.GetWorldPosition());
    ASSERT_EQ(engine.shapes.size(), drawn.size());
    for (size_t i = 0; i < drawn.size(); ++i)
    {
        EXPECT_EQ(engine.shapes[i].corners, drawn[i].corners) << i;
        EXPECT_EQ(engine.shapes[i].colours, drawn[i].colours) << i;
    }
}

TEST_F(SpineButtonTest, ADrawnWithElementDrawsTheSkeletonAtTheAnchorsPlace)
{
    Ref<SpineButton> button = Button();
    button->Play(HashString("idle"), 1, 0.0f);
    engLayoutObject banner;
    banner.SetPosition(20.0f, 30.0f);
    button->SetDrawnWith(&banner);
    EXPECT_FALSE(button->Draw(&object)) << "the anchor no longer draws it";
    button->Draw(&banner);
    engine.shapes.clear();
    EXPECT_TRUE(button->Draw(&banner));
    const std::vector<spinetest::SpineRecordingEngine::Shape> drawn = engine.shapes;
    ASSERT_FALSE(drawn.empty());
    Ref<SpineAnimationEntity> same(new SpineAnimationEntity(figure.Get()));
    same->SetAnimationByName(String("idle"), true);
    same->SetScale(0.5f);
    same->Draw(object.GetWorldPosition());
    engine.shapes.clear();
    same->Draw(object.GetWorldPosition());
    ASSERT_EQ(engine.shapes.size(), drawn.size());
    EXPECT_EQ(engine.shapes.front().corners, drawn.front().corners) << "drawn at the anchor, not the banner";
    // A new anchor moves it; without a drawn-with element the anchor draws it again.
    engLayoutObject target;
    target.SetPosition(500.0f, 40.0f);
    button->SetAnchor(&target);
    button->SetDrawnWith(nullptr);
    EXPECT_FALSE(button->Draw(&banner));
    EXPECT_TRUE(button->Draw(&target));
}

TEST_F(SpineButtonTest, TheRegistryReplacesRemovesAndMarksButtons)
{
    SpineLayoutManager* buttons = SpineLayoutManager::Instance();
    int deleted = 0;
    buttons->Add(HashString("a"), new CountedButton(&object, nullptr, &deleted));
    buttons->Add(HashString("b"), new CountedButton(&object, nullptr, &deleted));
    buttons->Add(HashString("c"), Button().Get());
    // A second button under a used name lets the first go.
    buttons->Add(HashString("a"), new CountedButton(&object, nullptr, &deleted));
    EXPECT_EQ(deleted, 1);
    ASSERT_EQ(buttons->GetCount(), 3u);
    EXPECT_EQ(std::string(buttons->Find(HashString("A"))->GetName().Text()), "a");

    buttons->Play(HashString("c"), HashString("idle"), 1, 0.0f);
    EXPECT_EQ(std::string(buttons->GetAnimation(HashString("c")).Text()), "idle");
    EXPECT_TRUE(buttons->GetAnimation(HashString("none")).Text().empty());
    buttons->SetSkin(HashString("c"), String("red"));
    ASSERT_NE(skeleton->GetSkeleton()->GetSkin(), nullptr);
    EXPECT_EQ(skeleton->GetSkeleton()->GetSkin()->GetName(), "red");

    // Removing the first closes the gap: the others are still found by name.
    buttons->Remove(HashString("a"));
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(buttons->Find(HashString("a")), nullptr);
    ASSERT_NE(buttons->Find(HashString("c")), nullptr);
    EXPECT_EQ(buttons->Find(HashString("c"))->GetSkeleton(), skeleton.Get());

    // A marked button still draws until the next update.
    buttons->MarkRemove(HashString("c"));
    EXPECT_TRUE(buttons->Draw(&object));
    buttons->Update(0.1f);
    EXPECT_EQ(buttons->Find(HashString("c")), nullptr);
    EXPECT_FALSE(buttons->Draw(&object));
    ASSERT_NE(buttons->Find(HashString("b")), nullptr);
    EXPECT_EQ(buttons->GetCount(), 1u);
}

TEST_F(SpineButtonTest, AButtonThatGoesLetsGoOfItsSkeletonsPictures)
{
    Ref<SpineButton> button = Button();
    button->Play(HashString("idle"), 1, 0.0f);
    button->Draw(&object);
    const Skel::Skin& skin = *figure->GetSkeletonData()->defaultSkin;
    engImage* body = SpineAttachmentLoader::ImageOf(*skin.GetAttachment(0, "body"));
    ASSERT_NE(body, nullptr);
    ASSERT_TRUE(body->Precache());
    button = nullptr;
    EXPECT_FALSE(body->IsPrecached());
    // The skeleton, still held elsewhere, draws again and its pictures load again.
    skeleton->Draw(object.GetWorldPosition());
    EXPECT_TRUE(body->IsPrecached());
}

TEST_F(SpineButtonTest, AButtonWhoseSkeletonIsNotInTheCatalogueDrawsNothing)
{
    SpineButton button(&object, HashString("no_such_skeleton"), String("skin"));
    EXPECT_EQ(button.GetSkeleton(), nullptr);
    EXPECT_EQ(button.Play(HashString("idle"), 1, 0.0f), 1);
    button.Update(0.1f);
    EXPECT_FALSE(button.Draw(&object));
    button.RefreshScale();
    button.SetSkin(String("other"));
}
} // namespace
