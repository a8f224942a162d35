// The dwarf's hunger: satiety falling with time and what running out of it costs, the hunger
// trigger, the go-eat command, the choice of a food item lying at a table, the meal with its
// variety bonus and monotony refusal, and the frame step that runs every need in order.
#include "Source/Game/dwarves/Worker.h"

#include "Source/Game/ai/PathMaker.h"
#include "Source/Game/dwarves/IWorkerEvents.h"
#include "Source/Game/dwarves/LimitationBehaviour.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/world/BlocksManager.h"
#include "Source/Game/world/World.h"
#include "core/Config.h"
#include "core/CoreServices.h"
#include "core/PropertyEnum.h"

#include <algorithm>
#include <string>

namespace
{
// Below this satiety a dwarf is hungry; a meal that ends in an empty stomach gives it back.
constexpr float kHungerLine = 3.0f;
// At most this many meals are remembered.
constexpr size_t kMealHistorySize = 20;
// A dwarf eats on until its satiety is this close to the maximum (or 8 while another is hungry).
constexpr float kFullMargin = 0.3f;
constexpr float kFullWhileOthersHungry = 8.0f;

// The movement state in which the dwarf eats what it reached.
constexpr int32_t kStateMeal = 26;
// The particle effect of a food with an aura: its life and end time in seconds.
constexpr float kMealAuraLife = 4.0f;
constexpr float kMealAuraEnd = 5.0f;
// The eating sound; a name of our own.
constexpr const char* kEatSound = "dwarf_eat";

World* MealWorldOf(const Worker& dwarf) { return dwarf.GetWorld() ? dwarf.GetWorld() : CurrentWorld; }

bool IsFood(int32_t resource)
{
    return VoduvResource::Get(resource) && VoduvResource::ApplicationIs(resource, VoduvResource::kAppFood);
}

float FoodSatiety(const VoduvResource& food, float base)
{
    return food.properties.GetFloat(static_cast<PropertyEnum>(Prop_satiety), base, 0.0f);
}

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

std::string ReplaceDwarfName(std::string text, const std::string& name)
{
    const size_t at = text.find("%1");
    if (at != std::string::npos)
        text.replace(at, 2, name);
    return text;
}
} // namespace

bool Worker::IsCellOnScreen() const
{
    if (s_screenOverride >= 0)
        return s_screenOverride != 0;
    return Frustum::Instance()->IsCellVisible(GetOccupiedCell());
}

// Tells the player a need cannot be met: wishes dropped, the line and the speech key.
void Worker::ReportNeed(const char* message, const char* speech)
{
    RemoveWishes(true);
    if (message)
        m_needs.messages.push_back(ReplaceDwarfName(message, GetTitle().c_str()));
    Say(speech);
}

// Hunger. Satiety is the creature base's reserve, its maximum the base's
// "params/satiety". One frame of the needs: satiety and health, sleeping, the hunger trigger,
// the idle checks and the wishes, in that order.
void Worker::UpdateNeeds(float dt)
{
    // The "thinking" wish lasts while the dwarf waits for the searches of a job or a click path.
    if (GetActivity() != kActivityWalkToJob && !IsClickPathPending() && !m_record.wishes.empty())
        RemoveWish(GetNeedWish("thinking"));
    UpdateSatiety(dt);
    UpdateSleepHealth(dt);
    if (!IsOutOfPlay())
    {
        UpdateHunger();
        UpdateLowHealthEvent();
    }
    UpdateDrinkTrigger(dt);
    UpdateIdleChecks();
    UpdateWishesAndWater(dt);
}

