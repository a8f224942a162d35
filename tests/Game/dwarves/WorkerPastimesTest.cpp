// What idle dwarves do by themselves, staged on a small world with one room: the pastime choice and
// its conditions, the cooking and plant-clearing jobs, dancing, training at devices, the idle chat,
// the pest hunt and the waits of planting.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/Blackboard.h"
#include "Source/Game/buildings/House.h"
#include "Source/Game/buildings/Houses.h"
#include "Source/Game/buildings/TrainingDeviceEntity.h"
#include "Source/Game/combat/Battle.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/environment/Trees.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/world/BlocksManager.h"
#include "core/Config.h"
#include "core/HashString.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "core/SimpleVariant.h"
#include "core/XmlLoader.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace
{
// A creature of the combat layer that stays where it is put: a pest or a training device.
class PastimeDummy : public Battle
{
public:
    // Without gravity a dummy needs no ground under it. The pest test puts one at (4, 7), a row
    // above the room's cells, and it has to stay out of them.
    PastimeDummy() { SetGravity(false); }
};

// The list sits outside the fixture because the lister below is a plain function pointer and can
// capture no test object. Its records hold raw pointers to the fixture's dummies, so it has to be
// emptied before they die.
std::vector<Worker::TrainingDevice>& PastimeDevices()
{
    static std::vector<Worker::TrainingDevice> devices;
    return devices;
}

// Replaces out with a copy of the whole list. To change a device, a test edits the entry in
// PastimeDevices(), as the distance test does with its broken mark; a copy handed out earlier does
// not follow.
void ListPastimeDevices(std::vector<Worker::TrainingDevice>& out) { out = PastimeDevices(); }

// Holds a world of 20 by 12 cells with a rock floor in row 9, so the dwarves stand in row 8. The
// helpers below stage dwarves, rooms, creatures and devices on it. Managers and static tables
// outlive a single test, so what SetUp() creates or fills has to be given back in TearDown().
class WorkerPastimesTest : public worldtest::WorldDataTest
{
protected:
    // The order matters: the base class comes first because dir and world are used right after it,
    // the definition files are written before the calls that load them, and the world is created
    // before its cells are touched.
    void SetUp() override
    {
        WorldDataTest::SetUp();
        dir.Write(Skills::kFile, R"(<skills>
            <skill name="swordsman" title="Swordsman" properties="swordsman=1"/>
            <skill name="archer" title="Archer" properties="archer=1"/>
            <skill name="mage" title="Mage" properties="mage=1"/>
            <skill name="logger" title="Logger" properties="logger=1"/>
            <skill name="miller" title="Miller" properties="miller=1"/>
            <skill name="cook" title="Cook" properties="cook=1"/></skills>)");
        Skills::LoadDefinitions();
        // A build attribute names the block that an item becomes, and that block's resource names
        // the item in return, so furniture can be followed both ways. The four weapons differ in
        // their properties: staff has magic_staff alone, while wand has magic_staff and missile
        // together, which decides whether they train anything.
        Resources(R"(<resource name="stone" build="rock"/><resource name="wood"/>
            <resource name="soup" application="food"/><resource name="stew" application="food"/>
            <resource name="pie" application="food"/>
            <resource name="lily" build="pad" properties="seed,water"/>
            <resource name="bed_item" build="bed"/><resource name="bed2_item" build="bed_02"/>
            <resource name="chic_item" build="bed_chic"/><resource name="table_item" build="table_wooden"/>
            <resource name="sword" class="weapon" properties="attack=10"/>
            <resource name="bow" class="weapon" properties="missile,attack=4"/>
            <resource name="staff" class="weapon" properties="magic_staff"/>
            <resource name="wand" class="weapon" properties="magic_staff,missile"/>)");
        // The ground and depth of the two trees are chosen to pull apart: oak wants soil but has
        // max_deep=1, cactus has max_deep=20 but wants sand. Here dirt has the soil property and
        // rock has none.
        Blocks(
            R"(<block name="rock" resource="stone"/><block name="pad" through="true"/>
                  <block name="bed" through="true" properties="bed" resource="bed_item"/>
                  <block name="bed_02" through="true" properties="bed" resource="bed2_item"/>
                  <block name="bed_chic" through="true" properties="bed" resource="chic_item"/>
                  <block name="table_wooden" through="true" properties="table" resource="table_item"/><block name="ivy" through="true" properties="creep_plant"/>
                  <block name="snapper" through="true" properties="predator_plant"/>
                  <block name="dirt" resource="stone" properties="soil"/>
                  <block name="oak" through="true" properties="props=soil,max_deep=1"/>
                  <block name="cactus" through="true" properties="props=sand,max_deep=20"/>)");
        // The three foods share one ingredient and one workplace, so Food() alone decides which of
        // them can be cooked. The plain bed and the table have no recipe; the two better beds do,
        // and the upgrade test switches those on.
        dir.Write("data/recipes.xml", R"(<recipes>
            <recipe name="soup" produce="soup" ingredients="wood-1" voduv_need="kitchen"/>
            <recipe name="stew" produce="stew" ingredients="wood-1" voduv_need="kitchen"/>
            <recipe name="pie" produce="pie" ingredients="wood-1" voduv_need="kitchen"/>
            <recipe name="bed2" produce="bed2_item" ingredients="wood-1"/>
            <recipe name="chic" produce="chic_item" ingredients="wood-1"/></recipes>)");
        dir.Write("data/items.xml", R"(<items><item name="kitchen" properties="kitchen,device"/></items>)");
        dir.Write("data/creatures.xml", R"(<creatures><creature name="worker"><params><healt value="40"/>
            </params></creature></creatures>)");
        // The loader is a singleton. Dropping it makes the loads below start from a fresh one,
        // which reads the files just written.
        XmlLoader::ReleaseInstance();
        LoadResourcesAndBlocks();
        world.LoadRecipes(String("data/recipes.xml"));
        world.LoadItems(String("data/items.xml"));
        world.Create(20, 12);
        world.InitServices();
        // Lays the rock floor along row 9 and uncovers rows 0 to 8 above it. The upgrade test
        // later hides one cell again to show that furniture there is passed over.
        for (int32_t x = 0; x < 20; ++x)
        {
            world.GetCell(CellPos{x, 9})->front = static_cast<int16_t>(Block("rock"));
            for (int32_t y = 0; y < 9; ++y)
                world.ClearCellFlags(x, y, CellFlags::kHidden);
        }
        // The planting tests lean on the radius of 8: they set the home cell 7 or 8 rows above the
        // dwarf.
        Config* config = Config::Instance();
        config->doagaintime = 3.0f;
        config->loggergrownradius = 8;
        objects = GameObjectManager::Instance();
        // The cap test sets library_skill through the static Blackboard::SetValue(), so a
        // Blackboard component is put on an object here.
        board = new GameObject(String("board"), true, false);
        board->AddComponent(new Blackboard());
        manager = AIManager::Instance();
        PastimeDevices().clear();
        Worker::SetTrainingDeviceLister(&ListPastimeDevices);
        // With a fixed seed the random choices repeat from run to run. The tests still avoid
        // relying on one drawn value: they check ranges, or repeat a choice that has a single
        // right answer.
        Random::Seed(7);
    }
    void TearDown() override
    {
        // The lister and its records go before the dummies, because the records point at them. The
        // base class is torn down last, since the dwarves were built with a pointer to its world.
        Worker::SetTrainingDeviceLister(nullptr);
        PastimeDevices().clear();
        dummies.clear();
        // InstanceIfExists() avoids creating a manager just to destroy it, and delete does nothing
        // on a null pointer. The members objects and board must not be used after this.
        delete GameObjectManager::InstanceIfExists();
        AIManager::ReleaseInstance();
        EnemyManager::ReleaseInstance();
        Config::ReleaseInstance();
        Worker::ResetSharedTables();
        WorldDataTest::TearDown();
    }
    int32_t Block(const char* name) const { return world.FindBlockTypeIndex(HashString(name)); }
    int32_t Res(const char* name) const { return world.FindResourceIndex(HashString(name)); }

    // Makes a dwarf that lacks nothing: health 40 of 40 and a satiety of 10, set after
    // LoadParams() so that these values stand. Adding it to the manager lets other dwarves find
    // it, so a dwarf left over from an earlier round can change the result of a later one.
    Worker* Dwarf(int32_t x, int32_t y)
    {
        auto* dwarf = new Worker(String("worker"), &world);
        dwarf->SetGravity(false);
        dwarf->LoadParams();
        dwarf->SetTypeCode(Worker::kTypeDwarf);
        dwarf->SetSide(1);
        dwarf->SetCell(x, y);
        dwarf->SetHealth(40.0f, 40.0f);
        dwarf->SetSatietyReserve(10.0f);
        manager->AddWorker(dwarf);
        return dwarf;
    }
    // A room of the cells (x0..x1, row 8).
    House* Room(int32_t x0, int32_t x1)
    {
        // The local reference ends with the function, so the returned pointer is good only as long
        // as the house list keeps the room. ComputeBounds() has to follow the filling of cells,
        // from which the bounds come.
        Ref<House> house(new House());
        house->start = CellPos{x0, 8};
        for (int32_t x = x0; x <= x1; ++x)
            house->cells.push_back(CellPos{x, 8});
        house->built = true;
        house->ComputeBounds();
        world.GetHouses()->AddRoom(house.Get());
        return house.Get();
    }
    // Puts a creature on side 2, against the dwarves' side 1. The dummies are held by pointer, so
    // the returned address stays valid when the vector grows. The creature is not entered in
    // EnemyManager; the pest test does that itself.
    PastimeDummy* Creature(int32_t x, int32_t y, int32_t type)
    {
        dummies.push_back(std::make_unique<PastimeDummy>());
        PastimeDummy* dummy = dummies.back().get();
        dummy->SetCell(x, y);
        dummy->SetTypeCode(type);
        dummy->SetSide(2);
        dummy->SetCurrentHealth(20.0f);
        dummy->SetMaxHealth(20.0f);
        return dummy;
    }
    // Makes the creature and the record that the lister reports for it. Records keep the order of
    // the calls, so PastimeDevices()[0] is the first device a test made.
    PastimeDummy* Device(int32_t x, int32_t y, int32_t skill, float efficiency)
    {
        PastimeDummy* device = Creature(x, y, Worker::kTypeTrainingDevice);
        Worker::TrainingDevice record;
        record.device = device;
        record.cell = CellPos{x, y};
        record.skill = skill;
        record.efficiency = efficiency;
        PastimeDevices().push_back(record);
        return device;
    }
    // The two conditions live in different places: known is a mark of the resource, while
    // available switches its recipe. A resource without a recipe takes only the first.
    void Food(const char* name, bool known, bool available)
    {
        VoduvResource* food = VoduvResource::Get(Res(name));
        food->known = known;
        if (food->GetRecipe())
            food->GetRecipe()->enabled = available;
    }
    // Gives (-1, -1) when there is no assignment or it has no task, so a comparison with a real
    // cell fails cleanly and does not read through a null pointer.
    static CellPos JobCell(const Worker& dwarf)
    {
        const ExPair* assignment = dwarf.GetAssignment();
        return assignment && assignment->task ? assignment->task->GetCell() : CellPos{-1, -1};
    }

    GameObjectManager* objects = nullptr;
    GameObject* board = nullptr;
    AIManager* manager = nullptr;
    std::vector<std::unique_ptr<PastimeDummy>> dummies;
};
} // namespace

