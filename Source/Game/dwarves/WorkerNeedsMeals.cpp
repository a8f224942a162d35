// The dwarf's meals: the go-eat command, the choice of a food item lying at a table, the walk to
// it, the meal with its monotony refusal, and the frame step that runs every need in order (the
// satiety step, the hunger trigger and the meal's gain are WorkerNeeds.h's).
#include "Source/Game/dwarves/Worker.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/ITaskPortals.h"
#include "Source/Game/ai/PathMaker.h"
#include "Source/Game/dwarves/LimitationBehaviour.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/world/BlocksManager.h"
#include "Source/Game/world/World.h"
#include "core/Config.h"
#include "core/PropertyEnum.h"

#include <algorithm>
#include <string>

namespace
{
// A dwarf eats on until its satiety is this close to the maximum (or 8 while another is hungry).
constexpr float kFullMargin = 0.3f;
constexpr float kFullWhileOthersHungry = 8.0f;

// The particle effect of a food with an aura: its life and end time in seconds.
constexpr float kMealAuraLife = 4.0f;
constexpr float kMealAuraEnd = 5.0f;
// The eating sound; a name of our own.
constexpr const char* kEatSound = "dwarf_eat";

World* MealWorldOf(const Worker& dwarf) { return dwarf.GetWorld() ? dwarf.GetWorld() : CurrentWorld; }

// How near (squared cells, below) a table must stand for a client of the second network layer: to
// its own shared warehouse, to a portal, or to one of its dwarves.
constexpr int64_t kTableHomeReach = 226;
constexpr int64_t kTablePortalReach = 101;
constexpr int64_t kTableDwarfReach = 65;

int64_t TableDistanceSq(const CellPos& a, const CellPos& b)
{
    const int64_t dx = static_cast<int64_t>(a.x) - b.x;
    const int64_t dy = static_cast<int64_t>(a.y) - b.y;
    return dx * dx + dy * dy;
}

// Whether a table's cell is near the colony of this machine in a game of the second network layer.
bool IsNearOwnColony(const World& world, const CellPos& cell)
{
    if (const ItemEntity* home = AIManager::FindHomeObject(world);
        home && TableDistanceSq(CellPos{home->GetCellPos().x, home->GetCellPos().y}, cell) < kTableHomeReach)
        return true;
    if (const ITaskPortals* registry = ITaskPortals::Get())
    {
        std::vector<CellPos> portals;
        registry->CollectPortalCells(portals);
        for (const CellPos& portal : portals)
            if (TableDistanceSq(portal, cell) < kTablePortalReach)
                return true;
    }
    if (const AIManager* jobs = AIManager::InstanceIfExists())
        for (const Worker* dwarf : jobs->GetWorkers())
            if (dwarf && dwarf->CellDistanceSqTo(vec2i(cell.x, cell.y)) < kTableDwarfReach)
                return true;
    return false;
}

bool IsFood(int32_t resource)
{
    return VoduvResource::Get(resource) && VoduvResource::ApplicationIs(resource, VoduvResource::kAppFood);
}

float FoodSatiety(const VoduvResource& food, float base)
{
    return food.properties.GetFloat(static_cast<PropertyEnum>(Prop_satiety), base, 0.0f);
}
} // namespace

// Whether the dwarf's cell is on screen; tests and headless runs may force the answer.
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
        m_needs.AddMessage(message, GetTitle().c_str());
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

// The satiety step with the tuning of the settings (WorkerNeeds.h).
void Worker::UpdateSatiety(float dt)
{
    const Config& config = *Config::Instance();
    m_needs.UpdateSatiety(dt, {config.satietydecrement, config.satietydecrementrun, config.healtrestoretime});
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

// The dwarf of the colony that claimed the item to eat or drink it; null when none.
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
        // Only tables the colony may use: not hidden, on a biome level only at cells it may act
        // on, and on a client of the second network layer only near its own colony.
        const bool biome = GameSession::IsBiome();
        const bool client = NetworkHelper::IsHLKClient();
        tables.erase(std::remove_if(tables.begin(), tables.end(),
                                    [world, biome, client](const CellPos& c) {
                                        return !world->IsInside(c) || world->IsCellHidden(c) ||
                                               (biome &&
                                                !GameSession::CanActAtCellOf(world->GetCellPlayer(c.x, c.y))) ||
                                               (client && !IsNearOwnColony(*world, c));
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
    WorkerNeeds::RecordMeal(m_record.mealHistory, resource);
    const float gain = WorkerNeeds::MealGain(m_record.mealHistory, value);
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

int32_t Worker::CountRecentMeals(int32_t resource) const
{
    return WorkerNeeds::CountRecentMeals(m_record.mealHistory, resource);
}