// Satiety falls by the frame time over "satietydecrement" (idle) or "satietydecrementrun"
// (any state but idle and sleeping); a well-fed dwarf heals; running out of satiety costs 1
// health and gives 3 satiety back. A zero tuning value leaves satiety as it is (logged once).
void Worker::UpdateSatiety(float dt)
{
    static bool s_idleWarned = false;
    static bool s_runWarned = false;
    const Config& config = *Config::Instance();
    const LimitationBehaviour* limits = LimitationBehaviour::Find(this);
    const int32_t state = GetState();
    float satiety = GetSatietyReserve();
    if (!(limits && limits->noSatiety))
    {
        if (state == kStateStanding)
            satiety -= SatietyStep(dt, config.satietydecrement, s_idleWarned, "satietydecrement");
        else if (state != kStateSleeping)
            satiety -= SatietyStep(dt, config.satietydecrementrun, s_runWarned, "satietydecrementrun");
    }
    float health = m_health;
    if (state != kStateSleeping && satiety > 7.0f && health < m_maxHealth && config.healtrestoretime >= 1)
        health += dt / static_cast<float>(config.healtrestoretime);
    if (health > m_maxHealth)
        health = m_maxHealth;
    if (satiety <= 0.0f)
    {
        health -= 1.0f;
        satiety = kHungerLine;
    }
    // Equipment that regenerates health, relative to the maximum health, per minute.
    for (int32_t item : m_record.slotItems)
        if (const VoduvResource* equipped = VoduvResource::Get(item))
            if (equipped->HasProperty(Prop_regen_healt))
                health +=
                    equipped->properties.GetFloat(static_cast<PropertyEnum>(Prop_regen_healt), m_maxHealth, 0.0f) * dt /
                    60.0f;
    m_health = health;
    SetSatietyReserve(satiety);
    if (std::abs(health - m_record.reportedHealth) >= 0.1f || std::abs(satiety - m_record.reportedSatiety) >= 0.1f)
    {
        m_record.reportedHealth = health;
        m_record.reportedSatiety = satiety;
        if (IWorkerEvents* events = IWorkerEvents::Get())
            events->OnVitalsChanged(this);
    }
}

// Below 3 satiety: the first frame tests for food (a hungry event without any), every idle
// frame sends the dwarf to eat. Above 3 the hungry flag is cleared.
void Worker::UpdateHunger()
{
    const float satiety = GetSatietyReserve();
    if (satiety < kHungerLine)
    {
        if (!m_record.eventFlags[0])
        {
            m_record.eventFlags[0] = 1;
            if (!GoEat())
                RaiseTroubleEvent(kEventHungry);
        }
        const int32_t activity = GetActivity();
        if ((activity == kActivityNone || activity == kActivityChat) && GetState() == kStateStanding)
            CommandEat(false);
    }
    else if (satiety > kHungerLine)
        m_record.eventFlags[0] = 0;
}

// The go-eat command: refused while steered, while the eat cool-down runs (unless forced) and
// for a dwarf that neither eats nor drinks; otherwise the job is aborted and activity 26 starts.
bool Worker::CommandEat(bool forced)
{
    if (IsSteered() || (m_record.cooldowns[2] > 0.0f && !forced))
        return false;
    if (const LimitationBehaviour* limits = LimitationBehaviour::Find(this); limits && limits->noEatingOrDrinking)
        return false;
    m_record.cooldowns[2] = Config::Instance()->doagaintime;
    if (forced)
        for (const char* key : {"SpeechNoFood", "SpeechNoTable"})
            ForgetSpeechTime(key);
    AbortTask();
    Battle::SetActivity(kActivityEatItem);
    SetState(kStateStanding);
    return StartActivity();
}

// The item the dwarf walks to in order to eat or drink it; null when none.
DynamicEntity* Worker::GetClaimedItem() const { return dynamic_cast<DynamicEntity*>(m_record.foodItem.Get()); }

Worker* Worker::FindClaimant(const DynamicEntity* item)
{
    AIManager* manager = AIManager::InstanceIfExists();
    if (!item || !manager)
        return nullptr;
    for (Worker* worker : manager->GetWorkers())
        if (worker->GetClaimedItem() == item)
            return worker;
    return nullptr;
}

