// The altar shaman: its row of the creature factory, its question to the altar, its script, its
// talk, its portal and its magic.
#include "Source/Game/races/AltarShaman.h"

#include "Source/Game/ai/AI_TaskGoto.h"
#include "Source/Game/ai/AI_TaskMessages.h"
#include "Source/Game/ai/AI_TaskSetters.h"
#include "Source/Game/ai/AI_TaskWaits.h"
#include "Source/Game/ai/PathMonster.h"
#include "Source/Game/ai/PathWalk.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/MFireball.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/DwarfNotices.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/races/GroundShaping.h"
#include "Source/Game/render/AniFade.h"
#include "Source/Game/render/AniFadeIn.h"
#include "Source/Game/render/AniFadeOut.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/WorldCell.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/HashString.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "core/Utf8.h"
#include "framework/FileUtilsFiles.h"
#include "framework/engLocal.h"

#include <cmath>
#include <deque>
#include <set>

namespace
{
// Registers the shaman with the creature factory during static initialisation and holds its whole
// behaviour. Think fills the task list when it is empty; tasks set activity and state or send
// messages back to OnMessage, which speaks, opens portals, casts and breaks blocks. Update runs
// the tasks and counts down the visit, talk and magic timers that Think and ApplyDamage read. A
// hit may clear the list and queue a flight or a cast instead. On the way, UpdateMovement puts
// blasting tasks ahead of the walk for blocks that IsCellBlocked let the path cross.
[[maybe_unused]] const bool s_altarShamanRow = MonstersManager::RegisterSpecies(
    AltarShaman::kAi, [](const String& kind, World* world) -> Creature* { return new AltarShaman(kind, world); });

const uint32_t kParamDialog = HashName("NET_PARAM_DIALOG");
constexpr const char* kSpeechElement = "Speech";
constexpr const char* kSpeakSound = "goblin_speak";
// A stray more than 10 cells from the altar goes home; so does one whose visit timer ran out on
// another row.
constexpr int64_t kHomeDistanceSq = 101;
// The ritual starts when the god is this close (seconds) and lasts this much longer than its wait.
constexpr float kRitualLead = 60.0f;
constexpr float kRitualExtra = 10.0f;
// The flight, the wander and the cast's rest after a hit.
constexpr int32_t kWalkReach = 5;
constexpr float kMagicRest = 15.0f;
// Fireball flights: units per 0.4 s.
constexpr float kFireUnits = 180.0f;
constexpr float kFireFactor = 0.4f;

struct SummonKind
{
    const char* kind;
    float weight;
};
// The weights add up to 9, so the shares are 5/9, 3/9 and 1/9.
constexpr SummonKind kSummons[] = {{"cave_goblin_green", 5.0f}, {"orc", 3.0f}, {"orc_boss", 1.0f}};

const char* DrawSummonKind()
{
    float total = 0.0f;
    for (const SummonKind& s : kSummons)
        total += s.weight;
    float pick = Random::Float() * total;
    // Each row passed takes its weight off the pick: a pick of 6 fails 5, becomes 1, and 1 is
    // below 3, so an orc is drawn.
    for (const SummonKind& s : kSummons)
    {
        if (pick < s.weight)
            return s.kind;
        pick -= s.weight;
    }
    // Reached when the pick equals the total: 9 less 5 less 3 leaves 1, which is not below the
    // last weight.
    return kSummons[0].kind;
}

// A draw of 0 gives -5 and a draw of 1 gives 5, never a value between.
int32_t RandomSide() { return Random::Int(2) * 10 - 5; }

// Width and height themselves lie outside. The callers ask this before they read or change a cell
// of the grid.
bool Inside(const IGameWorld& cells, const vec2i& cell)
{
    return cell.x >= 0 && cell.y >= 0 && cell.x < cells.GetWidth() && cell.y < cells.GetHeight();
}
} // namespace

AltarShaman::AltarShaman(const String& kindName, World* world) : Monster(kindName, world)
{
    SetTypeCode(kTypeShaman);
    SetUseGoToHandling(false);
}

// The result is -1 when there is no world or no altar, and -1 is also the fallback for the altar's
// answer, so a negative value means that the time is unknown.
float AltarShaman::GetTimeLeft() const
{
    const IGameWorld* world = IGameWorld::Of(GetWorld() ? GetWorld() : CurrentWorld);
    ItemEntity* altar = world ? world->FindItemEntity(Prop_god_altar) : nullptr;
    return altar ? altar->Query(String("time_left")).AsFloat(-1.0f) : -1.0f;
}

