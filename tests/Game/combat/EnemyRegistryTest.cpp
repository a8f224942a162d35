// The attackable interface and its registry: the type rule, the mark, the base damage step and
// messages, the attackable record, and the registry's look-ups and queries.
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/combat/NetRecordBytes.h"
#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/GameBehaviour.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/MsgExchange.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/objects/WorldClock.h"
#include "core/BBox.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using testsupport::MemoryByteStream;

// A game object that is attackable, with every answer the registry asks for set by the test.
class Enemy final : public GameObject, public IEnemyBase, public MsgExchange
{
public:
    // The constructor takes the type, hostility and clan as plain numbers, and the overrides below
    // hand them back unchanged. A test can therefore change a field in mid-test and the next
    // registry query sees the new answer.
    explicit Enemy(int32_t type, int32_t hostility = 2, int32_t clan = 2)
        : GameObject(true, false), m_type(type), m_hostility(hostility), m_clan(clan)
    {
        // SetId writes through GetIdentity(), so an identity has to be there from construction on.
        // It starts with the identifier 0, which the look-up by id treats as no id.
        SetIdentity(new BaseIdentifierItem(0));
    }
    int32_t GetType() const override { return m_type; }
    int32_t GetHostility() const override { return m_hostility; }
    int32_t GetClan() const override { return m_clan; }
    bool IsAlive() const override { return m_alive; }
    IEnemyBase* GetTarget() const override { return m_target; }
    bool IsReplica() const override { return m_replica; }
    // ApplyDamage calls this on the attacker, not on the victim. Keeping the pair lets a test
    // check both who was hit and by how much.
    void OnDamageDealt(IEnemyBase* victim, float amount) override { dealt.push_back({victim, amount}); }
    void Post(const String& message) override { posted.push_back(message.c_str()); }
    // The bytes are copied because data points into the caller's buffer. The copy also keeps the
    // size, which shows how much of a received record counts as state.
    bool ReadNetState(const uint8_t* data, size_t size) override
    {
        state.assign(data, data + size);
        return true;
    }
    size_t WriteNetState(uint8_t* buffer, size_t size) const override
    {
        // A missing buffer or one too small for the three bytes gives 0, so nothing is written
        // past its end.
        if (!buffer || size < 3)
            return 0;
        // The three values differ so that a test can tell from a sent message where the state
        // begins and that its order is kept.
        buffer[0] = 7, buffer[1] = 8, buffer[2] = 9;
        return 3;
    }

    void SetId(uint64_t id) { GetIdentity()->SetIdentifier(id); }
    // The object stands at the point with a box of the size around it.
    void Place(float x, float y, float side = 60.0f)
    {
        GetTransform()->SetPosition(vec2f(x, y));
        // The box is centred on the origin through the pivot of 0.5, while x and y go to the
        // transform alone. A side of 60 reaches 30 to each side of the object.
        GetSizeRect() = BBox(vec2f(0.0f, 0.0f), vec2f(side, side), vec2f(0.5f, 0.5f));
    }

    int32_t m_type;
    int32_t m_hostility;
    int32_t m_clan;
    bool m_alive = true;
    bool m_replica = false;
    IEnemyBase* m_target = nullptr;
    std::vector<std::pair<IEnemyBase*, float>> dealt;
    std::vector<std::string> posted;
    std::vector<uint8_t> state;
};

// The registry has to exist before the first Enemy is made, because attackables join it on
// construction and leave it on destruction. SetUp and TearDown keep that order for each test.
class EnemyRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The pointer is not kept: Registry() reaches the object through Instance(), and TearDown
        // lets it go with ReleaseInstance().
        new EnemyManager();
        NetworkHelper::GetSentMessages().clear();
    }
    void TearDown() override
    {
        // The objects go first, while the registry they sign off from is still there.
        enemies.clear();
        // The network switches and the list of sent messages are static, so values left by one
        // test would reach the next.
        NetworkHelper::SetHlkClientExists(false);
        NetworkHelper::SetGameNetworkMode(0);
        NetworkHelper::GetSentMessages().clear();
        EnemyManager::ReleaseInstance();
    }
    // The fixture owns the object and the test gets a plain pointer. That pointer stays good when
    // the vector grows, since only the unique_ptr moves. The order of the calls is the order of
    // registration, which several tests rely on.
    Enemy* Make(int32_t type, int32_t hostility = 2, int32_t clan = 2)
    {
        enemies.push_back(std::make_unique<Enemy>(type, hostility, clan));
        return enemies.back().get();
    }
    // Both switches are needed for a network game here. Tests that expect silence either leave
    // them alone or put the mode back to 0.
    static void NetworkGame()
    {
        NetworkHelper::SetHlkClientExists(true);
        NetworkHelper::SetGameNetworkMode(2);
    }
    EnemyManager* Registry() { return EnemyManager::Instance(); }

    std::vector<std::unique_ptr<Enemy>> enemies;
};

