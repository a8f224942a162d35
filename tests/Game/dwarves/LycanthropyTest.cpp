// The werewolf disease and the werewolf hero: the infection's growth and limits, the night's
// change outside rooms and the change back at daybreak or when cured, the health of the werewolf
// and of the dwarf after it, the werewolf's death taking the dwarf, the saved infection, the
// hero's change for a fight and its guard, and the hero werewolf's bite.
#include "Source/Game/combat/Battle.h"
#include "Source/Game/combat/CreatureCreation.h"
#include "Source/Game/creatures/BaseMob.h"
#include "Source/Game/creatures/HeroWerewolfAttackModifier.h"
#include "Source/Game/dwarves/HeroLycanthropyBehaviour.h"
#include "Source/Game/dwarves/LycanthropyBehaviour.h"
#include "Source/Game/dwarves/WerewolfChange.h"
#include "core/GlobalEvents.h"
#include "core/PropertyEnum.h"
#include "tests/Game/dwarves/HeroTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <vector>

namespace
{
int g_created = 0;
int g_attempts = 0;
bool g_refuse = false;

// Counts the attempt before it can refuse, so a refused call raises g_attempts and leaves
// g_created alone. Any kind but "wolf" also gets null.
Battle* MakeWolf(const String& kind, const vec2i& cell)
{
    ++g_attempts;
    if (g_refuse || kind != "wolf")
        return nullptr;
    ++g_created;
    auto* wolf = new Battle(kind, CurrentWorld);
    wolf->SetCell(cell.x, cell.y);
    return wolf;
}

class LycanthropyTest : public herotest::HeroTest
{
protected:
    void SetUp() override
    {
        HeroTest::SetUp();
        g_created = 0;
        g_attempts = 0;
        g_refuse = false;
        // TearDown sets this back to null, so the maker does not stay registered for later tests.
        CreatureCreation::Set(&MakeWolf);
        Config* config = Config::Instance();
        config->daytime = 60.0f;
        config->nighttime = 30.0f;
        // The 100 seconds are 60 + 30 + 2 * 5: the rise and fall time counts twice.
        config->risefalltime = 5.0f; // a day of 100 seconds
        dwarf = AIManager::Instance()->SpawnWorker(CellPos{4, 5}, false);
        // 40 of 50 is the share 0.8, which the night test finds again on the werewolf as 200 of
        // 250.
        dwarf->SetHealth(40.0f, 50.0f);
    }
    void TearDown() override
    {
        CreatureCreation::Set(nullptr);
        HeroTest::TearDown();
    }
    template <class T>
    T* Attach(std::vector<std::pair<const char*, const char*>> params)
    {
        // The parameters go in before the behaviour is attached and woken, so they are present
        // whichever of the two steps reads them.
        auto* behaviour = new T();
        for (const auto& [key, value] : params)
            behaviour->GetParams().Get(HashString(key)) = value;
        dwarf->AddComponent(behaviour);
        Wake(behaviour);
        return behaviour;
    }
    // Searches anew at each call, so null after a change back means the werewolf is no longer
    // found from the dwarf.
    Battle* Wolf() const { return werewolf::FindWerewolfCreature(dwarf->GetTransform()); }
    // Updates the behaviour in frames of a tenth of a second.
    static void Run(GameBehaviour& behaviour, float seconds)
    {
        // The small margin keeps rounding in the summed steps from adding a frame to a short run:
        // 1.1 seconds gives 11 updates.
        for (float t = 0.0f; t < seconds - 1e-4f; t += 0.1f)
            behaviour.Update(0.1f);
    }

    Worker* dwarf = nullptr;
};
} // namespace