// Each line gives one key, without carriage returns and outer spaces. A blank line stays as an
// empty key, which keeps an index equal to its line in the file: " hi ", an empty line and "yo"
// give "hi", "" and "yo". A line break at the very end adds no further key.
std::vector<std::string> AltarShaman::ParseDialogKeys(std::string_view text)
{
    std::vector<std::string> keys;
    while (!text.empty())
    {
        const size_t end = text.find('\n');
        std::string line(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        std::erase(line, '\r');
        const size_t first = line.find_first_not_of(' ');
        const size_t last = line.find_last_not_of(' ');
        keys.push_back(first == std::string::npos ? std::string() : line.substr(first, last - first + 1));
    }
    return keys;
}

TiXmlElement* AltarShaman::LoadParams()
{
    TiXmlElement* definition = Monster::LoadParams();
    // The keys are read only when the base class found a definition. A dialog file that does not
    // open leaves the list empty, and SayNextLine then refuses every call.
    if (definition)
    {
        bool opened = false;
        const std::string text = FileUtils::ReadWholeFile(kDialogFile, &opened);
        m_dialogKeys = opened ? ParseDialogKeys(text) : std::vector<std::string>();
    }
    return definition;
}

void AltarShaman::Update(float dt)
{
    // A block that came to stand where the shaman is gives way.
    World* world = GetMoveWorld() ? const_cast<World*>(GetMoveWorld()) : nullptr;
    const IGameWorld* moveCells = IGameWorld::Of(world);
    const vec2i at = GetPositionCell();
    if (moveCells && Collides() && Inside(*moveCells, at) &&
        moveCells->IsCellBlocked(at.x, at.y, true, false, InvalidCellPosition))
        GroundShaping::CrashBlock(*world, at, true);

    // The task list is updated by its own call after the creature, and the timers come last, so
    // tasks run in this update still see the old timer values.
    Monster::Update(dt);
    AI_TaskManagerV2::Update(dt);
    if (m_visitTimer > 0.0f)
        m_visitTimer -= dt;
    if (m_talkCooldown > 0.0f)
        m_talkCooldown -= dt;
    if (m_magicCountdown > 0.0f)
        m_magicCountdown -= dt;

    // The search repeats on each update until the altar yields a network id other than 0. The cell
    // is stored with it; until then it is expected to be (0, 0), which Think takes as altar
    // unknown.
    if (m_altarId == 0)
    {
        const IGameWorld* cells = IGameWorld::Of(world ? world : CurrentWorld);
        if (ItemEntity* altar = cells ? cells->FindItemEntity(Prop_god_altar) : nullptr)
        {
            const IEnemyBase* attackable = IEnemyBase::Of(altar);
            m_altarId = attackable ? attackable->GetNetworkId() : 0;
            m_altarCell = altar->GetCellPos();
        }
    }

    // The bubble ends with the shaman out of view.
    if (m_hintId != -1)
    {
        const Frustum* frustum = Frustum::InstanceIfExists();
        // No frustum counts as out of view. Setting the id to -1 keeps the bubble from being
        // removed again on the next update.
        if (!frustum || !frustum->IsPointVisible(GetExactPosition()))
        {
            DwarfNotices::RemoveBubble(m_hintId);
            m_hintId = -1;
        }
    }
}

// Queues one spoken line and returns true, or returns false when the shaman must be silent. The
// call that finds the run of lines used up says nothing: it resets the count and starts the pause.
bool AltarShaman::Talk()
{
    if (m_talkCooldown > 0.0f)
        return false;
    if (m_linesInARow >= kLinesInARow)
    {
        m_linesInARow = 0;
        m_talkCooldown = kTalkPause;
        return false;
    }
    ++m_linesInARow;
    SetState(kStateTalking);
    Add(new AI_TaskSendMessage(this, String("dialog")));
    // The wait lasts as long as the bubble. It keeps the list from being empty, so Think adds
    // nothing while the line is shown.
    Add(new AI_TaskWait(kLineSeconds));
    Add(new AI_TaskSetState(this, kActivityNone, kStateStanding));
    return true;
}

bool AltarShaman::SayNextLine()
{
    if (m_dialogIndex < 0 || m_dialogIndex >= static_cast<int32_t>(m_dialogKeys.size()))
        return false;
    // The parameter carries the index to OnNetParamChanged. A line said in answer to that call
    // must not write the parameter again.
    if (!m_replaying)
        SetLocalIntParam(kParamDialog, m_dialogIndex);
    if (Sounds* sounds = Sounds::InstanceIfExists())
        sounds->Play(String(kSpeakSound), GetPosition(), vec2f(0.0f, 0.0f));
    m_lastLine = m_dialogKeys[static_cast<size_t>(m_dialogIndex)];
    const String text = WideToUtf8(engLocal::Instance()->Localize(m_lastLine));
    m_hintId = DwarfNotices::AddBubble(String(kSpeechElement), text, GetExactPosition(), kLineSeconds);
    ++m_dialogIndex;
    // After the last line the talk starts over from the first, following a longer silence: with 3
    // keys, saying index 2 makes the index 3, which goes back to 0.
    if (m_dialogIndex >= static_cast<int32_t>(m_dialogKeys.size()))
    {
        m_talkCooldown = kAllSaid;
        m_dialogIndex = 0;
    }
    return true;
}

void AltarShaman::OnNetParamChanged(uint32_t nameHash, int32_t value)
{
    if (nameHash != kParamDialog)
        return;
    // Raised just around the message, which is handled before OnMessage returns, so that
    // SayNextLine knows the line came from a changed parameter.
    m_replaying = true;
    OnMessage(String("dialog"), SimpleVariant(value));
    m_replaying = false;
}

// Drops whatever was queued, so the portal comes at once. The two-second wait outlasts the
// one-second fade of "b_portal", so the shaman is invisible when "e_portal" moves it. The altar's
// cell must be known, which Think checks before each call.
void AltarShaman::GoHome()
{
    SetState(kStateStanding);
    Clear();
    Add(new AI_TaskSendMessage(this, String("b_portal")));
    Add(new AI_TaskWait(2.0f));
    Add(new AI_TaskSendMessage(this, String("e_portal")));
}

void AltarShaman::Think()
{
    // Tasks still queued mean the last decision is being carried out. The checks below are in
    // order of priority: going home, combat, talk, then the altar.
    if (!IsEmpty())
        return;
    m_ritual = false;
    const World* world = GetMoveWorld();
    const vec2i at = GetPositionCell();
    const bool altarKnown = !(m_altarCell == vec2i(0, 0));

    if (m_visitTimer <= 0.0f)
    {
        // Drawn anew even when no trip follows; a draw of 30 gives 1800 seconds.
        m_visitTimer = static_cast<float>(Random::Range(25, 40)) * 60.0f;
        if (altarKnown && at.y != m_altarCell.y)
        {
            GoHome();
            return;
        }
    }
    if (altarKnown && !(at == m_altarCell))
    {
        // Water sends the shaman home at any distance. On dry ground 10 cells straight away give
        // 100 and it stays, while 10 across and 1 down give 101 and it leaves.
        const bool wet = world && Water::HasWater(*world, CellPos{at.x, at.y}, 3);
        if (wet || CellDistanceSquared(m_altarCell) >= kHomeDistanceSq)
        {
            GoHome();
            return;
        }
    }
    const int32_t activity = GetActivity();
    // A shaman in flight or combat gets no new tasks here, so each queued fight must end by
    // setting kActivityNone, or the script would stand still.
    if (activity == kActivityFleeing || activity == kActivityFight || activity == kActivityEscaping)
        return;

    const Frustum* frustum = Frustum::InstanceIfExists();
    const bool inView = frustum && frustum->IsPointVisible(GetExactPosition());
    // Only the column distance to the altar counts, and nobody is spoken to while the shaman is
    // out of view.
    if (m_talkCooldown <= 0.0f && std::abs(at.x - m_altarCell.x) >= 2 && inView)
    {
        Talk();
        return;
    }

    if (GetCell() == m_altarCell)
    {
        float timeLeft = 0.0f;
        // Tells an altar that answers 0 seconds from no altar at all; without it a missing altar
        // would start the ritual at once.
        bool found = false;
        if (const EnemyManager* enemies = EnemyManager::InstanceIfExists())
            if (IEnemyBase* altar = enemies->FindByIdRef(m_altarId))
                if (auto* exchange = dynamic_cast<MsgExchange*>(altar))
                {
                    found = true;
                    timeLeft = exchange->Query(String("time_left")).AsFloat(0.0f);
                }
        if (found && timeLeft < kRitualLead)
        {
            // The ritual beside the altar, facing it, until a while after the god has come.
            m_ritual = true;
            m_talkCooldown = kQuiet;
            const int32_t side = Random::Int(2) * 4;
            // With the altar in column 20, a side of 0 gives column 18 and way 1, and a side of 4
            // gives column 22 and way -1.
            const vec2i spot(m_altarCell.x - 2 + side, m_altarCell.y);
            Add(new AI_TaskGoto(this, new PathMonster(this, GetPath()), spot, kActivityWalk, 1));
            Add(new AI_TaskSetState(this, kActivityFight, kStateAttacking));
            Add(new AI_TaskSetWay(this, side == 0 ? 1 : -1));
            // With 45 seconds left the shaman holds the pose for 55.
            Add(new AI_TaskWait(timeLeft + kRitualExtra));
            Add(new AI_TaskSetState(this, kActivityNone, kStateStanding));
            return;
        }
        Add(new AI_TaskGoto(this, new PathWalk(this, GetPath(), RandomSide()), vec2i(0, 0), kActivityWalk, 1));
        // A draw of 0.5 makes a pause of 3 seconds before the next decision.
        Add(new AI_TaskIdle(this, Random::Float() * 2.0f + 2.0f));
        return;
    }
    Add(new AI_TaskGoto(this, new PathMonster(this, GetPath()), m_altarCell, kActivityWalk, 1));
    Add(new AI_TaskIdle(this, Random::Float() * 2.0f + 2.0f));
}

// Plays the effect here only; the callers send the net event themselves.
void AltarShaman::PlayPortal(const vec2f& at) const
{
    if (Effecter* effects = Effecter::InstanceIfExists())
        effects->Play(kPortalEffect, &at, false, false, 2.0f, 97, 0.0f, false, false, 0.0f, 0.0f);
}

// The receiving end of the tasks queued in this class: a task sends a word, and the deed is done
// at that point of the list. Unknown words are ignored.
void AltarShaman::OnMessage(const String& message, const SimpleVariant& value)
{
    if (message == "dialog")
    {
        SayNextLine();
        return;
    }
    if (message == "magic")
    {
        CastMagic();
        return;
    }
    if (message == "b_portal")
    {
        // The shaman has not moved yet, so the effect and the net event carry the place it leaves.
        AddAnimation(new AniFadeOut(1.0f), 0.0f);
        PlayPortal(GetExactPosition());
        SendNetEvent(kNetEventPortalIn, GetExactPosition().x, GetExactPosition().y);
        return;
    }
    if (message == "e_portal")
    {
        // The move comes first, because the effect and the net event below read the position and
        // must give the place of arrival.
        SetCell(m_altarCell.x, m_altarCell.y);
        AddAnimation(new AniFadeIn(1.1f), 0.0f);
        PlayPortal(GetExactPosition());
        SendNetEvent(kNetEventPortalOut, GetExactPosition().x, GetExactPosition().y);
        return;
    }
    if (message == "destroy")
    {
        World* world = GetMoveWorld() ? const_cast<World*>(GetMoveWorld()) : nullptr;
        const IGameWorld* cells = IGameWorld::Of(world);
        // BlastBlock packed the cell into the value as floats. It is checked against the grid
        // again before the block is broken.
        const vec2i cell = value.AsVec2i();
        if (!cells || !Inside(*cells, cell))
            return;
        GroundShaping::CrashBlock(*world, cell, true);
        if (Water* water = Water::FindFor(*world))
        {
            water->AddWaterToCell(CellPos{cell.x, cell.y}, 5, true);
            Water::ActivateCell(*world, CellPos{cell.x, cell.y});
        }
    }
}

// Answers a hit with flight or magic. Each hit also takes a second off the magic countdown, so a
// shaman struck often casts sooner: of 15 seconds, 10 pass and 5 hits take the rest, and the fifth
// hit starts the cast. The cast is begun only here, so a countdown that runs out waits for the
// next hit.
void AltarShaman::ApplyDamage(IEnemyBase* attacker, float damage, int32_t kind)
{
    Creature::ApplyDamage(attacker, damage, kind);
    m_magicCountdown -= 1.0f;
    m_talkCooldown = kQuiet;
    // A hit breaks the ritual. The state must return to standing here, or the attacking tests
    // below would end the method before a flight or a cast.
    if (m_ritual && GetState() == kStateAttacking)
    {
        m_ritual = false;
        Clear();
        SetState(kStateStanding);
        SetActivity(kActivityNone);
    }
    if (m_magicCountdown > 0.0f)
    {
        // A flight already begun is not restarted by further hits, and an attack in progress is
        // left to finish.
        if (GetActivity() == kActivityFleeing || GetState() == kStateAttacking)
            return;
        Clear();
        Add(new AI_TaskGoto(this, new PathWalk(this, GetPath(), RandomSide()), vec2i(0, 0), kActivityFleeing, 1));
        return;
    }
    if (GetState() == kStateAttacking)
        return;
    m_magicCountdown = kMagicRest;
    // The old tasks go first so the cast is not queued behind them. After a second in the attack
    // pose the "magic" message reaches CastMagic, and the last task frees Think again.
    Clear();
    Add(new AI_TaskSetState(this, kActivityFight, kStateAttacking));
    Add(new AI_TaskWait(1.0f));
    Add(new AI_TaskSendMessage(this, String("magic")));
    Add(new AI_TaskSetState(this, kActivityNone, kStateStanding));
}

float AltarShaman::GetSpeedFactor() const
{
    const int32_t activity = GetActivity();
    // The 2 replaces the base class's factor; it does not multiply it.
    if (activity == kActivityEscaping || activity == kActivityFleeing)
        return 2.0f;
    return Monster::GetSpeedFactor();
}

bool AltarShaman::LoadState(IByteStream& stream)
{
    const bool loaded = Creature::LoadState(stream);
    // Whatever the stream brought, the shaman starts idle, so Think is not held back by a saved
    // fight or flight.
    SetActivity(kActivityNone);
    SetState(kStateStanding);
    return loaded;
}

// Grows with the wounds, the fraction cut off: full health gives 1, half health 2.5 and so 2, a
// tenth of the health 3.7 and so 3. A maximum of 0 counts as unhurt.
int32_t AltarShaman::MagicStrength() const
{
    const float maximum = GetMaxHealth();
    const float hurt = maximum > 0.0f ? 1.0f - GetHealth() / maximum : 0.0f;
    return static_cast<int32_t>(hurt * 3.0f + 1.0f);
}

void AltarShaman::CastMagic()
{
    const int32_t strength = MagicStrength();
    // A draw below 0.4 brings fire, any other brings creatures. Both counts grow with strength: a
    // draw of 6 at strength 2 asks for 12 fireballs.
    if (Random::Float() < 0.4f)
        RainFireballs(Random::Range(5, 7) * strength);
    else
        Summon(strength * Random::Range(3, 5));
}

// Makes count attempts and returns how many fireballs flew. An attempt is lost when its landing
// place is too low or no fireball can be made, and it is not repeated.
int32_t AltarShaman::RainFireballs(int32_t count)
{
    IGameWorld* world = IGameWorld::OfMutable(GetMoveWorld() ? const_cast<World*>(GetMoveWorld()) : nullptr);
    Item* item = world ? world->FindItem(HashString(kFireTemplate)) : nullptr;
    if (!item)
        return 0;
    const float size = static_cast<float>(world->GetCellSize());
    // The middle of a cell in world units: cell 3 at a cell size of 40 gives 140.
    const auto centre = [size](int32_t x, int32_t y) {
        return vec2f(static_cast<float>(x) * size + size * 0.5f, static_cast<float>(y) * size + size * 0.5f);
    };
    const vec2i grid = GetCell();
    const int32_t row = GetPositionCell().y;
    int32_t launched = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t x = grid.x + Random::Int(10) - 5;
        // Rows grow downwards, so this lies above the shaman and may be negative, above the world;
        // the loop skips such rows.
        const int32_t start = grid.y - Random::Range(7, 35);
        int32_t y = start;
        bool stopped = false;
        for (; y < world->GetHeight(); ++y)
        {
            if (y < 0)
                continue;
            // Only a floor within 3 rows of the shaman stops the fall; with the shaman in row 20
            // these are rows 17 to 23. Blocks higher up are passed through, so a roof does not
            // shield the place.
            if (world->IsCellBlocked(x, y + 1, false, false, CellPos{x, y}) && std::abs(y - row) < 4)
            {
                stopped = true;
                break;
            }
        }
        if (!stopped)
            y = world->GetHeight();
        // A fall without a floor ends at the world's height, and is dropped here when that is more
        // than 10 rows below the shaman.
        if (y > row + 10)
            continue;
        auto* fireball = dynamic_cast<MFireball*>(world->CreateItemEntity(item, InvalidCellPosition, nullptr, -1));
        if (!fireball)
            continue;
        const vec2f from = centre(x, start);
        const vec2f to = centre(x, y);
        fireball->SetAttacker(this);
        // The time follows the distance, so all fireballs fly equally fast: 900 units take 2
        // seconds.
        fireball->SetFlightTime(std::hypot(to.x - from.x, to.y - from.y) / kFireUnits * kFireFactor);
        fireball->SetTarget(to);
        fireball->GetTransform()->SetPosition(from);
        fireball->SetPower(1.0f);
        fireball->SetArcHeight(0.0f);
        // Comes after the attacker, time, target, position, power and arc are set, so the flight
        // starts with all of them in place.
        MFlyMagicBase::Launch(*fireball);
        ++launched;
    }
    return launched;
}

