// The wave controller's spatial and spawning half: where groups open, which cells the creatures
// march on, which creatures a wave brings and when, the opening of a group, the preparation of a
// spawned creature, retreat and new targets, gone creatures and their runes, the closing of the
// groups and the Halloween zombie groups.
#include "Source/Game/ai/Activities.h"
#include "Source/Game/ai/Blackboard.h"
#include "Source/Game/buildings/House.h"
#include "Source/Game/buildings/HouseItem.h"
#include "Source/Game/buildings/Houses.h"
#include "Source/Game/buildings/TotemEntity.h"
#include "Source/Game/creatures/Creature.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/creatures/MonstersWaves.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/world/GridGeometry.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/World.h"
#include "core/Config.h"
#include "core/Random.h"
#include "core/SafeRef.h"
#include "core/SimpleVariant.h"
#include "core/XmlLoader.h"
#include "core/XmlParam.h"

#include <algorithm>

namespace
{
// The beholder keeps its own speeds.
constexpr int32_t kWaveTypeBeholder = 0x8C0E;
// Used for both the fog of an open group and the flash of an arriving creature, so the two share
// one layer.
constexpr int32_t kWaveEffectLayer = 97;
// A creature walking to a cell and standing there.
constexpr int32_t kWaveActivityGoTo = Creature::kActivityGoTo;
constexpr int32_t kWaveFadeSteps = 30;
constexpr int32_t kWaveFadeSeconds = 3;

// Turns a cell into the world position of its middle. With a cell size of 32, cell (2, 3) gives
// (80, 112).
vec2f WaveCellCentre(const World& world, const vec2i& cell)
{
    const float size = static_cast<float>(world.GetCellSize());
    return vec2f(static_cast<float>(cell.x) * size + size * 0.5f, static_cast<float>(cell.y) * size + size * 0.5f);
}

CellPos WaveAt(const vec2i& cell) { return CellPos{cell.x, cell.y}; }

// One whole day: daylight, night and the two transitions between them. PrepareCreature uses it as
// the base of a lifetime.
float WaveDayLength()
{
    const Config* config = Config::Instance();
    return config->daytime + config->nighttime + 2.0f * config->risefalltime;
}

bool WaveContains(const std::vector<vec2i>& list, const vec2i& cell)
{
    return std::find(list.begin(), list.end(), cell) != list.end();
}
} // namespace

// The result is compared with the mode of each ratio in BuildSpawnList. An empty string matches
// only ratios that name no mode.
String MonstersWaves::GetWaveMode()
{
    return Blackboard::GetValue(HashString("bloodmoon_active")).AsBool(false) ? String("blood_moon") : String();
}

// ---- Where groups open and where creatures go ----

