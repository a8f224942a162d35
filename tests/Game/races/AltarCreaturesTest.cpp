// The god altar's creatures: the "altar_shaman" row makes the shaman, which reads the altar's time
// left; the cave god comes out at the altar, judges the offerings, blesses or blows the land, hides
// again and answers whether it can come.
#include "Source/Game/ai/AI_TaskCaveGodConvertToDirtAndTrees.h"
#include "Source/Game/ai/AI_TaskGoto.h"
#include "Source/Game/ai/AI_TaskManagerV2.h"
#include "Source/Game/ai/AI_TaskMessages.h"
#include "Source/Game/ai/AI_TaskWaits.h"
#include "Source/Game/combat/BattleEntity.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/MFireball.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/hud/Helper.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/races/AltarShaman.h"
#include "Source/Game/races/CaveGodEntity.h"
#include "Source/Game/render/Render.h"
#include "core/Config.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"
#include "core/XmlLoader.h"
#include "tests/Game/creatures/CreatureTestSupport.h"
#include "tests/Game/world/GridTable.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{
// A god altar that answers the time left.
class FakeAltar : public ItemEntity
{
public:
    // Answers two messages, the chance from the field and a fixed 123 for the time left, and gives
    // an empty variant for other messages, so a test can tell the altar's own number from the -1
    // the shaman reports without an altar.
    SimpleVariant Query(const String& message) override
    {
        if (message == "chance")
            return SimpleVariant(chance);
        return message == "time_left" ? SimpleVariant(123.0f) : SimpleVariant();
    }
    // Set to 0 or 1 by the test that lets the god judge, which takes the luck out of the verdict:
    // 0 makes the visit angry and 1 makes it pleased.
    float chance = 0.5f;
};

// Common ground for the tests that need a world: six open cells over a floor of rock, a small
// creature file and the managers that the creatures live in. Tests that need other ground or other
// creatures paint or write over these first.
class AltarCreaturesTest : public worldtest::GridTableTest
{
protected:
    // The base comes first because it provides the world and the directory used below. The
    // creature file must be written before the loader and the creature manager are made, so that
    // they find these rows.
    void SetUp() override
    {
        GridTableTest::SetUp();
        Paint({"......", "######"});
        Config::Instance()->workerruntotaltimelimit = 1000;
        // The pointer is not kept: the constructor registers the object as the shared instance,
        // and TearDown deletes it through InstanceIfExists.
        new GameObjectManager();
        dir.Write("data/creatures.xml",
                  R"(<creatures><creature name="altar_shaman"><params><ai value="altar_shaman"/></params></creature>
                     <creature name="takmak"><params><ai value="altar_shaman"/><healt value="50"/></params>
                     </creature></creatures>)");
        // An instance left from before would not know the file just written, so it is released and
        // a new one is made.
        XmlLoader::ReleaseInstance();
        XmlLoader::Instance();
        MonstersManager::Instance();
    }
    // Takes down in the reverse sense of SetUp: the test's own items and the managers go first,
    // and the base with its world goes last, as it was set up first.
    void TearDown() override
    {
        items.clear();
        MonstersManager::ReleaseInstance();
        EnemyManager::ReleaseInstance();
        delete GameObjectManager::InstanceIfExists();
        // The hints shown while the test played stay with the screen's helper: they go with it.
        Helper::ReleaseInstance();
        Config::ReleaseInstance();
        GridTableTest::TearDown();
    }
    // Makes an item template from a property text. The list takes a second reference, so the plain
    // pointer handed back stays valid until TearDown clears the list; with the local reference
    // alone the item would be gone on return.
    Item* Template(const char* properties)
    {
        Ref<Item> item(new Item());
        item->properties.ParseText(String(properties));
        items.push_back(item);
        return item.Get();
    }
    // Owns the templates made by Template for the length of one test.
    std::vector<Ref<Item>> items;
};
} // namespace

// The shaman is made before there is an altar and the altar is added later, so the second reading
// shows that the shaman finds it after its own creation. The dynamic_cast proves that the row's ai
// value, and not just the name, led to the right class.
TEST_F(AltarCreaturesTest, TheShamanRowMakesTheShamanWhichReadsTheAltar)
{
    Creature* made = MonstersManager::Instance()->CreateCreature(String("altar_shaman"), vec2i(1, 0), true, nullptr);
    auto* shaman = dynamic_cast<AltarShaman*>(made);
    ASSERT_NE(shaman, nullptr);
    EXPECT_FLOAT_EQ(shaman->GetTimeLeft(), -1.0f) << "no altar";
    auto* altar = new FakeAltar();
    altar->SetItem(Template("god_altar"));
    world.CreateItemEntity(altar->GetItem(), CellPos{3, 0}, altar, -1);
    EXPECT_FLOAT_EQ(shaman->GetTimeLeft(), 123.0f);
}

// The god can come while its angry count is below the template's count, with that count held
// between 2 and 100. A count of 0 or 1 therefore acts as 2: one angry visit still lets it come,
// two do not. A count of 500 acts as 100: 99 passes and 100 is refused.
TEST_F(AltarCreaturesTest, CanArriveWhileTheAngryVisitsInARowAreBelowTheTemplatesCountOfTwoToAHundred)
{
    struct Case
    {
        const char* properties;
        int32_t angry;
        bool canArrive;
    } cases[] = {{"2", 1, true},    {"2", 2, false},     {"0", 1, true}, {"0", 2, false}, {"1", 2, false},
                 {"500", 99, true}, {"500", 100, false}, {"", 1, true},  {"", 2, false}};
    for (const Case& c : cases)
    {
        Ref<CaveGodEntity> god(new CaveGodEntity());
        Item* item = Template("cave_god");
        // A case without a text leaves the parameter out altogether instead of setting a blank
        // one, which tests the default.
        if (*c.properties)
            item->params[HashString("count")] = String(c.properties);
        god->SetItem(item);
        god->SetAngryCount(c.angry);
        // The opposite of the expected answer is passed as the fallback, so a reply that holds no
        // bool fails the check instead of passing by luck.
        EXPECT_EQ(god->Query(String("can_arrive")).AsBool(!c.canArrive), c.canArrive) << c.properties << " " << c.angry;
        EXPECT_EQ(god->Query(String("other")).type, SimpleVariant::None);
    }
}