// Returns the number of creatures made, which is below count when too few standable cells are
// found or the factory returns null.
int32_t AltarShaman::Summon(int32_t count)
{
    const IGameWorld* world = IGameWorld::Of(GetMoveWorld());
    MonstersManager* creatures = MonstersManager::InstanceIfExists();
    if (!world || !creatures || count <= 0)
        return 0;
    // The standable cells nearest to the shaman, breadth first.
    std::vector<vec2i> cells;
    std::deque<vec2i> open{GetCell()};
    std::set<std::pair<int32_t, int32_t>> seen{{GetCell().x, GetCell().y}};
    constexpr size_t kMostVisited = 400;
    // The limit on seen cells ends the search in wide open space with little ground to stand on.
    while (!open.empty() && cells.size() < static_cast<size_t>(count) && seen.size() < kMostVisited)
    {
        const vec2i cell = open.front();
        open.pop_front();
        // A cell that cannot be stood on is still searched from, so open air does not cut off the
        // ground beyond it.
        if (CanEnterCell(cell.x, cell.y, true, true))
            cells.push_back(cell);
        for (const vec2i step : {vec2i(-1, 0), vec2i(1, 0), vec2i(0, -1), vec2i(0, 1)})
        {
            const vec2i next(cell.x + step.x, cell.y + step.y);
            // The insert comes last: blocked cells do not use up the limit, and a cell reached by
            // two ways is queued once.
            if (Inside(*world, next) && !world->IsCellBlocked(next.x, next.y, false, false, InvalidCellPosition) &&
                seen.insert({next.x, next.y}).second)
                open.push_back(next);
        }
    }
    int32_t made = 0;
    for (const vec2i& cell : cells)
    {
        Creature* creature = creatures->CreateCreature(String(DrawSummonKind()), cell, true, nullptr);
        if (!creature)
            continue;
        creature->StopAll();
        creature->AddAnimation(new AniFade(0.0f, 255.0f, 1.0f), 0.0f);
        creature->ResetToIdle(1.5f, kActivityNone, kStateStanding, false);
        PlayPortal(creature->GetExactPosition());
        // Sent by the new creature, not by the shaman, with its own position.
        creature->SendNetEvent(kNetEventPortalOut, creature->GetExactPosition().x, creature->GetExactPosition().y);
        ++made;
    }
    return made;
}

