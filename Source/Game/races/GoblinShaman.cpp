// The goblin shaman: its camp, walks, facing the dwarves and flight.
#include "Source/Game/races/GoblinShaman.h"

#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/races/GoblinCommander.h"
#include "Source/Game/races/PathGoblinWalk.h"
#include "core/Random.h"
#include "core/XmlParam.h"

#include <vector>

namespace
{
// The initializer is run for its side effect: it registers the factory under kAi during static
// initialization. Nothing reads the bool, hence maybe_unused.
[[maybe_unused]] const bool s_shamanRow = MonstersManager::RegisterSpecies(
    GoblinShaman::kAi, [](const String& kind, World* world) -> Creature* { return new GoblinShaman(kind, world); });

// The dwarves a looking shaman checks, kept so that steady frames allocate nothing.
std::vector<Worker*> s_shamanDwarves;
} // namespace

GoblinShaman::GoblinShaman(const String& kindName, World* world) : Monster(kindName, world)
{
    SetTypeCode(kTypeShaman);
    SetUseGoToHandling(false);
}

TiXmlElement* GoblinShaman::LoadParams()
{
    TiXmlElement* definition = Monster::LoadParams();
    // Without a definition the radius keeps the value it had, 5 from the member's initializer.
    if (definition)
        m_walkRadius = XmlParam::ReadInt(definition, "params/camp_radius", 5);
    return definition;
}

bool GoblinShaman::HasPendingRequest() const { return FindRequest(this) != nullptr; }

// The other three movement tests forward to this one, so its single false closes all four.
// Changing the answer here, or overriding it in a subclass, changes them together.
bool GoblinShaman::CanMoveUp(const vec2i& neighbour, const SearchNode& node) const
{
    (void)neighbour;
    (void)node;
    return false;
}

bool GoblinShaman::IsNotHeld(const vec2i& neighbour, const SearchNode& node) const
{
    return CanMoveUp(neighbour, node);
}

bool GoblinShaman::CanMoveDiagonalUp(const vec2i& neighbour, const SearchNode& node) const
{
    return CanMoveUp(neighbour, node);
}

bool GoblinShaman::CanMoveDiagonalDown(const vec2i& neighbour, const SearchNode& node) const
{
    return CanMoveUp(neighbour, node);
}

vec2i GoblinShaman::GetCampCell()
{
    // (0, 0) doubles as the mark for "no camp found yet", so the search is repeated on each call
    // until a camp stands. Once found, the cell is kept, even if that camp is later destroyed.
    if (m_campCell == vec2i(0, 0))
        if (const ItemEntity* camp = GoblinCommander::FindCamp())
            m_campCell = camp->GetCellPos();
    return m_campCell;
}

void GoblinShaman::StartCampWalk()
{
    const int32_t radius = Random::Range(2, 3);
    // A null request leaves the state untouched, so a shaman in kStateWalkPending tries again on a
    // later frame.
    if (PathInstance* request = AddRequest(new PathGoblinShamanWalk(this, GetPath(), radius, GetCampCell()), GetCell(),
                                           vec2i(0, 0), PathContainer::kOnGoal))
    {
        request->requester = this;
        // Walking begins only when the search finishes; until then the state stays as the caller
        // left it. The path index goes back to 0 first, so the new path is followed from its
        // start.
        request->onFinishedFn = [this](bool found, PathMaker& search) {
            (void)found;
            (void)search;
            SetPathIndex(0);
            SetState(kStateWalking);
        };
    }
}

void GoblinShaman::Update(float dt)
{
    ResetMovementTimers();
    // A flight walk ends arrived: the shaman stands there, and the monster's step below ends
    // the flight of a standing shaman. Left arrived, it would stay in flight for good, neither
    // facing dwarves nor walking again.
    if (GetActivity() == kActivityFleeing && GetState() == kStateArrived && !HasPendingRequest())
        SetStateRaw(kStateStanding);
    // Set before the monster's step so that this frame's movement already uses it, and back to 1
    // once the flight is over.
    SetSpeedFactor(GetActivity() == kActivityFleeing ? kFlightSpeed : 1.0f);
    Monster::Update(dt);
    if (GetState() == kStateDead || IsDead() || IsRemoved())
        return;

    // A fleeing shaman doesn't look for dwarves, so a flight isn't broken off to face one.
    if (GetActivity() == kActivityNone || GetActivity() == kActivityFight)
    {
        GoblinCommander::CollectDwarves(s_shamanDwarves);
        const int64_t sight = GetRadius();
        const vec2i own = GetCell();
        bool facing = false;
        for (const Worker* dwarf : s_shamanDwarves)
        {
            if (dwarf->IsOutOfPlay() || dwarf->IsOutOfReach())
                continue;
            const vec2i at = dwarf->GetCell();
            const int64_t dx = static_cast<int64_t>(at.x) - own.x;
            const int64_t dy = static_cast<int64_t>(at.y) - own.y;
            // Squared distances spare the root, and 64 bits keep the squares from overflowing. The
            // bound is strict: with a sight of 5, a dwarf 3 and 4 cells away gives 25 < 25 and
            // goes unseen, while one 3 and 3 away gives 18 and is faced.
            if (dx * dx + dy * dy < sight * sight)
            {
                facing = true;
                break;
            }
        }
        // The list is shared by all shamans; clearing it leaves no worker pointers behind for the
        // next frame but keeps the capacity.
        s_shamanDwarves.clear();
        if (facing)
        {
            SetVelocity(vec2f(0.0f, 0.0f));
            SetActivity(kActivityFight);
            SetState(kStateAttacking);
        }
        else if (GetActivity() == kActivityFight)
        {
            // The last dwarf has left its sight. Standing with no activity, the shaman can start a
            // rest further down in this same frame.
            SetVelocity(vec2f(0.0f, 0.0f));
            SetActivity(kActivityNone);
            SetState(kStateStanding);
        }
    }

    if (GetActivity() == kActivityFight || GetActivity() == kActivityFleeing || HasPendingRequest())
        return;
    // A random share of kLongestRest is passed with kStateWalkPending as the state to follow,
    // which the branch below turns into the next walk. A draw of 0.5 gives a rest of 1.5.
    if (GetState() == kStateStanding || GetState() == kStateArrived)
        ResetToIdle(Random::Float() * kLongestRest, kActivityNone, kStateWalkPending, false);
    else if (GetState() == kStateWalkPending)
    {
        CancelRequests();
        StartCampWalk();
    }
}

void GoblinShaman::ApplyDamage(IEnemyBase* attacker, float damage, int32_t kind)
{
    Creature::ApplyDamage(attacker, damage, kind);
    // Tested after the damage, so a blow that finishes the shaman starts no flight, and one that
    // lands during a walk still hurts but leaves the walk as it is.
    if (HasPendingRequest() || GetState() == kStateWalking || IsGone())
        return;
    SetActivity(kActivityFleeing);
    StartCampWalk();
    // It waits for its walk in flight: standing, the monster's step would end the flight before
    // the walk began, and the shaman would never run.
    if (HasPendingRequest() && GetState() == kStateStanding)
        SetState(kStateWaitingForPath);
}
