// The beetle queen: its egg laying, its throw and strike, its capture and its record.
#include "Source/Game/races/BeetleQueen.h"

#include "Source/Game/ai/AI_TaskGoto.h"
#include "Source/Game/ai/AI_TaskMoves.h"
#include "Source/Game/ai/AI_TaskSetters.h"
#include "Source/Game/ai/AI_TaskWaits.h"
#include "Source/Game/ai/PathWalk.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/MFireball.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/races/BeetleBiomeWorld.h"
#include "Source/Game/races/BeetleBoss.h"
#include "Source/Game/races/BeetleEgg.h"
#include "Source/Game/races/BeetleHiveRegistry.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/world/GridGeometry.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/Container.h"
#include "core/FileUtils.h"
#include "core/HashString.h"
#include "core/Random.h"
#include "core/XmlParam.h"

#include <cmath>

namespace
{
// The initialiser runs during static initialisation and hands over the factory that makes a queen
// for the kind name. The flag's value is not read; it exists so that the registration is run.
[[maybe_unused]] const bool s_queenRow = MonstersManager::RegisterSpecies(
    BeetleQueen::kKind, [](const String& kind, World* world) -> Creature* { return new BeetleQueen(kind, world); });

constexpr int32_t kQueenPreyPet = 0x430;
constexpr int32_t kQueenPreyZombie = 0x8C2B;
// The order matters: FindTarget spares only the first two entries when they belong to the queen's
// own player, while all three count as prey and all three can capture her.
constexpr int32_t kQueenDwarfTypes[] = {1, 0x8C22, 41};
constexpr int32_t kQueenNeutral = 8;
const uint32_t kQueenOwnerParam = HashName(BeetleQueen::kOwnerParam);

// The coordinates are widened to 64 bits before the subtraction, so neither the differences nor
// their squares overflow for cells far apart. Cells 3 columns and 4 rows apart give 25.
int64_t QueenSquaredCells(const vec2i& a, const vec2i& b)
{
    const int64_t dx = static_cast<int64_t>(a.x) - b.x;
    const int64_t dy = static_cast<int64_t>(a.y) - b.y;
    return dx * dx + dy * dy;
}
} // namespace

BeetleQueen::BeetleQueen(const String& kindName, World* world) : Monster(kindName, world)
{
    SetTypeCode(kTypeBeetleQueen);
    // It walks through the go-to tasks of its queue: the creature update's own go-to and wander
    // step would stop each walk the frame it starts.
    SetUseGoToHandling(false);
}

// Die clears the same link; doing it here too covers a queen that is removed without dying, which
// would leave the hive with a dangling pointer.
BeetleQueen::~BeetleQueen()
{
    if (BeetleHive* hive = Hive())
        hive->queen = nullptr;
}

// The hive is looked up by id on each call instead of being kept as a pointer, so callers must be
// ready for null.
BeetleHive* BeetleQueen::Hive() const { return BeetleHiveRegistry::FindHive(m_hiveId); }

TiXmlElement* BeetleQueen::LoadParams()
{
    TiXmlElement* definition = Monster::LoadParams();
    // Without a definition the item name keeps the default the member was initialised with.
    if (definition)
        m_attackItem = XmlParam::ReadString(definition, "params/attack_item", String(kDefaultAttackItem));
    return definition;
}

// ---- The frame ----