TEST_F(WorkerPastimesTest, ThePastimeChoiceActsOnlyInsideARoomAfterThirtyIdleSeconds)
{
    Room(2, 8);
    Worker* outside = Dwarf(14, 8);
    Worker* inside = Dwarf(4, 8);
    for (Worker* dwarf : {outside, inside})
    {
        dwarf->UpdatePastimes(20.0f);
        EXPECT_FLOAT_EQ(dwarf->GetPastimeIdleTime(), 20.0f);
        EXPECT_FALSE(dwarf->HasOrder());
        // 20 + 10.5 = 30.5 seconds passes the limit of thirty. The timer then goes to 0 and does
        // not keep the 0.5 left over. Which pastime is picked is random, so the checks below look
        // at the order flag and not at the kind.
        dwarf->UpdatePastimes(10.5f);
        EXPECT_FLOAT_EQ(dwarf->GetPastimeIdleTime(), 0.0f) << "the choice restarts the idle timer";
    }
    EXPECT_FALSE(outside->HasOrder()) << "outside every room only the timer is reset";
    EXPECT_TRUE(inside->HasOrder()) << "inside a room a pastime starts with the order flag";
}

TEST_F(WorkerPastimesTest, EatingAndSleepingPastimesNeedTheirCondition)
{
    struct Case
    {
        const char* name;
        int32_t kind;
        float satiety;
        float health;
        bool starts;
    };
    // Kind 1 is the meal and kind 2 the sleep. The health rows stand on both sides of the limit: 8
    // of 40 (20 percent) starts the sleep, 9 of 40 (22.5 percent) does not. For the meal the limit
    // lies somewhere between a satiety of 7 and 10.
    for (const Case& c :
         {Case{"well fed: no meal", 1, 10.0f, 40.0f, false}, Case{"hungry: a meal", 1, 7.0f, 40.0f, true},
          Case{"healthy: no sleep", 2, 10.0f, 9.0f, false}, Case{"hurt: sleep", 2, 10.0f, 8.0f, true}})
    {
        Worker* dwarf = Dwarf(4, 8);
        dwarf->SetSatietyReserve(c.satiety);
        dwarf->SetHealth(c.health, 40.0f);
        // Starts the kind directly, past the idle timer and the random choice. The flag then reads
        // the other way round from what one might expect: HasOrder() is true after a refusal and
        // false after a start.
        dwarf->StartPastime(c.kind);
        // A started order aborts the dwarf's job, which lets the order flag go; a refused one
        // leaves the dwarf as it was.
        EXPECT_EQ(dwarf->HasOrder(), !c.starts) << c.name;
        // Every dwarf of this test has no order left once its pastime has begun, so a start is
        // proved by its own trace: a meal sets the eating cooldown, sleep sets the activity.
        if (c.kind == 1)
        {
            EXPECT_EQ(dwarf->GetEatCooldown() > 0.0f, c.starts) << c.name;
        }
        else
        {
            EXPECT_EQ(dwarf->GetActivity() == Worker::kActivitySleep, c.starts) << c.name;
        }
    }
}

