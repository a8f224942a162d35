// The ghost of a dead dwarf: its target, its turn and flight to the soul keeper, its fade and its
// end with the message to its dwarf, the rise of a ghost with nowhere to go, and its record.
#include "Source/Game/dwarves/DwarfGhost.h"
#include "Source/Game/combat/Battle.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/MsgExchange.h"
#include "core/FileUtils.h"
#include "core/HashString.h"
#include "core/SaveVersion.h"
#include "tests/Game/world/WorldTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using testsupport::MemoryByteStream;

namespace
{
// Both halves are filled, 7 above and 9 below, so an id that lost its upper 4 bytes on the way is
// noticed.
constexpr uint64_t kDwarfId = 0x0000000700000009ull;

// A creature that keeps the messages it is sent (every creature takes messages).
class Receiver : public Battle
{
public:
    void OnMessage(const String& message, const SimpleVariant& value) override
    {
        (void)value;
        messages.emplace_back(message.c_str());
    }
    std::vector<std::string> messages;
};

// A small world with a keeper and a ghost template, and a creature that carries the dwarf's id to
// receive what the ghost sends.
class DwarfGhostTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources(R"(<resource name="stone"/>)");
        // The properties decide what the items are: "soul_keep" makes the ghost's goal, and
        // "dwarf_spirit" lets the world create a DwarfGhost. The ghost's states lead from "arrive"
        // to a looping "fly".
        dir.Write("data/items.xml", R"(<items><item name="keeper" size="1,1" properties="soul_keep"/>
            <item name="ghost" size="1,1" properties="dwarf_spirit"><states>
            <state name="arrive" next_state="fly"/><state name="fly" loop="true"/></states></item></items>)");
        Blocks(R"(<block name="rock" resource="stone"/>)");
        LoadResourcesAndBlocks();
        world.LoadItems(String("data/items.xml"));
        world.Create(40, 20);
        GameObjectManager::Instance();
        receiver = new Receiver();
        // The ghost knows its dwarf only by id, so the receiver needs this identity and a place
        // among the active creatures to be found.
        receiver->SetIdentity(new BaseIdentifierItem(kDwarfId));
        EnemyManager::Instance()->AddActive(receiver);
    }
    void TearDown() override
    {
        // Taken off the manager's list before the delete, or the manager would keep a pointer to a
        // creature that is gone.
        EnemyManager::Instance()->RemoveActive(receiver);
        delete receiver;
        EnemyManager::ReleaseInstance();
        delete GameObjectManager::InstanceIfExists();
        WorldDataTest::TearDown();
    }
    ItemEntity* Place(const char* name, const vec2f& at)
    {
        ItemEntity* entity = world.CreateItemEntity(world.FindItem(HashString(name)), InvalidCellPosition, nullptr, -1);
        entity->SetPosition(at);
        return entity;
    }
    // Gives null when the world made some other kind of entity, which is why the tests assert the
    // result first. The "id" message is what ties the ghost to its dwarf.
    DwarfGhost* NewGhost(const vec2f& at)
    {
        auto* ghost = dynamic_cast<DwarfGhost*>(Place("ghost", at));
        if (ghost)
            ghost->OnMessage(String("id"), SimpleVariant(kDwarfId));
        return ghost;
    }

    Receiver* receiver = nullptr;
};

