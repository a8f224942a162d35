// The needs object on its own, with a host of plain fields: the satiety step by state and at its
// limits, the hunger trigger, the meal history's variety and monotony gain and the need lines.
#include "Source/Game/ai/Activities.h"
#include "Source/Game/dwarves/WorkerNeeds.h"
#include "Source/Game/dwarves/WorkerTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Answers the needs object from public fields and records what it asks for, so a test sets the
// fields, runs one update and reads the effect back. The defaults describe an idle dwarf at half
// health with satiety 10 of 20, unflagged for hunger and with food within reach.
class NeedsHost final : public WorkerNeeds::IHost
{
public:
    int32_t state = Activities::kStateStanding;
    int32_t activity = Activities::kActivityNone;
    float health = 50.0f;
    float maxHealth = 100.0f;
    float satiety = 10.0f;
    bool fixed = false;
    float regen = 0.0f;
    bool hungry = false;
    // The answer FindFood gives; false makes the search fail, which is what leads to the hungry
    // event.
    bool food = true;
    int32_t searches = 0;
    // Holds the forced flag of each order, so the size tells how many meals were ordered and the
    // values tell how.
    std::vector<bool> eatOrders;
    std::vector<int32_t> events;
    int32_t reports = 0;

    int32_t GetState() const override { return state; }
    int32_t GetActivity() const override { return activity; }
    float GetHealth() const override { return health; }
    float GetMaxHealth() const override { return maxHealth; }
    float GetSatiety() const override { return satiety; }
    float GetMaxSatiety() const override { return 20.0f; }
    // Stores both values unclamped, so a cap or a reset seen in a test comes from WorkerNeeds and
    // not from the host.
    void SetHealthAndSatiety(float h, float s) override
    {
        health = h;
        satiety = s;
    }
    void ReportVitals() override { ++reports; }
    bool IsSatietyFixed() const override { return fixed; }
    float GetEquipmentRegenPerMinute() const override { return regen; }
    bool IsHungerFlagged() const override { return hungry; }
    void SetHungerFlag(bool on) override { hungry = on; }
    bool FindFood() override
    {
        ++searches;
        return food;
    }
    // Accepts the order but leaves state and activity alone. The dwarf therefore still counts as
    // idle on the next update and is ordered to eat again.
    bool CommandEat(bool forced) override
    {
        eatOrders.push_back(forced);
        return true;
    }
    void RaiseTroubleEvent(int32_t kind) override { events.push_back(kind); }
};

struct NeedsFixture
{
    // Declared before the needs object, which is given its address, so the host is built first and
    // destroyed last.
    NeedsHost host;
    WorkerNeeds needs;
    NeedsFixture() { needs.SetHost(&host); }
};

// One unit per 10 idle seconds, per 5 seconds in any other waking state; a point of health per
// 20 well-fed seconds.
constexpr WorkerNeeds::SatietyTuning kTuning{10.0f, 5.0f, 20};
} // namespace

TEST(WorkerNeedsHost, SatietyFallsByStateAndNotWhileAsleepOrFixed)
{
    struct Row
    {
        const char* what;
        int32_t state;
        bool fixed;
        float satiety;
    };
    // Each row runs 10 seconds from satiety 10: idle loses 10/10 = 1, walking and climbing lose
    // 10/5 = 2.
    const std::vector<Row> rows{
        {"idle", Activities::kStateStanding, false, 9.0f},
        {"walking", Activities::kStateWalking, false, 8.0f},
        {"climbing", Activities::kStateClimbing, false, 8.0f},
        {"asleep", Activities::kStateSleeping, false, 10.0f},
        {"fixed by a limitation", Activities::kStateWalking, true, 10.0f},
    };
    for (const Row& row : rows)
    {
        NeedsFixture f;
        f.host.state = row.state;
        f.host.fixed = row.fixed;
        // Full health leaves the well-fed healing nothing to add, so the step moves satiety alone.
        f.host.health = f.host.maxHealth;
        f.needs.UpdateSatiety(10.0f, kTuning);
        EXPECT_FLOAT_EQ(f.host.satiety, row.satiety) << row.what;
    }

    NeedsFixture zero;
    // The tuning values are seconds per point, so a zero gives no usable rate and has to switch
    // its effect off.
    zero.needs.UpdateSatiety(10.0f, WorkerNeeds::SatietyTuning{0.0f, 0.0f, 0});
    EXPECT_FLOAT_EQ(zero.host.satiety, 10.0f) << "a zero tuning value leaves satiety as it is";
    EXPECT_FLOAT_EQ(zero.host.health, 50.0f) << "no healing below one second per point";
}