// Walks one god through a whole visit by posting the messages its queued tasks would send: spawn,
// arrived, ready, the judgement in Think, then gone. A second visit follows on the same god,
// because the angry count has to carry over from one visit to the next.
TEST_F(AltarCreaturesTest, TheGodComesOutAtTheAltarJudgesAndHidesAgain)
{
    Ref<CaveGodEntity> god(new CaveGodEntity());
    god->SetItem(Template("cave_god"));
    god->SetCellXY(0, 0);
    god->Post(String("spawn"));
    EXPECT_FALSE(god->IsShown()) << "no altar: nothing happens";
    EXPECT_TRUE(god->IsEmpty());

    auto* altar = new FakeAltar();
    altar->SetItem(Template("god_altar"));
    world.CreateItemEntity(altar->GetItem(), CellPos{3, 0}, altar, -1);
    // The same message as before now has an altar to go to, so the god jumps from (0, 0) to the
    // altar's cell (3, 0).
    god->Post(String("spawn"));
    EXPECT_TRUE(god->IsShown());
    EXPECT_EQ(god->GetCellPos(), vec2i(3, 0));
    EXPECT_EQ(god->GetQueue().size(), 4u) << "show, arrived, idle wait, ready";
    god->Post(String("arrived"));
    EXPECT_TRUE(god->IsArrived());
    EXPECT_FALSE(god->IsReady()) << "no offerings lie there";
    god->Post(String("ready"));
    EXPECT_TRUE(god->IsReady());
    EXPECT_TRUE(god->IsEmpty()) << "the altar's ready ends the wait";

    // Judged: an angry visit with the altar's chance 0, a pleased one with chance 1.
    altar->chance = 0.0f;
    // The god judges in Think and needs to be ready for it. With chance 0 the count goes from 0 to
    // 1, and the reaction and the closing message are queued.
    god->Think();
    EXPECT_EQ(god->GetAngryCount(), 1);
    EXPECT_EQ(god->GetQueue().size(), 2u) << "the chain, then gone";
    god->Post(String("gone"));
    EXPECT_FALSE(god->IsShown());
    EXPECT_FALSE(god->IsArrived());
    // The two tasks of the judgement are still queued, since nothing has run them. A second
    // judgement would show as a changed queue.
    god->Think();
    EXPECT_EQ(god->GetQueue().size(), 2u) << "asleep: no judgement";

    // All three messages are needed again: after gone the god is neither shown nor arrived, and a
    // god that is not ready would not judge.
    god->Post(String("spawn"));
    god->Post(String("arrived"));
    god->Post(String("ready"));
    altar->chance = 1.0f;
    // Naming the class calls the task manager's own Clear and no override of it. It empties the
    // queue so that Think starts the judgement from a clean state.
    god->AI_TaskManagerV2::Clear();
    god->Think();
    EXPECT_EQ(god->GetAngryCount(), 0) << "a pleased visit forgives";
}

// A gift adds 3 to the gift radius and brings a hit radius above 5 back to 3: with 5 and 3 it
// gives 5 and 6, with 6 and 3 it gives 3 and 6. A hit adds 1 to the hit radius and sets the gift
// radius back to 3: 3 and 9 become 4 and 3.
TEST_F(AltarCreaturesTest, BlowsWidenByOneAndBlessingsGrowTheGiftRadiusAndShrinkBigBlows)
{
    Item* item = Template("cave_god");
    // The template decides which animation events count: the god compares an event's name with
    // these parameters, so the event "other" in the last case changes neither radius.
    for (auto [key, value] : {std::pair{"gift_event", "gift"}, {"hit_event", "hit"}})
        item->params[HashString(key)] = String(value);
    Ref<CaveGodEntity> god(new CaveGodEntity());
    god->SetItem(item);
    god->SetCellXY(2, 0);
    struct Case
    {
        int32_t hit;
        int32_t gift;
        const char* event;
        int32_t hitAfter;
        int32_t giftAfter;
    } cases[] = {
        {5, 3, "gift", 5, 6}, {6, 3, "gift", 3, 6}, {3, 9, "hit", 4, 3}, {4, 3, "hit", 5, 3}, {4, 3, "other", 4, 3}};
    for (const Case& c : cases)
    {
        // Both radii are set anew for each case because the god is shared, and each event leaves
        // its changes behind.
        god->SetRadii(c.hit, c.gift);
        god->OnSkeletonEvent(String(c.event));
        EXPECT_EQ(god->GetHitRadius(), c.hitAfter) << c.event;
        EXPECT_EQ(god->GetGiftRadius(), c.giftAfter) << c.event;
    }
}

TEST_F(AltarCreaturesTest, TheDiscVisitsEachCellOnceAndOnlyInsideTheWorld)
{
    Paint(std::vector<std::string>(21, std::string(21, '.')));
    // Radius 2 is the 5 by 5 square without its four corners, 25 - 4 = 21. Radius 3 is the 7 by 7
    // square without three cells at each corner, 49 - 12 = 37. Radius 1 is the cell and its four
    // direct neighbours.
    const std::pair<int32_t, size_t> cases[] = {{0, 1}, {1, 5}, {2, 21}, {3, 37}};
    for (auto [radius, cells] : cases)
    {
        // A cell visited twice raises the counter but not the size of the set, so comparing the
        // two finds repeats that the count of cells alone could hide.
        std::set<std::pair<int32_t, int32_t>> seen;
        size_t visits = 0;
        CaveGodEntity::ForEachCellInDisc(world, vec2i(10, 10), radius, [&](int32_t x, int32_t y) {
            ++visits;
            seen.insert({x, y});
            // An upper bound on the shape, compared in squares to stay in whole numbers. For
            // radius 2 the limit is 4 + 2 = 6, which lets (2, 1) with 5 pass and keeps out (2, 2)
            // with 8.
            EXPECT_LE((x - 10) * (x - 10) + (y - 10) * (y - 10), radius * radius + radius) << radius;
        });
        EXPECT_EQ(visits, seen.size()) << "each cell once, radius " << radius;
        EXPECT_EQ(visits, cells) << radius;
    }
    size_t corner = 0;
    // Around the corner cell just columns and rows 0 to 2 lie in the world: 3 by 3 is 9, less the
    // cell (2, 2) outside the disc, leaves 8. The callback must not be handed negative
    // coordinates, since callers use them to reach cells.
    CaveGodEntity::ForEachCellInDisc(world, vec2i(0, 0), 2, [&](int32_t, int32_t) { ++corner; });
    EXPECT_EQ(corner, 8u) << "the quarter inside the world";
}

TEST_F(AltarCreaturesTest, ALoadedGodIsAsleepAndFilesBeforeTheAngryCountKeepIt)
{
    Ref<CaveGodEntity> god(new CaveGodEntity());
    god->SetItem(Template("cave_god"));
    god->SetRadii(7, 9);
    god->SetAngryCount(1);
    // The god is made ready before it is saved, so the checks on the copy would notice if the
    // waking state were written and restored.
    god->Post(String("ready"));
    testsupport::MemoryByteStream stream;
    god->SaveState(stream);
    Ref<CaveGodEntity> copy(new CaveGodEntity());
    copy->SetItem(Template("cave_god"));
    testsupport::MemoryByteStream reread(stream.Bytes());
    ASSERT_TRUE(copy->LoadState(reread));
    EXPECT_EQ(copy->GetHitRadius(), 7);
    EXPECT_EQ(copy->GetGiftRadius(), 9);
    EXPECT_EQ(copy->GetAngryCount(), 1);
    EXPECT_FALSE(copy->IsReady());
    EXPECT_FALSE(copy->IsArrived());

    // Version 264 has no angry count: the bytes after the radii are the entity's record.
    std::vector<uint8_t> old = stream.Bytes();
    // Bytes 9 to 12 are the four bytes of the angry count. Cutting them out, with the rest moving
    // up, gives the record as the earlier version wrote it. A change to what is saved ahead of the
    // count must move these offsets.
    old.erase(old.begin() + 9, old.begin() + 13);
    // The saved god had 1, so a 2 that survives the load shows that the count was left alone and
    // was not read from the wrong bytes.
    copy->SetAngryCount(2);
    {
        // The file version is lowered only inside these braces; the load after them runs under the
        // usual version again.
        FileUtils::LoadVersionScope scope(SaveVersion::kCaveGodAngryCount - 1);
        testsupport::MemoryByteStream oldStream(old);
        copy->LoadState(oldStream);
    }
    EXPECT_EQ(copy->GetHitRadius(), 7);
    EXPECT_EQ(copy->GetAngryCount(), 2);
    // Six bytes end before the place of the angry count at byte 9, so the record breaks off inside
    // its own leading fields and the load has to report failure.
    testsupport::MemoryByteStream cut(std::vector<uint8_t>(stream.Bytes().begin(), stream.Bytes().begin() + 6));
    EXPECT_FALSE(copy->LoadState(cut));
}

