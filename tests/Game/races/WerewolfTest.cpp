// The werewolf: its identity and settings, its target choice, fleeing by the attacker's
// relation, its death without its dwarf, its name and kills, making room for a dwarf, and the
// portal passage with its fades.
#include "Source/Game/combat/MPortal.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/TaskBehaviour.h"
#include "tests/Game/races/WerewolfTestSupport.h"

#include <functional>
#include <string>

using namespace werewolftest;

namespace
{
// Runs werewolves beside the fixture's dwarf and checks what they decide about other creatures and
// how they depend on that dwarf. The transform's parent is the link to the dwarf: name, kill
// credit and life itself hang on it, so several tests detach it to see what is lost. Targets and
// attackers are recording creatures with a chosen type, relation and side. Flights and steps aside
// are read from the path requests they leave, while the portal test moves time forward through the
// werewolf's scheduler.
constexpr int32_t kMonster = 0x8C3E;

class WerewolfTest : public WerewolfWorldTest
{
};

TEST_F(WerewolfTest, ItPassesForADwarfOfTheColonyWithItsDwarfsName)
{
    Werewolf* wolf = MakeWerewolf(vec2i(5, 3));
    EXPECT_EQ(wolf->GetTypeCode(), 1);
    EXPECT_EQ(wolf->GetKind(), 8);
    EXPECT_EQ(wolf->GetSide(), 1);
    EXPECT_EQ(wolf->GetLayerMask(), 0x29);
    EXPECT_FLOAT_EQ(wolf->GetEscapeHealt(), 0.15f) << "0 gives the default";
    EXPECT_FLOAT_EQ(MakeWerewolf(vec2i(6, 3), nullptr, "werewolf_shy")->GetEscapeHealt(), 0.5f);
    EXPECT_EQ(wolf->GetName(), "Brannoc");

    // Its kills are its dwarf's.
    creaturetest::RecordingCreature* victim = Other(vec2i(9, 3), kMonster);
    // The score is read before the kill, so the checks measure the gain of one and don't depend on
    // the dwarf's starting score.
    const float before = dwarf->GetKillScore();
    wolf->OnKill(victim, 0);
    EXPECT_FLOAT_EQ(dwarf->GetKillScore(), before + 1.0f);

    // Without a parent: no name, no credit.
    Werewolf* stray = MakeWerewolf(vec2i(7, 3));
    // Detaching the transform is enough to make it a stray. The dwarf still exists, so the
    // unchanged score below shows that credit goes through the parent.
    stray->GetTransform()->SetParent(nullptr);
    EXPECT_EQ(stray->GetName(), "");
    stray->OnKill(victim, 0);
    EXPECT_FLOAT_EQ(dwarf->GetKillScore(), before + 1.0f);
}

TEST_F(WerewolfTest, TheRegistryMakesItWithItsSchedulerBehaviour)
{
    Battle* made = MonstersManager::Instance()->CreateCreature(String("werewolf"), vec2i(5, 3), false, nullptr);
    auto* wolf = dynamic_cast<Werewolf*>(made);
    ASSERT_NE(wolf, nullptr);
    // The new object is flushed from the pending list and woken by hand, after which its scheduler
    // behaviour must be there, owned by the werewolf and kept out of saves.
    m_objects->FlushPending();
    m_objects->AwakeObject(wolf);
    ASSERT_NE(wolf->GetTaskBehaviour(), nullptr);
    EXPECT_EQ(wolf->GetTaskBehaviour()->GetOwner(), wolf);
    EXPECT_FALSE(wolf->GetTaskBehaviour()->IsSaveable());
}

TEST_F(WerewolfTest, TargetsByRegistrationRelationDistanceAndSight)
{
    // One creature offered as a target. Creatures start out registered with the EnemyManager, and
    // the last field takes them off its active list.
    struct Candidate
    {
        vec2i cell;
        int32_t type;
        int32_t relation;
        int32_t side;
        bool unregister;
    };
    struct Case
    {
        const char* what;
        std::vector<Candidate> candidates;
        std::vector<vec2i> walls;
        // A position in the case's candidates, so two creatures in the same cell can still be told
        // apart.
        int expected; // index of the chosen candidate, -1 none
        bool inFlight = false;
    };
    const vec2i own(5, 3);
    // Side 1 is the werewolf's own. A registered monster is chosen even through a wall, while an
    // unregistered one needs a fighting relation and a free line of sight. A ghost counts at 2
    // cells but not at 3. In the last two cases registration is worth 20 squared cells: at equal
    // distance the registered one wins, but at 5 cells it is 25 behind one in the werewolf's own
    // cell, more than 20, and loses.
    const Case cases[] = {
        {"a registered monster", {{vec2i(8, 3), kMonster, 2, 2, false}}, {}, 0},
        {"a registered monster out of sight and reach", {{vec2i(15, 3), kMonster, 2, 2, false}}, {vec2i(10, 3)}, 0},
        {"a registered monster while it is carried in flight", {{vec2i(8, 3), kMonster, 2, 2, false}}, {}, -1, true},
        {"an unregistered harmless creature", {{vec2i(6, 3), kMonster, 8, 2, true}}, {}, -1},
        {"an unregistered neutral creature", {{vec2i(6, 3), kMonster, 4, 2, true}}, {}, -1},
        {"an unregistered fighter in sight", {{vec2i(7, 3), kMonster, 2, 2, true}}, {}, 0},
        {"an unregistered fighter behind a wall", {{vec2i(8, 3), kMonster, 2, 2, true}}, {vec2i(7, 3)}, -1},
        {"an unregistered fighter in its own cell", {{own, kMonster, 2, 2, true}}, {vec2i(6, 3), vec2i(4, 3)}, 0},
        {"a near ghost", {{vec2i(7, 3), Werewolf::kTypeGhost, 2, 2, false}}, {}, 0},
        {"a far ghost", {{vec2i(8, 3), Werewolf::kTypeGhost, 2, 2, false}}, {}, -1},
        {"the colony's side", {{vec2i(6, 3), kMonster, 2, 1, false}}, {}, -1},
        {"no attackable category", {{vec2i(6, 3), 0x4001, 2, 2, false}}, {}, -1},
        {"another player's dwarf", {{vec2i(6, 3), 41, 2, 2, false}}, {}, -1},
        {"registered beats an unregistered one up to 20 squared cells nearer",
         {{vec2i(5 + 4, 3), kMonster, 2, 2, true}, {vec2i(5 + 4, 3), kMonster, 2, 2, false}},
         {},
         1},
        {"an unregistered one more than 20 squared cells nearer wins",
         {{own, kMonster, 2, 2, true}, {vec2i(5 + 5, 3), kMonster, 2, 2, false}},
         {},
         0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The map is painted anew for each case, so walls from the case before don't block a line
        // of sight.
        Paint({"....................", "....................", "....................", "....................",
               "####################"});
        for (const vec2i& wall : c.walls)
            world.GetCell(wall.x, wall.y)->front = Index("rock");
        Werewolf* wolf = MakeWerewolf(own);
        wolf->SetInFlight(c.inFlight);
        std::vector<IEnemyBase*> made;
        for (const Candidate& candidate : c.candidates)
        {
            creaturetest::RecordingCreature* other =
                Other(candidate.cell, candidate.type, candidate.relation, candidate.side);
            // Taken off the list only after it is made, so the creature stands in the world but is
            // no longer listed as active.
            if (candidate.unregister)
                EnemyManager::Instance()->RemoveActive(other);
            made.push_back(other);
        }
        IEnemyBase* found = wolf->FindTarget();
        EXPECT_EQ(found, c.expected < 0 ? nullptr : made[static_cast<size_t>(c.expected)]);
        // Everything made for the case has to go, since a creature left behind could be chosen as
        // the target of the next one.
        for (IEnemyBase* other : made)
            if (auto* object = dynamic_cast<GameObject*>(other))
            {
                EnemyManager::Instance()->AddActive(other);
                other->SetAlive(false);
                GameObject::Destroy(object);
            }
        // The werewolf is detached before it is destroyed, because the same dwarf is the parent in
        // every case.
        wolf->GetTransform()->SetParent(nullptr);
        GameObject::Destroy(wolf);
        // A frame of zero length lets the manager deal with the destroyed objects before the next
        // case fills the same cells.
        m_objects->Update(0.0f);
    }
}

TEST_F(WerewolfTest, OnlyAFighterMakesABadlyHurtWerewolfFlee)
{
    Werewolf* wolf = MakeWerewolf(vec2i(5, 3));
    creaturetest::RecordingCreature* fighter = Other(vec2i(6, 3), kMonster, IEnemyBase::kHostile);
    creaturetest::RecordingCreature* animal = Other(vec2i(6, 3), 0x4C01, IEnemyBase::kHarmless);
    // The default threshold is 0.15 of maximum health: at 0.14 it flees from a fighter and won't
    // engage it, at 0.16 it stays. The harmless animal doesn't drive it off even at 0.14.
    wolf->SetHealth(0.14f * wolf->GetMaxHealth());
    EXPECT_TRUE(wolf->ShouldFlee(fighter));
    EXPECT_FALSE(wolf->ShouldEngage(fighter));
    EXPECT_FALSE(wolf->ShouldFlee(animal));
    wolf->SetHealth(0.16f * wolf->GetMaxHealth());
    EXPECT_FALSE(wolf->ShouldFlee(fighter));

    wolf->SetHealth(0.1f * wolf->GetMaxHealth());
    // A target is set first to show that the flight drops it; the werewolf then waits for the one
    // path it asked for.
    wolf->SetAttackTarget(fighter);
    wolf->Flee(fighter);
    EXPECT_EQ(wolf->GetAttackTarget(), nullptr);
    EXPECT_EQ(wolf->GetActivity(), AI::kActivityFleeing);
    EXPECT_EQ(wolf->GetState(), AI::kStateWaitingForPath);
    EXPECT_EQ(wolf->GetRequests().size(), 1u);
    // A second flight while fleeing asks for nothing more.
    wolf->Flee(fighter);
    EXPECT_EQ(wolf->GetRequests().size(), 1u);
}

TEST_F(WerewolfTest, ItDiesOnTheFrameAfterItsDwarfIsGone)
{
    Werewolf* wolf = MakeWerewolf(vec2i(5, 3));
    // A frame with the dwarf still attached comes first, which shows that the death below is
    // caused by the missing parent and not by the update itself.
    wolf->Update(0.05f);
    EXPECT_NE(wolf->GetState(), AI::kStateDead);
    wolf->GetTransform()->SetParent(nullptr);
    wolf->Update(0.05f);
    EXPECT_EQ(wolf->GetState(), AI::kStateDead);
    // Its scheduler behaviour is gone as well, so no delayed task can run on the dead werewolf.
    EXPECT_EQ(wolf->GetTaskBehaviour(), nullptr);
}

TEST_F(WerewolfTest, AWerewolfStandingOnAnIdleDwarfStepsAsideOnceInThreeSeconds)
{
    Werewolf* wolf = MakeWerewolf(dwarf->GetCell());
    dwarf->SetState(AI::kStateStanding);
    wolf->SetState(AI::kStateStanding);
    wolf->SetStandingTime(0.1f);
    // The time step is 0, so the frame adds nothing to the standing time set by hand, and the
    // cooldown checked later still has its full value.
    wolf->Update(0.0f);
    EXPECT_EQ(wolf->GetActivity(), AI::kActivityNone) << "not before 0.2 s";
    wolf->SetStandingTime(0.5f);
    wolf->Update(0.0f);

    // Stepping aside uses the escaping activity, whereas a flight from an attacker uses the
    // fleeing one.
    EXPECT_EQ(wolf->GetActivity(), AI::kActivityEscaping);
    EXPECT_FLOAT_EQ(wolf->GetStepAsideCooldown(), Werewolf::kStepAsideCooldown);
    wolf->StepAside(dwarf);
    EXPECT_EQ(wolf->GetRequests().size(), 1u) << "the cooldown runs";
}

TEST_F(WerewolfTest, ThePortalPassageFadesOutAndArrivesASecondLater)
{
    Battle* made = MonstersManager::Instance()->CreateCreature(String("werewolf"), vec2i(5, 3), false, nullptr);
    auto* wolf = dynamic_cast<Werewolf*>(made);
    ASSERT_NE(wolf, nullptr);
    // The dwarf becomes the parent before the object is woken, since a werewolf without one dies
    // on its next frame.
    wolf->GetTransform()->SetParent(dwarf->GetTransform());
    m_objects->FlushPending();
    m_objects->AwakeObject(wolf);
    // Other tweens may already run, so the fade-out is counted as one more than before.
    const size_t tweens = wolf->Count();
    // The portal events are collected with a client present and the network mode set; old messages
    // are cleared so that only those of the passage are compared. Both settings are global and are
    // put back once the events have been read.
    NetworkHelper::SetHlkClientExists(true);
    NetworkHelper::SetGameNetworkMode(2);
    NetworkHelper::GetSentMessages().clear();
    const vec2f entry = wolf->GetExactPosition();
    EXPECT_FALSE(wolf->HasPassedPortal());
    wolf->PassPortal(CellPos{14, 3});
    EXPECT_TRUE(wolf->HasPassedPortal());
    EXPECT_EQ(wolf->Count(), tweens + 1) << "the fade-out";
    // The other players see the portal's event where it went in and at the exit's centre.
    const float cell = wolf->CellSize();
    // Half a cell is added to each coordinate of the exit cell (14, 3), which gives its centre at
    // 14.5 and 3.5 cells.
    EXPECT_EQ(creaturetest::SentNetEvents(wolf->GetNetworkId()),
              (std::vector<creaturetest::NetEvent>{{IEnemyBase::kNetEventPortal, entry.x, entry.y},
                                                   {IEnemyBase::kNetEventPortal, 14.5f * cell, 3.5f * cell}}));
    NetworkHelper::SetHlkClientExists(false);
    NetworkHelper::SetGameNetworkMode(0);
    EXPECT_EQ(wolf->GetState(), AI::kStateTimedIdle);
    EXPECT_EQ(wolf->GetCell(), vec2i(5, 3));
    TaskBehaviour* scheduler = wolf->GetTaskBehaviour();
    ASSERT_NE(scheduler, nullptr);
    // Only the scheduler is moved forward. After 0.9 s the arrival is still pending and the cell
    // is the old one; another 0.2 s makes 1.1 s, past the one second, and the werewolf is at the
    // exit.
    scheduler->Update(0.9f);
    EXPECT_EQ(wolf->GetCell(), vec2i(5, 3)) << "still on its way";
    scheduler->Update(0.2f);
    EXPECT_EQ(wolf->GetCell(), vec2i(14, 3)) << "at the exit";
}
} // namespace