TEST_F(LycanthropyTest, TheInfectionGrowsByItsSpeedPerDayWithinZeroAndOne)
{
    auto* disease = Attach<LycanthropyBehaviour>({{"increment_speed", "0.1"}, {"spawn", "wolf"}});
    // Growth needs an infection to start from. If it began at zero, these 10 seconds would already
    // give 0.1 * 10 / 100 = 0.01.
    Run(*disease, 10.0f);
    EXPECT_FLOAT_EQ(disease->GetInfection(), 0.0f) << "a healthy dwarf stays healthy";
    EXPECT_FALSE(disease->IsInfected());

    disease->AddInfection(0.2f);
    EXPECT_TRUE(disease->IsInfected());
    Run(*disease, 100.0f);
    // One day of 100 seconds adds the speed once: 0.2 + 0.1 = 0.3. The tolerance covers the
    // rounding of about a thousand small steps.
    EXPECT_NEAR(disease->GetInfection(), 0.3f, 1e-3f);

    disease->AddInfection(5.0f);
    // 0.3 + 5 stops at 1, and the step of -7 below then stops at 0.
    EXPECT_FLOAT_EQ(disease->GetInfection(), 1.0f);
    disease->AddInfection(-7.0f);
    EXPECT_FLOAT_EQ(disease->GetInfection(), 0.0f);
}

TEST_F(LycanthropyTest, AFullyInfectedDwarfOutsideChangesAtNightAndBackAtDaybreak)
{
    auto* disease = Attach<LycanthropyBehaviour>({{"spawn", "wolf"}});
    disease->AddInfection(1.0f);
    Run(*disease, 6.0f);
    EXPECT_EQ(g_created, 0) << "no night, no change";

    // The event only marks the night as pending; the roll is made later, in Update.
    SendGlobalEvent(HashString("NightHasCome"));
    EXPECT_TRUE(disease->IsNightPending());
    float waited = 0.0f;
    // The limit of 6 seconds ends the loop if the roll is never made, so the test fails instead of
    // hanging.
    while (disease->IsNightPending() && waited < 6.0f)
    {
        disease->Update(0.1f);
        waited += 0.1f;
    }
    EXPECT_FALSE(disease->IsNightPending()) << "the night's roll is made within 5 seconds";
    EXPECT_EQ(Wolf(), nullptr) << "the change comes a second after its effect";
    Run(*disease, 1.1f);
    Battle* wolf = Wolf();
    ASSERT_NE(wolf, nullptr);
    EXPECT_FLOAT_EQ(wolf->GetMaxHealth(), 250.0f);
    // The werewolf takes over the dwarf's share of health: 0.8 * 250 = 200.
    EXPECT_FLOAT_EQ(wolf->GetEnemyBase()->GetHealth(), 200.0f);
    EXPECT_FALSE(dwarf->IsCreatureActive());

    // At daybreak the dwarf comes back with the werewolf's share 0.8 less the penalty 0.3.
    SendGlobalEvent(HashString("DayHasCome"));
    Run(*disease, 1.1f);
    EXPECT_EQ(Wolf(), nullptr);
    EXPECT_TRUE(dwarf->IsCreatureActive());
    // (0.8 - 0.3) * 50 = 25.
    EXPECT_FLOAT_EQ(dwarf->GetHealth(), 25.0f);
    EXPECT_EQ(g_created, 1) << "one roll a night";
}

TEST_F(LycanthropyTest, TurningBackGivesTheWerewolfsShareLessThePenaltyButNotBelowTheLeast)
{
    struct Case
    {
        float share;
        float health;
    };
    // With a maximum of 50, a share of 1 gives (1 - 0.3) * 50 = 35 and 0.5 gives 10. For 0.2 and 0
    // the difference is negative, so the least health of 5 applies.
    const Case cases[] = {{1.0f, 35.0f}, {0.5f, 10.0f}, {0.2f, 5.0f}, {0.0f, 5.0f}};
    werewolf::Settings settings;
    settings.kind = "wolf";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.share);
        dwarf->SetHealth(40.0f, 50.0f);
        // Spawn and TransformBack are called directly, with no behaviour in between, so no delay
        // has to run.
        Battle* wolf = werewolf::Spawn(settings, dwarf->GetTransform(), dwarf);
        ASSERT_NE(wolf, nullptr);
        wolf->SetHealth(250.0f * c.share);
        wolf->SetCurrentHealth(250.0f * c.share);
        werewolf::TransformBack(settings, dwarf->GetTransform(), dwarf);
        EXPECT_FLOAT_EQ(dwarf->GetHealth(), c.health);
        EXPECT_EQ(Wolf(), nullptr);
    }
}