TEST_F(DwarfGhostTest, TheGhostTurnsFliesToTheKeeperFadesAndTellsItsDwarf)
{
    Place("keeper", vec2f(300.0f, 600.0f));
    DwarfGhost* ghost = NewGhost(vec2f(1300.0f, 600.0f));
    ASSERT_NE(ghost, nullptr) << "the world makes a ghost for a spirit template";
    EXPECT_EQ(ghost->GetDwarfId(), kDwarfId);

    // A step of no time is enough for the ghost to choose its target and starting velocity, and it
    // moves nothing yet.
    ghost->Update(0.0f);
    EXPECT_TRUE(ghost->IsState(DwarfGhost::kArrive));
    EXPECT_EQ(ghost->GetTarget(), vec2f(300.0f, 600.0f));
    EXPECT_EQ(ghost->GetVelocity(), vec2f(0.0f, 80.0f));
    // Its animation would move it on; the test moves it.
    ghost->SetState(DwarfGhost::kFly);

    // Heading 0 (up), the keeper to the left (90): at most 30 degrees a second.
    for (int i = 0; i < 10; ++i)
        ghost->Update(0.1f);
    EXPECT_NEAR(ghost->GetHeading(), 30.0f, 0.01f);
    const vec2f v = ghost->GetVelocity();
    EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y), 80.0f, 0.01f);
    EXPECT_FALSE(ghost->IsLeaving());

    float nearest = 1.0e9f;
    // The limit of 1000 steps is 100 seconds, or 8000 units at speed 80, for a way of about 1000;
    // it only keeps a ghost that never arrives from hanging the test.
    for (int i = 0; i < 1000 && !ghost->IsDestroyed(); ++i)
    {
        ghost->Update(0.1f);
        const vec2f at = ghost->GetTransform()->GetPosition();
        nearest = std::min(nearest, std::hypot(at.x - 300.0f, at.y - 600.0f));
    }
    EXPECT_TRUE(ghost->IsLeaving());
    EXPECT_TRUE(ghost->IsDestroyed()) << "out of any view it goes at once";
    EXPECT_LT(nearest, DwarfGhost::kFadeDistance);
    // Exactly one message, although the ghost went through both leaving and its end.
    EXPECT_EQ(receiver->messages, (std::vector<std::string>{"soul_keep"}));
}

TEST_F(DwarfGhostTest, WithoutAKeeperTheGhostRisesWithoutFading)
{
    DwarfGhost* ghost = NewGhost(vec2f(500.0f, 400.0f));
    ASSERT_NE(ghost, nullptr);
    ghost->Update(0.0f);
    EXPECT_EQ(ghost->GetTarget(), vec2f(0.0f, 0.0f));
    ghost->SetState(DwarfGhost::kFly);
    ghost->Update(0.1f);
    // With no keeper the first step in flight sets the target 500 above the ghost: 400 - 500 =
    // -100. Until then the target stays at 0, 0.
    EXPECT_EQ(ghost->GetTarget(), vec2f(500.0f, -100.0f));
    EXPECT_TRUE(ghost->IsLeaving());
    EXPECT_TRUE(ghost->AnimationContainer::GetAnimations().empty()) << "no fade";
    EXPECT_EQ(receiver->messages, (std::vector<std::string>{"soul_keep"}));
}

TEST_F(DwarfGhostTest, TheRecordKeepsTheDwarfAndTheState)
{
    DwarfGhost* ghost = NewGhost(vec2f(500.0f, 400.0f));
    ASSERT_NE(ghost, nullptr);
    ghost->Update(0.0f);
    MemoryByteStream out;
    ghost->SaveState(out);
    const std::vector<uint8_t> bytes = out.Bytes();
    ASSERT_GE(bytes.size(), 8u);
    // The id comes first in the record, lowest byte first: 9 in the lower 4 bytes, 7 in the upper.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8),
              (std::vector<uint8_t>{0x09, 0, 0, 0, 0x07, 0, 0, 0}));

    DwarfGhost loaded;
    loaded.SetWorld(&world);
    loaded.SetItem(world.FindItem(HashString("ghost")));
    {
        MemoryByteStream in(bytes);
        ASSERT_TRUE(loaded.LoadState(in));
    }
    EXPECT_EQ(loaded.GetDwarfId(), kDwarfId);
    // The loaded state is still pending at this point, not yet entered.
    EXPECT_EQ(loaded.GetPendingState(), DwarfGhost::kArrive);

    // Older files keep the id in 4 bytes: the same record with the high word left out.
    std::vector<uint8_t> old(bytes.begin(), bytes.begin() + 4);
    old.insert(old.end(), bytes.begin() + 8, bytes.end());
    DwarfGhost older;
    older.SetWorld(&world);
    older.SetItem(world.FindItem(HashString("ghost")));
    FileUtils::LoadVersionScope scope(SaveVersion::kObjectId64 - 1);
    MemoryByteStream in(old);
    older.LoadState(in);
    EXPECT_EQ(older.GetDwarfId(), 9u) << "read first, whatever the entity record of that version";

    // A record cut short is refused.
    DwarfGhost cut;
    MemoryByteStream shortIn(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 6));
    // The scope for the older version is still open here, and 6 bytes would be enough for its
    // 4-byte id. The current version needs 8, so the cut falls inside the id.
    FileUtils::LoadVersionScope current(SaveVersion::kCurrent);
    EXPECT_FALSE(cut.LoadState(shortIn));
}
} // namespace