TEST_F(WorkerPastimesTest, CookingPicksAnAvailableFoodAtAKitchenNobodyCraftsAt)
{
    world.CreateItemEntity(world.FindItem(HashString("kitchen")), CellPos{3, 8}, nullptr, -1);
    world.CreateItemEntity(world.FindItem(HashString("kitchen")), CellPos{10, 8}, nullptr, -1);
    // Soup meets both conditions, while stew and pie each miss one: stew is not known and pie has
    // its recipe switched off. The random pick therefore has a single valid result.
    Food("soup", true, true);
    Food("stew", false, true);
    Food("pie", true, false);
    Worker* busy = Dwarf(3, 8);
    // TakeTask() hands over the job directly, without the manager's own matching. The dwarf gets
    // both the craft job on the kitchen's cell and the craft activity, so it counts as working
    // there.
    AIManager::Candidate busyJob;
    busyJob.worker = busy;
    busyJob.task = Ref<CharTask>(new CharTask(3, 8, CharTask::kCraft));
    busyJob.goal = CellPos{3, 8};
    busy->TakeTask(busyJob);
    busy->SetActivity(Worker::kActivityCraft);

    std::set<uint64_t> groups;
    // Six rounds give a random choice the chance to go wrong. The earlier cooks keep their jobs,
    // so in the last round five of them already hold one for (10, 8), and the kitchen must still
    // be offered: a job given out there does not yet make it taken.
    for (int i = 0; i < 6; ++i)
    {
        Worker* cook = Dwarf(6, 8);
        cook->CookAtFreeKitchen();
        const ExPair* assignment = cook->GetAssignment();
        ASSERT_TRUE(assignment && assignment->task);
        EXPECT_EQ(JobCell(*cook), (CellPos{10, 8})) << "the kitchen in use is left alone";
        EXPECT_EQ(assignment->task->GetType(), CharTask::kCraft);
        EXPECT_EQ(assignment->task->placeResource, Res("soup")) << "the only known, available food";
        EXPECT_EQ(assignment->task->workplace, Prop_kitchen);
        // A set drops duplicates, so six entries after six rounds mean that no two jobs share an
        // objectId.
        groups.insert(assignment->task->objectId);
    }
    EXPECT_EQ(groups.size(), 6u) << "every cooking job is an order of its own";

    // Switching off the soup is enough, because stew is still unknown and the recipe of pie is
    // still off.
    Food("soup", true, false);
    Worker* idle = Dwarf(6, 8);
    idle->CookAtFreeKitchen();
    EXPECT_EQ(idle->GetAssignment(), nullptr) << "no available food: no job";
}