// ParseDialogKeys needs no world, so this test does without the fixture. In the second case the
// carriage return goes with the line end but the tabs stay, the line of two spaces becomes an
// empty key, and the final line end does not start another key.
TEST(AltarShamanTalk, DialogKeysAreTrimmedOfSpacesOnlyAndBlankLinesStay)
{
    struct Case
    {
        const char* text;
        std::vector<std::string> keys;
    } cases[] = {
        {"  greet  \nbye", {"greet", "bye"}},
        {"\tgreet\t\r\n\n  \nend\n", {"\tgreet\t", "", "", "end"}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AltarShaman::ParseDialogKeys(c.text), c.keys) << c.text;
}

// Seven lines are said in two runs, five and then two. Cool-downs are set to 0 by hand instead of
// being waited for, and the "dialog" message is delivered by hand instead of running the queued
// tasks.
TEST_F(AltarCreaturesTest, TheShamanSaysFiveLinesPausesAndFallsSilentAfterTheLast)
{
    dir.Write(AltarShaman::kDialogFile, "k0\nk1\nk2\nk3\nk4\n  k5  \nk6");
    auto* shaman = dynamic_cast<AltarShaman*>(
        MonstersManager::Instance()->CreateCreature(String("altar_shaman"), vec2i(1, 0), true, nullptr));
    ASSERT_NE(shaman, nullptr);
    ASSERT_EQ(shaman->GetDialogKeys().size(), 7u);
    EXPECT_FALSE(shaman->Talk()) << "no talk before the first cool-down has run out";
    shaman->SetTalkCooldown(0.0f);
    std::vector<std::string> said;
    // A talk step stands the shaman talking and queues the line, a 6 s wait and the idle state;
    // the line is said when the queued message arrives.
    ASSERT_TRUE(shaman->Talk());
    EXPECT_EQ(shaman->GetState(), AltarShaman::kStateTalking);
    ASSERT_EQ(shaman->GetQueue().size(), 3u);
    auto* send = dynamic_cast<AI_TaskSendMessage*>(shaman->GetQueue().front());
    ASSERT_NE(send, nullptr);
    EXPECT_EQ(send->message, String("dialog"));
    // The queue is emptied so that the line is said once, by the call below, and not a second time
    // by the queued message.
    shaman->Clear();
    shaman->OnMessage(String("dialog"), SimpleVariant());
    said.push_back(shaman->GetLastLine());
    // Four more lines complete the run of five. The cool-down is not touched here, so Talk must go
    // on inside a run without one.
    for (int i = 1; i < 5; ++i)
    {
        ASSERT_TRUE(shaman->Talk()) << i;
        shaman->OnMessage(String("dialog"), SimpleVariant());
        said.push_back(shaman->GetLastLine());
    }
    EXPECT_FALSE(shaman->Talk()) << "the sixth in a row is a pause";
    EXPECT_FLOAT_EQ(shaman->GetTalkCooldown(), AltarShaman::kTalkPause);
    // Ends the pause by hand. The next Talk starts a new run at the sixth line, so the index has
    // to outlive the pause.
    shaman->SetTalkCooldown(0.0f);
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_TRUE(shaman->Talk());
        shaman->OnMessage(String("dialog"), SimpleVariant());
        said.push_back(shaman->GetLastLine());
    }
    EXPECT_EQ(said, (std::vector<std::string>{"k0", "k1", "k2", "k3", "k4", "k5", "k6"}));
    // The last line sets a cool-down of its own instead of the pause between runs, and the index
    // goes back to 0 so that a later talk begins again with the first line.
    EXPECT_FLOAT_EQ(shaman->GetTalkCooldown(), AltarShaman::kAllSaid);
    EXPECT_EQ(shaman->GetDialogIndex(), 0);
}

// A line said here writes its index into the network parameter and marks it changed; a parameter
// that arrives from a peer makes the shaman speak without writing. Were the second to write as
// well, two peers would keep answering each other.
TEST_F(AltarCreaturesTest, APeersLineIsSaidHereWithoutBeingSentBack)
{
    dir.Write(AltarShaman::kDialogFile, "k0\nk1");
    auto* shaman = dynamic_cast<AltarShaman*>(
        MonstersManager::Instance()->CreateCreature(String("altar_shaman"), vec2i(1, 0), true, nullptr));
    ASSERT_NE(shaman, nullptr);
    const uint32_t dialog = HashName("NET_PARAM_DIALOG");
    shaman->OnMessage(String("dialog"), SimpleVariant());
    EXPECT_EQ(shaman->GetIntParam(dialog, -1), 0) << "a line said here is told to the peers";
    EXPECT_TRUE(shaman->IsParamDirty(dialog));
    shaman->OnNetParamChanged(dialog, 0);
    EXPECT_EQ(shaman->GetLastLine(), "k1") << "the receiving shaman says its own next line";
    // Had the received line been announced, the parameter would now hold 1, the index of "k1".
    EXPECT_EQ(shaman->GetIntParam(dialog, -1), 0) << "and does not send it back";
    // An unknown message must not speak. The index is 0 because the second of the two lines was
    // the last and sent it back to the start.
    shaman->OnMessage(String("other"), SimpleVariant());
    EXPECT_EQ(shaman->GetDialogIndex(), 0);
}