vec2i MonstersWaves::ChooseSpawnCell()
{
    const World* world = CurrentWorld;
    const LevelConfig* level = LevelConfig::InstanceIfExists();
    // Cell (0, 0) stands for "no place found" here and below. SendCreaturesBack does not march
    // creatures to a group that has it.
    if (!world)
        return vec2i(0, 0);
    const CellPos homePos = world->GetHomeCell();
    const vec2i home(homePos.x, homePos.y);
    const vec2i offset = level ? level->GetVec2i("params/monstersWavePortalOffset") : vec2i(20, 30);
    // One draw serves both sides, so both searches start equally far from the home. With the home
    // at column 100 and a draw of 25 they start at 125 and 75 and move outwards.
    const int32_t k0 = Random::Range(offset.x, offset.y);
    // On such a level the ground is not searched: a group sits at row -1, above the grid, and
    // SpawnDueEntries lifts its creatures to row 0. Halloween mode uses the ground search even
    // there.
    const bool underground = level && level->Has("params/underground") && !IsHalloweenMode();
    const Houses* houses = world->GetHouses();
    const int32_t width = world->GetWidth();
    const int32_t height = world->GetHeight();

    // Only columns lost to the spacing rule are counted, not those refused for rooms, water or
    // footing. The final choice compares the two numbers.
    int32_t rejectedLeft = 0;
    int32_t rejectedRight = 0;
    std::vector<vec2i> candidates;
    // Each side gives at most one candidate: the first column that passes all tests, or none when
    // the search reaches the edge of the world.
    for (const int32_t sign : {1, -1})
    {
        for (int64_t k = k0;; ++k)
        {
            const int64_t column = home.x + sign * k;
            if (column <= 0 || column >= width)
                break;
            const int32_t x = static_cast<int32_t>(column);
            // Groups of this wave stay 3 columns apart.
            const bool crowded = std::any_of(m_groups.begin(), m_groups.end(), [x](const WaveGroup& group) {
                return std::abs(static_cast<int64_t>(x) - group.cell.x) < 3;
            });
            if (crowded)
            {
                ++(x < home.x ? rejectedLeft : rejectedRight);
                continue;
            }
            // Not beside a built room around the home.
            bool nearRoom = false;
            if (houses)
                for (const Ref<House>& room : houses->GetRooms())
                {
                    if (!room || !room->built || room->removed)
                        continue;
                    const CellPos centre = room->GetCentreOrStart();
                    const int64_t dx = home.x - centre.x;
                    const int64_t dy = home.y - centre.y;
                    const int64_t radius = room->radius;
                    // Only a room whose circle covers the home cell counts. With its centre at
                    // column 100 and a radius of 15, columns 76 to 124 are refused, because their
                    // distance less the radius is below 10.
                    if (dx * dx + dy * dy <= radius * radius &&
                        std::abs(static_cast<int64_t>(centre.x) - x) - radius < 10)
                        nearRoom = true;
                }
            if (nearRoom)
                continue;
            if (underground)
            {
                candidates.emplace_back(x, -1);
                break;
            }
            // Scans down from row 6 to the first filled cell and takes the cell above it. If row
            // 40 is the first filled one, the group cell is in row 39.
            int32_t row = 6;
            while (row < height - 1 && !world->IsCellFilled(x, row))
                ++row;
            const vec2i cell(x, row - 1);
            const CellPos none{0, 0};
            const bool wet = Water::HasWater(*world, WaveAt(cell), 3);
            const bool noFloor = !world->IsCellBlocked(x, row, false, false, WaveAt(cell));
            // Both neighbouring columns must be open in the group's row and in the row above it,
            // so a creature is not walled in where it arrives.
            const bool noRoom = world->IsCellBlocked(x - 1, row - 2, false, false, none) ||
                                world->IsCellBlocked(x + 1, row - 2, false, false, none) ||
                                world->IsCellBlocked(x - 1, row - 1, false, false, none) ||
                                world->IsCellBlocked(x + 1, row - 1, false, false, none);
            // A refused column only moves the search one column further out on the same side.
            if (wet || noFloor || noRoom)
                continue;
            candidates.push_back(cell);
            break;
        }
    }
    if (candidates.empty())
        return vec2i(0, 0);
    ShuffleList(candidates);
    // A side that lost columns to the spacing rule is avoided when the other offers a cell.
    if (rejectedLeft != rejectedRight)
    {
        // If the left lost 5 columns and the right none, the right cell is taken. If that side
        // offers no cell, the loop finds nothing and the random pick below decides.
        const bool wantRight = rejectedLeft > rejectedRight;
        for (const vec2i& cell : candidates)
            if (wantRight ? cell.x > home.x : cell.x < home.x)
                return cell;
    }
    return candidates[static_cast<size_t>(Random::Int(static_cast<int>(candidates.size())))];
}

// The home cell comes first, so the list is empty only when there is no world.
std::vector<vec2i> MonstersWaves::BuildTargetList() const
{
    std::vector<vec2i> targets;
    const World* world = CurrentWorld;
    if (!world)
        return targets;
    targets.emplace_back(world->GetHomeCell().x, world->GetHomeCell().y);
    AppendTotemTargets(*world, targets);
    return targets;
}

