// Hero dwarves and their statues: the link by name, a fresh hero's skills, the limitations from
// the tags, the hero's death without its statue, the statue breaking when the hero is killed,
// and the registry lists under the hero interfaces.
#include "Source/Game/combat/TimedDamageBehaviour.h"
#include "Source/Game/dwarves/HeroStatuesShopBehaviour.h"
#include "Source/Game/dwarves/IHeroStatue.h"
#include "Source/Game/items/VoduvResource.h"
#include "core/PropertyEnum.h"
#include "tests/Game/dwarves/HeroTestSupport.h"

#include <vector>

namespace
{
using herotest::HeroTest;

// Checks how a hero and its statue find each other, what waking does to the hero's dwarf, and how
// the loss of one affects the other. The base fixture's NewStatue and NewHero build the objects
// and Wake starts them; linking, skills and limitations are settled during waking, while a missing
// statue takes effect only at the next Update. Statues therefore have to exist before their hero
// is woken.
class HeroBehaviourTest : public HeroTest
{
protected:
    // Comparing this list with a vector checks the order of the entries as well as who is in it.
    static const std::vector<GameBehaviour*>& Listed(const std::type_info& type)
    {
        return GameObjectManager::Instance()->FindObjectsOfType(type);
    }
    // Names come out in the order the skills are stored, so a comparison also catches an extra,
    // missing or reordered skill.
    static std::vector<std::string> SkillNames(const Worker& dwarf)
    {
        std::vector<std::string> names;
        for (const SkillEntry& entry : dwarf.GetSkills().GetEntries())
            names.push_back(entry.definition->name);
        return names;
    }
};
} // namespace

TEST_F(HeroBehaviourTest, AHeroLinksToTheFreeStatueOfItsNameAndBothAreListedUnderTheirInterfaces)
{
    HeroStatueBehaviour* other = NewStatue("hero_b", CellPos{1, 9});
    HeroStatueBehaviour* statue = NewStatue("hero_a", CellPos{2, 9});
    HeroBehaviour* hero = NewHero("hero_a", "smith", nullptr);
    Wake(hero);

    EXPECT_EQ(hero->GetStatue(), statue);
    EXPECT_EQ(statue->GetHero(), hero);
    EXPECT_EQ(other->GetHero(), nullptr);
    EXPECT_TRUE(hero->IsAlive());
    EXPECT_EQ(Listed(typeid(IHero)), (std::vector<GameBehaviour*>{hero}));
    EXPECT_EQ(Listed(typeid(IHeroStatue)), (std::vector<GameBehaviour*>{other, statue}));

    // The hero leaves its list and the statue leaves its own, while the statue of the other name
    // must stay listed.
    hero->OnDestroy();
    statue->OnDestroy();
    EXPECT_TRUE(Listed(typeid(IHero)).empty());
    EXPECT_EQ(Listed(typeid(IHeroStatue)), (std::vector<GameBehaviour*>{other}));
    EXPECT_EQ(statue->GetHero(), nullptr) << "the statue lets go of its hero";
}

// The search does not stop at the first match. Both free statues accept the hero, and each match
// overwrites the hero's link, which ends at the second one. The late hero then finds both taken
// and stays without a statue.
TEST_F(HeroBehaviourTest, TwoFreeStatuesOfOneNameBothTakeTheHeroWhichKeepsTheLast)
{
    HeroStatueBehaviour* first = NewStatue("hero_a", CellPos{1, 9});
    HeroStatueBehaviour* second = NewStatue("hero_a", CellPos{2, 9});
    HeroBehaviour* hero = NewHero("hero_a", nullptr, nullptr);
    Wake(hero);
    EXPECT_EQ(first->GetHero(), hero);
    EXPECT_EQ(second->GetHero(), hero);
    EXPECT_EQ(hero->GetStatue(), second);

    // A statue that already has a hero does not take a second one.
    HeroBehaviour* late = NewHero("hero_a", nullptr, nullptr);
    Wake(late);
    EXPECT_EQ(late->GetStatue(), nullptr);
    EXPECT_EQ(first->GetHero(), hero);
}