// Each hit takes 1 off the cast countdown. Below 0 the shaman casts and the countdown starts again
// at 15; otherwise it runs. The countdown is set by hand to stand for the time that passes between
// hits.
TEST_F(AltarCreaturesTest, HitsCastMagicAtOnceThenMakeTheShamanRunUntilTheCastRestIsOver)
{
    auto* shaman = dynamic_cast<AltarShaman*>(
        MonstersManager::Instance()->CreateCreature(String("altar_shaman"), vec2i(1, 0), true, nullptr));
    ASSERT_NE(shaman, nullptr);
    shaman->AI::SetMaxHealth(60.0f);
    shaman->AI::SetHealth(60.0f);
    EXPECT_EQ(shaman->GetTypeCode(), AltarShaman::kTypeShaman);
    EXPECT_EQ(shaman->GetKind(), IEnemyBase::kNeutral);
    EXPECT_EQ(shaman->MagicStrength(), 1) << "at full health";

    // The first hit: the countdown 0 - 1 is below 0, the cast is queued and rests 15 s.
    shaman->ApplyDamage(nullptr, 1.0f, 0);
    EXPECT_FLOAT_EQ(shaman->GetMagicCountdown(), 15.0f);
    EXPECT_FLOAT_EQ(shaman->GetTalkCooldown(), AltarShaman::kQuiet);
    // The cast itself is the third of the four tasks, a message the shaman sends to itself, so
    // clearing the queue before it is reached also drops the spell.
    ASSERT_EQ(shaman->GetQueue().size(), 4u);
    auto* cast = dynamic_cast<AI_TaskSendMessage*>(shaman->GetQueue()[2]);
    ASSERT_NE(cast, nullptr);
    EXPECT_EQ(cast->message, String("magic"));

    // Five seconds on, a hit finds 15 - 5 - 1 = 9: the shaman runs off, at double speed.
    shaman->Clear();
    shaman->SetMagicCountdown(10.0f);
    shaman->ApplyDamage(nullptr, 1.0f, 0);
    EXPECT_FLOAT_EQ(shaman->GetMagicCountdown(), 9.0f);
    ASSERT_EQ(shaman->GetQueue().size(), 1u);
    EXPECT_NE(dynamic_cast<AI_TaskGoto*>(shaman->GetQueue().front()), nullptr);
    // The queued walk is not run here, so the fleeing activity is set by hand. The speed factor
    // and the next hit both depend on it.
    shaman->SetActivity(Activities::kActivityFleeing);
    EXPECT_FLOAT_EQ(shaman->GetSpeedFactor(), 2.0f);
    shaman->ApplyDamage(nullptr, 1.0f, 0);
    EXPECT_EQ(shaman->GetQueue().size(), 1u) << "a running shaman keeps running";

    // Hurt, it casts stronger: 1 at full health, 3 below a third of it.
    shaman->AI::SetMaxHealth(60.0f);
    // 6 of 60 is a tenth of the full health, well below a third.
    shaman->AI::SetHealth(6.0f);
    EXPECT_EQ(shaman->MagicStrength(), 3);
    shaman->AI::SetMaxHealth(60.0f);
    // Almost no health left, 0.5 of 60, must still give 3: the strength has an upper end and does
    // not grow with the division.
    shaman->AI::SetHealth(0.5f);
    EXPECT_EQ(shaman->MagicStrength(), 3);
    // The return value is the number really launched, not the number asked for. This fixture loads
    // no item named shaman_fire, so it is 0.
    EXPECT_EQ(shaman->RainFireballs(5), 0) << "no fireballs without their template";
}

// The distance is measured in a straight line, not by columns. From the altar at (2, 1) the cell
// (12, 1) is 10 away, not more than ten, so the shaman walks. At (12, 0) the square is 100 + 1 =
// 101, above 100, so it takes the portal.
TEST_F(AltarCreaturesTest, AStrayMoreThanTenCellsFromTheAltarGoesHomeThroughThePortal)
{
    Paint({"..........................", "..........................", "##########################"});
    auto* altar = new FakeAltar();
    altar->SetItem(Template("god_altar"));
    world.CreateItemEntity(altar->GetItem(), CellPos{2, 1}, altar, -1);
    for (const auto& [cell, home] : {std::pair{vec2i(12, 1), false}, std::pair{vec2i(12, 0), true}})
    {
        auto* shaman = dynamic_cast<AltarShaman*>(
            MonstersManager::Instance()->CreateCreature(String("altar_shaman"), cell, true, nullptr));
        ASSERT_NE(shaman, nullptr);
        // The first update is where the shaman takes note of its altar; the cell checked below
        // depends on it. Whatever the update queued is then cleared, so the queue seen later comes
        // from Think alone.
        shaman->Update(0.0f);
        shaman->Clear();
        ASSERT_EQ(shaman->GetAltarCell(), vec2i(2, 1));
        // Put back in the cell of the case in case the update moved it: one of the two cells is in
        // the air, and the result hangs on a single row.
        shaman->SetCell(cell.x, cell.y);
        // Both timers are set far ahead so that neither a visit nor talk can take the place of the
        // way home in Think.
        shaman->SetVisitTimer(100.0f);
        shaman->SetTalkCooldown(100.0f);
        shaman->Think();
        ASSERT_FALSE(shaman->GetQueue().empty());
        auto* send = dynamic_cast<AI_TaskSendMessage*>(shaman->GetQueue().front());
        // One check serves both cases: where the first task is a walk, the cast gives null and the
        // left side is false, just as home is.
        EXPECT_EQ(send && send->message == String("b_portal"), home) << cell.x << "," << cell.y;
        if (home)
        {
            ASSERT_EQ(shaman->GetQueue().size(), 3u);
            shaman->Clear();
            // The message that ends the trip is delivered by hand, so the test needs no running
            // time for the portal.
            shaman->OnMessage(String("e_portal"), SimpleVariant());
            EXPECT_EQ(shaman->GetCell(), vec2i(2, 1)) << "out of the portal at the altar";
        }
        else
            EXPECT_NE(dynamic_cast<AI_TaskGoto*>(shaman->GetQueue().front()), nullptr) << "it walks back";
    }
}

// The shaft at column 7 is open down to the last row, 44, which is 15 rows below the shaman, so a
// fireball aimed there finds no ground near enough and is left out. The other nine columns have
// their ground at row 30, so their targets lie in row 29.
TEST_F(AltarCreaturesTest, TheFireRainLandsNearTheShamanInItsTenColumnsAndNeverFarBelowIt)
{
    // Flat ground on row 30 under the shaman's row 29; a deep shaft at column 7.
    std::vector<std::string> rows(45, std::string(30, '.'));
    for (size_t y = 30; y < rows.size(); ++y)
        rows[y] = std::string(30, '#');
    for (size_t y = 30; y < rows.size(); ++y)
        rows[y][7] = '.';
    Paint(rows);
    dir.Write("data/items.xml", R"(<items><item name="shaman_fire" size="1" properties="magic_fireball"/></items>)");
    // Fireballs are made from this template; without it RainFireballs launches none.
    world.LoadItems(String("data/items.xml"));
    auto* shaman = dynamic_cast<AltarShaman*>(
        MonstersManager::Instance()->CreateCreature(String("altar_shaman"), vec2i(10, 29), true, nullptr));
    ASSERT_NE(shaman, nullptr);
    shaman->Update(0.01f);
    shaman->Clear();
    ASSERT_EQ(shaman->GetPositionCell().x, 10);
    // Asks for 60 and gets back the number launched. Spread evenly over ten columns, about six
    // would go to the shaft and about 54 would remain, so the limits of 40 and 60 below leave a
    // wide margin for chance.
    const int32_t launched = shaman->RainFireballs(60);
    std::set<int32_t> columns;
    int32_t seen = 0;
    for (const Ref<ItemEntity>& entity : world.GetItemEntities())
        if (auto* fireball = dynamic_cast<MFireball*>(entity.Get()))
        {
            ++seen;
            EXPECT_TRUE(fireball->IsLaunched());
            // The target is a position in the world, so it is divided by the cell size to get the
            // column and the row.
            const int32_t column = static_cast<int32_t>(fireball->GetTarget().x) / world.GetCellSize();
            const int32_t row = static_cast<int32_t>(fireball->GetTarget().y) / world.GetCellSize();
            columns.insert(column);
            EXPECT_GE(column, 5);
            EXPECT_LE(column, 14);
            EXPECT_NE(column, 7) << "the shaft's floor lies more than ten rows down";
            EXPECT_EQ(row, 29) << "on the ground beside the shaman";
        }
    EXPECT_EQ(seen, launched);
    EXPECT_GT(launched, 40) << "all but the shaft's fireballs";
    // Fewer than asked must come out: fireballs aimed at the shaft are dropped and not aimed again
    // at another column.
    EXPECT_LT(launched, 60);
    EXPECT_EQ(columns.size(), 9u) << "columns x - 5 to x + 4 but the shaft";
}