void MonstersWaves::AppendTotemTargets(const World& world, std::vector<vec2i>& targets)
{
    for (const TotemEntity* totem : TotemEntity::GetAll())
    {
        // A totem's own cell may not be one a creature can stand in, so the nearest standable cell
        // is the target instead.
        const vec2i at = totem->GetCellPos();
        const CellPos stand = FindNearestStandableCell(&world, WaveAt(at));
        targets.emplace_back(stand.x, stand.y);
        if (const House* room = totem->GetRoom())
            for (const auto* items : {&room->beds, &room->tables})
                for (const Ref<HouseItem>& item : *items)
                {
                    if (!item)
                        continue;
                    // Furniture cells already listed are skipped, so two items on one cell do not
                    // make it a more likely target.
                    const vec2i cell(item->cell.x, item->cell.y);
                    if (!WaveContains(targets, cell))
                        targets.push_back(cell);
                }
    }
}

// ---- Which creatures come ----

void MonstersWaves::BuildSpawnList(int32_t size)
{
    int64_t walkSum = 0;
    int64_t climbSum = 0;
    // Counting at least one group keeps the division below valid when no group exists.
    const size_t groupCount = std::max<size_t>(m_groups.size(), 1);
    const int32_t perGroup = static_cast<int32_t>(size / static_cast<int64_t>(groupCount));
    const String mode = GetWaveMode();
    const int32_t colonyLevel = ColonyLevel();
    const LevelConfig* level = LevelConfig::InstanceIfExists();
    const int32_t planet = level ? level->GetPlanetIndex() : -1;
    const MonstersManager* monsters = MonstersManager::Instance();
    XmlLoader* loader = XmlLoader::InstanceIfExists();

    std::vector<Candidate> candidates;
    for (const WaveRatio& ratio : m_ratios)
    {
        // A kind must pass four tests: colony level reached, creature enabled, planet not
        // excluded, mode matching. Without a level configuration the planet is -1 and the
        // exclusion list is not consulted.
        if (ratio.level > colonyLevel || !monsters->IsCreatureEnabled(HashString(ratio.name)) ||
            (planet != -1 && std::find(ratio.excludedPlanets.begin(), ratio.excludedPlanets.end(), planet) !=
                                 ratio.excludedPlanets.end()) ||
            (!ratio.mode.empty() && ratio.mode != mode))
            continue;
        candidates.push_back(Candidate{ratio, static_cast<float>(ratio.weight)});
        const TiXmlElement* definition = nullptr;
        if (loader)
            if (TiXmlElement* const* found = loader->creatureIndex.Find(HashString(ratio.name)))
                definition = *found;
        // The sums feed one common speed for the wave, so that creatures of different kinds march
        // together.
        walkSum += XmlParam::ReadInt(definition, "params/walk_speed", 0);
        climbSum += XmlParam::ReadInt(definition, "params/climbs_speed", 0);
    }
    // With no kind left the method ends before changing anything: the speeds, the entries and
    // m_endDelay keep their earlier values.
    if (candidates.empty())
        return;
    const uint64_t n = candidates.size();
    // A plain average in which each eligible kind counts once, whatever its weight, with the
    // fraction dropped. Speeds 40, 50 and 61 give 50.
    m_walkSpeed = static_cast<int32_t>(static_cast<uint64_t>(walkSum) / n);
    m_climbSpeed = static_cast<int32_t>(static_cast<uint64_t>(climbSum) / n);
    m_entries.clear();
    const std::vector<vec2i> targets = BuildTargetList();
    if (m_groups.empty() || targets.empty())
        return;

    size_t group = 0;
    int32_t taken = 0;
    size_t target = 0;
    // Counting starts at the group's own delay, so a creature's time falls after the opening of
    // the group it comes from.
    float time = m_groups[0].delay;
    // An empty pick names no kind and makes no creature.
    WaveRatio empty;
    empty.count = 0;
    for (int32_t i = 0; i < size; ++i)
    {
        // The test is "more than", so a group takes perGroup + 1 entries before the next one
        // starts, and the last group takes what remains. A size of 10 over 3 groups has perGroup 3
        // and is split 4, 4, 2.
        if (taken > perGroup && group + 1 < m_groups.size())
        {
            ++group;
            taken = 0;
            time = m_groups[group].delay;
        }
        // The gaps add up, so the creatures of one group come one after another. A draw of 0.5
        // puts the next one 2 seconds later.
        time += Random::Float() * 2.0f + 1.0f;
        // The pick rescales and sorts the candidate list in place. Later picks are unaffected,
        // because the proportions between the weights stay the same.
        const WaveRatio choice = PickByWeight(candidates, empty);
        m_entries.push_back(WaveSpawnEntry{choice.name, time, m_groups[group].cell, targets[target], choice.count});
        ++taken;
        // Targets are handed out in turn across all groups, which spreads the wave evenly over the
        // home, the totems and the furniture.
        target = (target + 1) % targets.size();
    }
    m_endDelay = kEndDelay;
}