TEST_F(EnemyRegistryTest, TheTypeRuleTellsExactCodesFromCategories)
{
    struct Case
    {
        const char* what;
        int32_t type;
        int32_t code;
        bool expected;
    };
    // A code made only of bits in 0xFC00 is a category and matches when it shares a bit with the
    // type: 35857 is 0x8C11 and has the bit 0x8000, while 4123 is 0x101B and lacks 0x0400. Other
    // codes must be equal. So 0x0C22 does not match 0x8C22, although they share category bits,
    // because its low bits make it an exact code.
    const Case cases[] = {
        {"the colony's own dwarf is a worker", 1, 1, true},
        {"a replica dwarf on the host is no worker", 41, 1, false},
        {"a replica dwarf on a client is no worker", 35874, 1, false},
        {"a beetle is a monster", 35857, 0x8000, true},
        {"a tower seen as hostile on a client is a monster", 38948, 0x8000, true},
        {"a tower is a building", 4123, 0x1000, true},
        {"a tower is not a creature", 4123, 0x0400, false},
        {"all categories take any categorised code", 16384, 0xFC00, true},
        {"an exact code beyond 0xFFFF must equal", 0x10000, 0x10000, true},
        {"a code beyond 0xFFFF is not a category", 0x18000, 0x10000, false},
        {"an exact code differing in its category is another type", 0x8C22, 0x0C22, false},
        {"the code 0 matches nothing", 1, 0, false},
        {"the code 0 does not even match the type 0", 0, 0, false},
    };
    for (const Case& c : cases)
    {
        Enemy* object = Make(c.type);
        EXPECT_EQ(object->IsType(c.code), c.expected) << c.what;
    }
    Enemy* beetle = Make(35857);
    const std::vector<int32_t> codes = {1, 0x1000, 0x8000};
    EXPECT_TRUE(beetle->IsAnyTypeInList(codes));
    // 0x8C11 lacks the bit 0x4000, so the match comes from the second, exact code. One match in
    // the list is enough.
    EXPECT_TRUE(beetle->IsAnyType({0x4000, 35857}));
    EXPECT_FALSE(beetle->IsAnyType({}));
    // The end of the range is exclusive: only 1 and 0x1000 are tried, and the 0x8000 that would
    // match is left out.
    EXPECT_FALSE(beetle->IsAnyTypeInRange(codes.data(), codes.data() + 2));
}

TEST_F(EnemyRegistryTest, MarkingTwiceKeepsOneEntryAndEachCallEmptiesTheJobList)
{
    Enemy* a = Make(0x8000);
    Enemy* b = Make(0x8000);
    // The list is filled before each SetMark so that an empty list afterwards proves the call
    // cleared it.
    a->GetMarkList().push_back(5);
    a->SetMark(true, IEnemyBase::kMarkLasso);
    EXPECT_TRUE(a->GetMarkList().empty());
    a->SetMarkValue(9);
    a->GetMarkList().push_back(6);
    a->SetMark(true, IEnemyBase::kMarkLasso);
    EXPECT_TRUE(a->GetMarkList().empty()) << "an unchanged mark still empties the list";
    EXPECT_EQ(a->GetMarkValue(), 9) << "an unchanged mark keeps its value";
    // Being marked again does not count as having been marked; the flag is set only once the mark
    // is taken away.
    EXPECT_FALSE(a->WasMarked());
    b->SetMarked(true);
    // The marked list follows the order of marking, and a stands in it once in spite of its two
    // calls.
    EXPECT_EQ(Registry()->GetMarked(), (std::vector<IEnemyBase*>{a, b}));

    a->SetMarked(false);
    EXPECT_TRUE(a->WasMarked());
    // Taking the mark away also puts the kind back from lasso to the default target kind.
    EXPECT_EQ(a->GetMarkKind(), IEnemyBase::kMarkTarget);
    EXPECT_EQ(Registry()->GetMarked(), (std::vector<IEnemyBase*>{b}));

    // a gets a kind other than the default, so the loop below can see that UnmarkAll resets the
    // kind as well. Each object must end up as after its own SetMarked(false).
    a->SetMark(true, IEnemyBase::kMarkScissors);
    Registry()->UnmarkAll();
    EXPECT_TRUE(Registry()->GetMarked().empty());
    for (Enemy* object : {a, b})
    {
        EXPECT_FALSE(object->IsMarked());
        EXPECT_TRUE(object->WasMarked());
        EXPECT_EQ(object->GetMarkKind(), IEnemyBase::kMarkTarget);
    }
}

