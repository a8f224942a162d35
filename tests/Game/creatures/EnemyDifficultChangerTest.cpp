// The difficulty changer: the owner's (or its first behaviour's) health and attack scaled by the
// running game's row, nothing outside the table, and the changer gone in every case.
#include "Source/Game/creatures/EnemyDifficultChanger.h"
#include "Source/Game/combat/HasDamage.h"
#include "Source/Game/combat/HasHealt.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/saves/GameSaveHeader.h"
#include "Source/Game/world/LevelConfig.h"

#include <gtest/gtest.h>

namespace
{
// The tests give an owner known health and damage, attach a changer and check what its Awake made
// of them. Awake takes the table row for the difficulty in the running game's header, scales the
// owner or a behaviour that carries the health, and marks the changer for removal. The difficulty
// and the owner's values must therefore be set before Attach, which calls Awake at once. This
// class carries both values on the owner itself.
class Sturdy : public GameObject, public HasHealt, public HasDamage
{
public:
    Sturdy() : GameObject(true, false) {}
};
// Carries health as a component, for an owner that has none of its own.
class Armour : public GameBehaviour, public HasHealt
{
};

class EnemyDifficultChangerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager = new GameObjectManager();
        // In each row the first number scales the attack and the second the health: row 2 turns
        // damage 4 into 8 and health 10 into 30.
        MonstersManager::Instance()->SetDifficultyTable({{0.5f, 0.5f}, {1.0f, 1.0f}, {2.0f, 3.0f}});
        level = LevelConfig::Instance();
    }
    void TearDown() override
    {
        MonstersManager::ReleaseInstance();
        LevelConfig::ReleaseInstance();
        delete manager;
    }
    void SetDifficulty(int32_t difficulty)
    {
        if (!level->GetHeader())
            GTEST_SKIP() << "no header";
        level->GetHeader()->difficulty = difficulty;
    }
    // The changer is added before Awake because Awake works on its owner.
    static EnemyDifficultChanger* Attach(GameObject& owner)
    {
        auto* changer =
            static_cast<EnemyDifficultChanger*>(GameBehaviourFactory::Instance()->Create("EnemyDifficultChanger"));
        owner.AddComponent(changer);
        changer->Awake();
        return changer;
    }

    GameObjectManager* manager = nullptr;
    LevelConfig* level = nullptr;
};
} // namespace

TEST_F(EnemyDifficultChangerTest, TheRowScalesHealthToFullAndTheAttackInsideTheTableOnly)
{
    struct Case
    {
        int32_t difficulty;
        float maxHealth;
        float damage;
    };
    // Three rows make 0 to 2 valid. Inside the table the current health is filled to the new
    // maximum, so 3 becomes 30 in row 2; for 3 and -1 it stays 3.
    for (const Case& c : {Case{2, 30.0f, 8.0f}, Case{0, 5.0f, 2.0f}, Case{3, 10.0f, 4.0f}, Case{-1, 10.0f, 4.0f}})
    {
        SCOPED_TRACE(c.difficulty);
        SetDifficulty(c.difficulty);
        Sturdy owner;
        owner.SetMaxHealtValue(10.0f);
        owner.SetHealtValue(3.0f);
        owner.SetDamageValue(4.0f);
        EnemyDifficultChanger* changer = Attach(owner);
        EXPECT_FLOAT_EQ(owner.GetMaxHealtValue(), c.maxHealth);
        EXPECT_FLOAT_EQ(owner.GetHealtValue(), c.difficulty == 3 || c.difficulty < 0 ? 3.0f : c.maxHealth);
        EXPECT_FLOAT_EQ(owner.GetDamageValue(), c.damage);
        EXPECT_TRUE(changer->IsDestroyPending()) << "it removes itself in every case";
    }
}

TEST_F(EnemyDifficultChangerTest, ABehaviourCarriesTheHealthWhenTheOwnerHasNone)
{
    SetDifficulty(2);
    GameObject plain(true, false);
    auto* armour = new Armour();
    plain.AddComponent(armour);
    // Only the maximum is set; row 2 takes it from 4 to 12, and the current health must follow.
    armour->SetMaxHealtValue(4.0f);
    EnemyDifficultChanger* changer = Attach(plain);
    EXPECT_FLOAT_EQ(armour->GetMaxHealtValue(), 12.0f);
    EXPECT_FLOAT_EQ(armour->GetHealtValue(), 12.0f);
    EXPECT_TRUE(changer->IsDestroyPending());

    GameObject bare(true, false);
    EXPECT_TRUE(Attach(bare)->IsDestroyPending()) << "nothing to scale, still gone";
}