TEST_F(LycanthropyTest, CuringToExactlyZeroTurnsTheDwarfBackAndALittleLeftDoesNot)
{
    auto* disease = Attach<LycanthropyBehaviour>({{"spawn", "wolf"}});
    disease->AddInfection(1.0f);
    // Starts the change directly, without a night or its roll.
    disease->StartTransformation();
    Run(*disease, 1.1f);
    ASSERT_NE(Wolf(), nullptr);

    // This leaves about 0.01, which still counts as infected, so the werewolf stays.
    disease->AddInfection(-0.99f);
    Run(*disease, 1.1f);
    EXPECT_NE(Wolf(), nullptr);
    disease->AddInfection(-0.01f);
    Run(*disease, 1.1f);
    EXPECT_EQ(Wolf(), nullptr);
    EXPECT_TRUE(dwarf->IsCreatureActive());
}

TEST_F(LycanthropyTest, ASleepingDwarfChangesOnlyOnceAwake)
{
    auto* disease = Attach<LycanthropyBehaviour>({{"spawn", "wolf"}});
    disease->AddInfection(1.0f);
    dwarf->SetStateRaw(AI::kStateSleeping);
    disease->StartTransformation();
    Run(*disease, 5.0f);
    EXPECT_EQ(Wolf(), nullptr);
    dwarf->SetStateRaw(AI::kStateStanding);
    // With the 5 seconds slept through, 11.2 seconds have passed: enough for the second try after
    // 10 and the one second between effect and change.
    Run(*disease, 6.2f);
    EXPECT_NE(Wolf(), nullptr) << "tried again 10 seconds later";
}

TEST_F(LycanthropyTest, TheWerewolfsDeathIsTheDwarfs)
{
    auto* disease = Attach<LycanthropyBehaviour>({{"spawn", "wolf"}});
    disease->AddInfection(1.0f);
    disease->StartTransformation();
    Run(*disease, 1.1f);
    Battle* wolf = Wolf();
    ASSERT_NE(wolf, nullptr);
    wolf->SetCurrentHealth(0.0f);
    // The behaviour notices the death in its own update, so one frame has to pass before the dwarf
    // is dead too.
    disease->Update(0.1f);
    EXPECT_EQ(dwarf->GetState(), AI::kStateDead);
    EXPECT_TRUE(dwarf->GetTransform()->GetChildren().empty());
}

TEST_F(LycanthropyTest, OnlyTheInfectionIsSavedAndAShortRecordIsRefused)
{
    auto* disease = Attach<LycanthropyBehaviour>({{"spawn", "wolf"}});
    disease->AddInfection(0.25f);
    // Sets the pending night before saving, so that the byte check shows it is not written.
    SendGlobalEvent(HashString("NightHasCome"));
    testsupport::MemoryByteStream stream;
    disease->SaveState(stream);
    // 0.25 as a four-byte float is 0x3E800000, stored with the lowest byte first.
    EXPECT_EQ(stream.Bytes(), (std::vector<uint8_t>{0x00, 0x00, 0x80, 0x3E}));

    LycanthropyBehaviour loaded;
    stream.Rewind();
    ASSERT_TRUE(loaded.LoadState(stream));
    EXPECT_FLOAT_EQ(loaded.GetInfection(), 0.25f);
    EXPECT_FALSE(loaded.IsNightPending());
    testsupport::MemoryByteStream shortRecord(std::vector<uint8_t>{0x00, 0x00});
    EXPECT_FALSE(loaded.LoadState(shortRecord));
}