TEST_F(WorkerPastimesTest, ClearingTakesAPlantOfTheRoomThatNobodyDigs)
{
    Room(2, 8);
    // The room covers columns 2 to 8. The ivy at 3 is about to be dug by another dwarf and the ivy
    // at 12 lies outside, which leaves the snapper at 6 as the one valid target in every round.
    world.SetFrontBlock(3, 8, Block("ivy"), false);
    world.SetFrontBlock(6, 8, Block("snapper"), false);
    world.SetFrontBlock(12, 8, Block("ivy"), false);
    Worker* digger = Dwarf(5, 8);
    AIManager::Candidate dig;
    dig.worker = digger;
    dig.task = Ref<CharTask>(new CharTask(3, 8, CharTask::kDig));
    dig.goal = CellPos{3, 8};
    digger->TakeTask(dig);
    digger->SetActivity(Worker::kActivityDig);

    for (int i = 0; i < 4; ++i)
    {
        Worker* dwarf = Dwarf(4, 8);
        dwarf->ClearRoomPlants();
        EXPECT_EQ(JobCell(*dwarf), (CellPos{6, 8})) << "the dug plant and the one outside the room are skipped";
        ASSERT_NE(dwarf->GetAssignment(), nullptr);
        EXPECT_EQ(dwarf->GetAssignment()->task->removeBlock, Block("snapper"));
    }
    Worker* outside = Dwarf(14, 8);
    outside->ClearRoomPlants();
    EXPECT_EQ(outside->GetAssignment(), nullptr) << "outside every room nothing is cleared";
}

TEST_F(WorkerPastimesTest, DwarvesDanceForThreeToEightSecondsThenStandIdle)
{
    Worker* walking = Dwarf(2, 8);
    walking->SetState(Worker::kStateWalking);
    Worker* standing = Dwarf(4, 8);
    standing->SetActivity(Worker::kActivityCraft);
    manager->StartDance();
    EXPECT_EQ(walking->GetState(), Worker::kStateWalking) << "a walking dwarf does not dance";
    EXPECT_EQ(walking->GetReactionTimer(), -1.0f);
    ASSERT_EQ(standing->GetState(), Worker::kStateDancing);
    EXPECT_EQ(standing->GetSavedCheerActivity(), Worker::kActivityCraft);
    const float seconds = standing->GetReactionTimer();
    EXPECT_GE(seconds, 3.0f);
    EXPECT_LT(seconds, 8.0f);
    // Stops 0.1 seconds short of the drawn time and then goes 0.1 past it. With a draw of 5
    // seconds the timer has run 4.9 and then 5.1, so the end is tested closely whatever was drawn.
    standing->UpdateTimers(seconds - 0.1f);
    EXPECT_EQ(standing->GetState(), Worker::kStateDancing);
    standing->UpdateTimers(0.2f);
    EXPECT_EQ(standing->GetState(), Worker::kStateStanding);
    EXPECT_EQ(standing->GetActivity(), Worker::kActivityNone) << "whatever it did before";
}

