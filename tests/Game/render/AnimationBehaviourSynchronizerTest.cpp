// The animation behaviour's synchronizer: the snapshot buffer byte for byte, states applied from a
// peer without restarting the current one and without being reported back, truncated buffers
// refused, and synchronizers made only in a networked game, found by the behaviour's class name.
#include "Source/Game/render/AnimationBehaviourSynchronizer.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/net/SynchronizersFactory.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/render/AnimationBehaviour.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/render/SpineAnimator.h"
#include "core/NetNotifyFlag.h"
#include "tests/Game/objects/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <vector>

using objtest::Bytes;

namespace
{
// Records the network send switch at each state change. It has a skeleton and the states the
// snapshots name (two of them known only by their hash), so that a state it is asked for is entered.
class WatchedAnimation : public AnimationBehaviour
{
public:
    WatchedAnimation()
    {
        for (const char* name : {"idle", "walk", "run"})
            AddState(HashString(name), name, true, HashString());
        for (uint32_t hash : {1234u, 77u})
            AddState(HashString::FromHash(hash), "idle", true, HashString());
        SetSkeleton(skeleton.Get());
    }
    ~WatchedAnimation() override
    {
        SetSkeleton(nullptr);
        // The skeleton looked its resource up in the catalogue, which would keep this folder.
        SpineAnimator::ReleaseInstance();
    }
    void SetState(const HashString& name, float duration, bool force) override
    {
        switchSeen.push_back(NetNotifyFlag);
        AnimationBehaviour::SetState(name, duration, force);
    }
    std::vector<bool> switchSeen;
    Ref<SpineAnimationEntity> skeleton{new SpineAnimationEntity(String("figure"))};
};

std::vector<uint8_t> StateSnapshot(uint8_t tag, uint32_t value)
{
    Bytes b;
    b.I32(1).I32(static_cast<int32_t>(HashName("state"))).U8(tag).I32(static_cast<int32_t>(value));
    for (int i = 0; i < 12; ++i)
        b.U8(0);
    return b.Get();
}
} // namespace

TEST(AnimationBehaviourSynchronizer, SerializeWritesTheStateHashAsOneEntry)
{
    WatchedAnimation animation;
    animation.SetState(HashString("walk"), 0.0f, false);
    AnimationBehaviourSynchronizer sync;
    sync.Attach(&animation);
    EXPECT_EQ(sync.Serialize(), StateSnapshot(9, HashName("walk")));
    EXPECT_EQ(sync.Serialize().size(), 4u + 21u);

    // Another class is no target: the snapshot has no entries.
    GameBehaviour other;
    AnimationBehaviourSynchronizer none;
    none.Attach(&other);
    EXPECT_EQ(none.GetTarget(), nullptr);
    EXPECT_EQ(none.Serialize(), Bytes().I32(0).Get());
}

TEST(AnimationBehaviourSynchronizer, DeserializeSwitchesStateQuietlyAndKeepsACurrentOne)
{
    WatchedAnimation animation;
    animation.SetState(HashString("idle"), 0.0f, false);
    AnimationBehaviourSynchronizer sync;
    sync.Attach(&animation);
    const int changes = animation.GetStateChangeCount();
    animation.switchSeen.clear();

    // The state it is already in is not restarted.
    std::vector<uint8_t> same = StateSnapshot(9, HashName("idle"));
    ASSERT_TRUE(sync.Deserialize(same.data(), same.size()));
    EXPECT_EQ(animation.GetStateChangeCount(), changes);

    struct Case
    {
        const char* what;
        uint8_t tag;
        uint32_t value;
        uint32_t expected;
    };
    const Case cases[] = {
        {"unsigned", 9, HashName("run"), HashName("run")},
        {"integer", 2, 1234, 1234},
        {"float converted", 3, std::bit_cast<uint32_t>(77.9f), 77},
        // A text entry reads 0, which names no state: the current one stays.
        {"text tag reads 0", 4, 55, 77},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> snapshot = StateSnapshot(c.tag, c.value);
        ASSERT_TRUE(sync.Deserialize(snapshot.data(), snapshot.size()));
        EXPECT_EQ(animation.GetCurrentState().Hash(), c.expected);
        ASSERT_EQ(sync.GetEntries().size(), 1u);
        EXPECT_TRUE(sync.GetEntries()[0].second.text.empty());
    }
    // Nothing applied from a peer is sent back; the switch is restored afterwards.
    EXPECT_EQ(animation.switchSeen.size(), 5u) << "one call per state entry applied";
    for (bool seen : animation.switchSeen)
        EXPECT_FALSE(seen);
    EXPECT_TRUE(NetNotifyFlag);
}

