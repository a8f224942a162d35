// The prize set: holiday parcels, the Halloween zombie meter with its nights and prizes, pumpkins.
#include "Source/Game/quests/PrizeManager.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/Activities.h"
#include "Source/Game/creatures/MonstersWaves.h"
#include "Source/Game/dwarves/CharLevels.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/ParcelEntity.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/quests/EventsManager.h"
#include "Source/Game/quests/PackageEvent.h"
#include "Source/Game/quests/Seasons.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/world/World.h"
#include "core/Config.h"
#include "core/FileUtils.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "core/SaveVersion.h"
#include "core/UpdateTrace.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutAnimation.h"

#include <algorithm>

namespace
{
// A parcel falls this many rows above the ground of its column.
constexpr int32_t kParcelDropRows = 5;
// The parcel's column lies within this many columns of the start column.
constexpr int32_t kParcelSpread = 10;
// Parcels lying in the world that hold back the next daily one.
constexpr size_t kParcelsLying = 2;
// Days counted before a daily parcel falls.
constexpr int32_t kParcelDays = 2;
// A night ending without a full meter loses this share of its kills.
constexpr float kNightLoss = 0.3f;

// Phases 2 and 3 form one night, so the step from 2 to 3 is neither a beginning nor an end for
// UpdateHalloween. Phases 1 and 4 lie outside it.
bool IsNight(int32_t phase)
{
    return phase == PrizeManager::kPhaseNightFirst || phase == PrizeManager::kPhaseNightLast;
}

// The caller chooses the id that stands for an empty list: the holiday parcel passes 0, the
// Halloween parcels pass -1.
int32_t PickUniform(const std::vector<int32_t>& list, int32_t empty)
{
    return list.empty() ? empty : list[static_cast<size_t>(Random::Int(static_cast<int>(list.size())))];
}

// One resource id of the pool drawn by weight.
int32_t PickWeighted(const std::vector<std::pair<int32_t, float>>& pool)
{
    float total = 0.0f;
    for (const auto& entry : pool)
        total += entry.second;
    // With weights 1 and 3 the total is 4. A draw of 2.5 is not below 1, drops to 1.5, and then
    // falls below 3, so the second entry is taken.
    float u = Random::Float() * total;
    for (const auto& entry : pool)
    {
        if (u < entry.second)
            return entry.first;
        u -= entry.second;
    }
    // Rounding in the subtractions can leave u just above the last weight, and then the last entry
    // is taken. The pool must not be empty: UpdateHolidayParcel checks that before drawing.
    return pool.back().first;
}

// One of the five properties is enough to keep a resource out of the fallback prizes of the
// holiday parcel.
bool HasNoShopProperty(const VoduvResource& resource)
{
    for (const PropertyEnum property : {Prop_base_cloth, Prop_base_helmet, Prop_base_weapon, Prop_magic, Prop_no_shop})
        if (resource.properties.Has(1, property))
            return true;
    return false;
}
} // namespace

int32_t PrizeManager::ThresholdFor(int32_t stage, int32_t rewardedNights)
{
    // After one rewarded night the base is 21: stage 0 gives 21, stage 1 gives 26.25 cut to 26,
    // stage 2 gives 31.5 cut to 31.
    const int32_t base = rewardedNights + kBaseThreshold;
    // Single precision and truncation, as the meter has always counted.
    return static_cast<int32_t>(static_cast<float>(stage) * static_cast<float>(base) * 0.25f +
                                static_cast<float>(base));
}

float PrizeManager::NightChance(int32_t dayOfMonth)
{
    // The clamp holds t at 0 up to day 29, which gives a chance of 0.6. Day 31 gives t = 2/31 and
    // a chance of about 0.57.
    const float t = std::clamp(static_cast<float>(dayOfMonth - 29) / 31.0f, 0.0f, 1.0f);
    return 0.1f * t + 0.6f * (1.0f - t);
}

void PrizeManager::Update(float dt)
{
    UpdateTrace::Record("PrizeManager", dt);
    // Returning before the countdown is touched makes it stand still in these games.
    if (GameSession::IsBiome() || NetworkHelper::IsHlkGameRunning())
        return;
    m_passCountdown -= dt;
    if (m_passCountdown > 0.0f)
        return;
    // The countdown restarts at the full interval and drops the overshoot, so one long frame runs
    // one pass and not several.
    m_passCountdown = kPassInterval;
    // Both passes count days through CountDay and share its counter, so a day counted by the first
    // is not counted again by the second.
    UpdateHolidayParcel();
    UpdateHalloween();
}