// The food item to eat: the first unclaimed food at rest on or next to a table cell that the
// meal history prefers; null (the dwarf complains) without a table or without food.
DynamicEntity* Worker::GoEat()
{
    World* world = MealWorldOf(*this);
    BlocksManager* blocks = BlocksManager::InstanceIfExists();
    std::vector<CellPos> tables;
    if (blocks && world)
    {
        blocks->CollectCellsWithProperty(Prop_table, tables);
        // Only tables the colony may use: not hidden, and on a biome level only at cells it may
        // act on. The multiplayer nearness test comes with the second network layer's colonies.
        const bool biome = GameSession::IsBiome();
        tables.erase(std::remove_if(tables.begin(), tables.end(),
                                    [world, biome](const CellPos& c) {
                                        return !world->IsInside(c) || world->IsCellHidden(c) ||
                                               (biome && !GameSession::CanActAtCellOf(world->GetCellPlayer(c.x, c.y)));
                                    }),
                     tables.end());
    }
    if (tables.empty())
    {
        if (IsCellOnScreen())
            ReportNeed(nullptr, "SpeechNoTable");
        return nullptr;
    }

    std::vector<DynamicEntity*> candidates;
    for (const Ref<DynamicEntity>& item : world->GetDroppedEntities())
    {
        const int32_t resource = item->GetResource();
        if (item->GetRestState() != 1 || !IsFood(resource) || VoduvResource::HasProperty(resource, Prop_elixir))
            continue;
        if (FoodSatiety(*VoduvResource::Get(resource), 1.0f) <= 0.0f || FindClaimant(item.Get()))
            continue;
        const CellPos at = world->PointToCell(item->GetTransform()->GetPosition());
        const bool nearTable = std::any_of(tables.begin(), tables.end(), [&at](const CellPos& t) {
            const int64_t dx = static_cast<int64_t>(t.x) - at.x;
            const int64_t dy = static_cast<int64_t>(t.y) - at.y;
            return dx * dx + dy * dy < 3;
        });
        if (nearTable)
            candidates.push_back(item.Get());
    }
    if (candidates.empty())
    {
        if (IsCellOnScreen())
            ReportNeed("%1: Can`t go eat: No food.", "SpeechNoFood");
        return nullptr;
    }

    // The food not eaten lately: one never eaten at once, else the one eaten longest ago.
    DynamicEntity* chosen = nullptr;
    size_t chosenAge = 0;
    for (DynamicEntity* item : candidates)
    {
        const auto newest = std::find(m_record.mealHistory.rbegin(), m_record.mealHistory.rend(), item->GetResource());
        if (newest == m_record.mealHistory.rend())
            return item;
        const size_t age = static_cast<size_t>(newest - m_record.mealHistory.rbegin());
        if (!chosen || age > chosenAge)
        {
            chosen = item;
            chosenAge = age;
        }
    }
    return chosen;
}

// Queues one path search to the cell; found: walk, not found: state 11 and the cool-down.
void Worker::RequestNeedPath(const CellPos& cell, float* cooldownOnFailure)
{
    CancelRequests();
    Ref<PathMaker> maker(new PathMaker(this, new PathContainer()));
    PathInstance* request = AddRequest(maker.Get(), GetOccupiedCell(), vec2i(cell.x, cell.y), PathContainer::kOnGoal);
    SetState(kStateWaitingForPath);
    if (!request)
        return;
    request->requester = this;
    request->onFinishedFn = [this, cooldownOnFailure](bool found, PathMaker& search) {
        if (GetState() != kStateWaitingForPath)
            return;
        if (found && search.GetContainer())
        {
            SetPath(search.GetContainer());
            SetState(kStateWalking);
            return;
        }
        SetState(kStateArrived);
        if (cooldownOnFailure)
            *cooldownOnFailure = Config::Instance()->doagaintime;
    };
}

bool Worker::StartEating()
{
    RecordActivity(kActivityEatItem);
    DynamicEntity* item = GoEat();
    if (!item)
    {
        m_record.eventFlags[0] = 0;
        SetActivity(kActivityNone);
        m_record.cooldowns[2] = Config::Instance()->doagaintime;
        return false;
    }
    m_record.foodItem.Set(item);
    World* world = MealWorldOf(*this);
    RequestNeedPath(world ? world->PointToCell(item->GetTransform()->GetPosition()) : CellPos{0, 0},
                    &m_record.cooldowns[2]);
    return true;
}