// Decides whether the shaman must break the block in a cell before stepping there. It is the
// counterpart of IsCellBlocked, which lets a path run through such blocks.
bool AltarShaman::MustBlastCell(const vec2i& cell) const
{
    const IGameWorld* cells = IGameWorld::Of(GetMoveWorld());
    if (!cells || !Inside(*cells, cell))
        return false;
    const BlockType* front = cells->GetFrontBlock(cell.x, cell.y);
    // Permeable for the path only: the block still stands, so it is blasted without asking whether
    // it blocks.
    if (front && front->HasProperty(Prop_path_permeable))
        return true;
    const WorldCell* at = cells->GetCell(cell.x, cell.y);
    // Other than permeable blocks, only built cells are blasted; natural ground is left alone.
    if (!at || (at->flags & CellFlags::kBuilt) == 0)
        return false;
    const vec2i from = GetCell();
    // In the way: the world blocks the step, or the shaman's own pass rules refuse it.
    const bool blocked = cells->IsCellBlocked(cell.x, cell.y, false, false, CellPos{from.x, from.y}) ||
                         GetSolidRules().CanPass(*cells, nullptr, cell, from);
    const bool staging = front && front->HasPropertyOrBase(Prop_staging);
    return blocked && !staging;
}

// Stops the walk to break one block: the shaman takes the attack pose, waits 1.3 seconds, sends
// itself "destroy" with the cell, then takes up its former activity and state. The walking task
// stays in the list and goes on afterwards.
void AltarShaman::BlastBlock(const vec2i& cell)
{
    // Put ahead of the current task; the last one added runs first.
    AddDuringUpdate(new AI_TaskSetState(this, GetActivity(), GetState()));
    AddDuringUpdate(new AI_TaskSendMessageValue(
        this, String("destroy"), SimpleVariant(vec2f(static_cast<float>(cell.x), static_cast<float>(cell.y)))));
    AddDuringUpdate(new AI_TaskWait(1.3f));
    if (const IGameWorld* cells = IGameWorld::Of(GetMoveWorld()))
    {
        const float size = static_cast<float>(cells->GetCellSize());
        PlayPortal(
            vec2f(static_cast<float>(cell.x) * size + size * 0.5f, static_cast<float>(cell.y) * size + size * 0.5f));
    }
    // Must follow the first task above, which read the activity and state to restore. The
    // attacking state also keeps UpdateMovement from blasting again during the wait.
    SetActivity(kActivityFight);
    SetState(kStateAttacking);
}