TEST_F(EnemyRegistryTest, DamageTellsTheAttackerAndOnlyAReplicaForwardsIt)
{
    Enemy* owner = Make(0x8000);
    Enemy* attacker = Make(1);
    owner->SetId(0x1122334455667788ull);
    attacker->SetId(0x99);
    NetworkGame();
    // The network game is on but the object is no replica, so the damage is told to the attacker
    // locally and no message goes out.
    owner->ApplyDamage(attacker, 4.0f, 183);
    ASSERT_EQ(attacker->dealt.size(), 1u);
    EXPECT_EQ(attacker->dealt[0].first, owner);
    EXPECT_TRUE(NetworkHelper::GetSentMessages().empty()) << "the owner's own object sends nothing";

    owner->m_replica = true;
    // The clock is stamped into the damage record, so it gets a value that can be recognised at
    // the record's end.
    WorldClock = 12.5f;
    owner->ApplyDamage(nullptr, 2.5f, 328);
    ASSERT_EQ(NetworkHelper::GetSentMessages().size(), 1u);
    const NetworkHelper::SentMessage& sent = NetworkHelper::GetSentMessages()[0];
    // The 37 bytes are one for the kind, three ids of 8, then amount, damage code and time of 4
    // each: 1 + 24 + 12.
    ASSERT_EQ(sent.bytes.size(), 37u);
    EXPECT_TRUE(sent.reliable);
    const uint8_t* record = sent.bytes.data();
    EXPECT_EQ(record[0], 41);
    EXPECT_EQ(NetBytes::GetU64(record + 1), 0x1122334455667788ull);
    // Reading with GetU64 alone would also pass if writer and reader shared a wrong byte order.
    // The lowest byte of the id, 0x88, coming first pins the order itself.
    EXPECT_EQ(record[1], 0x88) << "low word first, little-endian";
    // The object's own id stands in the record twice, at 1 and again at 9, before the attacker's
    // id at 17.
    EXPECT_EQ(NetBytes::GetU64(record + 9), 0x1122334455667788ull);
    EXPECT_EQ(NetBytes::GetU64(record + 17), 0u) << "no attacker";
    EXPECT_EQ(NetBytes::GetF32(record + 25), 2.5f);
    EXPECT_EQ(NetBytes::GetI32(record + 29), 328);
    EXPECT_EQ(NetBytes::GetF32(record + 33), 12.5f);
    // WorldClock is a global that TearDown does not reset.
    WorldClock = 0.0f;

    // The object is still a replica and the client still exists, so the mode alone stops the
    // message. The count stays at the one sent before.
    NetworkHelper::SetGameNetworkMode(0);
    owner->ApplyDamage(nullptr, 1.0f, 0);
    EXPECT_EQ(NetworkHelper::GetSentMessages().size(), 1u) << "single play sends nothing";
}

