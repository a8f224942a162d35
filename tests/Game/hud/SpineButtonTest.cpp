// The skeleton-drawn dialog elements and their registry: what a play request starts (at once,
// after a delay, as a chain), the listeners, drawing in the bound object's place, and the
// registry's replacing, removing and marking for removal.
#include "Source/Game/hud/SpineButton.h"
#include "Source/Game/hud/SpineLayoutManager.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "core/Container.h"
#include "core/IArguments.h"
#include "framework/layout/engLayoutObject.h"
#include "tests/Game/render/RecordingRenderEngine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

class SpineButtonTest : public RecordingEngineTest
{
protected:
    void SetUp() override
    {
        RecordingEngineTest::SetUp();
        object.SetScale(0.5f);
        object.SetColor(255, 0, 255, 255);
        object.SetPosition(300.0f, 120.0f);
    }
    void TearDown() override
    {
        SpineLayoutManager::ReleaseInstance();
        RecordingEngineTest::TearDown();
    }
    // A button on a fresh skeleton of its own.
    Ref<SpineButton> Button()
    {
        skeleton = Ref<SpineAnimationEntity>(new SpineAnimationEntity(String("button")));
        return Ref<SpineButton>(new SpineButton(&object, skeleton));
    }

    engLayoutObject object;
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

TEST_F(SpineButtonTest, AChainPlaysItsPartsInTurnTheLastLooping)
{
    Ref<SpineButton> button = Button();
    button->Play(HashString("open||turn|idle"), 0, 0.0f);
    EXPECT_EQ(std::string(button->GetCurrentAnimation().Text()), "open||turn|idle");
    EXPECT_EQ(std::string(skeleton->GetAnimationName()), "open");
    EXPECT_EQ(skeleton->GetQueuedAnimations(), (std::vector<String>{String("turn"), String("idle")}));
    EXPECT_TRUE(skeleton->IsLooping()) << "the last one queued loops";
}

TEST_F(SpineButtonTest, ADelayedPlayLeavesTheCurrentAnimationUntilItsTime)
{
    Ref<SpineButton> button = Button();
    button->Play(HashString("idle"), 1, 0.0f);
    EXPECT_EQ(button->Play(HashString("wave"), 0, 1.0f), 0);
    EXPECT_EQ(std::string(button->GetPendingAnimation().Text()), "wave");
    button->Update(0.5f);
    EXPECT_EQ(std::string(skeleton->GetAnimationName()), "idle");
    button->Update(0.6f);
    EXPECT_EQ(std::string(skeleton->GetAnimationName()), "wave");
    EXPECT_FALSE(skeleton->IsLooping());
    // A button delayed from the start is neither updated nor drawn before its play.
    Ref<SpineButton> late = Button();
    late->Play(HashString("show"), 0, 0.5f);
    late->Update(0.2f);
    EXPECT_EQ(skeleton->GetUpdateCount(), 0);
    EXPECT_FALSE(late->Draw(&object));
    late->Update(0.4f);
    EXPECT_TRUE(late->IsStarted());
    EXPECT_EQ(skeleton->GetUpdateCount(), 1);
}

TEST_F(SpineButtonTest, ListenersHearTheEndOnceAndEveryEvent)
{
    Heard heard;
    Ref<SpineButton> button = Button();
    button->SetName(HashString("siege"));
    button->SetFinishedListener(new Container<Heard, void(const HashString&, const HashString&)>(&heard, &Heard::Finished));
    button->SetEventListener(new Container<Heard, void(const HashString&, const HashString&)>(&heard, &Heard::Event));
    button->Play(HashString("open"), 0, 0.0f);
    button->Update(0.1f);
    EXPECT_TRUE(heard.finished.empty());
    skeleton->SetCurrentEvent(String("click"));
    skeleton->SetAnimationFinished(true);
    button->Update(0.1f);
    skeleton->SetCurrentEvent(String());
    button->Update(0.1f);
    EXPECT_EQ(heard.finished, (std::vector<std::string>{"open/siege"}));
    EXPECT_EQ(heard.events, (std::vector<std::string>{"click/siege"}));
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
    engine.calls.clear();
    EXPECT_TRUE(button->Draw(&object));
    EXPECT_FLOAT_EQ(skeleton->GetScale(), 2.0f);
    EXPECT_EQ(skeleton->GetLastDrawn(), object.GetWorldPosition());
    ASSERT_FALSE(engine.Calls("SetColor").empty());
    EXPECT_EQ(engine.Calls("SetColor").back(), "SetColor 127 0 127 127");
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
    buttons->SetSkin(HashString("c"), String("gold"));
    EXPECT_EQ(std::string(skeleton->GetSkinName()), "gold");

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