TEST(WorkerNeedsHost, AWellFedDwarfHealsAndRunningOutCostsOneHealth)
{
    NeedsFixture fed;
    // Two seconds at 20 seconds per point give 2/20 = 0.1 health.
    fed.needs.UpdateSatiety(2.0f, kTuning);
    EXPECT_FLOAT_EQ(fed.host.health, 50.1f);
    // Another 0.1 would reach 100.09, past the maximum.
    fed.host.health = 99.99f;
    fed.needs.UpdateSatiety(2.0f, kTuning);
    EXPECT_FLOAT_EQ(fed.host.health, 100.0f) << "healing stops at the maximum";

    NeedsFixture hungry;
    // Healing needs satiety above this line. The dwarf starts exactly on it, and the step itself
    // takes another 0.2.
    hungry.host.satiety = WorkerNeeds::kWellFed;
    hungry.needs.UpdateSatiety(2.0f, kTuning);
    EXPECT_FLOAT_EQ(hungry.host.health, 50.0f) << "at the well-fed line the dwarf does not heal";

    NeedsFixture asleep;
    asleep.host.state = Activities::kStateSleeping;
    asleep.needs.UpdateSatiety(2.0f, kTuning);
    EXPECT_FLOAT_EQ(asleep.host.health, 50.0f) << "sleep heals by the bed, not by the stomach";

    NeedsFixture starving;
    // Ten idle seconds cost 1, more than the 0.5 left. Running out takes one health and puts
    // satiety back on the hunger line instead of leaving it at or below zero.
    starving.host.satiety = 0.5f;
    starving.needs.UpdateSatiety(10.0f, kTuning);
    EXPECT_FLOAT_EQ(starving.host.health, 49.0f);
    EXPECT_FLOAT_EQ(starving.host.satiety, WorkerNeeds::kHungerLine);

    NeedsFixture regenerating;
    // Starting at the maximum rules out healing by food, so the gain is the equipment's alone: 6 a
    // minute for 30 seconds is 3. Satiety falls by 30/10 = 3 in the same step.
    regenerating.host.health = regenerating.host.maxHealth;
    regenerating.host.regen = 6.0f;
    regenerating.needs.UpdateSatiety(30.0f, kTuning);
    EXPECT_FLOAT_EQ(regenerating.host.health, 103.0f) << "the equipment's regeneration is not capped";
    EXPECT_FLOAT_EQ(regenerating.needs.GetReportedHealth(), 103.0f);
    EXPECT_FLOAT_EQ(regenerating.needs.GetReportedSatiety(), 7.0f);
}

TEST(WorkerNeedsHost, OnlyAMoveOfATenthOrMoreIsReported)
{
    // An idle dwarf below the well-fed line loses 1/16 of satiety in 0.625 s and does not heal.
    NeedsFixture f;
    // Satiety goes 3.9375, 3.875, 3.8125. The comparison is with the last reported value, not the
    // previous step, so small moves add up until they are reported.
    f.host.satiety = 4.0f;
    f.needs.UpdateSatiety(0.625f, kTuning);
    EXPECT_EQ(f.host.reports, 1) << "the first step moves both from the unreported zeros";
    f.needs.UpdateSatiety(0.625f, kTuning);
    EXPECT_EQ(f.host.reports, 1) << "1/16 since the last report stays unreported";
    f.needs.UpdateSatiety(0.625f, kTuning);
    EXPECT_EQ(f.host.reports, 2) << "1/8 since the last report is reported";
    EXPECT_FLOAT_EQ(f.needs.GetReportedSatiety(), 3.8125f);
}

