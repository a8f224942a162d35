// The synchronizers factory: creators by exact class name, the last registration winning.
#include "Source/Game/net/SynchronizersFactory.h"
#include "Source/Game/objects/IGameBehaviourSynchronizer.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Checks that the factory turns a class name into a new synchronizer and that a second
// registration replaces the first. Two creators build the same type with marks 1 and 2, so the
// mark read back tells which creator ran.
struct MarkedSynchronizer : IGameBehaviourSynchronizer
{
    explicit MarkedSynchronizer(int mark) : mark(mark) {}
    void Attach(GameBehaviour*) override {}
    std::vector<uint8_t> Serialize() override { return {static_cast<uint8_t>(mark)}; }
    bool Deserialize(const uint8_t*, size_t) override { return true; }
    int mark;
};
IGameBehaviourSynchronizer* MakeFirst() { return new MarkedSynchronizer(1); }
IGameBehaviourSynchronizer* MakeSecond() { return new MarkedSynchronizer(2); }

// Owns the created object just long enough to read its mark. A null result and a foreign type both
// fail the cast and give 0, so real marks must not be 0.
int MarkOf(const char* name)
{
    std::unique_ptr<IGameBehaviourSynchronizer> made(SynchronizersFactory::GetInstance()->Create(name));
    auto* marked = dynamic_cast<MarkedSynchronizer*>(made.get());
    return marked ? marked->mark : 0;
}
} // namespace

TEST(SynchronizersFactory, CreatesByExactNameAndTheLastRegistrationWins)
{
    // The instance is shared and the registration is not undone here, so keep the probe name
    // unique to this test.
    SynchronizersFactory* factory = SynchronizersFactory::GetInstance();
    EXPECT_EQ(factory, SynchronizersFactory::GetInstance());
    EXPECT_TRUE(factory->Register("FactoryProbeBehaviour", &MakeFirst));
    struct Case
    {
        const char* name;
        int mark;
    };
    for (const Case c : {Case{"FactoryProbeBehaviour", 1}, Case{"factoryprobebehaviour", 0},
                         Case{"FactoryProbeBehaviour ", 0}, Case{"", 0}, Case{"NoSuchBehaviour", 0}})
        EXPECT_EQ(MarkOf(c.name), c.mark) << '"' << c.name << '"';
    EXPECT_TRUE(factory->Register("FactoryProbeBehaviour", &MakeSecond));
    EXPECT_EQ(MarkOf("FactoryProbeBehaviour"), 2);
}