// Weighted draw: weights are scaled to a sum of 1, and the running sum is compared with a random
// number. Weights 1, 3 and 4 become 0.125, 0.375 and 0.5; a draw of 0.4 passes the first and takes
// the second, where the sum reaches 0.5.
WaveRatio MonstersWaves::PickByWeight(std::vector<Candidate>& candidates, const WaveRatio& empty)
{
    float total = 0.0f;
    for (const Candidate& candidate : candidates)
        total += candidate.weight;
    // If all weights are 0, this division gives NaN. Comparisons with NaN are false, so no
    // candidate is chosen below and the empty pick is returned.
    for (Candidate& candidate : candidates)
        candidate.weight /= total;
    if (candidates.empty())
        return empty;
    // In ascending order, kinds of weight 0 come first, where the sum is still 0 and the test
    // below rejects them.
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& a, const Candidate& b) { return a.weight < b.weight; });
    const float r = Random::Float();
    float sum = 0.0f;
    for (const Candidate& candidate : candidates)
    {
        sum += candidate.weight;
        if (sum > 0.0f && sum > r)
            return candidate.ratio;
    }
    // Rounding left the walk short: the heaviest; none when every weight is 0 or not a number.
    const Candidate* heaviest = nullptr;
    for (const Candidate& candidate : candidates)
        if (candidate.weight > 0.0f && (!heaviest || candidate.weight > heaviest->weight))
            heaviest = &candidate;
    return heaviest ? heaviest->ratio : empty;
}

// ---- Spawning ----