TEST_F(EnemyRegistryTest, ReceivedRecordsAreCheckedBeforeUse)
{
    Enemy* object = Make(0x8000);
    std::vector<uint8_t> text(20, 0);
    // Kind 49 carries text. It starts at offset 9, after one byte for the kind and eight for the
    // id.
    text[0] = 49;
    // Five bytes are copied so that the closing zero comes along with the four letters.
    std::memcpy(text.data() + 9, "open", 5);
    EXPECT_TRUE(object->HandleNetMessage(text.data(), text.size()));
    EXPECT_EQ(object->posted, (std::vector<std::string>{"open"}));

    // None of the four text bytes is zero, so the text has no end inside the record. It must be
    // refused, because reading on would leave the buffer.
    std::vector<uint8_t> unterminated(13, 'x');
    unterminated[0] = 49;
    EXPECT_FALSE(object->HandleNetMessage(unterminated.data(), unterminated.size()));

    // A state record is 9 bytes of header and 50 of state, 59 in all. The marks at offsets 9 and
    // 58 are the first and last state byte, so a shift by one at either end would show.
    std::vector<uint8_t> state(59, 0);
    state[0] = 50;
    state[9] = 42;
    state[58] = 43;
    EXPECT_TRUE(object->HandleNetMessage(state.data(), state.size()));
    ASSERT_EQ(object->state.size(), 50u);
    EXPECT_EQ(object->state.front(), 42);
    EXPECT_EQ(object->state.back(), 43);
    object->state.clear();
    EXPECT_FALSE(object->HandleNetMessage(state.data(), 58)) << "a short state record is dropped";
    EXPECT_TRUE(object->state.empty());
    // Eight bytes do not even hold the kind and the id.
    EXPECT_FALSE(object->HandleNetMessage(state.data(), 8));
    EXPECT_FALSE(object->HandleNetMessage(nullptr, 59));
    // The size is right for a state record, so only the unknown kind can be the reason for the
    // refusal.
    state[0] = 51;
    EXPECT_FALSE(object->HandleNetMessage(state.data(), state.size()));
    // Only the first record posted its text; the refused ones left no trace.
    EXPECT_EQ(object->posted.size(), 1u);
}

TEST_F(EnemyRegistryTest, StateAndValueMessagesGoOutOnlyInANetworkGame)
{
    Enemy* object = Make(0x8000);
    object->SetId(0x0102030405060708ull);
    // Neither network switch is on yet, so both calls must pass without a message.
    object->SendNetState();
    object->SendNetValue(3, 4, 5.0f);
    EXPECT_TRUE(NetworkHelper::GetSentMessages().empty());

    NetworkGame();
    object->SendNetState();
    object->SendNetValue(3, -4, 5.5f);
    // From here on the object is a replica, and the third value is held back. That leaves one
    // state and one value message, in the order they were sent.
    object->m_replica = true;
    object->SendNetValue(1, 1, 1.0f);
    ASSERT_EQ(NetworkHelper::GetSentMessages().size(), 2u) << "a replica sends no value";
    const std::vector<uint8_t>& state = NetworkHelper::GetSentMessages()[0].bytes;
    // The message has its full 59 bytes although WriteNetState filled only three of the 50 for
    // state. A receiver that insists on the whole size therefore accepts it.
    ASSERT_EQ(state.size(), 59u);
    EXPECT_FALSE(NetworkHelper::GetSentMessages()[0].reliable);
    EXPECT_EQ(state[0], 50);
    EXPECT_EQ(NetBytes::GetU64(state.data() + 1), 0x0102030405060708ull);
    EXPECT_EQ(state[9], 7);
    EXPECT_EQ(state[11], 9);
    const std::vector<uint8_t>& value = NetworkHelper::GetSentMessages()[1].bytes;
    // The value record is the kind, the 8-byte id, two whole numbers and a float: 1 + 8 + 4 + 4 +
    // 4 = 21. The -4 shows that the sign survives.
    ASSERT_EQ(value.size(), 21u);
    EXPECT_EQ(value[0], 37);
    EXPECT_EQ(NetBytes::GetI32(value.data() + 9), 3);
    EXPECT_EQ(NetBytes::GetI32(value.data() + 13), -4);
    EXPECT_EQ(NetBytes::GetF32(value.data() + 17), 5.5f);
}