// A block is blasted when it is both in the way and marked as built. The rock at column 2 gets the
// mark, the same rock at column 5 does not, and column 3 is open.
TEST_F(AltarCreaturesTest, AColonyBuiltBlockInTheWayIsBlastedAndFloodedAfterTheCast)
{
    Paint({"..#..#", "######"});
    world.GetCell(2, 0)->flags |= CellFlags::kBuilt;
    auto* shaman = dynamic_cast<AltarShaman*>(
        MonstersManager::Instance()->CreateCreature(String("altar_shaman"), vec2i(1, 0), true, nullptr));
    ASSERT_NE(shaman, nullptr);
    EXPECT_TRUE(shaman->MustBlastCell(vec2i(2, 0))) << "built by the colony and in the way";
    EXPECT_FALSE(shaman->MustBlastCell(vec2i(5, 0))) << "the ground's own rock";
    EXPECT_FALSE(shaman->MustBlastCell(vec2i(3, 0))) << "nothing to blast";

    // Starts from walking, so the fight activity and attacking state found afterwards must have
    // been set by BlastBlock.
    shaman->SetActivity(AltarShaman::kActivityWalk);
    shaman->SetStateRaw(Activities::kStateWalking);
    shaman->BlastBlock(vec2i(2, 0));
    EXPECT_EQ(shaman->GetActivity(), Activities::kActivityFight);
    EXPECT_EQ(shaman->GetState(), Activities::kStateAttacking);
    ASSERT_EQ(shaman->GetQueue().size(), 3u);
    EXPECT_NE(dynamic_cast<AI_TaskWait*>(shaman->GetQueue()[0]), nullptr) << "1.3 s first";
    auto* destroy = dynamic_cast<AI_TaskSendMessageValue*>(shaman->GetQueue()[1]);
    ASSERT_NE(destroy, nullptr);
    EXPECT_EQ(destroy->message, String("destroy"));
    // Passes on the message with the value the task carries, which proves that the queued value
    // names the right cell and not just that a message was queued.
    shaman->OnMessage(destroy->message, destroy->value);
    EXPECT_LT(world.GetFrontBlockIndex(2, 0), 0) << "the block is gone";
    // A cell outside the world on both axes. Nothing is checked afterwards: the message just has
    // to be taken without reaching for a cell that does not exist.
    shaman->OnMessage(String("destroy"), SimpleVariant(vec2f(-4.0f, 99.0f)));
}

// A pass rule that refuses the step into one cell.
class RefuseCell : public PassRightsItem
{
public:
    explicit RefuseCell(const vec2i& cell) : m_cell(cell) {}
    // True means refused: the cell then counts as solid for the creature that carries the rule.
    bool Check(const IGameWorld&, const BlockType*, const vec2i& cell, const vec2i&) const override
    {
        return cell == m_cell;
    }

private:
    vec2i m_cell;
};