// Waking only searches for the statue; the missing link is acted on in Update. That is why the
// hero is still alive right after Wake and dead one frame later.
TEST_F(HeroBehaviourTest, AHeroWhoseNameMatchesNoStatueDiesOnItsFirstUpdate)
{
    NewStatue("Hero_A", CellPos{2, 9}); // names are compared exactly
    HeroBehaviour* hero = NewHero("hero_a", nullptr, nullptr);
    Wake(hero);
    ASSERT_EQ(hero->GetStatue(), nullptr);
    EXPECT_TRUE(hero->IsAlive());
    hero->Update(0.016f);
    EXPECT_EQ(hero->GetDwarf()->GetState(), AI::kStateDead);
    EXPECT_FALSE(hero->IsAlive()) << "no longer alive once its death began";
}

TEST_F(HeroBehaviourTest, SetHeroTakesOnlyAHeroBehaviour)
{
    // Implements the interface without being a HeroBehaviour, so it passes the parameter type of
    // SetHero but has to be refused inside it.
    class OtherHero : public IHero
    {
    public:
        IHeroStatue* GetStatue() const override { return nullptr; }
        bool IsAlive() const override { return true; }
    };
    HeroStatueBehaviour* statue = NewStatue("hero_a", CellPos{2, 9});
    OtherHero other;
    statue->SetHero(&other);
    EXPECT_EQ(statue->GetHero(), nullptr);
    EXPECT_EQ(statue->GetHeroName(), "hero_a");
}

TEST_F(HeroBehaviourTest, AFreshHeroHasExactlyItsOwnSkillsAtAHundredAndALoadedOneKeepsItsValues)
{
    NewStatue("hero_a", CellPos{2, 9});
    HeroBehaviour* hero = NewHero("hero_a", "smith,miner", nullptr);
    // GetDwarf can still be null before the hero is woken, in which case the worker is taken from
    // the owner.
    Worker* dwarf = hero->GetDwarf() ? hero->GetDwarf() : dynamic_cast<Worker*>(hero->GetOwner());
    dwarf->GetSkills().Clear();
    // A skill outside the hero's list is planted first, to show that a fresh hero's skills are
    // replaced and not added to.
    dwarf->GetSkills().AddOrImproveByName("cook", 30.0f);
    Wake(hero);
    EXPECT_EQ(SkillNames(*dwarf), (std::vector<std::string>{"smith", "miner"}));
    for (const SkillEntry& entry : dwarf->GetSkills().GetEntries())
        EXPECT_FLOAT_EQ(entry.value.Get(), 100.0f);

    HeroBehaviour* loaded = NewHero("hero_b", "smith,miner", nullptr);
    Worker* loadedDwarf = dynamic_cast<Worker*>(loaded->GetOwner());
    // The flag has to be set before Wake, since that is when the skills are replaced. With it set,
    // cook stays and neither smith nor miner is added.
    loadedDwarf->SetLoadedFromSave(true);
    loadedDwarf->GetSkills().Clear();
    loadedDwarf->GetSkills().AddOrImproveByName("cook", 30.0f);
    Wake(loaded);
    EXPECT_EQ(SkillNames(*loadedDwarf), (std::vector<std::string>{"cook"}));

    HeroBehaviour* bare = NewHero("hero_c", nullptr, nullptr);
    Wake(bare);
    EXPECT_TRUE(bare->GetDwarf()->GetSkills().GetEntries().empty()) << "no \"skills\": no skills at all";
}

// The tags are split at commas without trimming, so in the third case the second tag keeps its
// leading space and matches nothing. Upper case does not match either, nor does no_eat, which is
// only the beginning of no_eat_drink.
TEST_F(HeroBehaviourTest, TheLimitationsFollowTheTagsWordForWord)
{
    struct Case
    {
        const char* tags;
        bool noEat, noSleep, noSatiety;
    };
    const Case cases[] = {
        {nullptr, false, false, false},
        {"no_sleep,no_satiety", false, true, true},
        {"no_sleep, no_satiety", false, true, false},
        {"no_eat_drink", true, false, false},
        {"NO_SLEEP,no_eat", false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.tags ? c.tags : "(none)");
        HeroBehaviour* hero = NewHero("hero_a", nullptr, c.tags);
        Wake(hero);
        const LimitationBehaviour* limits = LimitationBehaviour::Find(hero->GetOwner());
        ASSERT_NE(limits, nullptr);
        // These limits hold for every hero whatever its tags: all eight slots, 0 to 7, are locked.
        // The vector comparison also fixes their order.
        EXPECT_EQ(limits->lockedSlots, (std::vector<int32_t>{1, 2, 0, 7, 6, 3, 4, 5}));
        EXPECT_EQ(limits->forbiddenProperties, (std::vector<int32_t>{Prop_revival}));
        EXPECT_TRUE(limits->skillsLocked && limits->noSoulKeeping && limits->noSpirit && limits->noEquipmentPass);
        EXPECT_EQ(limits->noEatingOrDrinking, c.noEat);
        EXPECT_EQ(limits->noSleep, c.noSleep);
        EXPECT_EQ(limits->noSatiety, c.noSatiety);
    }
}