void MonstersWaves::SpawnDueEntries(float dt)
{
    World* world = CurrentWorld;
    if (!world)
        return;
    const int32_t dayPhase = world->GetDayPhase();
    // Entries still waiting when the night is over are dropped, which also lets CloseGroupsIfDone
    // close the groups.
    if (dayPhase != World::kPhaseDusk && dayPhase != World::kPhaseNight)
    {
        m_entries.clear();
        return;
    }
    // The index moves on only past an entry that still waits. A finished entry is replaced by the
    // last one, which must then be looked at in the same place.
    for (size_t i = 0; i < m_entries.size();)
    {
        if (m_entries[i].delay > 0.0f)
        {
            m_entries[i].delay -= dt;
            ++i;
            continue;
        }
        // Works on a copy, so the stored entry can be overwritten at the end of the loop and the
        // row can be corrected here.
        WaveSpawnEntry entry = m_entries[i];
        if (entry.groupCell.y < 0)
            entry.groupCell.y = 0;
        // An empty pick has a count of 0, so this loop does nothing for it and only the effect and
        // the sound follow.
        for (int32_t n = 0; n < entry.count; ++n)
        {
            Creature* creature = nullptr;
            if (entry.kind == "skeleton" && GetServices().spawnSkeleton)
                creature = GetServices().spawnSkeleton(entry.groupCell);
            else
                creature = MonstersManager::Instance()->CreateCreature(entry.kind, entry.groupCell, false, nullptr);
            // Independent creatures are left as they were created: they join neither the live list
            // nor the count of spawned ones.
            if (creature && !creature->IsIndependent())
                PrepareCreature(creature, entry);
        }
        const vec2f centre = WaveCellCentre(*world, entry.groupCell);
        Effecter::Instance()->Play("portal_telep", &centre, false, false, 2.0f, kWaveEffectLayer, 0.0f, false, false,
                                   0.0f, 0.0f);
        Sounds::Instance()->Play(String("monster_teleport"), centre, vec2f(0.0f, 0.0f));
        // Moving the last entry into the gap avoids shifting the rest. The order is lost, but each
        // entry carries its own delay and does not need it.
        m_entries[i] = std::move(m_entries.back());
        m_entries.pop_back();
    }
}

void MonstersWaves::PrepareCreature(Creature* creature, const WaveSpawnEntry& entry)
{
    // A lifetime of -1 means none was set. The new one covers at least a whole day, and the random
    // part keeps the creatures of a wave from expiring together.
    if (creature->GetLifeTime() == -1.0f)
        creature->SetLifeTime(Random::Float() * 60.0f + WaveDayLength());
    if (!creature->IsType(kWaveTypeBeholder))
    {
        // A speed of 0 means "keep the creature's own"; CreateHalloweenGroup relies on this by
        // setting both speeds to 0.
        if (m_walkSpeed > 0)
            creature->SetWalkSpeed(m_walkSpeed);
        if (m_climbSpeed > 0)
            creature->SetClimbSpeed(m_climbSpeed);
    }
    creature->SetBornInPortal(true);
    creature->SetPortalTarget(entry.target);
    const vec2i own = creature->GetCell();
    // A creature whose own cell cannot be entered gets no march yet. It still has its portal
    // target, so RetargetIdleCreatures can send it off once it stands idle.
    if (creature->CanEnterCell(own.x, own.y, false, false))
    {
        creature->WalkTo(entry.target, true);
        creature->SpawnAppear(1.0f);
    }
    // Being in the live list is what lets the wave retarget the creature, send it back and notice
    // when it is gone.
    AddLive(creature);
    ++m_spawned;
}

void MonstersWaves::OpenGroups(float dt)
{
    for (WaveGroup& group : m_groups)
    {
        // The delay goes on falling after the opening, so it is the opened flag that keeps a group
        // from opening twice.
        group.delay -= dt;
        if (group.delay <= 0.0f && !group.opened)
            OpenGroup(group);
    }
}

// Returns the effect's handle, which OpenGroup keeps so that CloseGroups can fade the fog out. A
// result of -1 means there is nothing to stop.
int32_t MonstersWaves::PlayFog(const vec2i& cell) const
{
    const World* world = CurrentWorld;
    if (!world)
        return -1;
    const vec2f centre = WaveCellCentre(*world, cell);
    return Effecter::Instance()->Play("fog", &centre, false, false, m_timer + 5.0f, kWaveEffectLayer, 0.0f, false,
                                      false, 0.0f, m_timer + 7.0f);
}