TEST_F(WorkerPastimesTest, TheWeaponDecidesTheTrainedSkill)
{
    struct Case
    {
        const char* weapon;
        int32_t skill;
    };
    // A weapon index of -1 means no weapon, and a result of 0 means that nothing is trained. The
    // wand has the missile property like the bow and still trains the mage, so magic_staff
    // together with missile has to win over missile alone.
    for (const Case& c : {Case{nullptr, 0}, Case{"sword", Prop_swordsman}, Case{"bow", Prop_archer}, Case{"staff", 0},
                          Case{"wand", Prop_mage}})
        EXPECT_EQ(Worker::TrainingSkillOfWeapon(c.weapon ? Res(c.weapon) : -1), c.skill)
            << (c.weapon ? c.weapon : "none");
}

TEST_F(WorkerPastimesTest, TrainingRefusesWithTheRightReport)
{
    struct Case
    {
        const char* name;
        const char* skill;
        const char* weapon;
        bool device;
        bool deviceTaken;
    };
    // Each row gets one step further than the one before. A logger has no battle skill to train;
    // the mage has one, but the staff trains nothing; sword and swordsman match, but there is no
    // device; in the last row the device exists and another dwarf is fighting it.
    for (const Case& c : {Case{"SpeechNoBattleSkill", "logger", "sword", true, false},
                          Case{"SpeechNoCompatibleWeapon", "mage", "staff", true, false},
                          Case{"SpeechNoTrainingPlace", "swordsman", "sword", false, false},
                          Case{"SpeechNoEmpyTreiningDevice", "swordsman", "sword", true, true}})
    {
        // Without this the third row would find the devices of the first two and train there.
        PastimeDevices().clear();
        Worker* dwarf = Dwarf(4, 8);
        ASSERT_TRUE(dwarf->GetSkills().AddOrImproveByName(c.skill, 50.0f));
        dwarf->SetSlotItem(Worker::kWeaponSlot, Res(c.weapon));
        if (c.device)
        {
            PastimeDummy* device = Device(8, 8, Prop_swordsman, 0.0f);
            if (c.deviceTaken)
                Dwarf(7, 8)->SetAttackTarget(device);
        }
        int32_t before = dwarf->GetSpeechBubble();
        dwarf->GoTrain(false, false);
        EXPECT_FALSE(dwarf->IsKeepTraining()) << c.name;
        EXPECT_EQ(dwarf->GetAttackTarget(), nullptr) << c.name;
        EXPECT_EQ(dwarf->GetSpeechBubble(), before) << c.name << ": silent without hint";
    }
}

TEST_F(WorkerPastimesTest, TrainingStopsAtTheCapUnlessTheLibraryRaisesIt)
{
    PastimeDummy* device = Device(8, 8, Prop_swordsman, 0.0f);
    Worker* dwarf = Dwarf(4, 8);
    ASSERT_TRUE(dwarf->GetSkills().AddOrImproveByName("swordsman", 100.0f));
    // Set() fixes the value at exactly 100, so that the test stands right on the cap and does not
    // depend on how AddOrImproveByName() arrives at a value.
    dwarf->GetSkills().FindByFlag(Prop_swordsman)->value.Set(100.0f);
    dwarf->SetSlotItem(Worker::kWeaponSlot, Res("sword"));
    dwarf->GoTrain(false, false);
    EXPECT_EQ(dwarf->GetAttackTarget(), nullptr) << "at 100 without a library";
    // The bonus is added to the cap, 100 + 20 = 120, so the same dwarf that was refused at 100 now
    // has room to learn.
    Blackboard::SetValue(HashString("library_skill"), SimpleVariant(20.0f));
    dwarf->GoTrain(false, false);
    EXPECT_EQ(dwarf->GetAttackTarget(), device) << "a library bonus of 20 lets it train to 120";
    EXPECT_TRUE(dwarf->IsKeepTraining());
    EXPECT_EQ(dwarf->GetTrainingCounter(), 0);
    // Takes the bonus away again, so that the plain cap holds for whatever reads the value next.
    Blackboard::SetValue(HashString("library_skill"), SimpleVariant(0.0f));
}