void BeetleQueen::Update(float dt)
{
    // The walk velocity is not cleared here: the path step works it out after the body's move and
    // the next frame's move uses it, so clearing it kept the walker in place.
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    const vec2i own = GetCell();
    if (world && Collides() && world->IsCellBlocked(own.x, own.y, false, false, InvalidCellPosition))
        BeetleBiomeWorld::BreakBlock(GetWorld(), own);
    if (IEnemyBase* target = GetAttackTarget())
    {
        // (0, 0) means that no cell is known yet, so a first target is accepted at any distance.
        // After that the cell follows the target frame by frame, and the limit applies to one
        // frame's movement: a diagonal step is 1 + 1 = 2 and is followed, while a jump of two
        // columns is 4 and loses the target.
        if (m_strikeCell == vec2i(0, 0) || target->CellDistanceSqTo(m_strikeCell) < kKeepTargetSq)
            m_strikeCell = target->GetCell();
        else
        {
            SetAttackTarget(nullptr);
            m_strikeCell = vec2i(0, 0);
        }
    }
    // The tasks run first, so what they change is already in place for the monster's frame, the
    // fight and the laying check below. The call is qualified because a plain Update would call
    // this method again.
    AI_TaskManagerV2::Update(dt);
    Monster::Update(dt);
    UpdateBattle(dt);
    // The animation is checked as well as the state: just after the state changes, the old clip
    // may still be current, and its end would otherwise finish the laying before it began.
    if (GetState() != kStateLaying || GetAnimationIndex() != kAnimLaying)
        return;
    IAnimation* animation = GetCurrentAnimation();
    if (animation && animation->GetEvent() == String("egg_arrive"))
    {
        // The event is cleared so that the next frame does not lay a second egg for it. The state
        // stays at laying until the clip has finished.
        animation->ClearEvent();
        LayEgg(m_eggSpot);
        return;
    }
    // A missing clip counts as a finished one, so the queen cannot remain stuck in the laying
    // state.
    if (!animation || animation->IsFinished())
        SetState(kStateStanding);
}

void BeetleQueen::OnAnimationEvent(float dt)
{
    const int32_t state = GetState();
    if (state == kStateLaying)
    {
        // The clip is started only when it is not yet the current one; restarting it on each call
        // would keep it from ever reaching its egg event.
        if (GetAnimationIndex() != kAnimLaying)
        {
            SetAnimation(kAnimLaying);
            PlayCurrentAnimation(true);
        }
        RefreshEquipmentSlots(false);
        return;
    }
    if (state == kStateAttacking)
    {
        const int32_t index = GetAnimationIndex();
        const IAnimation* current = GetCurrentAnimation();
        // A strike or throw under way is left to finish. Once it has, the clip is started again
        // while the state is still attacking, which gives repeated blows.
        if ((index == kAnimAction || index == kAnimActionUp) && current && !current->IsFinished())
            return;
        SetAnimation(m_ranged ? kAnimActionUp : kAnimAction);
        PlayCurrentAnimation(true);
        RefreshEquipmentSlots(false);
        return;
    }
    if (GetAnimationIndex() > 39)
        SetAnimationIndex(kAnimStop);
    Monster::OnAnimationEvent(dt);
}

// ---- The egg ----

vec2i BeetleQueen::FindEggSpot() const
{
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    if (!world)
        return vec2i(0, 0);
    const vec2i own = GetCell();
    // Each side has its own limit, lowered to the distance of its first wall. For a queen at
    // column 20 with a wall at 15, the cells tried as spots are 17, 23, 16 and 24, then 25 to 30
    // on the right only. A wall one or two columns away closes its side too, although no egg could
    // lie that near.
    int32_t limits[2] = {kSpotSideLimit, kSpotSideLimit};
    for (int32_t i = 1; i <= kSpotSearchCells; ++i)
        for (int32_t side = 0; side < 2; ++side)
        {
            if (i > limits[side])
                continue;
            const int32_t way = side == 0 ? -1 : 1;
            const CellPos cell{own.x + way * i, own.y};
            // The neighbour on the queen's side, so the cell is tested as it would be entered when
            // coming from her.
            const CellPos from{cell.x - way, cell.y};
            if (world->IsCellBlocked(cell.x, cell.y, true, false, from))
            {
                limits[side] = i;
                continue;
            }
            // A cell that is occupied or has a front block is only passed over; unlike a wall it
            // does not end the search on its side.
            if (i >= kSpotNearest && !BeetleBiomeWorld::HasEntityAt(GetWorld(), vec2i(cell.x, cell.y)) &&
                world->GetFrontBlockIndex(cell.x, cell.y) == -1)
                return vec2i(cell.x, cell.y);
        }
    return vec2i(0, 0);
}

BeetleEgg* BeetleQueen::LayEgg(const vec2i& cell)
{
    BeetleEgg* egg = BeetleBiomeWorld::CreateEgg(GetWorld(), cell);
    if (!egg)
        return nullptr;
    // The egg gets the id even when the hive is not found. The hive's list is what Think counts
    // against the egg limit, so an egg missing from it would not count.
    egg->SetHiveId(m_hiveId);
    if (BeetleHive* hive = Hive())
        hive->eggs.push_back(egg);
    return egg;
}