// Looks at the path ahead before each step and blasts what stands in the way. Only a shaman on the
// ground that walks or climbs does so.
void AltarShaman::UpdateMovement()
{
    const int32_t state = GetState();
    if (IsOnGround() && (state == kStateWalking || state == kStateClimbing))
    {
        // The next path cell is the waypoint walked to; once the shaman stands on it, the one
        // after it.
        const vec2i cell = GetCell();
        const bool onTarget = GetTargetCell() == cell || GetTargetCell() == kNoCell;
        const vec2i next = onTarget ? GetNextCell() : GetTargetCell();
        const vec2i second = onTarget ? GetThirdCell() : GetNextCell();
        // Two straight climbs ahead: the cell above the next one is looked at first, so that a
        // block over the shaft goes before the shaman stands under it.
        const bool climbs = !(next == kNoCell) && !(second == kNoCell) && next.x == cell.x && next.y < cell.y &&
                            second.x == next.x && second.y < next.y;
        // Without two climbs the first entry is kNoCell and is skipped, so only the next cell is
        // tested.
        for (const vec2i& ahead : {climbs ? second : kNoCell, next})
            if (!(ahead == kNoCell) && MustBlastCell(ahead))
            {
                BlastBlock(ahead);
                // One block at a time, and no movement in this update, so the shaman does not walk
                // into the block it is breaking.
                return;
            }
    }
    Monster::UpdateMovement();
}

// The wider rules hold only when flag is set and the cell lies in the grid and has a front block;
// all other questions go to Monster unchanged.
bool AltarShaman::IsCellBlocked(int32_t x, int32_t y, bool flag, const vec2i& from) const
{
    if (flag)
        if (const IGameWorld* cells = IGameWorld::Of(GetMoveWorld()); cells && Inside(*cells, vec2i(x, y)))
            if (const BlockType* front = cells->GetFrontBlock(x, y))
            {
                if (front->HasProperty(Prop_path_permeable))
                    return false;
                // A block the colony built that nobody has seen yet: the shaman's path goes through
                // it, and the shaman blasts it when it gets there.
                if (cells->TestCellFlags(x, y, CellFlags::kBuilt) && cells->TestCellFlags(x, y, CellFlags::kHidden))
                    return false;
            }
    return Monster::IsCellBlocked(x, y, flag, from);
}