// A day is counted once, by the first pass that finds the day phase with its timer above half the
// configured day length. Passes outside that window clear m_dayCounted, which arms the counter for
// the next day.
bool PrizeManager::CountDay(const World& world)
{
    if (world.GetDayPhase() != kPhaseDay)
    {
        m_dayCounted = false;
        return false;
    }
    const Config* config = Config::InstanceIfExists();
    // Without a config the half day is 0, so any positive phase timer counts.
    const float halfDay = (config ? config->daytime : 0.0f) * 0.5f;
    if (world.GetDayNight().GetClock().phaseTimer <= halfDay)
    {
        m_dayCounted = false;
        return false;
    }
    if (m_dayCounted)
        return false;
    ++m_dayCounter;
    m_dayCounted = true;
    // The counter is not reset here; a caller that gets true sets it to 0. While two parcels lie
    // in the world it keeps growing: held back at 2, it reaches 3 the next day and the parcel
    // falls then if one of the two is gone.
    return m_dayCounter >= kParcelDays && world.CollectItemEntities(Prop_parcel).size() < kParcelsLying;
}

ParcelEntity* PrizeManager::DropParcel(World& world, Item* item, bool removeOther)
{
    if (!item)
        return nullptr;
    // The distance of 0 to 9 columns gets a random sign, so the parcel lands from 9 columns left
    // to 9 right of the start. Distance 0 is the same column with either sign and so comes up
    // twice as often as any other single column.
    const int32_t column = world.GetStartCell().x + Random::Int(kParcelSpread) * (Random::Int(2) * 2 - 1);
    int32_t row = 0;
    // Rows grow downwards, so the walk from row 0 stops at the topmost blocked cell. Ground at row
    // 40 makes the parcel appear at row 35. A column with no blocked cell ends at the world's
    // height.
    while (row < world.GetHeight() && !world.IsCellBlocked(column, row, false, false, InvalidCellPosition))
        ++row;
    ItemEntity* made = world.CreateItemEntity(item, CellPos{column, row - kParcelDropRows}, nullptr, -1);
    if (!made)
        return nullptr;
    auto* parcel = dynamic_cast<ParcelEntity*>(made);
    // The caller gets null for an entity that is not a parcel in either case. With removeOther
    // false that entity stays in the world.
    if (!parcel && removeOther)
        made->MarkRemoved();
    return parcel;
}

// Needs a parcel that is not null. The event keeps a reference to it, and its present cell as the
// place to show once there is no parcel to ask.
void PrizeManager::Announce(ParcelEntity* parcel)
{
    if (EventsManager* log = EventsManager::InstanceIfExists())
        log->AddEvent(new PackageEvent(parcel->GetCellPos(), parcel));
}

void PrizeManager::UpdateHolidayParcel()
{
    // Chinese New Year wins when both seasons hold: the names, the event property and the number
    // of draws below all follow this flag.
    const bool chineseNewYear = IsChineseNewYearSeason();
    if (!chineseNewYear && !IsNewYearSeason())
        return;
    World* world = CurrentWorld;
    // CountDay changes the counter, so it is asked only after the season test; this pass counts no
    // days out of season.
    if (!world || !CountDay(*world))
        return;
    // The counter restarts before the drop is tried, so a failed drop also waits for two more
    // counted days.
    m_dayCounter = 0;
    ParcelEntity* parcel = DropParcel(*world, world->FindItemWithProperty(Prop_parcel), true);
    if (!parcel)
        return;

    const AIManager* dwarves = AIManager::InstanceIfExists();
    // One piece of each kind is wanted for every three living workers: 10 workers make 3. With
    // fewer than three workers the number is 0, no named piece qualifies and the general list
    // below is used.
    const int32_t wanted = (dwarves ? dwarves->CountLivingWorkers() : 0) / 3;
    static const char* const kChineseNewYear[] = {"sword_dao", "dragon_warrior_helmet", "dragon_warrior_boots",
                                                  "dragon_warrior_cuirass"};
    static const char* const kNewYear[] = {"santa_hat", "santa_armor"};
    std::vector<int32_t> candidates;
    auto consider = [&](const char* name) {
        // A name without a resource definition is passed over.
        if (const VoduvResource* resource = VoduvResource::FindByName(HashString(name)))
            if (CountResourceInWorld(resource->index) < wanted)
                candidates.push_back(resource->index);
    };
    if (chineseNewYear)
        for (const char* name : kChineseNewYear)
            consider(name);
    else
        for (const char* name : kNewYear)
            consider(name);

    const std::vector<VoduvResource>& table = world->GetResources();
    // When the colony has enough of each named piece, the prize comes from the enabled resources
    // that are not mining goods, half-finished goods or food and have none of the shop-barring
    // properties.
    if (candidates.empty())
        for (const VoduvResource& resource : table)
            if (resource.application != VoduvResource::kAppMining &&
                resource.application != VoduvResource::kAppHalfstuff &&
                resource.application != VoduvResource::kAppFood && resource.enabled && !HasNoShopProperty(resource))
                candidates.push_back(resource.index);

    const PropertyEnum eventProperty = chineseNewYear ? Prop_cne_event : Prop_ne_event;
    // The property's value is the weight of the draw; resources without it, or with 0, stay out of
    // the pool.
    std::vector<std::pair<int32_t, float>> pool;
    for (const VoduvResource& resource : table)
        if (const float weight = resource.properties.GetFloat(eventProperty, 0.0f, 0.0f); weight > 0.0f)
            pool.emplace_back(resource.index, weight);

    std::vector<int32_t> contents;
    if (!pool.empty())
    {
        // Each draw uses the whole pool again, so a parcel can hold the same resource several
        // times.
        const int draws = chineseNewYear ? Random::Range(5, 8) : Random::Range(2, 3);
        for (int i = 0; i < draws; ++i)
            contents.push_back(PickWeighted(pool));
    }
    // The single main prize goes in last, after the pool draws. With no candidate at all the entry
    // is id 0, so the contents always have at least one entry.
    contents.push_back(PickUniform(candidates, 0));
    parcel->SetContents(std::move(contents));
    Announce(parcel);
}