TEST(AnimationBehaviourSynchronizer, TruncatedSnapshotsAreRefusedWhole)
{
    WatchedAnimation animation;
    animation.SetState(HashString("idle"), 0.0f, false);
    AnimationBehaviourSynchronizer sync;
    sync.Attach(&animation);
    std::vector<uint8_t> snapshot = StateSnapshot(9, HashName("run"));
    EXPECT_FALSE(sync.Deserialize(snapshot.data(), snapshot.size() - 1));
    EXPECT_FALSE(sync.Deserialize(snapshot.data(), 3));
    // A count far beyond the bytes.
    snapshot[3] = 0x40;
    EXPECT_FALSE(sync.Deserialize(snapshot.data(), snapshot.size()));
    EXPECT_EQ(animation.GetCurrentState().Hash(), HashName("idle"));
    EXPECT_TRUE(sync.GetEntries().empty());
}

TEST(AnimationBehaviourSynchronizer, RegisteredUnderTheServedClassNamesExactly)
{
    SynchronizersFactory* factory = SynchronizersFactory::GetInstance();
    for (const char* name : {"AnimationBehaviour", "MobAnimationBehaviour"})
    {
        std::unique_ptr<IGameBehaviourSynchronizer> made(factory->Create(name));
        EXPECT_NE(dynamic_cast<AnimationBehaviourSynchronizer*>(made.get()), nullptr) << name;
    }
    EXPECT_EQ(factory->Create("animationbehaviour"), nullptr);
}

using SynchronizerCreation = objtest::ObjectTest;

TEST_F(SynchronizerCreation, NoSynchronizerInASinglePlayerGame)
{
    NetworkHelper::SetGameNetworkMode(0);
    auto* object = new GameObject(true, false);
    auto* animation = new AnimationBehaviour();
    object->AddComponent(animation);
    EXPECT_EQ(animation->GetSynchronizer(), nullptr);
}

// A behaviour that the behaviour factory knows under another name than its class's.
class SyncedUnderOtherName : public GameBehaviour
{
};

TEST_F(SynchronizerCreation, TheBehavioursOwnClassNameFindsItsSynchronizer)
{
    NetworkHelper::SetHlkClientExists(true);
    NetworkHelper::SetGameNetworkMode(2);
    GameBehaviourFactory::Instance()->Register("RenamedForTheFactory",
                                               []() -> GameBehaviour* { return new SyncedUnderOtherName(); });
    SynchronizersFactory::GetInstance()->Register("SyncedUnderOtherName", []() -> IGameBehaviourSynchronizer* {
        return SynchronizersFactory::GetInstance()->Create("AnimationBehaviour");
    });
    auto* object = new GameObject(true, false);
    GameBehaviour* renamed = GameBehaviourFactory::Instance()->Create("RenamedForTheFactory");
    ASSERT_NE(renamed, nullptr);
    object->AddComponent(renamed);
    EXPECT_NE(renamed->GetSynchronizer(), nullptr);
    auto* animation = new AnimationBehaviour();
    object->AddComponent(animation);
    EXPECT_NE(dynamic_cast<AnimationBehaviourSynchronizer*>(animation->GetSynchronizer()), nullptr);
    NetworkHelper::SetGameNetworkMode(0);
    NetworkHelper::SetHlkClientExists(false);
}