void BeetleQueen::Think()
{
    // A new plan only once the last one has run out: thinking every half second on a busy queue
    // would pile plans up and never let one finish.
    const int32_t activity = GetActivity();
    if (!IsEmpty() || activity == kActivityFleeing || activity == kActivityAttack || activity == kActivityEscaping)
        return;
    const BeetleHive* hive = Hive();
    vec2i spot(0, 0);
    // The odds apply once per finished plan. A negative limit is raised to 0 before the cast, as
    // -1 would become a huge unsigned number and allow eggs without end. The row is searched only
    // after the cheaper checks have passed.
    if (hive && Random::Float() < kLayOdds && hive->eggs.size() < static_cast<size_t>(std::max(0, hive->eggLimit)) &&
        IsOnGround())
        spot = FindEggSpot();
    if (spot != vec2i(0, 0))
    {
        const vec2i own = GetCell();
        m_eggSpot = spot;
        // Two columns short of the spot, on the queen's side: from column 20, a spot at 25 gives
        // 23 and one at 15 gives 17. As a spot is at least 3 columns away, this is always a step
        // towards it.
        const vec2i stand(spot.x <= own.x ? spot.x + 2 : spot.x - 2, spot.y);
        Add(new AI_TaskGoto(this, new PathMaker(this, new PathContainer()), stand, 1, 1));
        Add(new AI_TaskWait(1.0f));
        // The laying state is passed along with the side to go to; once its clip is running,
        // Update lays the egg at m_eggSpot on the clip's event.
        Add(new AI_TaskGotoEdge(this, spot.x > own.x ? 1 : 0, kStateLaying));
        Add(new AI_TaskSetWay(this, static_cast<int8_t>(spot.x > own.x ? 1 : -1)));
        // The waits keep the queue filled while the clip plays. With an empty queue Think could
        // make a new plan and overwrite m_eggSpot before the egg is laid.
        Add(new AI_TaskWait(4.0f));
        Add(new AI_TaskIdle(this, 4.0f + 4.0f * Random::Float()));
        return;
    }
    m_eggSpot = vec2i(0, 0);
    // The sign gives the direction: a draw of 5 becomes a walk of 5 or -5 with equal chance.
    const int32_t length = Random::Range(4, 8) * (Random::Int(2) == 0 ? 1 : -1);
    Add(new AI_TaskGoto(this, new PathWalk(this, new PathContainer(), length), vec2i(0, 0), kActivityWalkTo, 1));
    Add(new AI_TaskIdle(this, 2.0f + 2.0f * Random::Float()));
}

void BeetleQueen::OnMessage(const String& message, const SimpleVariant& value)
{
    if (message == String("egg"))
    {
        // This path skips the odds, the egg limit and the ground check that Think applies.
        LayEgg(GetCell());
        return;
    }
    Monster::OnMessage(message, value);
}

// ---- Fighting ----

int32_t BeetleQueen::GetHostility() const
{
    // In these levels the answer differs between machines: the queen is neutral where her owner is
    // the local player and hostile elsewhere. FindTarget gives up at once for a neutral queen.
    if (BeetleHiveRegistry::IsPvpLevel())
        return NetworkHelper::IsLocalPlayer(GetOwner()) ? kQueenNeutral : kHostile;
    return kHostile;
}

int32_t BeetleQueen::GetClan() const
{
    if (BeetleHiveRegistry::IsPvpLevel() && NetworkHelper::IsLocalPlayer(GetOwner()))
        return 1;
    return Monster::GetClan();
}