void PrizeManager::UpdateHalloween()
{
    World* world = CurrentWorld;
    if (!world)
        return;
    // Both flags describe this pass only: they are cleared first and set again only when the phase
    // crossed the edge of the night.
    m_nightBegan = false;
    m_nightEnded = false;
    const int32_t phase = world->GetDayPhase();
    // The last phase is not saved, and -1 marks a set that has made no pass yet. Taking the
    // current phase means the first pass sees no change, so a game loaded in the middle of a night
    // does not begin that night again.
    if (m_lastDayPhase == -1)
        m_lastDayPhase = phase;
    if (phase != m_lastDayPhase)
    {
        if (IsNight(phase) && !IsNight(m_lastDayPhase))
            m_nightBegan = true;
        else if (!IsNight(phase) && IsNight(m_lastDayPhase))
            m_nightEnded = true;
    }
    // The phase is stored before the season test, so it stays current out of season and the first
    // pass of the season does not compare with an old phase.
    m_lastDayPhase = phase;

    if (!IsHalloweenSeason())
        return;

    // The chance is drawn once for a night, in the pass that sees it begin.
    if (m_nightBegan && Random::Float() <= NightChance(TodayForSeasons().day))
    {
        const MonstersWaves* waves = MonstersWaves::InstanceIfExists();
        // A zombie night needs more than 100 seconds left on the wave timer. Without a waves
        // object there is none.
        if (waves && waves->GetTimer() > kNightWaveTime)
        {
            m_zombieNight = true;
            if (FastPanelDialog* hud = FastPanelDialog::Current())
                hud->ShowZombieMeterArrival();
        }
    }

    if (m_nightEnded)
    {
        m_zombieNight = false;
        HideMeter();
        // A full meter is paid out and its kills start again from 0. Otherwise 30 percent is taken
        // off, with the loss cut to a whole number: 25 kills lose 7 and leave 18, while 3 kills
        // lose nothing.
        if (m_meterFull)
        {
            ++m_rewardedNights;
            m_meterFull = false;
            m_zombieKills = 0;
            // The prizes depend on the stage reached, so they must be handed out before m_stage is
            // cleared below.
            HandOutNightPrizes(*world, m_stage);
        }
        else
            m_zombieKills -= static_cast<int32_t>(static_cast<float>(m_zombieKills) * kNightLoss);
        m_stage = 0;
        // This is the value of ThresholdFor for stage 0. It must follow the raise of
        // m_rewardedNights: after the first rewarded night the next one starts at 21.
        m_killThreshold = m_rewardedNights + kBaseThreshold;
        RedrawMeter(false);
    }

    if (CountDay(*world))
    {
        m_dayCounter = 0;
        DropDailyHalloweenParcel(*world);
    }
}