TEST_F(LycanthropyTest, TheHeroChangesForAFightAndBackWhenItIsOver)
{
    auto* hero = Attach<HeroLycanthropyBehaviour>({{"spawn", "wolf"}, {"return_duration", "2"}});
    hero->Update(0.1f);
    EXPECT_FALSE(hero->IsChanging());

    dwarf->SetActivity(Worker::kActivityFight);
    hero->Update(0.1f);
    EXPECT_TRUE(hero->IsChanging());
    // The timer starts somewhere from the given return_duration of 2 up to 5.
    EXPECT_GE(hero->GetReturnTimer(), 2.0f);
    EXPECT_LE(hero->GetReturnTimer(), 5.0f);
    hero->Update(0.1f);
    hero->Update(0.1f);
    Battle* wolf = Wolf();
    ASSERT_NE(wolf, nullptr) << "0.2 seconds after the effect";
    EXPECT_FALSE(hero->IsChanging());
    EXPECT_FALSE(dwarf->IsCreatureActive());
    EXPECT_EQ(g_created, 1);
    dwarf->SetActivity(0); // the dwarf's own fight ended with the change

    // The werewolf fights on: no change back however long it takes.
    wolf->SetActivity(Worker::kActivityFight);
    // Six seconds is longer than the longest timer of 5, so only the werewolf's fight can be
    // holding back the change.
    Run(*hero, 6.0f);
    EXPECT_EQ(Wolf(), wolf);
    wolf->SetActivity(0);
    Run(*hero, 0.5f);
    EXPECT_EQ(Wolf(), nullptr);
    EXPECT_TRUE(dwarf->IsCreatureActive());
    EXPECT_FALSE(hero->IsChanging());
}

TEST_F(LycanthropyTest, AHeroWhoseWerewolfCannotBeMadeMayTryAgain)
{
    g_refuse = true;
    auto* hero = Attach<HeroLycanthropyBehaviour>({{"spawn", "wolf"}});
    dwarf->SetActivity(Worker::kActivityFight);
    // Each try takes a few frames, so one second has room for more than one.
    Run(*hero, 1.0f);
    EXPECT_EQ(Wolf(), nullptr);
    EXPECT_GE(g_attempts, 2) << "the guard is cleared when the change fails, so the fight tries again";
    g_refuse = false;
    // The dwarf's activity is still the fight, so the next try needs no new trigger.
    Run(*hero, 0.5f);
    EXPECT_NE(Wolf(), nullptr);
}

TEST_F(LycanthropyTest, TheHeroWerewolfKillsAnAnimalWithOneBiteAndHuntsWithFullSkill)
{
    auto* mob = new BaseMob();
    auto* bite = new HeroWerewolfAttackModifier();
    mob->AddComponent(bite);
    // The bite is attached first, because Awake is where it has to find its mob.
    bite->Awake();
    ASSERT_EQ(bite->GetMob(), mob);
    EXPECT_FLOAT_EQ(bite->GetSkillValue(Prop_hunter), 100.0f);
    EXPECT_FLOAT_EQ(bite->GetSkillValue(Prop_miner), 0.0f);
    EXPECT_FALSE(bite->OnDamage(nullptr, 5.0f, 0));

    auto* sheep = new Battle(String("sheep"), &world);
    // Both targets have the same low bits, 3, so only the category can make the bite treat them
    // differently.
    sheep->SetTypeCode(IEnemyBase::kCategoryAnimal | 3);
    auto* goblin = new Battle(String("goblin"), &world);
    goblin->SetTypeCode(IEnemyBase::kCategoryMonster | 3);
    EXPECT_FALSE(bite->Attack()) << "no target";
    mob->SetAttackTarget(goblin);
    EXPECT_FALSE(bite->Attack());
    EXPECT_FLOAT_EQ(goblin->GetDamageTaken(), 0.0f);
    mob->SetAttackTarget(sheep);
    EXPECT_TRUE(bite->Attack());
    EXPECT_FLOAT_EQ(sheep->GetDamageTaken(), 10000.0f);
}