TEST(WorkerNeedsHost, TheHungerTriggerLooksForFoodOnceAndSendsAnIdleDwarfToEat)
{
    NeedsFixture f;
    // Below the hunger line, so the first update raises the flag. That flag keeps the second
    // update from searching and raising the event again, while the eat order is repeated.
    f.host.satiety = 2.0f;
    f.host.food = false;
    f.needs.UpdateHunger();
    f.needs.UpdateHunger();
    EXPECT_TRUE(f.host.hungry);
    EXPECT_EQ(f.host.searches, 1) << "only the first hungry frame looks for food";
    EXPECT_EQ(f.host.events, (std::vector<int32_t>{WorkerTypes::kEventHungry}));
    EXPECT_EQ(f.host.eatOrders, (std::vector<bool>{false, false})) << "every idle frame orders a meal";

    struct Row
    {
        const char* what;
        int32_t state;
        int32_t activity;
        bool eats;
    };
    // A meal is ordered for a standing dwarf that has no activity or is chatting; walking or
    // digging holds the order back.
    const std::vector<Row> rows{
        {"chatting", Activities::kStateStanding, Activities::kActivityChat, true},
        {"walking", Activities::kStateWalking, Activities::kActivityNone, false},
        {"at work", Activities::kStateStanding, Activities::kActivityDig, false},
    };
    for (const Row& row : rows)
    {
        NeedsFixture g;
        g.host.satiety = 2.0f;
        g.host.state = row.state;
        g.host.activity = row.activity;
        g.needs.UpdateHunger();
        EXPECT_EQ(g.host.eatOrders.size(), row.eats ? 1u : 0u) << row.what;
        EXPECT_TRUE(g.host.events.empty()) << "food was found";
    }

    // This dwarf still carries the flag from the first two updates. Reaching the line does not
    // clear it, rising above it does.
    f.host.satiety = WorkerNeeds::kHungerLine;
    f.needs.UpdateHunger();
    EXPECT_TRUE(f.host.hungry) << "at the line nothing changes";
    f.host.satiety = 3.5f;
    f.needs.UpdateHunger();
    EXPECT_FALSE(f.host.hungry);
}

TEST(WorkerNeedsHost, AMealGainsByVarietyAndLosesByMonotony)
{
    struct Row
    {
        std::vector<int32_t> history;
        float gain;
    };
    // The last entry is the meal being eaten. Each distinct food past two adds a tenth, so five
    // kinds give 10 * 1.3 = 13. Each repeat past two in the closing run takes a tenth, so five
    // alike give 10 * 0.7 = 7. In the last row the run of three counts although another food came
    // before it.
    const std::vector<Row> rows{
        {{}, 10.0f},           {{1}, 10.0f},    {{1, 2}, 10.0f},   {{1, 2, 3}, 11.0f},      {{5, 1, 2, 3, 4}, 13.0f},
        {{1, 2, 3, 1}, 11.0f}, {{1, 1}, 10.0f}, {{1, 1, 1}, 9.0f}, {{1, 1, 1, 1, 1}, 7.0f}, {{2, 1, 1, 1}, 9.0f},
    };
    for (const Row& row : rows)
        EXPECT_FLOAT_EQ(WorkerNeeds::MealGain(row.history, 10.0f), row.gain) << ::testing::PrintToString(row.history);

    std::vector<int32_t> history;
    // Meals 0 to 24 are recorded in order; with 5 at the front, the newest twenty remain.
    for (int32_t meal = 0; meal < 25; ++meal)
        WorkerNeeds::RecordMeal(history, meal);
    ASSERT_EQ(history.size(), WorkerNeeds::kMealHistorySize);
    EXPECT_EQ(history.front(), 5) << "the oldest meals are forgotten";
    // With -1 the run at the end is counted whatever its food, here two sevens. A named food
    // counts only if the history ends with it, so 4 gives 0.
    EXPECT_EQ(WorkerNeeds::CountRecentMeals({4, 7, 7}, -1), 2);
    EXPECT_EQ(WorkerNeeds::CountRecentMeals({4, 7, 7}, 4), 0);
    EXPECT_EQ(WorkerNeeds::CountRecentMeals({}, -1), 0);
}

TEST(WorkerNeedsHost, ANeedLineNamesTheDwarf)
{
    // No host is set, as adding a line works from its arguments: the name replaces %1, and a text
    // without the mark is kept unchanged.
    WorkerNeeds needs;
    needs.AddMessage("%1: Can`t go eat: No food.", "Borin");
    needs.AddMessage("No valid house.", "Borin");
    EXPECT_EQ(needs.messages, (std::vector<std::string>{"Borin: Can`t go eat: No food.", "No valid house."}));
}