TEST_F(EnemyRegistryTest, TheAttackableRecordRoundTripsAndOldFilesReadLess)
{
    Enemy* saved = Make(0x8000);
    saved->SetId(0xAABBCCDD00112233ull);
    saved->SetOwnerPlayerIndex(3);
    // The removed byte is only worth testing when it is set, since a fresh object is in play.
    saved->Remove();
    MemoryByteStream stream;
    saved->SaveEnemyState(stream);
    ASSERT_EQ(stream.Bytes().size(), 14u) << "id 8, flag 1, owner 4, removed 1";

    Enemy* loaded = Make(0x8000);
    stream.Rewind();
    ASSERT_TRUE(loaded->LoadEnemyState(stream));
    EXPECT_EQ(loaded->GetNetworkId(), 0xAABBCCDD00112233ull);
    EXPECT_EQ(loaded->GetOwnerPlayerIndex(), 3);
    EXPECT_TRUE(loaded->IsOutOfPlay());
    // Saving the loaded object again compares the whole record, including the flag byte that no
    // getter above looks at.
    MemoryByteStream again;
    loaded->SaveEnemyState(again);
    EXPECT_EQ(again.Bytes(), stream.Bytes());

    struct Case
    {
        const char* what;
        int version;
        std::vector<uint8_t> bytes;
        uint64_t id;
        int32_t owner;
        bool ok;
    };
    // The old forms hold the id in 4 bytes. The whole record is then 4 + 1 + 4 + 1 = 10 bytes: id
    // 7, flag 1, owner 2, not removed. In the cut one only two of the owner's four bytes are left,
    // so the id is already 7 while the owner stays at -1.
    const Case cases[] = {
        {"before the identity nothing is read", SaveVersion::kEnemyIdentity - 1, {}, 0x77, -1, true},
        {"the identity alone, its id in 4 bytes and no flag", SaveVersion::kEnemyIdentity, {5, 0, 0, 0}, 5, -1, true},
        {"the owner and removed byte come later", SaveVersion::kEnemyOwnerRemoved - 1, {6, 0, 0, 0}, 6, -1, true},
        {"the whole record", SaveVersion::kEnemyOwnerRemoved, {7, 0, 0, 0, 1, 2, 0, 0, 0, 0}, 7, 2, true},
        {"a record cut in the owner fails", SaveVersion::kEnemyOwnerRemoved, {7, 0, 0, 0, 0, 2, 0}, 7, -1, false},
    };
    for (const Case& c : cases)
    {
        Enemy* object = Make(0x8000);
        // An id set beforehand shows whether the load touched it: the oldest version must leave
        // 0x77 in place.
        object->SetId(0x77);
        MemoryByteStream old(c.bytes);
        // The version holds until the end of the loop's pass, so each case is read under its own.
        const FileUtils::LoadVersionScope scope(c.version);
        EXPECT_EQ(object->LoadEnemyState(old), c.ok) << c.what;
        EXPECT_EQ(object->GetNetworkId(), c.id) << c.what;
        EXPECT_EQ(object->GetOwnerPlayerIndex(), c.owner) << c.what;
        EXPECT_FALSE(object->IsOutOfPlay()) << c.what;
        if (c.ok)
        {
            // Reading one byte too many or too few would shift whatever follows in a real file, so
            // the position must be exactly at the record's end.
            EXPECT_EQ(old.Position(), c.bytes.size()) << c.what;
        }
    }
}

TEST_F(EnemyRegistryTest, ObjectsJoinForTheirWholeLifeInRegistrationOrder)
{
    Enemy* a = Make(1);
    Enemy* b = Make(1);
    EXPECT_EQ(Registry()->GetActive(), (std::vector<IEnemyBase*>{a, b}));
    EXPECT_TRUE(Registry()->Contains(a));
    EXPECT_FALSE(Registry()->Contains(nullptr));
    a->SetMarked(true);
    // Leaving the registry also takes the object off the marked list, so no pointer to it is left
    // there.
    Registry()->RemoveActive(a);
    EXPECT_FALSE(Registry()->Contains(a));
    EXPECT_TRUE(Registry()->GetMarked().empty());
    // The first call puts a at the end, behind b; the second finds it present and adds nothing.
    Registry()->AddActive(a);
    Registry()->AddActive(a);
    EXPECT_EQ(Registry()->GetActive(), (std::vector<IEnemyBase*>{b, a}));
    a->SetId(5);
    EXPECT_EQ(Registry()->FindById(5), a);
    // This destroys a, the first one made. Its pointer must not be used afterwards, so the last
    // check goes by the id 5 instead.
    enemies.erase(enemies.begin());
    EXPECT_EQ(Registry()->GetActive(), (std::vector<IEnemyBase*>{b}));
    EXPECT_EQ(Registry()->FindById(5), nullptr);
}