TEST_F(WorkerPastimesTest, AStintAtATrainingDeviceEndsAfterItsPointsOrAtTheCap)
{
    Ref<Item> stint(new Item());
    stint->properties.ParseText(String("training_device,count=2"));
    Ref<TrainingDeviceEntity> device(new TrainingDeviceEntity());
    device->SetItem(stint.Get());
    // Makes a dwarf in the middle of a stint: an exact skill value, the fight activity and the
    // given target. A null target stands for a fight away from any device.
    const auto trainee = [this](float value, IEnemyBase* target) {
        Worker* dwarf = Dwarf(4, 8);
        EXPECT_TRUE(dwarf->GetSkills().AddOrImproveByName("swordsman", 1.0f));
        dwarf->GetSkills().FindByFlag(Prop_swordsman)->value.Set(value);
        dwarf->SetActivity(Worker::kActivityFight);
        dwarf->SetAttackTarget(target);
        return dwarf;
    };
    // The template grants two whole points: the stint goes on after the first and ends with the
    // second; a gain below a whole point counts nothing.
    Worker* dwarf = trainee(50.0f, device.Get());
    // The counter does not follow the amount passed in: 20.0f moves it from 0 to 1, 0.01f leaves
    // it at 1, and the second 20.0f brings it to 2, which is the count in the template.
    dwarf->GrowSkill(Prop_swordsman, 20.0f);
    EXPECT_EQ(dwarf->GetTrainingCounter(), 1);
    EXPECT_EQ(dwarf->GetActivity(), Worker::kActivityFight);
    dwarf->GrowSkill(Prop_swordsman, 0.01f);
    EXPECT_EQ(dwarf->GetTrainingCounter(), 1);
    EXPECT_EQ(dwarf->GetActivity(), Worker::kActivityFight);
    dwarf->GrowSkill(Prop_swordsman, 20.0f);
    EXPECT_EQ(dwarf->GetTrainingCounter(), 2);
    EXPECT_EQ(dwarf->GetActivity(), AI::kActivityNone) << "the stint is over";

    // A device without a template ends the stint only once the skill is at the cap.
    PastimeDummy* bare = Creature(6, 8, Worker::kTypeTrainingDevice);
    Worker* learning = trainee(50.0f, bare);
    learning->GrowSkill(Prop_swordsman, 20.0f);
    EXPECT_EQ(learning->GetTrainingCounter(), 0);
    EXPECT_EQ(learning->GetActivity(), Worker::kActivityFight);
    // Starts at the cap itself, so the first gain has to end the fight, although no template sets
    // a count here.
    Worker* master = trainee(Skills::GetCap(), bare);
    master->GrowSkill(Prop_swordsman, 1.0f);
    EXPECT_EQ(master->GetActivity(), AI::kActivityNone);
    // Growing a skill away from any device changes no activity.
    Worker* digger = trainee(Skills::GetCap(), nullptr);
    digger->GrowSkill(Prop_swordsman, 1.0f);
    EXPECT_EQ(digger->GetActivity(), Worker::kActivityFight);
}

TEST_F(WorkerPastimesTest, TheDeviceIsChosenByDistanceAndEfficiency)
{
    Device(7, 8, Prop_archer, 0.0f);                         // 3 cells: score 9
    PastimeDummy* farther = Device(9, 8, Prop_archer, 1.0f); // 5 cells: score 25 - 30 = -5
    Device(5, 8, Prop_swordsman, 5.0f);                      // another skill
    Worker* dwarf = Dwarf(4, 8);
    // The lowest score wins, so -5 beats 9. By the same sum the swordsman device would score 1 -
    // 150 = -149 and beat both, so the result also proves that devices of another skill are left
    // out.
    EXPECT_EQ(Worker::FindTrainingDevice(Prop_archer, 4, 8, dwarf), farther);
    Dwarf(10, 8)->SetAttackTarget(farther);
    EXPECT_EQ(Worker::FindTrainingDevice(Prop_archer, 4, 8, dwarf), PastimeDevices()[0].device)
        << "a device another dwarf fights is skipped";
    // The other archer device is still being fought, so marking this one broken leaves no
    // candidate and the search gives null.
    PastimeDevices()[0].broken = true;
    EXPECT_EQ(Worker::FindTrainingDevice(Prop_archer, 4, 8, dwarf), nullptr);
}

TEST_F(WorkerPastimesTest, IdleDwarvesChatWithTheNearestWithinSevenCells)
{
    struct Case
    {
        int32_t distance;
        bool chats;
        bool walks;
    };
    for (const Case& c : {Case{8, false, false}, Case{7, true, true}, Case{1, true, false}})
    {
        Worker* a = Dwarf(2, 8);
        Worker* b = Dwarf(2 + c.distance, 8);
        // A cooldown of 0 makes the chat due at once, so a single UpdateChat() has to look for a
        // partner.
        a->SetChatCooldown(0.0f);
        a->UpdateChat();
        EXPECT_EQ(a->GetTalkPartner() == b, c.chats) << c.distance;
        EXPECT_EQ(a->GetActivity() == Worker::kActivityChat, c.chats) << c.distance;
        EXPECT_EQ(a->GetState() == AI::kStateWaitingForPath, c.walks) << c.distance;
        EXPECT_EQ(a->IsTalking(), c.chats && !c.walks) << c.distance << ": neighbours talk at once";
        if (c.chats && !c.walks)
        {
            EXPECT_EQ(b->GetTalkPartner(), a);
        }
        // A job ends the chat in the same frame.
        a->SetActivity(Worker::kActivityNone);
        a->UpdateChat();
        EXPECT_EQ(a->GetTalkPartner(), nullptr);
        EXPECT_FALSE(a->IsTalking());
        // The next row looks for the nearest dwarf again. If this pair stayed listed, its first
        // dwarf at (2, 8) would stand on the very cell of the new one and be nearer than any
        // partner the row sets up.
        manager->RemoveWorker(a);
        manager->RemoveWorker(b);
    }
}