void MonstersWaves::OpenGroup(WaveGroup& group)
{
    World* world = CurrentWorld;
    if (!world)
        return;
    if (Item* portal = world->FindItemWithProperty(Prop_hell_portal))
        group.portal = world->CreateItemEntity(portal, WaveAt(group.cell), nullptr, -1);
    group.fog = PlayFog(group.cell);
    // Follows the column down until the next cell blocks the way, since an underground group
    // starts at row -1. Sound and announcements use this ground cell, while the portal and the fog
    // stay at the group's own cell.
    int32_t row = group.cell.y;
    while (row < world->GetHeight() - 1 &&
           !world->IsCellBlocked(group.cell.x, row + 1, false, false, CellPos{group.cell.x, row}))
        ++row;
    const vec2i ground(group.cell.x, row);
    Sounds::Instance()->Play(String("monster_portal"), WaveCellCentre(*world, ground), vec2f(0.0f, 0.0f));
    // Set only after the world was found, so without one the group is tried again at the next
    // call.
    group.opened = true;
    if (GetServices().announceGroup)
        GetServices().announceGroup(ground);
    if (GetServices().hostSendGameEvent)
        GetServices().hostSendGameEvent(4, ground.x, ground.y, 0);
}

// ---- Moving, collecting and closing ----

void MonstersWaves::SendCreaturesBack()
{
    for (const auto& ref : m_live)
    {
        Creature* creature = ref->Get();
        // The check for groups also guarantees that the search below finds a nearest one, which is
        // then used without a null test.
        if (!creature || creature->IsDying() || m_groups.empty())
            continue;
        const vec2i at = creature->GetCell();
        const WaveGroup* nearest = nullptr;
        int64_t best = 0;
        for (const WaveGroup& group : m_groups)
        {
            const int64_t dx = group.cell.x - at.x;
            const int64_t dy = group.cell.y - at.y;
            // Squared distances are enough for comparing. From (50, 40), a group at (75, 39)
            // scores 626 and one at (20, 38) scores 904, so the first is chosen. On a tie the
            // earlier group stays.
            const int64_t d = dx * dx + dy * dy;
            if (!nearest || d < best)
            {
                nearest = &group;
                best = d;
            }
        }
        if (nearest->cell != vec2i(0, 0))
            creature->WalkTo(nearest->cell, true);
    }
}

void MonstersWaves::RetargetIdleCreatures()
{
    std::vector<vec2i> targets;
    bool built = false;
    for (const auto& ref : m_live)
    {
        Creature* creature = ref->Get();
        if (!creature)
            continue;
        // A march given up on the way (the registry stops a walk that runs too long, a fight
        // ends) leaves the creature standing idle short of its target: it marches on.
        if (creature->GetActivity() == Activities::kActivityNone &&
            creature->GetState() == Activities::kStateStanding && !creature->IsDying() &&
            creature->GetPortalTarget() != vec2i(0, 0) && creature->GetCell() != creature->GetPortalTarget())
        {
            creature->WalkTo(creature->GetPortalTarget(), false);
            continue;
        }
        if (creature->GetActivity() != kWaveActivityGoTo || creature->GetState() != Activities::kStateArrived)
            continue;
        // The target list is built only when the first arrived creature needs it and is then
        // shared by the rest of this call.
        if (!built)
        {
            targets = BuildTargetList();
            built = true;
        }
        const vec2i at = creature->GetCell();
        // A creature that arrived somewhere else, such as at a group cell after SendCreaturesBack,
        // stays where it is.
        if (targets.empty() || !WaveContains(targets, at))
            continue;
        const vec2i target = targets[static_cast<size_t>(Random::Int(static_cast<int>(targets.size())))];
        creature->SetPortalTarget(target);
        // The draw can give the cell the creature already stands on. Then no march starts, and a
        // later call can draw again.
        if (target != at)
            creature->WalkTo(target, true);
    }
}

void MonstersWaves::RemoveGoneCreatures()
{
    for (size_t i = 0; i < m_live.size();)
    {
        Creature* creature = m_live[i]->Get();
        if (creature && !creature->IsDying())
        {
            // m_liveCells runs parallel to m_live and keeps the last known cell, because a
            // creature that no longer exists cannot be asked where it was.
            m_liveCells[i] = creature->GetCell();
            ++i;
            continue;
        }
        // The cell has to be read before RemoveLiveAt, which takes the entry away. The index
        // stays, so the loop goes on with whatever now stands there.
        const vec2i at = creature ? creature->GetCell() : m_liveCells[i];
        RemoveLiveAt(i);
        ++m_gone;
        if (m_live.empty())
            DropRunes(at);
    }
}