// The meal of activities 26 and 42: path, arrival and the monotony refusal, eating, and
// eating on while the dwarf is not yet full.
void Worker::DoEatTask(float dt)
{
    World* world = MealWorldOf(*this);
    switch (GetState())
    {
    case kStateArrived:
    {
        DynamicEntity* item = GetClaimedItem();
        if (!IsAtGoal() || !item)
        {
            SetState(kStateStanding);
            return;
        }
        const int32_t resource = item->GetResource();
        if (CountRecentMeals(resource) >= Config::Instance()->maxmonoreseat)
        {
            // Refused: the claim goes, so that another dwarf may take the item.
            if (VoduvResource::Get(resource))
            {
                // The hint over the dwarf names the food; the key stands for it until the hints
                // of the HUD are reachable from here.
                if (IsCellOnScreen())
                    Say("SpeechICantEat");
                if (Sounds* sounds = Sounds::InstanceIfExists())
                    sounds->Play(String(GetGender() == 1 ? "female_displeasure" : "dwarf_displeasure"),
                                 GetExactPosition(), vec2f(0.0f, 0.0f));
            }
            ReleaseClaimedItem();
            SetActivity(kActivityNone);
            return;
        }
        m_record.workTime = 0.0f;
        SetState(kStateMeal);
        return;
    }
    case kStateMeal:
    {
        m_record.workTime -= dt;
        if (m_record.workTime > 0.0f)
            return;
        DynamicEntity* item = GetClaimedItem();
        bool inWorld = false;
        if (item && world)
            for (const Ref<DynamicEntity>& entity : world->GetDroppedEntities())
                inWorld = inWorld || entity.Get() == item;
        if (inWorld && IsFood(item->GetResource()))
        {
            if (VoduvResource::HasProperty(item->GetResource(), Prop_elixir))
                Drink(item->GetResource(), false, false);
            else
                EatFood(item->GetResource());
            m_record.cooldowns[2] = 0.0f;
        }
        if (inWorld && GetState() == kStateEating)
        {
            item->SetRestState(3);
            item->SetLifeTime(0.2f);
            ReleaseClaimedItem();
            world->ArrangePile(world->PointToCell(GetExactPosition()));
            return;
        }
        ReleaseClaimedItem();
        SetActivity(kActivityNone);
        SetState(kStateStanding);
        return;
    }
    case kStateStanding:
    {
        const AIManager* manager = AIManager::InstanceIfExists();
        const float satiety = GetSatietyReserve();
        const float full = manager && manager->IsAnyOtherDwarfHungry(this)
                               ? kFullWhileOthersHungry
                               : static_cast<float>(GetSatiety()) - kFullMargin;
        if (satiety >= full)
            SetActivity(kActivityNone);
        else
            CommandEat(true);
        return;
    }
    default: return;
    }
}

int32_t Worker::CountRecentMeals(int32_t resource) const
{
    if (m_record.mealHistory.empty())
        return 0;
    if (resource == -1)
        resource = m_record.mealHistory.back();
    int32_t count = 0;
    for (auto it = m_record.mealHistory.rbegin(); it != m_record.mealHistory.rend() && *it == resource; ++it)
        ++count;
    return count;
}

// Eats one unit: the history grows, the gain is weighed by variety or monotony, satiety rises
// within its range, healing and aura follow, and the eating animation state begins.
void Worker::EatFood(int32_t resource)
{
    const LimitationBehaviour* limits = LimitationBehaviour::Find(this);
    const VoduvResource* food = VoduvResource::Get(resource);
    if ((limits && limits->noEatingOrDrinking) || !food || !IsFood(resource))
        return;
    const float value = FoodSatiety(*food, 0.0f);
    if (value <= 0.0f)
        return;
    m_record.mealHistory.push_back(resource);
    if (m_record.mealHistory.size() > kMealHistorySize)
        m_record.mealHistory.erase(m_record.mealHistory.begin());

    // Variety: distinct foods back from the newest meal until one repeats.
    std::vector<int32_t> distinct;
    for (auto it = m_record.mealHistory.rbegin(); it != m_record.mealHistory.rend(); ++it)
    {
        if (std::find(distinct.begin(), distinct.end(), *it) != distinct.end())
            break;
        distinct.push_back(*it);
    }
    float gain = value;
    if (distinct.size() >= 3)
        gain = value * (1.0f + 0.1f * static_cast<float>(distinct.size() - 2));
    else
    {
        // Monotony: the same food eaten right before this one.
        const int32_t before = CountRecentMeals(resource) - 1;
        if (before >= 2)
            gain = value * (1.0f - 0.1f * static_cast<float>(before - 1));
    }
    SetSatietyReserve(std::clamp(GetSatietyReserve() + gain, 0.0f, static_cast<float>(GetSatiety())));

    if (food->HasProperty(Prop_healt))
    {
        // The timed heal of the combat layer's healing affecter.
        Heal(food->properties.GetFloat(static_cast<PropertyEnum>(Prop_healt), 0.0f, 0.0f),
             food->properties.GetFloat(static_cast<PropertyEnum>(Prop_time), 0.0f, 2.0f), String());
    }
    if (food->HasProperty(Prop_aura))
    {
        const std::string aura = food->properties.GetString(static_cast<PropertyEnum>(Prop_aura)).c_str();
        StartAura(aura.c_str(), vec2f(0.0f, 0.0f), kMealAuraLife, kMealAuraLife, kMealAuraEnd);
    }
    // The food's picture in the dwarf's hand comes with the hand item's animation of the
    // equipment drawing.
    SetState(kStateEating);
    if (Sounds* sounds = Sounds::InstanceIfExists())
        sounds->Play(String(kEatSound), GetExactPosition(), vec2f(0.0f, 0.0f));
}
