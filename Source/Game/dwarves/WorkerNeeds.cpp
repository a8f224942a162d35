// The dwarf's satiety step, hunger trigger, meal history and need lines.
#include "Source/Game/dwarves/WorkerNeeds.h"

#include "Source/Game/ai/Activities.h"
#include "Source/Game/dwarves/WorkerTypes.h"
#include "core/CoreServices.h"

#include <algorithm>
#include <cmath>

namespace
{
// A zero divisor read from data would make satiety infinite or undefined: it is skipped and
// said once per tuning key.
float SatietyStep(float dt, float secondsPerUnit, bool& warned, const char* key)
{
    if (secondsPerUnit != 0.0f)
        return dt / secondsPerUnit;
    if (!warned)
    {
        warned = true;
        CoreServices::Log(CoreServices::kWarning,
                          std::string("Tuning value '") + key + "' is 0: satiety does not fall in that state.");
    }
    return 0.0f;
}
} // namespace

// Health and satiety are worked on as local copies and handed to the host in one call, so it never
// receives the values between two steps.
void WorkerNeeds::UpdateSatiety(float dt, const SatietyTuning& tuning)
{
    // Being static, these flags are shared by all dwarves: a zero tuning value is logged once per
    // run of the program, not once per dwarf.
    static bool s_idleWarned = false;
    static bool s_runWarned = false;
    if (!m_host)
        return;
    const int32_t state = m_host->GetState();
    float satiety = m_host->GetSatiety();
    if (!m_host->IsSatietyFixed())
    {
        if (state == Activities::kStateStanding)
            satiety -= SatietyStep(dt, tuning.idleSecondsPerUnit, s_idleWarned, "satietydecrement");
        else if (state != Activities::kStateSleeping)
            satiety -= SatietyStep(dt, tuning.runSecondsPerUnit, s_runWarned, "satietydecrementrun");
    }
    const float maxHealth = m_host->GetMaxHealth();
    float health = m_host->GetHealth();
    // Tests the satiety already lowered above. The check for at least 1 also keeps the division
    // from a zero; with 4 seconds per point, a dt of 0.5 heals 0.125.
    if (state != Activities::kStateSleeping && satiety > kWellFed && health < maxHealth &&
        tuning.healRestoreSeconds >= 1)
        health += dt / static_cast<float>(tuning.healRestoreSeconds);
    if (health > maxHealth)
        health = maxHealth;
    if (satiety <= 0.0f)
    {
        // A flat cost, not scaled by dt. Refilling satiety right after makes it fall due once per
        // emptying instead of on every step.
        health -= 1.0f;
        satiety = kHungerLine;
    }
    // Equipment that regenerates health, relative to the maximum health, per minute.
    health += m_host->GetEquipmentRegenPerMinute() * dt / 60.0f;
    m_host->SetHealthAndSatiety(health, satiety);
    // Compared with the last reported values, not those of the previous step, so slow changes add
    // up: at 0.04 a step the third one reports.
    if (std::abs(health - m_reportedHealth) >= 0.1f || std::abs(satiety - m_reportedSatiety) >= 0.1f)
    {
        // The character panel reads the values on its next refresh.
        m_reportedHealth = health;
        m_reportedSatiety = satiety;
        m_host->ReportVitals();
    }
}

void WorkerNeeds::UpdateHunger()
{
    if (!m_host)
        return;
    const float satiety = m_host->GetSatiety();
    // Both comparisons with the line are strict: at exactly kHungerLine, where a refill leaves
    // satiety, the flag stays as it was.
    if (satiety < kHungerLine)
    {
        // The flag limits the search and the event to once per hunger spell; the eat command below
        // is repeated regardless of it.
        if (!m_host->IsHungerFlagged())
        {
            m_host->SetHungerFlag(true);
            if (!m_host->FindFood())
                m_host->RaiseTroubleEvent(WorkerTypes::kEventHungry);
        }
        const int32_t activity = m_host->GetActivity();
        if ((activity == Activities::kActivityNone || activity == Activities::kActivityChat) &&
            m_host->GetState() == Activities::kStateStanding)
            m_host->CommandEat(false);
    }
    else if (satiety > kHungerLine)
        m_host->SetHungerFlag(false);
}

int32_t WorkerNeeds::CountRecentMeals(const std::vector<int32_t>& history, int32_t resource)
{
    if (history.empty())
        return 0;
    if (resource == -1)
        resource = history.back();
    int32_t count = 0;
    // Stops at the first different meal, so 5, 7, 5, 5 counts 2 for resource 5, and a resource
    // that is not the newest counts 0.
    for (auto it = history.rbegin(); it != history.rend() && *it == resource; ++it)
        ++count;
    return count;
}

void WorkerNeeds::RecordMeal(std::vector<int32_t>& history, int32_t resource)
{
    history.push_back(resource);
    if (history.size() > kMealHistorySize)
        history.erase(history.begin());
}

float WorkerNeeds::MealGain(const std::vector<int32_t>& history, float value)
{
    if (history.empty())
        return value;
    // Variety: distinct foods back from the newest meal until one repeats.
    std::vector<int32_t> distinct;
    // For 1, 2, 3, 2 the walk takes 2 and 3, then stops at 1 only after adding it: three distinct
    // foods.
    for (auto it = history.rbegin(); it != history.rend(); ++it)
    {
        if (std::find(distinct.begin(), distinct.end(), *it) != distinct.end())
            break;
        distinct.push_back(*it);
    }
    // Four distinct foods turn a value of 10 into 12.
    if (distinct.size() >= 3)
        return value * (1.0f + 0.1f * static_cast<float>(distinct.size() - 2));
    // Monotony: the same food eaten right before this one.
    const int32_t before = CountRecentMeals(history, history.back()) - 1;
    // The newest meal is not counted in before: three equal meals in a row give 2, and a value of
    // 10 becomes 9.
    if (before >= 2)
        return value * (1.0f - 0.1f * static_cast<float>(before - 1));
    return value;
}

void WorkerNeeds::AddMessage(const std::string& line, const std::string& name)
{
    std::string text = line;
    // Only the first "%1" is replaced; a line without one is recorded unchanged.
    const size_t at = text.find("%1");
    if (at != std::string::npos)
        text.replace(at, 2, name);
    messages.push_back(std::move(text));
}