IEnemyBase* BeetleQueen::FindTarget()
{
    // Reset before the early returns, so that a search that ends early does not leave the count of
    // the last one.
    SetCandidateCount(0);
    if (GetHostility() != kHostile)
        return nullptr;
    const EnemyManager* enemies = EnemyManager::InstanceIfExists();
    if (!enemies)
        return nullptr;
    const bool pvp = BeetleHiveRegistry::IsPvpLevel();
    const vec2i own = GetCell();
    const int64_t radiusSq = static_cast<int64_t>(GetRadius()) * GetRadius();
    IEnemyBase* best = nullptr;
    int64_t bestDistance = kNoTargetDistance;
    int32_t candidates = 0;
    for (IEnemyBase* object : enemies->GetActive())
    {
        if (object == static_cast<IEnemyBase*>(this) || !object->IsAlive() || object->IsOutOfReach())
            continue;
        const bool prey = object->IsAnyType(
            {kQueenDwarfTypes[0], kQueenDwarfTypes[1], kQueenDwarfTypes[2], kQueenPreyZombie, kQueenPreyPet});
        // Queens and children of the same owner are not rivals, so a hive does not fight itself.
        const bool rival =
            object->IsAnyType({kTypeBeetleQueen, kTypeBeetleChild}) && object->GetOwnerPlayerIndex() != GetOwner();
        if (!prey && !rival)
            continue;
        if (pvp && object->IsAnyType({kQueenDwarfTypes[0], kQueenDwarfTypes[1]}) &&
            object->GetOwnerPlayerIndex() == GetOwner())
            continue;
        if (IsRememberedAttacker(object))
            continue;
        const vec2i at = object->GetCell();
        const int64_t distance = QueenSquaredCells(at, own);
        if (distance >= radiusSq)
            continue;
        // A cell directly beside the queen needs no line of sight. A diagonal neighbour has
        // distance 2 and is tested like the others.
        if (distance != 1 && !HasCellLineOfSight(GetWorld(), CellPos{own.x, own.y}, CellPos{at.x, at.y}))
            continue;
        ++candidates;
        // The strict comparison keeps the first of several equally near targets. The start value
        // also bounds the choice: a target 100 or more cells away is counted but not picked,
        // however large the radius.
        if (distance < bestDistance)
        {
            best = object;
            bestDistance = distance;
        }
    }
    SetCandidateCount(candidates);
    return best;
}

void BeetleQueen::BeginAttack()
{
    IEnemyBase* target = GetAttackTarget();
    // An approach already queued is left to run; starting over on each call would keep the queen
    // from arriving.
    if (!target || (GetActivity() == kActivityAttack && !IsEmpty()))
        return;
    SetActivity(kActivityAttack);
    const int64_t distance = CellDistanceSquared(target->GetCell());
    const int64_t radiusSq = static_cast<int64_t>(GetRadius()) * GetRadius();
    // Four columns away is 16 and draws a throw; three columns is 9 and leads to the approach. A
    // target at or beyond the radius is approached as well.
    if (distance > kCloseDistanceSq && distance < radiusSq)
    {
        m_ranged = true;
        SetState(kStateAttacking);
        return;
    }
    m_ranged = false;
    AI_TaskManagerV2::Clear();
    // Only the same cell or one directly beside or above counts as touching; a diagonal neighbour,
    // at 2, is still walked to.
    if (distance <= 1)
    {
        SetState(kStateAttacking);
        return;
    }
    SetState(kStateWaitingForPath);
    auto* approach =
        new AI_TaskGoto(this, new PathMaker(this, new PathContainer()), target->GetCell(), kActivityAttack, 3);
    // Without a way to the target the queen steps three columns back and strikes from there.
    approach->SetOnPathFailed(new Container<BeetleQueen, void()>(this, &BeetleQueen::StepBack));
    Add(approach);
    // Queued behind the walk, so the strike starts only when the walk is over.
    Add(new AI_TaskSetState(this, kActivityAttack, kStateAttacking));
}

void BeetleQueen::StepBack()
{
    const vec2i own = GetCell();
    // The facing acts as the sign: from column 20 the goal is 17 with a facing of 1 and 23 with
    // -1.
    AddDuringUpdate(new AI_TaskGoto(this, new PathMaker(this, new PathContainer()),
                                    vec2i(own.x - 3 * GetFacing(), own.y), kActivityAttack, 3));
}