TEST_F(EnemyRegistryTest, LookUpsByIdSkipZeroPreferTheFirstOfEqualIdsAndFollowChangedIds)
{
    Enemy* zero = Make(1);
    Enemy* first = Make(1);
    Enemy* second = Make(1);
    Enemy* other = Make(1);
    first->SetId(50);
    second->SetId(50);
    other->SetId(20);
    // The first object does have the id 0, yet a search for 0 finds nobody.
    EXPECT_EQ(Registry()->FindById(0), nullptr) << zero->GetNetworkId();
    EXPECT_EQ(Registry()->FindById(50), first);
    EXPECT_EQ(Registry()->FindById(20), other);
    EXPECT_EQ(Registry()->FindById(21), nullptr);
    EXPECT_EQ(Registry()->FindById(0xFFFFFFFFFFFFFFFFull), nullptr);

    // A loaded world gives its objects the ids of the file.
    other->SetId(0x100000000ull);
    first->SetId(7);
    // The searches above ran with the ids 50, 50 and 20, so an order by id from then no longer
    // fits. After the sort, 50 falls to second, since first has moved to 7, and 20 belongs to
    // nobody.
    Registry()->SortRegistry();
    EXPECT_EQ(Registry()->FindById(0x100000000ull), other);
    EXPECT_EQ(Registry()->FindById(7), first);
    EXPECT_EQ(Registry()->FindById(50), second);
    EXPECT_EQ(Registry()->FindByIdRef(20), nullptr);
    EXPECT_EQ(Registry()->GetActive(), (std::vector<IEnemyBase*>{zero, first, second, other}))
        << "the object list keeps its order";
}

TEST_F(EnemyRegistryTest, ThePointQueryTakesTheNearestAndTheFirstOnATie)
{
    Enemy* left = Make(0x8000);
    Enemy* right = Make(0x8000);
    Enemy* far = Make(0x8000);
    // With a side of 60, left covers x from 70 to 130 and right from 90 to 150. The points 105,
    // 110 and 115 lie in both, so the distance decides: at 115 it is 15 against 5, at 110 it is 10
    // each.
    left->Place(100.0f, 100.0f);
    right->Place(120.0f, 100.0f);
    far->Place(500.0f, 100.0f);
    EXPECT_EQ(Registry()->FindAtPoint(vec2f(115.0f, 100.0f), 0, 0, 0), right);
    EXPECT_EQ(Registry()->FindAtPoint(vec2f(105.0f, 100.0f), 0, 0, 0), left);
    EXPECT_EQ(Registry()->FindAtPoint(vec2f(110.0f, 100.0f), 0, 0, 0), left) << "a tie goes to the first registered";
    EXPECT_EQ(Registry()->FindAtPoint(vec2f(500.0f, 100.0f), 0, 0, 0), far) << "a single candidate";
    EXPECT_EQ(Registry()->FindAtPoint(vec2f(300.0f, 100.0f), 0, 0, 0), nullptr);
    left->m_alive = false;
    EXPECT_EQ(Registry()->FindAtPoint(vec2f(110.0f, 100.0f), 0, 0, 0), right) << "the dead are passed over";
    // A mask of 0 asks nothing; otherwise it must share a bit with the object's value. The three
    // calls fail one filter at a time: hostility 2 against 4, then clan 2 against 1, then type
    // 0x8000 against 0x1000.
    EXPECT_EQ(Registry()->FindAtPoint(vec2f(110.0f, 100.0f), 4, 0, 0), nullptr) << "hostility mask";
    EXPECT_EQ(Registry()->FindAtPoint(vec2f(110.0f, 100.0f), 2, 1, 0), nullptr) << "clan mask";
    EXPECT_EQ(Registry()->FindAtPoint(vec2f(110.0f, 100.0f), 2, 2, 0x1000), nullptr) << "type code";
}

TEST_F(EnemyRegistryTest, CellAndBoxQueriesTakeTheFirstThatPasses)
{
    Enemy* origin = Make(0x8000);
    // Building and monster share a point but differ in type, hostility and clan. Only the filters
    // and the order of registration can decide between them.
    Enemy* building = Make(0x1810, 8, 4);
    Enemy* monster = Make(0x8C0B, 2, 2);
    origin->Place(0.0f, 0.0f);
    building->Place(130.0f, 70.0f);
    monster->Place(130.0f, 70.0f);
    // The cell is taken from the object, so the test does not depend on the size of a cell.
    const vec2i cell = building->GetCell();
    ASSERT_EQ(monster->GetCell(), cell);
    EXPECT_EQ(Registry()->FindAtCell(vec2i(0, 0), 0, 0, 0), nullptr) << "the cell (0, 0) never matches";
    EXPECT_EQ(Registry()->FindAtCell(cell, 0, 0, 0), building);
    EXPECT_EQ(Registry()->FindAtCell(cell, 0, 0, 0x8000), monster);
    EXPECT_EQ(Registry()->FindAtCell(cell, 2, 0, 0), monster);
    building->m_alive = false;
    // The clan mask 4 fits only the building, which is dead by now and is still returned.
    EXPECT_EQ(Registry()->FindAtCell(cell, 0, 4, 0), building) << "the cell query does not ask for life";

    const BBox box(vec2f(130.0f, 70.0f), vec2f(10.0f, 10.0f), vec2f(0.5f, 0.5f));
    EXPECT_EQ(Registry()->FindInBox(box, 0, 0, 0), monster) << "the box query asks for life";
    // Hostility 8 belongs to the building alone, and being dead it is passed over. The type 0x1000
    // further down fails for the same reason.
    EXPECT_EQ(Registry()->FindInBox(box, 8, 0, 0), nullptr);
    EXPECT_EQ(Registry()->FindLiveInBox(box, 2u), monster);
    EXPECT_EQ(Registry()->FindLiveOfTypeInBox(box, 0x1000), nullptr);
}