// Adds to the lists without clearing them, so callers pass empty ones. Without a CharLevels object
// the level is 0 and nothing is wanted, as no count is below 0.
void PrizeManager::BuildHalloweenLists(std::vector<int32_t>& food, std::vector<int32_t>& wanted)
{
    const CharLevels* levels = CharLevels::InstanceIfExists();
    const int32_t level = levels ? levels->GetLevel() : 0;
    for (const VoduvResource* resource : VoduvResource::ListWithProperty(Prop_halloween))
    {
        if (resource->application == VoduvResource::kAppFood)
            food.push_back(resource->index);
        else if (CountResourceInWorld(resource->index) < level)
            wanted.push_back(resource->index);
    }
}

void PrizeManager::HandOutNightPrizes(World& world, int32_t stage)
{
    std::vector<int32_t> food, wanted;
    BuildHalloweenLists(food, wanted);
    // With nothing left to want, the even parcels hold a piece of food instead.
    if (wanted.empty())
        wanted = food;
    // There is one parcel more than the stage: stage 3 gives four. Parcels 0 and 2 hold one wanted
    // piece each, 1 and 3 hold money and food. The lists are built once, so two parcels can hold
    // the same piece.
    for (int32_t i = 0; i <= stage; ++i)
    {
        ParcelEntity* parcel = DropParcel(world, world.FindItem(HashString("parcel_halloween")), false);
        // A failed drop loses its own prize only; the kind of the next parcels follows i and does
        // not shift.
        if (!parcel)
            continue;
        std::vector<int32_t> contents;
        if (i % 2 == 0)
            contents.push_back(PickUniform(wanted, -1));
        else
        {
            const int32_t money = world.FindFirstResourceWithProperty(Prop_money);
            for (int n = Random::Range(4, 8); n > 0; --n)
                contents.push_back(money);
            for (int n = Random::Range(8, 15); n > 0; --n)
                contents.push_back(PickUniform(food, -1));
        }
        parcel->SetContents(std::move(contents));
        Announce(parcel);
    }
}

void PrizeManager::DropDailyHalloweenParcel(World& world)
{
    ParcelEntity* parcel = DropParcel(world, world.FindItem(HashString("parcel_halloween")), false);
    if (!parcel)
        return;
    std::vector<int32_t> food, wanted;
    BuildHalloweenLists(food, wanted);
    std::vector<int32_t> contents;
    // One wanted piece makes up the whole parcel; food fills it only when the colony has enough of
    // the other Halloween resources.
    if (!wanted.empty())
        contents.push_back(PickUniform(wanted, -1));
    else
        for (int n = Random::Range(10, 20); n > 0; --n)
            contents.push_back(PickUniform(food, -1));
    parcel->SetContents(std::move(contents));
    Announce(parcel);
}

void PrizeManager::OnZombieKilled()
{
    const IGameWorld* world = IGameWorld::Of(CurrentWorld);
    // Without a world the phase counts as day, so the kill is ignored.
    const int32_t phase = world ? world->GetDayPhase() : kPhaseDay;
    if (phase == kPhaseDay || phase == kPhaseDawn)
        return;
    ++m_zombieKills;
    // Kills add up over the stages and are not reset between them. Before any rewarded night the
    // stages rise at 20, 25 and 30 kills.
    if (m_zombieKills >= m_killThreshold)
    {
        m_meterFull = true;
        if (m_stage < kMaxStage)
        {
            ++m_stage;
            m_stageChanged = true;
        }
        // Tested again because the stage may just have risen. At stage 3 the threshold stays at
        // its last value, and further kills only set m_meterFull again.
        if (m_stage < kMaxStage)
            m_killThreshold = ThresholdFor(m_stage, m_rewardedNights);
    }
    RedrawMeter(true);
}

void PrizeManager::HideMeter()
{
    if (FastPanelDialog* hud = FastPanelDialog::Current())
        hud->HideZombieMeter();
}

void PrizeManager::RedrawMeter(bool pulse)
{
    FastPanelDialog* hud = FastPanelDialog::Current();
    if (!hud)
        return;
    hud->UpdateZombieMeter();
    // Without a pulse the layout stays null, which leaves the meter null too, and the method ends
    // after the HUD update.
    engLayout* layout = pulse ? hud->GetLayout() : nullptr;
    engLayoutObject* meter = layout ? layout->FindObject("zombie_meter") : nullptr;
    if (!meter || !meter->IsVisible())
        return;
    engLayoutAnimation animation;
    engLayoutAnimation::Value* grow = animation.AddTrack(engLayoutAnimation::kScale, "SineOut");
    grow->SetBegin(1.0f);
    grow->SetEnd(1.2f);
    grow->SetDelay(0.0f);
    grow->SetTime(0.1f);
    // The shrink starts at 0.1 seconds, when the growth ends, and from the same scale of 1.2, so
    // the two tracks join without a jump. The pulse lasts 0.25 seconds.
    engLayoutAnimation::Value* shrink = animation.AddTrack(engLayoutAnimation::kScale, "SineIn");
    shrink->SetBegin(1.2f);
    shrink->SetEnd(1.0f);
    shrink->SetDelay(0.1f);
    shrink->SetTime(0.15f);
    layout->AddAnimation(animation, false, meter);
}