// The result is an offset from the queen's position, with negative y pointing up. Without a
// skeleton, a cell size of 60, a height of 100 and a facing of 1 give (30, -50).
vec2f BeetleQueen::StrikeOrigin() const
{
    const float height = static_cast<float>(GetHeight());
    const IAnimation* current = GetCurrentAnimation();
    if (const auto* skeleton = dynamic_cast<const SpineAniWrapper*>(current))
    {
        const vec2f bone = skeleton->GetBonePosition("strike_point", GetFacing(), GetScale());
        return vec2f(bone.x, bone.y - height * 0.5f);
    }
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    const float cell = world ? static_cast<float>(world->GetCellSize()) : 60.0f;
    return vec2f(cell * 0.5f * static_cast<float>(GetFacing()), -height * 0.5f);
}

void BeetleQueen::ThrowAt(const vec2i& cell, const vec2f& origin)
{
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    Item* item = world ? world->FindItem(HashString(m_attackItem)) : nullptr;
    if (!item)
        return;
    auto* fireball = dynamic_cast<MFireball*>(BeetleBiomeWorld::CreateLooseEntity(GetWorld(), item));
    if (!fireball)
        return;
    const float size = static_cast<float>(world->GetCellSize());
    // Half a cell is added to aim at the centre: column 10 with cells of 60 units gives x = 630.
    const vec2f target((static_cast<float>(cell.x) + 0.5f) * size, (static_cast<float>(cell.y) + 0.5f) * size);
    const vec2f start(GetPosition().x + origin.x, GetPosition().y + origin.y);
    fireball->SetAttacker(this);
    fireball->SetTarget(target);
    // The time grows with the distance, so the average speed is the same for near and far targets:
    // 360 units take 360 / 180 * 0.4 = 0.8 seconds.
    fireball->SetFlightTime(std::hypot(target.x - start.x, target.y - start.y) / kFlightUnits * kFlightFactor);
    fireball->SetArcHeight(kArcHeight);
    fireball->SetPower(1.0f);
    fireball->GetTransform()->SetPosition(start);
    MFlyMagicBase::Launch(*fireball);
}

void BeetleQueen::Strike()
{
    IEnemyBase* target = GetAttackTarget();
    // The cell is refreshed at the moment of the blow, so a throw goes where the target is now and
    // not where it stood when the clip began. A close strike needs a live target pointer; a throw
    // needs only the cell.
    if (target)
        m_strikeCell = target->GetCell();
    else if (!m_ranged)
        return;
    const vec2f origin = StrikeOrigin();
    if (m_ranged)
        ThrowAt(m_strikeCell, origin);
    else
    {
        PlayStrikeEffect(origin);
        Monster::Strike();
    }
    // Chooses afresh between throw, strike and approach, as the distance may have changed; without
    // a target it does nothing.
    BeginAttack();
}

void BeetleQueen::PlayStrikeEffect(const vec2f& origin) const
{
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    const bool haveItem = world && world->FindItem(HashString(m_attackItem));
    if (Effecter* effects = Effecter::InstanceIfExists(); effects && haveItem)
    {
        const vec2f at(GetPosition().x + origin.x, GetPosition().y + origin.y);
        effects->Play(kStrikeEffect, &at, false, false, 2.0f, 97, 0.0f, false, true, 1.0f, 4.0f);
    }
}

void BeetleQueen::PlayStepEffect(float dt)
{
    Monster::PlayStepEffect(dt);
    if (!IsNetworkReplica() || GetAnimationIndex() != kAnimAction)
        return;
    IAnimation* action = GetCurrentAnimation();
    if (!action || action->GetEvent() != String("attack"))
        return;
    // Cleared so that one event shows the effect once and not on each following frame.
    action->ClearEvent();
    PlayStrikeEffect(StrikeOrigin());
}

// The glow is on for queens of other players and off on the owner's own machine.
void BeetleQueen::TintForOwner(int32_t owner) { SetGlow(!NetworkHelper::IsLocalPlayer(owner)); }