TEST_F(EnemyRegistryTest, AliveCountsAndCollectionsAndAttackersOnASide)
{
    Enemy* target = Make(1, 2, 1);
    Enemy* west = Make(0x8000);
    Enemy* east = Make(0x8000);
    Enemy* dead = Make(0x8000);
    target->Place(100.0f, 0.0f);
    west->Place(40.0f, 0.0f);
    east->Place(160.0f, 0.0f);
    dead->Place(30.0f, 0.0f);
    dead->m_alive = false;
    EXPECT_EQ(Registry()->CountAlive(0x8000), 2);
    // The code 0 counts living objects of every type: target, west and east.
    EXPECT_EQ(Registry()->CountAlive(0), 3);
    std::vector<IEnemyBase*> all;
    // Unlike the count, the collection takes the dead one too, in order of registration.
    Registry()->CollectOfType(0x8000, all);
    EXPECT_EQ(all, (std::vector<IEnemyBase*>{west, east, dead}));

    west->m_target = east->m_target = dead->m_target = target;
    // The point lies to the left of the target at x 100. West at 40 and the dead one at 30 are on
    // that side as well, so the dead attacker counts. On the right there is only east.
    EXPECT_EQ(Registry()->CountAttackersOnSide(target, vec2f(0.0f, 0.0f)), 2);
    EXPECT_EQ(Registry()->CountAttackersOnSide(target, vec2f(999.0f, 0.0f)), 1);
    EXPECT_EQ(Registry()->CountAttackersOnSide(target, vec2f(100.0f, 0.0f)), 0) << "straight above: neither side";
    EXPECT_EQ(Registry()->CountAttackersOnSide(nullptr, vec2f(0.0f, 0.0f)), 0);
}

TEST_F(EnemyRegistryTest, TextMessagesReachTheObjectWithTheId)
{
    Enemy* object = Make(0x8000);
    object->SetId(31);
    // The result tells whether an object with the id was reached; for the unknown id 32 it is 0
    // and nothing is posted.
    EXPECT_EQ(Registry()->SendTextMessage(31, "wake"), 1);
    EXPECT_EQ(Registry()->SendTextMessage(32, "wake"), 0);
    EXPECT_EQ(object->posted, (std::vector<std::string>{"wake"}));
}

// The attackable interface of an object: the object itself, else its first attackable behaviour.
class AttackableBehaviour final : public GameBehaviour, public IEnemyBase
{
};

TEST_F(EnemyRegistryTest, TheAttackableInterfaceOfAnObjectIsItselfOrItsFirstAttackableBehaviour)
{
    Enemy* self = Make(1);
    // The cast hands over the plain object side, so Of has to find the interface on the object by
    // itself.
    EXPECT_EQ(IEnemyBase::Of(static_cast<GameObject*>(self)), self);
    EXPECT_EQ(IEnemyBase::Of(static_cast<GameObject*>(nullptr)), nullptr);
    GameObject plain(true, false);
    EXPECT_EQ(IEnemyBase::Of(&plain), nullptr);
    auto* behaviour = new AttackableBehaviour();
    plain.AddComponent(behaviour);
    // The object is not attackable itself, so the answer changes from null to the behaviour as
    // soon as that is added.
    EXPECT_EQ(IEnemyBase::Of(&plain), behaviour);
    EXPECT_EQ(behaviour->GetGameObject(), &plain);
}
} // namespace