TEST_F(WorkerPastimesTest, APartnerDestroyedInTheMiddleOfAChatIsSeenAsGone)
{
    struct Case
    {
        const char* what;
        int32_t distance;
        bool destroyStarter;
    } cases[] = {
        {"the answering neighbour goes", 1, false},
        {"the neighbour that started goes", 1, true},
        {"the dwarf walked to goes", 5, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Worker* starter = Dwarf(2, 8);
        Worker* answerer = Dwarf(2 + c.distance, 8);
        starter->SetChatCooldown(0.0f);
        starter->UpdateChat();
        ASSERT_EQ(starter->GetTalkPartner(), answerer);
        Worker* survivor = c.destroyStarter ? answerer : starter;
        Worker* gone = c.destroyStarter ? starter : answerer;
        ASSERT_EQ(survivor->GetActivity(), Worker::kActivityChat);
        ASSERT_EQ(survivor->GetTalkPartner(), gone);

        delete gone;
        // Read before UpdateChat() runs, so the destruction alone must have cleared the link; the
        // chat's own step has had no chance to do it.
        EXPECT_EQ(survivor->GetTalkPartner(), nullptr);
        // The chat's own step, then whole frames, read no freed partner.
        survivor->UpdateChat();
        EXPECT_EQ(survivor->GetActivity(), AI::kActivityNone);
        for (int i = 0; i < 3; ++i)
            survivor->Update(0.1f);
        EXPECT_FALSE(survivor->IsTalking());
        // The manager lists the dwarf by pointer, so the dwarf leaves the list before it is
        // deleted.
        manager->RemoveWorker(survivor);
        delete survivor;
    }
}

TEST_F(WorkerPastimesTest, PestsAreHuntedOnTheRoomsCellsWhenNobodyFightsThem)
{
    Room(2, 8);
    EnemyManager* enemies = EnemyManager::Instance();
    PastimeDummy* first = Creature(3, 8, Worker::kTypeSpider);
    PastimeDummy* second = Creature(6, 8, Worker::kTypeSlugOrToad);
    PastimeDummy* above = Creature(4, 7, Worker::kTypeSpider); // in the bounds' column, not a room cell
    PastimeDummy* outside = Creature(13, 8, Worker::kTypeSpider);
    // The hunt finds its prey through EnemyManager, so a dummy that is not entered there could
    // never be chosen and the skipped cases would prove nothing.
    for (PastimeDummy* pest : {first, second, above, outside})
        enemies->AddActive(pest);
    Worker* fighter = Dwarf(3, 8);
    fighter->SetAttackTarget(first);
    fighter->SetActivity(Worker::kActivityFight);
    for (int i = 0; i < 4; ++i)
    {
        Worker* dwarf = Dwarf(4, 8);
        dwarf->HuntPestsInRoom();
        EXPECT_EQ(dwarf->GetAttackTarget(), second);
        // This dwarf now has second as its target. If it stayed listed, the pest would count as
        // fought and the next round would find none.
        manager->RemoveWorker(dwarf);
    }
    Worker* away = Dwarf(14, 8);
    away->HuntPestsInRoom();
    EXPECT_EQ(away->GetAttackTarget(), nullptr) << "outside every room no pest is hunted";
}

TEST_F(WorkerPastimesTest, PlantingWaitsBySkillAndOnlyNearHome)
{
    struct Case
    {
        float skill;
        float wait;
    };
    // The wait is 180 seconds at skill 100 and 120 at both 169 and 225, so it does not shrink
    // between those two. A skill of 0 in the table means that the dwarf is given no logger skill
    // at all, and its cooldown stays at -1.
    for (const Case& c : {Case{100.0f, 180.0f}, Case{169.0f, 120.0f}, Case{225.0f, 120.0f}, Case{0.0f, -1.0f}})
    {
        Worker* dwarf = Dwarf(4, 8);
        if (c.skill > 0.0f)
        {
            ASSERT_TRUE(dwarf->GetSkills().AddOrImproveByName("logger", 1.0f));
            dwarf->GetSkills().FindByFlag(Prop_logger)->value.Set(c.skill);
        }
        dwarf->SetState(Worker::kStateWalking);
        dwarf->SetVelocity(vec2f(10.0f, 0.0f));
        // No time passes in the call, so the cooldown read next is the whole wait that was chosen,
        // with nothing counted down yet.
        dwarf->TryPlantTree(0.0f);
        EXPECT_FLOAT_EQ(dwarf->GetPlantingCooldown(0), c.wait) << c.skill;
    }
    // A miller sows the seed near home, not farther than the radius of 8 cells.
    for (const CellPos home : {CellPos{4, 1}, CellPos{4, 0}})
    {
        world.SetHomeCell(home);
        Worker* miller = Dwarf(4, 8);
        ASSERT_TRUE(miller->GetSkills().AddOrImproveByName("miller", 1.0f));
        miller->GetSkills().FindByFlag(Prop_miller)->value.Set(100.0f);
        miller->SetState(Worker::kStateWalking);
        miller->SetVelocity(vec2f(10.0f, 0.0f));
        miller->SetPlantingCooldown(1, 0.0f);
        miller->TryPlantSeed(0.0f);
        const bool near = home.y == 1;
        EXPECT_EQ(miller->GetState() == Worker::kStatePlanting, near) << home.y;
        if (near)
        {
            EXPECT_EQ(miller->GetPlantingChoice(), Block("pad"));
            // Planting puts the cooldown back to -1, the value that stands for no wait chosen yet,
            // so a later call has to choose a new one.
            EXPECT_FLOAT_EQ(miller->GetPlantingCooldown(1), -1.0f);
        }
    }
}

TEST_F(WorkerPastimesTest, ALoggerPlantsATreeTypeThatGrowsOnTheGroundUnderItAndNotTooDeep)
{
    ASSERT_NE(world.GetTrees(), nullptr);
    // With max_deep=1 the oak reaches one row below the horizon. The refusal expected further down
    // means something only if row 8 is deeper than that.
    ASSERT_LT(world.GetHorizonRow() + 1, 8) << "the oak alone does not reach row 8";
    world.SetHomeCell(CellPos{4, 1});
    world.GetCell(CellPos{4, 9})->front = static_cast<int16_t>(Block("dirt"));
    world.GetTrees()->AddKind(Trees::Kind{Block("oak"), 4});
    // Makes a walking logger whose wait has run out and lets it try once. The loggers stay listed
    // with the manager, so one that has begun to plant blocks its cell for the next.
    const auto plantAt = [this](int32_t x) {
        Worker* logger = Dwarf(x, 8);
        EXPECT_TRUE(logger->GetSkills().AddOrImproveByName("logger", 1.0f));
        logger->GetSkills().FindByFlag(Prop_logger)->value.Set(100.0f);
        logger->SetState(Worker::kStateWalking);
        logger->SetVelocity(vec2f(10.0f, 0.0f));
        logger->SetPlantingCooldown(0, 0.0f);
        logger->TryPlantTree(0.0f);
        return logger;
    };
    EXPECT_NE(plantAt(4)->GetState(), Worker::kStatePlanting) << "row 8 is below the oak's depth";

    // A second tree type that grows deeper lets the oak grow on the dirt; rock suits neither.
    world.GetTrees()->AddKind(Trees::Kind{Block("cactus"), 4});
    Worker* onDirt = plantAt(4);
    EXPECT_EQ(onDirt->GetState(), Worker::kStatePlanting);
    EXPECT_EQ(onDirt->GetPlantingChoice(), Block("oak"));
    EXPECT_FLOAT_EQ(onDirt->GetPlantingCooldown(0), -1.0f);
    EXPECT_FLOAT_EQ(onDirt->GetVelocity().x, 0.0f);
    EXPECT_NE(plantAt(4)->GetState(), Worker::kStatePlanting) << "another dwarf plants there already";
    EXPECT_NE(plantAt(6)->GetState(), Worker::kStatePlanting) << "no tree grows on rock";
}

TEST_F(WorkerPastimesTest, FurnitureUpgradesTakeABetterKindAtMostTwice)
{
    // The pointer is not kept: the new manager is reached below through Instance() and freed by
    // ReleaseInstance() at the end of the test.
    new BlocksManager();
    for (const char* name : {"bed2_item", "chic_item"})
    {
        Recipe* recipe = VoduvResource::Get(Res(name))->GetRecipe();
        ASSERT_NE(recipe, nullptr) << name;
        recipe->allowed = true;
        recipe->enabled = true;
    }
    // A placed block has to be made known twice, to the world's cell and to BlocksManager, which
    // keeps its own record of placed furniture for the upgrade to search.
    const auto place = [this](CellPos cell, const char* block) {
        world.SetFrontBlock(cell.x, cell.y, Block(block), false);
        BlocksManager::Instance()->OnBlockPlaced(cell, Block(block), false);
    };
    place(CellPos{3, 8}, "bed_chic");     // the last of its order
    place(CellPos{5, 8}, "table_wooden"); // no better table exists
    place(CellPos{7, 8}, "bed");          // hidden
    world.SetCellFlags(7, 8, CellFlags::kHidden);
    place(CellPos{9, 8}, "bed");
    // The count is static and shared by all dwarves, so it has to start from 0 here for the limit
    // of two to fall on the third dwarf. It is reset again at the end so that it does not use up
    // the limit for a later test.
    Worker::ResetFurnitureUpgradeCount();
    for (int i = 0; i < 3; ++i)
    {
        Worker* dwarf = Dwarf(4, 8);
        dwarf->StartFurnitureUpgrade();
        if (i < 2)
        {
            // Both dwarves get the same bed: the job given to the first does not take (9, 8) out
            // of the choice for the second. What stops the third is the count.
            EXPECT_EQ(JobCell(*dwarf), (CellPos{9, 8})) << "only the shown bed has a better kind";
            ASSERT_NE(dwarf->GetAssignment(), nullptr);
            EXPECT_EQ(dwarf->GetAssignment()->task->GetType(), CharTask::kInstanceWork);
        }
        else
        {
            EXPECT_EQ(dwarf->GetAssignment(), nullptr) << "the third upgrade pastime does nothing";
        }
    }
    EXPECT_EQ(Worker::GetFurnitureUpgradeCount(), 2);
    Worker::ResetFurnitureUpgradeCount();
    BlocksManager::ReleaseInstance();
}