TEST_F(AltarCreaturesTest, ItsPassRulesAndUnseenColonyBlocksDecideWhatTheShamanPassesOrBlasts)
{
    // Row 0: a built back wall (open to the world) at 2, a built rock at 3, the ground's rock at 4.
    Paint({"..w#..", "######"});
    world.GetCell(2, 0)->flags |= CellFlags::kBuilt;
    world.GetCell(3, 0)->flags |= CellFlags::kBuilt;
    auto* shaman = dynamic_cast<AltarShaman*>(
        MonstersManager::Instance()->CreateCreature(String("altar_shaman"), vec2i(1, 0), true, nullptr));
    ASSERT_NE(shaman, nullptr);
    EXPECT_FALSE(shaman->MustBlastCell(vec2i(2, 0))) << "a built wall the shaman walks past";
    // The same cell is tested before and after the rule is added, so the rule alone makes the
    // difference. Being built was not enough while the shaman could walk past the wall.
    shaman->GetSolidRules().Add(new RefuseCell(vec2i(2, 0)));
    EXPECT_TRUE(shaman->MustBlastCell(vec2i(2, 0))) << "its pass rules refuse the step: it is in the way";

    // The blocked-cell test for paths: a colony block nobody has seen is open, a seen one or the
    // ground's own unseen rock is not; without the flag everything solid blocks.
    struct Case
    {
        const char* what;
        vec2i cell;
        bool hidden;
        bool flag;
        bool blocked;
    };
    const Case cases[] = {
        {"built, unseen, for a path", {3, 0}, true, true, false},
        {"built, seen, for a path", {3, 0}, false, true, true},
        {"built, unseen, plain test", {3, 0}, true, false, true},
        {"the ground's own, unseen, for a path", {4, 1}, true, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        WorldCell* cell = world.GetCell(c.cell.x, c.cell.y);
        // Changes the hidden bit and leaves the others, above all the built mark set earlier, as
        // they are. The bit operations work in int, so the result is cast back to the 16 bits of
        // the field.
        cell->flags =
            static_cast<uint16_t>(c.hidden ? (cell->flags | CellFlags::kHidden) : (cell->flags & ~CellFlags::kHidden));
        // The last argument is the cell the step comes from, here the left neighbour.
        EXPECT_EQ(shaman->IsCellBlocked(c.cell.x, c.cell.y, c.flag, vec2i(c.cell.x - 1, c.cell.y)), c.blocked);
    }
}

// The shaman looks two steps ahead on its path. When both go straight up it blasts the farther
// cell first; in the other two cases it blasts the next one. The messages are not delivered, so
// every block still stands when the next case begins.
TEST_F(AltarCreaturesTest, TwoStraightClimbsAheadBlastTheUpperCellFirst)
{
    // Built rock everywhere the paths below go: a shaft over the shaman at (1, 3), a cell beside
    // the shaft's first cell, and two cells beside the shaman.
    Paint({"......", ".#....", ".##...", "..##..", "######"});
    for (const vec2i at : {vec2i(1, 1), vec2i(1, 2), vec2i(2, 2), vec2i(2, 3), vec2i(3, 3)})
        world.GetCell(at.x, at.y)->flags |= CellFlags::kBuilt;
    struct Case
    {
        const char* what;
        std::vector<vec2i> path;
        vec2i blasted;
    };
    const Case cases[] = {
        {"up the shaft: the upper cell", {{1, 3}, {1, 2}, {1, 1}}, {1, 1}},
        {"up, then sideways: the next cell", {{1, 3}, {1, 2}, {2, 2}}, {1, 2}},
        {"sideways: the next cell", {{1, 3}, {2, 3}, {3, 3}}, {2, 3}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto* shaman = dynamic_cast<AltarShaman*>(
            MonstersManager::Instance()->CreateCreature(String("altar_shaman"), vec2i(1, 3), true, nullptr));
        ASSERT_NE(shaman, nullptr);
        // The path starts with the shaman's own cell, so index 1 is the next step. For the shaft
        // that is (1, 2), followed by (1, 1), and the upper one is the target.
        shaman->SetPath(c.path, c.path.back(), 1, true);
        shaman->SetPathIndex(1);
        // Standing on the ground and walking are set by hand, so that UpdateMovement treats the
        // shaman as being on its way along the path.
        shaman->SetOnGround(true);
        shaman->SetStateRaw(Activities::kStateWalking);
        shaman->UpdateMovement();
        ASSERT_EQ(shaman->GetQueue().size(), 3u);
        auto* destroy = dynamic_cast<AI_TaskSendMessageValue*>(shaman->GetQueue()[1]);
        ASSERT_NE(destroy, nullptr);
        EXPECT_EQ(destroy->value.AsVec2i(), c.blasted);
        // The shaman is taken out before the next case puts a new one in the same cell (1, 3).
        shaman->OnRemoved();
        GameObject::Destroy(shaman);
    }
}

TEST_F(AltarCreaturesTest, SummonsComeOutOnTheStandableCellsNearestTheShaman)
{
    Paint({"..............", "##############"});
    // The three summoned kinds, staged as creatures of a known class.
    dir.Write("data/creatures.xml", R"(<creatures>
        <creature name="altar_shaman"><params><ai value="altar_shaman"/></params></creature>
        <creature name="cave_goblin_green"><params><ai value="altar_shaman"/></params></creature>
        <creature name="orc"><params><ai value="altar_shaman"/></params></creature>
        <creature name="orc_boss"><params><ai value="altar_shaman"/></params></creature></creatures>)");
    // The setup has already loaded the shorter creature file, so the loader is made anew to pick
    // up the rows written above.
    XmlLoader::ReleaseInstance();
    XmlLoader::Instance();
    auto* shaman = dynamic_cast<AltarShaman*>(
        MonstersManager::Instance()->CreateCreature(String("altar_shaman"), vec2i(6, 0), true, nullptr));
    ASSERT_NE(shaman, nullptr);
    // New creatures are added at the end of the list, so those from this index on are the summoned
    // ones.
    const size_t before = MonstersManager::Instance()->GetCreatures().size();
    EXPECT_EQ(shaman->Summon(4), 4);
    const auto& creatures = MonstersManager::Instance()->GetCreatures();
    ASSERT_EQ(creatures.size(), before + 4);
    for (size_t i = before; i < creatures.size(); ++i)
    {
        EXPECT_EQ(creatures[i]->GetCell().y, 0) << "on the ground row";
        // Columns 4 to 8 are five cells. Four summons fit there even if the shaman's own cell,
        // column 6, is left free.
        EXPECT_LE(std::abs(creatures[i]->GetCell().x - 6), 2) << "nearest first";
        EXPECT_EQ(creatures[i]->GetActivity(), Activities::kActivityTimedIdle) << "resting as it appears";
    }
    // Asking for none must give none.
    EXPECT_EQ(shaman->Summon(0), 0);
}

// The same trip through the portal is made twice, first outside a network game and then inside
// one, so the messages can be laid to the network state alone. A trip reports where the shaman
// went in and where it came out; a summon reports only the way out.
TEST_F(AltarCreaturesTest, PeersSeeThePortalTakeTheShamanAndThePortalsBringItAndItsSummonsOut)
{
    Paint({"..............", "..............", "##############"});
    dir.Write("data/creatures.xml", R"(<creatures>
        <creature name="altar_shaman"><params><ai value="altar_shaman"/></params></creature>
        <creature name="cave_goblin_green"><params><ai value="altar_shaman"/></params></creature>
        <creature name="orc"><params><ai value="altar_shaman"/></params></creature>
        <creature name="orc_boss"><params><ai value="altar_shaman"/></params></creature></creatures>)");
    XmlLoader::ReleaseInstance();
    XmlLoader::Instance();
    auto* altar = new FakeAltar();
    altar->SetItem(Template("god_altar"));
    world.CreateItemEntity(altar->GetItem(), CellPos{2, 1}, altar, -1);
    auto* shaman = dynamic_cast<AltarShaman*>(
        MonstersManager::Instance()->CreateCreature(String("altar_shaman"), vec2i(9, 1), true, nullptr));
    ASSERT_NE(shaman, nullptr);
    // Lets the shaman note the altar's cell, without which the portal would have no place to lead
    // to.
    shaman->Update(0.0f);
    shaman->Clear();
    ASSERT_EQ(shaman->GetAltarCell(), vec2i(2, 1));
    // Makes the whole trip with two messages and returns the exact positions before and after the
    // jump. The first must be read between the messages, because the second one moves the shaman.
    const auto goThrough = [&] {
        shaman->OnMessage(String("b_portal"), SimpleVariant());
        const vec2f in = shaman->GetExactPosition();
        shaman->OnMessage(String("e_portal"), SimpleVariant());
        return std::pair{in, shaman->GetExactPosition()};
    };
    // Outside a network game nothing is sent.
    NetworkHelper::GetSentMessages().clear();
    goThrough();
    EXPECT_TRUE(NetworkHelper::GetSentMessages().empty());

    NetworkHelper::SetHlkClientExists(true);
    NetworkHelper::SetGameNetworkMode(2);
    // The trip above has already taken the shaman to the altar, so it is put back; otherwise it
    // would go in and come out at the same place.
    shaman->SetCell(9, 1);
    NetworkHelper::GetSentMessages().clear();
    const auto [in, out] = goThrough();
    EXPECT_EQ(shaman->GetCell(), vec2i(2, 1)) << "out at the altar";
    // If both positions were equal, the comparison below could not tell a mixed-up pair of events
    // from a right one.
    EXPECT_NE(in, out);
    EXPECT_EQ(creaturetest::SentNetEvents(shaman->GetNetworkId()),
              (std::vector<creaturetest::NetEvent>{{AltarShaman::kNetEventPortalIn, in.x, in.y},
                                                   {AltarShaman::kNetEventPortalOut, out.x, out.y}}));
    const size_t before = MonstersManager::Instance()->GetCreatures().size();
    NetworkHelper::GetSentMessages().clear();
    ASSERT_EQ(shaman->Summon(3), 3);
    const auto& creatures = MonstersManager::Instance()->GetCreatures();
    ASSERT_EQ(creatures.size(), before + 3);
    for (size_t i = before; i < creatures.size(); ++i)
    {
        const vec2f at = creatures[i]->GetExactPosition();
        EXPECT_EQ(creaturetest::SentNetEvents(creatures[i]->GetNetworkId()),
                  (std::vector<creaturetest::NetEvent>{{AltarShaman::kNetEventPortalOut, at.x, at.y}}))
            << "each summon comes out of a portal";
    }
    // Summoning is reported under the number of each new creature, so nothing may be sent in the
    // shaman's own name.
    EXPECT_TRUE(creaturetest::SentNetEvents(shaman->GetNetworkId()).empty());
    // These settings are static and would stay on for the tests that run after this one.
    NetworkHelper::SetHlkClientExists(false);
    NetworkHelper::SetGameNetworkMode(0);
}

namespace
{
// An attackable god altar whose god is near.
class NearGodAltar : public BattleEntity
{
public:
    SimpleVariant Query(const String& message) override
    {
        return message == "time_left" ? SimpleVariant(timeLeft) : SimpleVariant();
    }
    // 30 is near enough for the ritual; the test later sets 500 to have the god far off.
    float timeLeft = 30.0f;
};
} // namespace

TEST_F(AltarCreaturesTest, AtTheAltarTheShamanWandersOrPerformsTheRitualWhenTheGodIsNear)
{
    Paint({"..............", "##############"});
    auto* altar = new NearGodAltar();
    altar->SetItem(Template("god_altar"));
    world.CreateItemEntity(altar->GetItem(), CellPos{6, 0}, altar, -1);
    // The shaman remembers its altar by network number and 0 counts as none, so the altar gets one
    // if the world gave it none. It must be there before the update in which the shaman notes its
    // altar.
    if (altar->GetNetworkId() == 0)
        altar->SetNetworkId(0x5107);
    auto* shaman = dynamic_cast<AltarShaman*>(
        MonstersManager::Instance()->CreateCreature(String("altar_shaman"), vec2i(6, 0), true, nullptr));
    ASSERT_NE(shaman, nullptr);
    shaman->Update(0.0f);
    shaman->Clear();
    ASSERT_EQ(shaman->GetAltarCell(), vec2i(6, 0));
    ASSERT_NE(shaman->GetAltarId(), 0u);
    // Set back on the altar's cell, so that Think finds the shaman at home and does not send it on
    // the way back.
    shaman->SetCell(6, 0);
    shaman->SetVisitTimer(100.0f);
    shaman->SetTalkCooldown(100.0f);

    // The god comes in 30 s: the ritual beside the altar, facing it, until 10 s after.
    shaman->Think();
    EXPECT_TRUE(shaman->IsInRitual());
    EXPECT_FLOAT_EQ(shaman->GetTalkCooldown(), AltarShaman::kQuiet);
    ASSERT_EQ(shaman->GetQueue().size(), 5u);
    auto* wait = dynamic_cast<AI_TaskWait*>(shaman->GetQueue()[3]);
    ASSERT_NE(wait, nullptr);
    // The wait covers the god's coming and the time after it: 30 + 10 = 40. It depends on the
    // altar's answer at the moment the ritual is planned.
    EXPECT_FLOAT_EQ(wait->duration, 40.0f);

    // A hit in the ritual's casting state ends it; the first hit then casts.
    shaman->Clear();
    // The queue has not run, so the state the shaman would be in during the ritual is set by hand.
    // The hit must be recognised as one that breaks it off.
    shaman->SetActivity(Activities::kActivityFight);
    shaman->SetStateRaw(Activities::kStateAttacking);
    shaman->AI::SetMaxHealth(60.0f);
    shaman->AI::SetHealth(60.0f);
    shaman->ApplyDamage(nullptr, 1.0f, 0);
    EXPECT_FALSE(shaman->IsInRitual());
    EXPECT_EQ(shaman->GetState(), Activities::kStateStanding);
    // The countdown is still at its start, so the hit goes straight on to a cast, with the same
    // four tasks as outside a ritual.
    EXPECT_EQ(shaman->GetQueue().size(), 4u) << "the cast";

    // With the god far off, a wander of five cells and a rest.
    shaman->Clear();
    // Clears what the cast left behind, so that Think meets a shaman that is free to choose again.
    shaman->SetActivity(Activities::kActivityNone);
    shaman->SetStateRaw(Activities::kStateStanding);
    altar->timeLeft = 500.0f;
    shaman->Think();
    EXPECT_FALSE(shaman->IsInRitual());
    ASSERT_EQ(shaman->GetQueue().size(), 2u);
    EXPECT_NE(dynamic_cast<AI_TaskGoto*>(shaman->GetQueue()[0]), nullptr);
    EXPECT_NE(dynamic_cast<AI_TaskIdle*>(shaman->GetQueue()[1]), nullptr);
}

// The shaman's own fields are given values other than their defaults before it is saved. That way
// the equal bytes, and the defaults found in the loaded copy, mean something.
TEST_F(AltarCreaturesTest, ALoadedShamanStandsIdleAndWritesTheCreaturesRecordOnly)
{
    auto* shaman = dynamic_cast<AltarShaman*>(
        MonstersManager::Instance()->CreateCreature(String("altar_shaman"), vec2i(1, 0), true, nullptr));
    ASSERT_NE(shaman, nullptr);
    shaman->SetActivity(AltarShaman::kActivityWalk);
    shaman->SetStateRaw(Activities::kStateWalking);
    shaman->SetMagicCountdown(7.0f);
    testsupport::MemoryByteStream stream;
    shaman->SaveState(stream);
    testsupport::MemoryByteStream plain;
    // Naming the class calls the base's version on the same object, which gives the record a plain
    // creature would write.
    shaman->Creature::SaveState(plain);
    EXPECT_EQ(stream.Bytes(), plain.Bytes()) << "nothing of its own is saved";

    auto* copy = dynamic_cast<AltarShaman*>(
        MonstersManager::Instance()->CreateCreature(String("altar_shaman"), vec2i(3, 0), true, nullptr));
    ASSERT_NE(copy, nullptr);
    testsupport::MemoryByteStream reread(stream.Bytes());
    ASSERT_TRUE(copy->LoadState(reread));
    EXPECT_EQ(copy->GetActivity(), Activities::kActivityNone);
    EXPECT_EQ(copy->GetState(), Activities::kStateStanding);
    // The 7 from before the save is not in the record, so the copy starts with no rest and can
    // cast at the first hit.
    EXPECT_FLOAT_EQ(copy->GetMagicCountdown(), 0.0f);
    testsupport::MemoryByteStream cut(std::vector<uint8_t>(stream.Bytes().begin(), stream.Bytes().begin() + 5));
    EXPECT_FALSE(copy->LoadState(cut)) << "a short record fails";
}

// The god is drawn in two parts on separate layers, so the altar can appear between them.
TEST_F(AltarCreaturesTest, TheGodIsQueuedBehindTheAltarAndInFrontOfTheScene)
{
    world.SetScreenSize(1920, 1080);
    auto* altar = new FakeAltar();
    altar->SetItem(Template("god_altar"));
    world.CreateItemEntity(altar->GetItem(), CellPos{3, 0}, altar, -1);
    Ref<CaveGodEntity> god(new CaveGodEntity());
    god->SetItem(Template("cave_god"));
    god->SetCellXY(0, 0);
    god->Post(String("spawn"));
    ASSERT_TRUE(god->IsShown());
    ::Render* render = ::Render::Instance();
    // The renderer is shared and may already hold items, so the test compares with the count from
    // before instead of a fixed number.
    const size_t back = render->GetItems(CaveGodEntity::kBackLayer).size();
    const size_t front = render->GetItems(CaveGodEntity::kFrontLayer).size();
    ASSERT_TRUE(god->Draw(vec2f(0.0f, 0.0f)));
    EXPECT_EQ(render->GetItems(CaveGodEntity::kBackLayer).size(), back + 1);
    EXPECT_EQ(render->GetItems(CaveGodEntity::kFrontLayer).size(), front + 1);
    // Nothing shows the picture here, so the queued items are removed by hand; otherwise they
    // would stay in the shared renderer for later tests.
    for (int32_t layer : {CaveGodEntity::kBackLayer, CaveGodEntity::kFrontLayer})
        render->ClearLayer(layer);
}

// The blessing's radius grows from its start to its end over its time, each whole radius handed
// on once, and the forest comes once, at the end.
TEST_F(AltarCreaturesTest, TheBlessingGrowsItsRadiusFromThreeToSixOverTwoSecondsAndPlantsTheForestOnce)
{
    // The smallest manager that can run a task. Think does nothing, so when the task is finished
    // the queue stays empty and the last check can see it.
    struct Queue : AI_TaskManagerV2
    {
        void Think() override {}
    } queue;
    std::vector<int32_t> radii;
    int forests = 0;
    queue.Add(new AI_TaskCaveGodConvertToDirtAndTrees(
        3, 6, 2.0f, [&radii](int32_t r) { radii.push_back(r); }, [&forests] { ++forests; }));
    float elapsed = 0.0f;
    // Thirty steps of 0.1 s make 3 s, one more than the growth takes, so a forest planted again
    // after the end would be counted too. The variable holds the time before the step: at 1.8 the
    // task has run for 1.9 s, still short of 2.
    for (int i = 0; i < 30; ++i, elapsed += 0.1f)
    {
        queue.Update(0.1f);
        if (elapsed < 1.9f)
        {
            EXPECT_EQ(forests, 0) << elapsed;
        }
    }
    // Far more updates than radii: a radius may be handed on only when it has changed. Both ends
    // belong to the list.
    EXPECT_EQ(radii, (std::vector<int32_t>{3, 4, 5, 6}));
    EXPECT_EQ(forests, 1);
    EXPECT_TRUE(queue.IsEmpty());
}

// A pleased god's gift event blesses the land: the sand of the disc around it turns to land,
// front and back, growing to three cells beyond the gift radius; farther sand stays.
TEST_F(AltarCreaturesTest, AGiftEventTurnsTheSandAroundTheGodToLandOutToThreeCellsBeyondTheGiftRadius)
{
    Blocks(std::string(worldtest::kGridBlocks) + R"(<block name="sand" properties="sand"/>)" +
           R"(<block name="soil" properties="land"/>)");
    // The new blocks have to be loaded before Index can find them and before the world is painted
    // with them.
    LoadResourcesAndBlocks();
    legendFront['s'] = Index("sand");
    Paint(std::vector<std::string>(21, std::string(21, 's')));
    // Painting set the front blocks; this cell gets sand behind as well, to test the second layer.
    world.GetCell(10, 4)->back = Index("sand");
    Item* item = Template("cave_god");
    item->params[HashString("gift_event")] = String("gift");
    Ref<CaveGodEntity> god(new CaveGodEntity());
    god->SetItem(item);
    // The god is placed in the world at the centre of the map, since the disc is measured from its
    // cell.
    world.CreateItemEntity(item, CellPos{10, 10}, god.Get(), -1);
    ASSERT_EQ(god->GetCellPos(), vec2i(10, 10));
    god->SetRadii(3, 3);
    god->OnSkeletonEvent(String("gift"));
    EXPECT_EQ(god->GetGiftRadius(), 6);
    // The blessing spreads over time, so the god is updated for 30 times 0.1 s, 3 s in all, before
    // the cells are checked.
    for (int i = 0; i < 30; ++i)
        god->Update(0.1f);
    // With the new radius of 6 the cells six away, (16, 10) and (10, 4), are the last to turn.
    // (17, 10) is seven away and (10, 2) eight, so both keep their sand.
    const struct
    {
        vec2i cell;
        bool land;
    } cases[] = {{{10, 10}, true}, {{13, 10}, true},  {{16, 10}, true},
                 {{10, 4}, true},  {{17, 10}, false}, {{10, 2}, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.cell.x) + "," + std::to_string(c.cell.y));
        EXPECT_EQ(world.GetFrontBlockIndex(c.cell.x, c.cell.y), c.land ? Index("soil") : Index("sand"));
    }
    EXPECT_EQ(world.GetCell(10, 4)->back, Index("soil")) << "the back block too";
}

// Arriving over more than eight offerings the god is ready at once and its idle wait is dropped;
// over eight it waits.
TEST_F(AltarCreaturesTest, MoreThanEightOfferingsOnItsArrivalSkipTheGodsIdleWait)
{
    Resources(R"(<resource name="meat"/>)");
    LoadResourcesAndBlocks();
    Paint({"......", "######"});
    const struct
    {
        int32_t offerings;
        bool ready;
    } cases[] = {{8, false}, {9, true}, {0, false}};
    auto* altar = new FakeAltar();
    altar->SetItem(Template("god_altar"));
    world.CreateItemEntity(altar->GetItem(), CellPos{3, 0}, altar, -1);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.offerings);
        // Each case gets a fresh god, because a god that has arrived or is ready would carry that
        // over; the altar is shared.
        Ref<CaveGodEntity> god(new CaveGodEntity());
        god->SetItem(Template("cave_god"));
        god->SetCellXY(0, 0);
        god->Post(String("spawn"));
        ASSERT_EQ(god->GetCellPos(), vec2i(3, 0));
        std::vector<DynamicEntity*> dropped;
        const float size = static_cast<float>(world.GetCellSize());
        // 3.5 and 0.5 cells are the middle of the cell (3, 0), where the altar stands and the god
        // comes out.
        if (c.offerings > 0)
            world.DropResources(dropped, ResourceIndex("meat"), c.offerings, 3.5f * size, 0.5f * size, 0);
        for (DynamicEntity* offering : dropped)
            offering->SetCollectState(1);
        god->Post(String("arrived"));
        // Eight is not more than eight, so the god waits; nine is the first count that makes it
        // ready at once.
        EXPECT_EQ(god->IsReady(), c.ready);
        EXPECT_EQ(god->IsEmpty(), c.ready) << "the idle wait and the ready message";
        // The offerings of a case remain in the world. Without the change of state the last case,
        // which drops none, could still count the 8 + 9 = 17 from before it.
        for (DynamicEntity* offering : dropped)
            offering->SetCollectState(3);
    }
}