TEST_F(HeroBehaviourTest, EveryDwarfCarriesALimitationRecordThatItsHeroFills)
{
    // No record is added by hand: the dwarf's object makes its own when it is instantiated.
    Worker* dwarf = AIManager::Instance()->SpawnWorker(CellPos{4, 5}, false);
    dwarf->SetName(String("hero_a"));
    auto* hero = new HeroBehaviour();
    hero->GetParams().Get(HashString("tags")) = "no_sleep";
    hero->GetParams().Get(HashString("ingr")) = "statue_a";
    dwarf->AddComponent(hero);
    // Flushing and a frame of zero seconds take the place of Wake here. The parameters are filled
    // in before this point because the hero reads its tags when it wakes.
    GameObjectManager::Instance()->FlushPending();
    GameObjectManager::Instance()->Update(0.0f);
    const LimitationBehaviour* limits = LimitationBehaviour::Find(dwarf);
    ASSERT_NE(limits, nullptr);
    EXPECT_TRUE(limits->noSleep) << "the hero found the record when it woke";
    EXPECT_EQ(dwarf->GetComponents<TimedDamageBehaviour>().size(), 1u);
    // Instantiated again (as after a load), the dwarf keeps one of each.
    dwarf->Instantiate();
    EXPECT_EQ(dwarf->GetComponents<LimitationBehaviour>().size(), 1u);
    EXPECT_EQ(dwarf->GetComponents<TimedDamageBehaviour>().size(), 1u);
}

TEST_F(HeroBehaviourTest, ALostStatueKillsItsHeroAtTheNextUpdate)
{
    HeroStatueBehaviour* statue = NewStatue("hero_a", CellPos{2, 9});
    HeroBehaviour* hero = NewHero("hero_a", nullptr, nullptr);
    Wake(hero);
    // An update with the statue in place must leave the hero alive, so the death below can only
    // come from losing it.
    hero->Update(0.016f);
    EXPECT_TRUE(hero->IsAlive());

    statue->OnDestroy();
    statue->SetDestroyed(true);
    EXPECT_EQ(hero->GetStatue(), nullptr);
    hero->Update(0.016f);
    EXPECT_FALSE(hero->IsAlive());
    EXPECT_EQ(hero->GetDwarf()->GetState(), AI::kStateDead);
}

TEST_F(HeroBehaviourTest, AKilledHeroReturnsItsStatueToTheShopAndBreaksTheStatue)
{
    auto* shopObject = new GameObject(String("shop"), true, false);
    auto* shop = new HeroStatuesShopBehaviour();
    shop->SetConfigText(String(R"(<shop><statues><statue_a event="new_hero"/></statues></shop>)"));
    shopObject->AddComponent(shop);
    HeroTest::Wake(shop);
    // Measured after the shop has woken and compared as a difference, so the test does not depend
    // on how many records waking leaves in the pool.
    const size_t poolBefore = shop->GetPool().size();

    NewStatue("hero_a", CellPos{2, 9});
    HeroBehaviour* hero = NewHero("hero_a", nullptr, nullptr);
    Wake(hero);
    ASSERT_EQ(CountItems("statue"), 1u);
    // Everything below is expected straight from the death, with no update in between: the
    // statue's item is swapped for a broken one and its record goes back to the shop. The
    // configuration has one record, statue_a, so its index is 0.
    hero->GetDwarf()->Die();
    EXPECT_EQ(CountItems("statue"), 0u) << "the statue is taken out of the world";
    EXPECT_EQ(CountItems("statue_broken"), 1u);
    ASSERT_EQ(shop->GetPool().size(), poolBefore + 1);
    EXPECT_EQ(shop->GetPool().back(), 0) << "the statue's record goes to the back of the pool";

    // A hero without statue still hears its death: nothing breaks, nothing is missing.
    HeroBehaviour* lone = NewHero("hero_b", nullptr, nullptr);
    Wake(lone);
    lone->OnKilled();
    EXPECT_EQ(CountItems("statue_broken"), 1u);
}
