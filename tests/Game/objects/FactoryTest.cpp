// Creation by class name: the factories' hash keys and replacement rule, and the synchronizer
// registry's exact names.
#include "Source/Game/net/SynchronizersFactory.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/IGameBehaviourSynchronizer.h"
#include "tests/Game/objects/ObjectTestSupport.h"

#include <gtest/gtest.h>

using namespace objtest;

namespace
{
GameBehaviour* MakeRecording() { return new RecordingBehaviour("first"); }
GameBehaviour* MakeOther() { return new OtherBehaviour("second"); }

// Does nothing, since the registry test only asks whether an object is made.
class NullSynchronizer : public IGameBehaviourSynchronizer
{
public:
    void Attach(GameBehaviour*) override {}
    std::vector<uint8_t> Serialize() override { return {}; }
    bool Deserialize(const uint8_t*, size_t) override { return true; }
};
IGameBehaviourSynchronizer* MakeNullSynchronizer() { return new NullSynchronizer(); }
} // namespace

TEST(ClassFactory, NamesMatchByHashAndTheLastCreatorWins)
{
    ClassFactory<GameBehaviour> factory;
    EXPECT_TRUE(factory.Register("Mover", &MakeRecording));
    // "Mover" and "mOVER" have the same hash, so letter case does not matter here.
    std::unique_ptr<GameBehaviour> made(factory.Create("mOVER"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(typeid(*made), typeid(RecordingBehaviour));

    // A name of the same hash replaces the creator; the entry keeps its first text.
    factory.Register("MOVER", &MakeOther);
    made.reset(factory.Create("mover"));
    EXPECT_EQ(typeid(*made), typeid(OtherBehaviour));
    EXPECT_EQ(factory.GetNames(), (std::vector<String>{"Mover"}));

    EXPECT_EQ(factory.Create("Movers"), nullptr);
    EXPECT_EQ(factory.Create(""), nullptr);
    // Binding serves the reverse lookup from type to name and is separate from Register:
    // RecordingBehaviour had a creator but was never bound, so its name is empty.
    factory.BindClassName(typeid(OtherBehaviour), "Mover");
    EXPECT_EQ(factory.ClassNameOf(typeid(OtherBehaviour)), "Mover");
    EXPECT_EQ(factory.ClassNameOf(typeid(RecordingBehaviour)), "");
    // The object is destroyed before the shared journal is cleared, so that anything its end
    // records is cleared too and does not reach another test.
    made.reset();
    g_journal.clear();
}

TEST(SynchronizersFactory, NamesMatchExactly)
{
    // The registry is one shared instance, so the registration outlasts this test; hence a name of
    // its own.
    SynchronizersFactory* factory = SynchronizersFactory::GetInstance();
    EXPECT_TRUE(factory->Register("TestAnimated", &MakeNullSynchronizer));
    std::unique_ptr<IGameBehaviourSynchronizer> made(factory->Create("TestAnimated"));
    EXPECT_NE(made, nullptr);
    // Unlike in ClassFactory, a difference in letter case is enough to find nothing.
    EXPECT_EQ(factory->Create("testanimated"), nullptr);
    EXPECT_EQ(factory->Create("TestAnimatedX"), nullptr);
}