void MonstersWaves::DropRunes(const vec2i& cell)
{
    World* world = CurrentWorld;
    const std::vector<VoduvResource*> runes = VoduvResource::ListWithProperty(Prop_rune);
    if (!world || runes.empty())
        return;
    // One rune for each group still listed, and at least one, because CloseGroups may already have
    // emptied the list. Each is drawn separately, so the same rune can fall twice.
    const size_t drops = std::max<size_t>(1, m_groups.size());
    std::vector<DynamicEntity*> dropped;
    for (size_t i = 0; i < drops; ++i)
    {
        const VoduvResource* rune = runes[static_cast<size_t>(Random::Int(static_cast<int>(runes.size())))];
        world->DropResourceAtCell(dropped, cell.x, cell.y, rune->index);
    }
}

void MonstersWaves::CloseGroupsIfDone()
{
    // Up to two survivors do not hold the portals open, but an entry still waiting does.
    if (!m_entries.empty() || m_live.size() >= 3)
        return;
    CloseGroups();
    // Groups can be closed in any phase, but only a spawning wave moves on to the countdown.
    if (m_phase == kPhaseSpawning)
        m_phase = kPhaseCountdown;
}

void MonstersWaves::CloseGroups()
{
    Effecter* effects = Effecter::InstanceIfExists();
    for (WaveGroup& group : m_groups)
    {
        // A group that never opened has no fog to fade and no portal to remove, hence the two
        // tests.
        if (effects && group.fog >= 0)
            effects->StopWithFade(group.fog, kWaveFadeSteps, kWaveFadeSeconds);
        if (group.portal)
            group.portal->MarkRemoved();
    }
    // Cleared last, because the groups hold the fog handles and the portals needed above.
    m_groups.clear();
}

void MonstersWaves::CreateHalloweenGroup()
{
    const World* world = CurrentWorld;
    // An existing group blocks a new one, so the Halloween group never adds to a running wave.
    if (!world || !m_groups.empty())
        return;
    const int32_t dayPhase = world->GetDayPhase();
    if (dayPhase != World::kPhaseDusk && dayPhase != World::kPhaseNight)
        return;
    m_scheduled = true;
    const float delay = Random::Float() * 10.0f + 10.0f;
    const vec2i cell = ChooseSpawnCell();
    m_groups.emplace_back(delay, cell);
    const std::vector<vec2i> targets = BuildTargetList();
    if (targets.empty())
        return;
    // Zero speeds make PrepareCreature leave the zombies and skeletons at their own pace.
    m_walkSpeed = 0;
    m_climbSpeed = 0;
    float time = delay;
    const int32_t nights = GetServices().halloweenNights ? GetServices().halloweenNights() : 0;
    // The upper bound grows with the number of nights: with 3 nights the draw runs from 5 to 8.
    const int32_t count = Random::Range(5, nights + 5);
    const auto pick = [&targets]() {
        return targets[static_cast<size_t>(Random::Int(static_cast<int>(targets.size())))];
    };
    for (int32_t i = 0; i < count; ++i)
    {
        time += Random::Float() + 1.0f;
        m_entries.push_back(WaveSpawnEntry{String("zombie"), time, cell, pick(), 1});
        // About three zombies in ten are followed by a skeleton a little later. These come on top
        // of the count, so 5 zombies can bring up to 10 creatures.
        if (Random::Float() < 0.3f)
        {
            time += Random::Float() + 1.0f;
            m_entries.push_back(WaveSpawnEntry{String("skeleton"), time, cell, pick(), 1});
        }
    }
}