void BeetleQueen::ApplyDamage(IEnemyBase* attacker, float amount, int32_t kind)
{
    BeetleHive* hive = Hive();
    // Tested before the damage is applied, so the capturing hit costs no health. With a maximum of
    // 100 and 30 left, a hit of 11 would leave 19, below 20, and captures; a hit of 10 leaves
    // exactly 20 and is ordinary damage. Even a deadly hit captures. The hive's present owner can
    // only hurt her.
    if (attacker && BeetleHiveRegistry::IsPvpLevel() &&
        attacker->IsAnyType({kQueenDwarfTypes[0], kQueenDwarfTypes[2], kQueenDwarfTypes[1]}) &&
        GetHealth() - amount < kCaptureShare * GetMaxHealth() && hive && hive->owner != attacker->GetOwnerPlayerIndex())
    {
        const int32_t owner = attacker->GetOwnerPlayerIndex();
        hive->warriorLost = false;
        // The hive and the queen each hold the owner and must change together; the parameter
        // carries the new owner to OnNetParamChanged on other machines.
        hive->owner = owner;
        SetOwnerPlayerIndex(owner);
        SetIntParam(kQueenOwnerParam, owner, false);
        if (EnemyManager* enemies = EnemyManager::InstanceIfExists())
            enemies->RemoveActive(this);
        TintForOwner(owner);
        // Activity, state and queue are reset together, so no approach or strike planned under the
        // old owner runs on.
        SetActivity(kActivityNone);
        SetState(kStateStanding);
        AI_TaskManagerV2::Clear();
        return;
    }
    Monster::ApplyDamage(attacker, amount, kind);
    if (!attacker || attacker == static_cast<IEnemyBase*>(this))
        return;
    IEnemyBase* target = GetAttackTarget();
    if (GetActivity() == kActivityAttack && target)
    {
        // A queen already fighting switches only to a strictly nearer attacker; at equal distance
        // she stays with her present target.
        if (attacker == target || CellDistanceSquared(attacker->GetCell()) >= CellDistanceSquared(target->GetCell()))
            return;
    }
    if (IsRememberedAttacker(attacker))
        return;
    SetAttackTarget(attacker);
    SetActivity(kActivityAttack);
    BeginAttack();
}

void BeetleQueen::Die()
{
    Monster::Die();
    if (BeetleHive* hive = Hive())
        hive->queen = nullptr;
}

void BeetleQueen::OnNetParamChanged(uint32_t nameHash, int32_t value)
{
    Monster::OnNetParamChanged(nameHash, value);
    if (nameHash != kQueenOwnerParam)
        return;
    if (EnemyManager* enemies = EnemyManager::InstanceIfExists())
        enemies->RemoveActive(this);
    // A peer names an owner by its index; one outside the level's players is ignored.
    if (value != -1 && !BeetleHiveRegistry::IsPlayerIndex(value))
        return;
    SetOwnerPlayerIndex(value);
    // -1 stands for no owner: it is stored like an index, but the glow is left as it was.
    if (value != -1)
        TintForOwner(value);
}

// ---- Movement ----

bool BeetleQueen::IsNotHeld(const vec2i& neighbour, const SearchNode& node) const
{
    (void)neighbour;
    (void)node;
    return false;
}

bool BeetleQueen::CanMoveBetween(const vec2i& neighbour, const SearchNode& node) const
{
    // The height check can only forbid a move; one that fits must still pass the monster's own
    // rules.
    if (!BeetleBoss::FitsUnder(*this, neighbour))
        return false;
    return Monster::CanMoveBetween(neighbour, node);
}

// ---- Saving ----

void BeetleQueen::SaveState(IByteStream& stream)
{
    // LoadState reads these fields in the same order, ahead of the creature's record, so the two
    // must change together. The strike cell and the throw flag are not written.
    FileUtils::WriteRaw64(stream, m_hiveId);
    FileUtils::WriteInt(stream, GetOwner());
    FileUtils::WriteInt(stream, m_eggSpot.x);
    FileUtils::WriteInt(stream, m_eggSpot.y);
    Monster::SaveState(stream);
}

bool BeetleQueen::LoadState(IByteStream& stream)
{
    uint64_t id = 0;
    int32_t owner = -1;
    vec2i spot(0, 0);
    // The fields are read into locals, left to right, and stored only when all four were read, so
    // a short stream leaves the queen's own fields unchanged.
    if (!FileUtils::ReadId64(stream, id) || !FileUtils::ReadInt(stream, owner) || !FileUtils::ReadInt(stream, spot.x) ||
        !FileUtils::ReadInt(stream, spot.y))
        return false;
    m_hiveId = id;
    SetOwnerPlayerIndex(owner);
    m_eggSpot = spot;
    return Monster::LoadState(stream);
}