// The angry blow turns the dirt of its disc to sand in front and behind, each on its own: a dirt
// back wall behind rock turns as well, and the rock stays.
TEST_F(AltarCreaturesTest, TheAngryBlowTurnsFrontAndBackDirtToSandEachOnItsOwn)
{
    Blocks(std::string(worldtest::kGridBlocks) + R"(<block name="sand" properties="sand"/>)");
    LoadResourcesAndBlocks();
    Paint(std::vector<std::string>(11, std::string(11, '.')));
    Item* item = Template("cave_god");
    item->params[HashString("hit_event")] = String("hit");
    Ref<CaveGodEntity> god(new CaveGodEntity());
    god->SetItem(item);
    world.CreateItemEntity(item, CellPos{5, 5}, god.Get(), -1);
    god->SetRadii(3, 3);
    // Front and back are judged apart: rock in front of dirt stays while the dirt turns, and an
    // empty front stays empty. (5, 7) is two cells from the god and inside the radius of 3; (10,
    // 5) is five away and stays dirt even if the blow has widened to 4.
    const struct
    {
        vec2i cell;
        const char* front;
        const char* back;
        const char* frontAfter;
        const char* backAfter;
    } cases[] = {
        {{5, 5}, "dirt", "dirt", "sand", "sand"},   {{6, 5}, "rock", "dirt", "rock", "sand"},
        {{4, 5}, nullptr, "dirt", nullptr, "sand"}, {{5, 7}, "dirt", "rock", "sand", "rock"},
        {{10, 5}, "dirt", "dirt", "dirt", "dirt"},
    };
    // A null name stands for no block, which a cell stores as -1.
    const auto index = [this](const char* name) { return name ? Index(name) : int16_t(-1); };
    for (const auto& c : cases)
    {
        world.GetCell(c.cell.x, c.cell.y)->front = index(c.front);
        world.GetCell(c.cell.x, c.cell.y)->back = index(c.back);
    }
    // The blow works within this call, so unlike the blessing it needs no updates before the cells
    // are checked.
    god->OnSkeletonEvent(String("hit"));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.cell.x) + "," + std::to_string(c.cell.y));
        EXPECT_EQ(world.GetCell(c.cell.x, c.cell.y)->front, index(c.frontAfter));
        EXPECT_EQ(world.GetCell(c.cell.x, c.cell.y)->back, index(c.backAfter));
    }
}