bool PrizeManager::PlacePumpkin(const vec2i& cell)
{
    World* world = CurrentWorld;
    if (!world || GameSession::IsBiome() || !IsHalloweenSeason())
        return false;
    // Without a Frustum object the test for a cell in view is skipped.
    if (const Frustum* view = Frustum::InstanceIfExists(); view && view->IsCellVisible(cell))
        return false;
    const int32_t pumpkin = world->FindBlockTypeIndex(HashString("pumpkin"));
    if (pumpkin < 0)
        return false;
    world->BuildBlock(cell.x, cell.y, pumpkin, false, true);
    ++m_pumpkins;
    return true;
}

// The prize lists compare this count with the number wanted. Contents of parcels still lying in
// the world are included, so a prize that has fallen already holds back another of its kind.
int32_t PrizeManager::CountResourceInWorld(int32_t resource)
{
    const VoduvResource* definition = VoduvResource::Get(resource);
    if (!definition)
        return 0;
    int32_t count = definition->GetStockCount();
    if (const AIManager* dwarves = AIManager::InstanceIfExists())
        for (const Worker* dwarf : dwarves->GetWorkers())
        {
            if (!dwarf || dwarf->IsDead() || dwarf->GetState() == Activities::kStateDead)
                continue;
            const auto& slots = dwarf->GetEquipped();
            // A dwarf counts once, even when the resource is in several of his slots.
            if (std::find(slots.begin(), slots.end(), resource) != slots.end())
                ++count;
        }
    if (const World* world = CurrentWorld)
    {
        for (const Ref<DynamicEntity>& dropped : world->GetDroppedEntities())
            if (dropped && dropped->GetResource() == resource)
                ++count;
        // Repeated entries count each time: contents of 7, 7 and 3 add 2 for resource 7.
        for (ItemEntity* entity : world->CollectItemEntities(Prop_parcel))
            if (const auto* parcel = dynamic_cast<const ParcelEntity*>(entity))
                count += static_cast<int32_t>(
                    std::count(parcel->GetContents().begin(), parcel->GetContents().end(), resource));
    }
    return count;
}

bool PrizeManager::SaveState(IByteStream& stream) const
{
    bool ok = true;
    // The order of the values is the file format, and LoadState reads them in the same order. Each
    // write is made even after a failed one; ok only remembers the failure.
    for (const int32_t value : {m_pumpkins, m_zombieKills, m_rewardedNights, m_killThreshold, m_stage})
        ok = FileUtils::WriteInt(stream, value) && ok;
    ok = FileUtils::WriteRaw8(stream, m_meterFull ? 1 : 0) && ok;
    return FileUtils::WriteRaw8(stream, m_zombieNight ? 1 : 0) && ok;
}

// The day counter, the pass countdown and the last day phase are not in the record, so a fresh set
// keeps their starting values. A failed read returns at once and leaves the fields read before it
// changed.
bool PrizeManager::LoadState(IByteStream& stream)
{
    const int version = FileUtils::GetLoadVersion();
    if (version >= SaveVersion::kPrizePumpkins && !FileUtils::ReadInt(stream, m_pumpkins))
        return false;
    if (version >= SaveVersion::kPrizeZombieMeter)
    {
        uint8_t full = 0;
        if (!FileUtils::ReadInt(stream, m_zombieKills) || !FileUtils::ReadInt(stream, m_rewardedNights) ||
            !FileUtils::ReadInt(stream, m_killThreshold) || !FileUtils::ReadInt(stream, m_stage) ||
            !FileUtils::ReadRaw8(stream, full))
            return false;
        m_meterFull = full != 0;
    }
    if (version >= SaveVersion::kPrizeZombieNight)
    {
        uint8_t night = 0;
        if (!FileUtils::ReadRaw8(stream, night))
            return false;
        m_zombieNight = night != 0;
    }
    return true;
}
