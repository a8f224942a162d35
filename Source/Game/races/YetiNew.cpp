// The yeti: freeing and identity, the frame with the cage and the deliveries, thinking with the dig
// search, the collect order of the job pass, messages and the two records.
#include "Source/Game/races/YetiNew.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/AI_TaskClimbing.h"
#include "Source/Game/ai/AI_TaskDig.h"
#include "Source/Game/ai/AI_TaskFollowToAniPoint.h"
#include "Source/Game/ai/AI_TaskGoto.h"
#include "Source/Game/ai/AI_TaskMessages.h"
#include "Source/Game/ai/AI_TaskMoves.h"
#include "Source/Game/ai/AI_TaskSetters.h"
#include "Source/Game/ai/AI_TaskWaits.h"
#include "Source/Game/ai/CharTask.h"
#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/ai/PathMaker.h"
#include "Source/Game/ai/PathPoint.h"
#include "Source/Game/ai/PathWalk.h"
#include "Source/Game/buildings/MainWarehouseEntity.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/MPortal.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/creatures/WallStepRules.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/Lobby.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/IRenderWorld.h"
#include "Source/Game/render/MaskSprite.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/GridGeometry.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/Config.h"
#include "core/FileUtils.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "core/SaveVersion.h"
#include "core/XmlParam.h"
#include "framework/engDraw.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>

namespace
{
// Drives a creature that goes from captive to either a free roamer or a pet that carries resources
// home. A frame runs the task queue first, then the creature's own update, then the crowd, cage,
// delivery and portal steps. Think fills the queue only when it is empty; tasks report back
// through messages, which OnMessage turns into digging, picking up or the end of a climb. The
// freed state, the free flag and the cargo are shared by these paths and decide clan, skin,
// animation and behaviour, so both the save and the network record carry them.
[[maybe_unused]] const bool s_yetiRow = MonstersManager::RegisterSpecies(
    YetiNew::kKind, [](const String& kind, World* world) -> Creature* { return new YetiNew(world, kind); });

// The item's collect state once a carrier took it up, and the seconds it lingers then.
constexpr int32_t kItemTaken = 3;
constexpr float kTakenLife = 0.8f;
constexpr int32_t kLiberatorStat = 0;
// UpdateReplica writes the freeing flag under this key and Update reads it back, so both have to
// use the same hash.
const uint32_t kParamFreeing = HashName(YetiNew::kFreeingParamName);
// The dwarf in its three forms: the colony's own, a client's copy and a host's copy of a peer's.
constexpr int32_t kDwarfTypes[] = {1, 0x8C22, 41};

// Squared, so callers compare it with squared limits: cells (2, 3) and (5, 7) give 9 + 16 = 25.
// The first operand is widened before the subtraction, so the difference itself cannot overflow 32
// bits.
int64_t YetiDistanceSq(const vec2i& a, const vec2i& b)
{
    const int64_t dx = static_cast<int64_t>(a.x) - b.x;
    const int64_t dy = static_cast<int64_t>(a.y) - b.y;
    return dx * dx + dy * dy;
}

// Stores the low byte first whatever the machine's own byte order: 0x01020304 becomes 04 03 02 01,
// and -1 becomes four bytes of FF. TakeInt depends on this order.
void PutInt(uint8_t* at, int32_t value)
{
    const auto u = static_cast<uint32_t>(value);
    at[0] = static_cast<uint8_t>(u);
    at[1] = static_cast<uint8_t>(u >> 8);
    at[2] = static_cast<uint8_t>(u >> 16);
    at[3] = static_cast<uint8_t>(u >> 24);
}

// The inverse of PutInt. Each byte is widened to unsigned before its shift, because a byte
// promoted to a signed int and shifted by 24 could run into the sign bit.
int32_t TakeInt(const uint8_t* at)
{
    return static_cast<int32_t>(static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
                                static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24);
}

// A cargo names a resource, or is none (-1).
bool IsCargoValue(int32_t cargo) { return cargo == -1 || (cargo >= 0 && VoduvResource::Get(cargo) != nullptr); }

// The message that tells the other machines who drives the yeti now: id 52, its network id, the
// owner.
void SendOwner(uint64_t id, int32_t owner)
{
    // The layout fills 13 bytes: the message id at 0, the network id at 1 to 8 with its low byte
    // first, and the owner at 9 to 12. The size constant must not fall below that.
    uint8_t message[YetiNew::kOwnerMessageSize];
    message[0] = YetiNew::kOwnerMessage;
    for (int i = 0; i < 8; ++i)
        message[1 + i] = static_cast<uint8_t>(id >> (8 * i));
    PutInt(message + 9, owner);
    NetworkHelper::SendMessage(message, sizeof(message), true);
}
} // namespace

YetiNew::YetiNew(World* world, const String& kindName)
    : Monster(kindName, world), WallClimbingCreature(this, kClimbBase, 1)
{
    SetTypeCode(kTypeYeti);
    // It walks through the go-to tasks of its queue: the creature update's own go-to and wander
    // step would stop each walk the frame it starts.
    SetUseGoToHandling(false);
    // Paired with the Leave in the destructor, so the membership lasts as long as the object does.
    ITaskCarrier::Join(this);
}

YetiNew::~YetiNew() { ITaskCarrier::Leave(this); }

// ---- Parameters ----

TiXmlElement* YetiNew::LoadParams()
{
    TiXmlElement* definition = Monster::LoadParams();
    if (!definition)
        return definition;
    m_freeSkin = XmlParam::ReadString(definition, "params/free_skin", String());
    m_petSkin = XmlParam::ReadString(definition, "params/pet_skin", String());
    WallClimbingCreature::LoadParams(definition);
    std::vector<Ref<IAnimation>>& animations = GetAnimations();
    // The list only grows, so a longer one keeps its entries, and the fixed slots written below
    // are within bounds even when the definition lists few animations.
    if (animations.size() < static_cast<size_t>(kAnimationSlots))
        animations.resize(static_cast<size_t>(kAnimationSlots));
    if (const TiXmlElement* list = definition->FirstChildElement("animations"))
        for (const TiXmlElement* ani = list->FirstChildElement("ani"); ani; ani = ani->NextSiblingElement("ani"))
        {
            const char* name = ani->Attribute("name");
            const char* value = ani->Attribute("ani");
            if (!name || !value)
                continue;
            // Names other than these two give -1 and are skipped here.
            const int32_t slot = std::strcmp(name, "stop_cargo") == 0   ? kAnimStopCargo
                                 : std::strcmp(name, "move_cargo") == 0 ? kAnimMoveCargo
                                                                        : -1;
            // A slot that is already filled is kept, so of two entries with the same name the
            // first one that yields an animation wins.
            if (slot >= 0 && !animations[static_cast<size_t>(slot)])
                animations[static_cast<size_t>(slot)] = MakeListedAnimation(value);
        }
    // The "cargo" slot of every skeleton shows the carried resource.
    for (const Ref<SpineAnimationEntity>& skeleton : GetAnimationSkeletons())
    {
        if (!skeleton)
            continue;
        // The listener holds a SafeRef instead of the bare pointer, since a skeleton may still
        // draw the slot once the yeti is gone; Get then yields null and nothing is drawn. Copies
        // of the lambda share the one reference.
        auto self = std::make_shared<SafeRef<YetiNew>>(this);
        skeleton->AddSlotListener(
            kCargoSlot,
            [self](SpineAnimationEntity::SlotGeom* geom) {
                if (const YetiNew* yeti = self->Get(); yeti && geom)
                    yeti->DrawCargo(*geom);
            },
            true);
    }
    return definition;
}

void YetiNew::DrawCargo(const SpineAnimationEntity::SlotGeom& geom) const
{
    const VoduvResource* resource = m_cargo != -1 ? VoduvResource::Get(m_cargo) : nullptr;
    MaskSprite* icon = resource ? resource->icon.Get() : nullptr;
    const Config* config = Config::InstanceIfExists();
    if (!icon || !config)
        return;
    // Fitted to the resource size by its larger side.
    const vec2i size = icon->GetSize();
    const float larger = static_cast<float>(std::max(size.x, size.y));
    const float wanted = static_cast<float>(config->resourcesize);
    // A 64 by 32 icon with a wanted size of 32 is scaled by 32 / 64 = 0.5, so its larger side
    // fits. A size of zero on either side falls back to 1 and avoids the division.
    icon->SetZoomedScale(larger > 0.0f && wanted > 0.0f ? wanted / larger : 1.0f, false);
    icon->SetPosition(vec2f(geom.x, geom.y));
    // Lit as the yeti carrying it is; the icon is the resource's own, so its colour is put back.
    IRenderWorld* world = IRenderWorld::Current();
    // Copied by value before SetColor runs, because the icon belongs to the resource and the same
    // one serves whoever shows it next. The alpha is carried over into the lit colour.
    const Color4i before = *icon->GetColor();
    if (world)
    {
        const Color3i light = world->GetRenderLight(GetPosition());
        icon->SetColor(Color4i(light.r, light.g, light.b, before.a));
    }
    icon->Draw(false);
    icon->SetColor(before);
}

// Also anchors the roaming: a captive that finds nothing to dig walks near this cell. Callers that
// must keep another roaming cell have to call the base version directly, as ReadNetState does.
void YetiNew::ApplySkin()
{
    Monster::ApplySkin();
    m_roamCell = GetCell();
}

void YetiNew::ApplyOwnSkin()
{
    // The free flag is tested first because a free yeti has the freed state 1 as well and would
    // otherwise get the pet's skin. A captive matches neither case and just has its present skin
    // put on the skeletons.
    if (m_isFree)
        SetSkin(m_freeSkin);
    else if (m_freedState == 1)
        SetSkin(m_petSkin);
    PutSkinOnSkeletons();
}

// ---- Identity ----

bool YetiNew::IsHostileHere() const
{
    const Lobby* lobby = Lobby::Instance();
    // The answer differs between machines for the same yeti: a freed one is hostile only where it
    // is a replica, in a lobby that is still standing, and on a machine that does not own the
    // world. GetType and GetClan both follow it.
    return m_freedState == 1 && IsNetworkReplica() && lobby && !lobby->IsDismissed() && !lobby->IsWorldOwner();
}

int32_t YetiNew::GetType() const { return IsHostileHere() ? kTypeHostileYeti : kTypeYeti; }

int32_t YetiNew::GetClan() const
{
    // Has to come before the freed state is looked at, because a hostile yeti also has the freed
    // state 1 and would be counted with the dwarfs.
    if (IsHostileHere())
        return kClanMonsters;
    return m_freedState == 1 ? kClanDwarfs : kClanCaptive;
}

// ---- Freeing ----

void YetiNew::Free()
{
    // IsBeingFreed demands membership of the active list, so leaving it also ends that test's hold
    // on the yeti.
    if (EnemyManager* enemies = EnemyManager::InstanceIfExists())
        enemies->RemoveActive(this);
    m_freedState = 1;
    const LevelConfig* level = LevelConfig::InstanceIfExists();
    // A flag of the level is on when its element is there, whatever its value.
    const bool pvp = level && level->Has("params/pvp");
    // On a level with the pvp element the draw is skipped and the yeti becomes a pet in every
    // case; elsewhere it turns free with the chance kFreeChance. The flag has to be settled before
    // ApplyOwnSkin, which picks the skin by it.
    m_isFree = !pvp && Random::Float() < kFreeChance;
    ApplyOwnSkin();
    m_caged = false;
    // Only the machine that drives the yeti tells the others.
    if (!IsNetworkReplica())
        IEnemyBase::SendNetState();
}

bool YetiNew::IsBeingFreed() const
{
    const EnemyManager* enemies = EnemyManager::InstanceIfExists();
    // The cheap tests on the yeti itself come first, so the walk over all workers happens only for
    // one that is active and marked for release.
    if (!enemies || !enemies->IsActive(this) || !IsMarked() || GetMarkKind() != kMarkRelease)
        return false;
    const AIManager* dwarves = AIManager::InstanceIfExists();
    const uint64_t id = GetNetworkId();
    // An id of 0 is refused, because it would match any freeing job whose object id is 0 too.
    if (!dwarves || id == 0)
        return false;
    // The dwarf's job names the yeti from the moment it is taken: the yeti holds still as the
    // dwarf comes near, so the dwarf reaches its cell (the dwarf's own captive id is only set on
    // arrival, and a yeti that kept wandering away was never caught up with).
    for (const Worker* dwarf : dwarves->GetWorkers())
    {
        if (!dwarf || dwarf->IsOutOfPlay() || dwarf->GetActivity() != kActivityFree)
            continue;
        const CharTask* job = dwarf->GetTask();
        if (job && job->objectId == id && YetiDistanceSq(dwarf->GetCell(), GetCell()) < kReleaseReachSq)
            return true;
    }
    return false;
}

// ---- The frame ----

void YetiNew::Update(float dt)
{
    // 1. A dwarf is freeing it (here or, on the driving machine, on another one): it stays put.
    if (GetActivity() != kActivityTimedIdle && (GetBool(kParamFreeing, false) || IsBeingFreed()))
    {
        // The queue is emptied first so that no earlier walk carries on, and the return skips the
        // rest of the frame. The condition leaves out a yeti already in a timed idle, so the pause
        // can run down in the normal update instead of being started again every frame.
        AI_TaskManagerV2::Clear();
        ResetToIdle(kReleaseIdle, kActivityNone, kStateStanding, false);
        return;
    }
    // 2.
    AI_TaskManagerV2::Update(dt);
    Monster::Update(dt);
    UpdateBattle(dt);
    // 3.
    WaitBehindSameKind();
    // 4.
    if (m_cargoTimer > 0.0f)
        m_cargoTimer -= dt;
    // 5.
    UpdateCage();
    // 6.
    TryDeliver();
    // 7.
    UsePortals();
}

bool YetiNew::WaitBehindSameKind()
{
    // Close behind another yeti that walks the same way it waits a moment, then goes on with what
    // it did.
    const int32_t activity = GetActivity();
    const PathContainer* path = GetPath();
    // A yeti already in a timed idle is left alone; otherwise the pause would start afresh each
    // frame while the way stays blocked. Without a path there is no walking direction to compare.
    if (activity == kActivityNone || activity == kActivityTimedIdle || !path || path->GetPoints().empty())
        return false;
    MonstersManager* registry = MonstersManager::InstanceIfExists();
    if (!registry || !registry->IsBlockedAhead(this, kTypeYeti))
        return false;
    ResetToIdle(kCrowdPause, activity, GetState(), false);
    return true;
}

void YetiNew::UsePortals()
{
    if (!IsPet() || GetState() != kStateWalking)
        return;
    const PathContainer* path = GetPath();
    const int32_t index = GetPathIndex();
    // The sign is tested before the cast: -1 as size_t plus 1 wraps round to 0 and would pass as a
    // valid index. The point after the current one is needed because it names the portal's exit.
    if (!path || index < 0 || static_cast<size_t>(index) + 1 >= path->GetPoints().size())
        return;
    const PathPoint* step = path->GetPoints()[static_cast<size_t>(index)].Get();
    const PathPoint* next = path->GetPoints()[static_cast<size_t>(index) + 1].Get();
    if (!step || !next || (step->moveFlags & PathPoint::kThroughPortal) == 0)
        return;
    const vec2i own = GetCell();
    const CellPos exit{next->x, next->y};
    MPortal* portal = MPortal::FindAt(CellPos{own.x, own.y});
    // The path only records that a step led through a portal when it was found, so the portal is
    // tested again at the moment of use. If it is gone, unusable or lacks this exit, the yeti
    // stops where it is and drops its activity.
    if (!portal || !portal->IsUsable() || !portal->HasExitAt(exit))
    {
        SetActivity(kActivityNone);
        SetState(kStateStanding);
        return;
    }
    portal->Teleport(this, exit);
    // The front insert puts these tasks ahead of the walk already queued, so the walk goes on
    // after them.
    BeginFrontInsert();
    Add(new AI_TaskTeleporting(this, vec2i(exit.x, exit.y), 1.0f));
    // Takes the activity and state as read here, before the state becomes kStatePortalPassed
    // below. Queued after that change, it would restore the portal state instead.
    Add(new AI_TaskSetState(this, GetActivity(), GetState()));
    EndFrontInsert();
    CommitFrontInsert();
    // The other players see the portal's visual event where it enters and at the exit's centre.
    const vec2f entry = GetExactPosition();
    const float cell = CellSize();
    SendNetEvent(kNetEventPortal, entry.x, entry.y);
    // The half moves the point from the cell's corner to its centre: with a cell size of 20,
    // column 3 gives 70.
    SendNetEvent(kNetEventPortal, (static_cast<float>(exit.x) + 0.5f) * cell,
                 (static_cast<float>(exit.y) + 0.5f) * cell);
    SetState(kStatePortalPassed);
}

void YetiNew::UpdateCage()
{
    // Acts on a change of the cage flag and not on its value, so the steps below run once per
    // change and not every frame.
    if (m_caged == m_cagedSeen)
        return;
    m_cagedSeen = m_caged;
    if (m_caged && !GetSkins().empty())
    {
        SetSkin(GetSkins()[static_cast<size_t>(Random::Int(static_cast<int>(GetSkins().size())))]);
        PutSkinOnSkeletons();
        return;
    }
    // Reached with the freed state set when the \"you_free\" message came first: Free cleared the
    // cage flag itself, and this stops a second draw of the yeti's kind.
    if (m_freedState != 0)
        return;
    Free();
    // The nearest dwarf is the one who opened the cage.
    IEnemyBase* nearest = nullptr;
    // Starts at the largest value so that the first dwarf found always counts; the strict
    // comparison below keeps the earlier one when two are equally near.
    int64_t best = INT64_MAX;
    if (const EnemyManager* enemies = EnemyManager::InstanceIfExists())
        for (IEnemyBase* object : enemies->GetActive())
        {
            if (!object || !object->IsAnyTypeInRange(std::begin(kDwarfTypes), std::end(kDwarfTypes)))
                continue;
            const int64_t d = YetiDistanceSq(object->GetCell(), GetCell());
            if (d < best)
            {
                best = d;
                nearest = object;
            }
        }
    // When the opener is another player's dwarf, that player's machine is to drive the yeti. Free
    // ran before this, so a machine that was driving it has sent the freed state before handing it
    // over.
    if (nearest && nearest->IsReplica() && GameSession::IsNetworkGame())
    {
        SetNetworkReplica(true);
        SendOwner(GetNetworkId(), nearest->GetOwnerPlayerIndex());
    }
    // Tested after the handover above, so a yeti opened by another player's dwarf does not count
    // towards this player's statistic.
    if (!IsNetworkReplica())
        StoreAchievements::AddStat(kLiberatorStat, "stat_ach_liberator", 1);
}

bool YetiNew::TryDeliver()
{
    if (m_cargo == -1)
        return false;
    World* worldPtr = GetMoveWorld();
    IGameWorld* world = IGameWorld::OfMutable(worldPtr);
    if (!world)
        return false;
    const vec2i own = GetCell();
    for (ItemEntity* entity : world->CollectItemEntities(Prop_warehouse))
    {
        // Only a main warehouse in exactly the yeti's own cell takes the cargo; standing in a
        // neighbouring cell is not enough.
        if (!dynamic_cast<MainWarehouseEntity*>(entity) || entity->GetCellPos() != own)
            continue;
        world->ChangeResourceStock(m_cargo, 1, true);
        // Cleared together with the stock change, so the next frame's call returns at once and the
        // resource is counted a single time.
        m_cargo = -1;
        IEnemyBase::SendNetState();
        return true;
    }
    return false;
}

void YetiNew::UpdateReplica(float dt)
{
    Monster::UpdateReplica(dt);
    // Written every frame, false included, so that the hold in Update is lifted again when the
    // dwarf gives up or moves off.
    SetBool(kParamFreeing, IsBeingFreed());
}

void YetiNew::SetAnimation(int32_t index)
{
    // Only the standing animation is exchanged here. The walking one is exchanged in
    // OnAnimationEvent, which also restarts it when the cargo changes on the way.
    Monster::SetAnimation(index == kAnimStop && m_cargo != -1 ? kAnimStopCargo : index);
}

// ---- Climbing ----

void YetiNew::UpdateMovement()
{
    if (m_isClimbing)
    {
        // The climbing tasks hold it on the wall.
        if (GetState() != kStateClimbing)
            Monster::UpdateMovement();
        return;
    }
    // The short circuit lets at most one climb start per frame; when either attempt succeeds the
    // ordinary movement is skipped, so it cannot disturb the tasks just queued.
    if (GetState() == kStateWalking && (TryClimbUp() || TryClimbDown()))
        return;
    Monster::UpdateMovement();
}

bool YetiNew::TryClimbUp()
{
    const PathContainer* path = GetPath();
    const int32_t index = GetPathIndex();
    if (!path || index < 0 || static_cast<size_t>(index) + 2 >= path->GetPoints().size())
        return false;
    const auto& points = path->GetPoints();
    const vec2i own = GetCell();
    const vec2i next = points[static_cast<size_t>(index) + 1]->Cell();
    const vec2i after = points[static_cast<size_t>(index) + 2]->Cell();
    // Rows grow downwards. From (5, 10) a path through (5, 9) to (5, 8) is a climb; one through
    // (5, 9) to (6, 9) rises a single cell and is left to the ordinary movement.
    if (next != vec2i(own.x, own.y - 1) || after.y >= next.y)
        return false;
    const bool cargo = m_cargo != -1;
    for (const int32_t direction : {kLeft, kRight})
    {
        const int32_t side = direction == kLeft ? -1 : 1;
        vec2i top;
        // There has to be solid wall right beside the yeti and a reachable top on that side; the
        // left is tried first, so it wins when both walls would do.
        if (!IsCellBlocked(own.x + side, own.y, false, own) || !FindClimbUp(direction, top))
            continue;
        m_isClimbing = true;
        const float cell = CellSize();
        // The centre of the cell on the wall's side of the top: a top of (5, 7) with the wall to
        // the right and a cell size of 20 gives (130, 150).
        const vec2f ledge((static_cast<float>(top.x + side) + 0.5f) * cell, (static_cast<float>(top.y) + 0.5f) * cell);
        BeginFrontInsert();
        // The climb ends one cell below the top and the follow task covers the rest onto the
        // ledge. Climbing animations come in pairs, the odd one of each offset showing the cargo.
        Add(new AI_TaskClimbing(this, direction == kLeft ? 0 : 1, vec2i(top.x, top.y + 1), String(),
                                kClimbBase + (cargo ? 1 : 0)));
        Add(new AI_TaskFollowToAniPoint(this, ledge, ledge, String(), kClimbBase + 4 + (cargo ? 1 : 0)));
        Add(new AI_TaskSetState(this, GetActivity(), GetState()));
        // Must stay last in the sequence: OnMessage clears the climbing flag on it. Without it
        // UpdateMovement would never again try a climb for this yeti.
        Add(new AI_TaskSendMessage(this, String("rcf")));
        EndFrontInsert();
        CommitFrontInsert();
        return true;
    }
    return false;
}

bool YetiNew::TryClimbDown()
{
    const PathContainer* path = GetPath();
    const int32_t index = GetPathIndex();
    if (!path || index < 0 || static_cast<size_t>(index) + 3 >= path->GetPoints().size())
        return false;
    const auto& points = path->GetPoints();
    const vec2i own = GetCell();
    const vec2i next = points[static_cast<size_t>(index) + 1]->Cell();
    const vec2i after = points[static_cast<size_t>(index) + 2]->Cell();
    const World* world = GetMoveWorld();
    // The cell below the edge only has to be open: beside a wall nothing holds a creature up, and
    // the climb is what holds it there.
    if (after.y <= next.y || !world || Water::GetWaterLevel(*world, CellPos{after.x, after.y}) >= 3 ||
        IsCellBlocked(after.x, after.y, false, next) || !IsCellBlocked(own.x, own.y + 1, false, own))
        return false;
    const float cell = CellSize();
    const float x = GetPosition().x;
    vec2i bottom;
    // Stays 0 until the yeti has reached the border it faces. In column 5 with a cell size of 20
    // that is x of at least 120 facing right, or at most 100 facing left. Past the right border
    // the wall lies to its left, hence the opposite direction in each search.
    int32_t side = 0;
    if (GetFacing() > 0 && x >= (static_cast<float>(own.x) + 1.0f) * cell && FindClimbDown(kLeft, bottom))
        side = 1;
    else if (GetFacing() < 0 && x <= static_cast<float>(own.x) * cell && FindClimbDown(kRight, bottom))
        side = -1;
    if (side == 0)
        return false;
    // A blocked cell diagonally below ahead is a step, not an edge.
    if (IsCellBlocked(own.x + side, own.y + 1, false, own))
    {
        // Moves on to the next path point and reports success, so the ordinary movement rests for
        // this frame and no climb is queued.
        SetPathIndex(index + 1);
        return true;
    }
    const bool cargo = m_cargo != -1;
    SetState(kStateClimbing);
    m_isClimbing = true;
    // Over the edge the wall is behind the walking direction, so the yeti turns round to face it.
    // Only the horizontal speed is stopped.
    SetFacing(static_cast<int8_t>(-side));
    SetVelocity(vec2f(0.0f, GetVelocity().y));
    const vec2f edge((static_cast<float>(own.x) + (side > 0 ? 1.0f : 0.0f)) * cell,
                     (static_cast<float>(own.y) + 0.5f) * cell);
    const bool rightEdge = side > 0;
    BeginFrontInsert();
    Add(new AI_TaskFollowToAniPoint(this, edge, edge, String(), kClimbBase + 6 + (cargo ? 1 : 0)));
    Add(new AI_TaskClimbing(this, rightEdge ? 0 : 1, bottom, rightEdge ? String() : String("edge"),
                            kClimbBase + 2 + (cargo ? 1 : 0)));
    // Names the walking state outright, unlike the climb up: the state is already climbing here,
    // and GetState would put the yeti back into it at the bottom.
    Add(new AI_TaskSetState(this, GetActivity(), kStateWalking));
    Add(new AI_TaskSendMessage(this, String("rcf")));
    EndFrontInsert();
    CommitFrontInsert();
    return true;
}

bool YetiNew::IsStepAllowed(const vec2i& neighbour, const SearchNode& node) const
{
    return Monster::IsStepAllowed(neighbour, node) && WallStepRules::IsStepAllowed(node);
}

bool YetiNew::IsStepPassable(const vec2i& neighbour, const SearchNode& node) const
{
    // The base verdict is handed over as an argument instead of being a condition, so the wall
    // rules have the last word in either direction. In IsStepAllowed both have to agree.
    return WallStepRules::IsStepPassable(*this, neighbour, node, Monster::IsStepPassable(neighbour, node));
}

void YetiNew::AnnotatePathPoint(const vec2i& cell, const vec2i& from, PathPoint* node)
{
    Monster::AnnotatePathPoint(cell, from, node);
    // The search node describes the cell being left, so it is recorded only when it really belongs
    // to this step; otherwise the point would carry another cell's wall details.
    if (const SearchNode* search = GetSearchNode(); search && search->node == from)
        WallStepRules::RecordStep(*this, cell, *search, node);
}

void YetiNew::OnAnimationEvent(float dt)
{
    if (GetState() != kStateDead && !IsDead())
    {
        // Starts the hurt animation once per flag. While it plays, the early return below keeps
        // the base class and the cargo switch from replacing it; a dead yeti skips the whole
        // block.
        if (m_hurtPending && GetAnimation(kAnimHurt))
        {
            SetAnimation(kAnimHurt);
            PlayCurrentAnimation(false);
        }
        m_hurtPending = false;
        if (const IAnimation* hurt = GetAnimation(kAnimHurt);
            hurt && GetAnimationIndex() == kAnimHurt && !hurt->IsFinished())
            return;
    }
    m_hurtPending = false;
    Monster::OnAnimationEvent(dt);
    const int32_t state = GetState();
    const int32_t index = GetAnimationIndex();
    const bool walking = state == kStateWalking || state == kStateCentring || state == kStateCentring + 1 ||
                         state == kStateCentring + 2 || state == kStateMovedByTask;
    if (walking)
    {
        const bool carrying = m_cargo != -1;
        int32_t want = index;
        // Picking up or losing cargo in mid-walk changes the wanted index, for example from
        // kAnimMove to kAnimMoveCargo. Any other animation keeps its own index and so is left
        // running.
        if (index == kAnimMove || index == kAnimMoveCargo)
            want = carrying ? kAnimMoveCargo : kAnimMove;
        else if (index == kAnimStop || index == kAnimStopCargo)
            want = carrying ? kAnimStopCargo : kAnimStop;
        if (want != index && GetAnimation(want))
        {
            SetAnimation(want);
            PlayCurrentAnimation(true);
        }
    }
    else if (state == kStateClimbing)
    {
        // On a wall outside a climbing sequence (whose tasks choose their own animations): the
        // climb up or down by the direction it moves, with or without cargo.
        const float vertical = GetVelocity().y;
        if (m_isClimbing || vertical == 0.0f)
            return;
        // A negative vertical speed is upwards and selects offsets 8 and 9, downwards 10 and 11.
        // Both members of the pair are accepted below, so a running climb animation is not
        // restarted on every call.
        const int32_t first = kClimbBase + (vertical < 0.0f ? 8 : 10);
        if (index != first && index != first + 1)
        {
            SetAnimation(first + (m_cargo != -1 ? 1 : 0));
            PlayCurrentAnimation(true);
        }
    }
    else if (index >= kClimbBase)
    {
        // Off the wall with a climbing animation still set, it falls back to standing;
        // SetAnimation swaps in the cargo form when something is carried.
        SetAnimation(kAnimStop);
        PlayCurrentAnimation(true);
    }
}

void YetiNew::Draw(const vec2f& offset)
{
    engDraw* draw = engDraw::Instance();
    const Lobby* lobby = Lobby::Instance();
    Color4i tint(255, 255, 255, 255);
    // The tint shows whose side the yeti is on: one colour for a hostile yeti, another for a
    // peer's pet seen on the world owner's machine. Plain white takes the short way below, without
    // touching the draw colour.
    if (GetType() == kTypeHostileYeti)
        tint = Color4i(255, 110, 82, 255);
    else if (IsPet() && IsNetworkReplica() && lobby && lobby->IsWorldOwner())
        tint = Color4i(0, 255, 0, 255);
    if (!draw || (tint.r == 255 && tint.g == 255 && tint.b == 255))
    {
        Monster::Draw(offset);
        return;
    }
    const Color4i before = draw->GetColor();
    // Each channel is multiplied as a share of 255: 200 with a tint of 110 gives 22000 / 255 = 86.
    // The former colour is put back after drawing, or everything drawn later would be tinted too.
    draw->SetColor(Color4i(before.r * tint.r / 255, before.g * tint.g / 255, before.b * tint.b / 255, before.a));
    Monster::Draw(offset);
    draw->SetColor(before);
}

void YetiNew::Die()
{
    if (m_cargo != -1)
    {
        // Dropped before the base class handles the death, and then cleared, so a repeated call
        // cannot drop the same resource twice.
        DropResourceAt(m_cargo, 1, GetPosition());
        m_cargo = -1;
    }
    Monster::Die();
}

// ---- Fighting ----

void YetiNew::ApplyDamage(IEnemyBase* attacker, float damage, int32_t kind)
{
    // Comes first so that the death tests below already see the effect of this blow.
    Monster::ApplyDamage(attacker, damage, kind);
    if (!attacker || IsDead() || GetState() == kStateDead)
        return;
    // In the middle of a fight it changes target only for a strictly nearer attacker: a squared
    // distance of 4 against 9 switches, 9 against 9 does not.
    if (IEnemyBase* target = GetAttackTarget(); target && GetActivity() == kActivityAttack)
        if (attacker == target || !(attacker->CellDistanceSqTo(GetCell()) < target->CellDistanceSqTo(GetCell())))
            return;
    if (IsRememberedAttacker(attacker))
        return;
    SetAttackTarget(attacker);
    SetActivity(kActivityAttack);
    ChaseTarget();
}

void YetiNew::ChaseTarget()
{
    if (m_freedState == 0)
    {
        // A captive does not fight back: whatever target ApplyDamage set is dropped again here.
        ClearTarget();
        return;
    }
    // For these types the chase is skipped but the target stays set, unlike for a captive.
    if (IEnemyBase* target = GetAttackTarget();
        target && target->IsAnyType({kTypeWorker, kTypeHostileYeti, kTypeYeti, kTypeCrystal}))
        return;
    Monster::ChaseTarget();
}

// ---- Messages ----

void YetiNew::OnMessage(const String& message, const SimpleVariant& value)
{
    if (message == String("you_free"))
    {
        if (m_freedState == 0)
            Free();
        // On a replica in a network game the value names the new owner and this machine takes
        // over. The replica mark has to go before the state is sent, since from then on this
        // machine speaks for the yeti.
        if (value.type != SimpleVariant::None && GameSession::IsNetworkGame() && IsNetworkReplica())
        {
            const int32_t owner = value.AsInt(-1);
            SetOwnerPlayerIndex(owner);
            SetNetworkReplica(false);
            SendOwner(GetNetworkId(), owner);
            IEnemyBase::SendNetState();
        }
        return;
    }
    if (message == String("dig"))
    {
        const vec2i cell = value.AsVec2i();
        // The message follows the walk in the queue and does not prove that the walk arrived, so
        // the distance is checked again. The digging strength is twice the attack, cut to a whole
        // number: 3.3 gives 6.
        if (YetiDistanceSq(cell, GetCell()) <= kDigMessageReachSq)
            Add(new AI_TaskDig(this, cell, static_cast<int32_t>(GetAttack() * 2.0f), 0));
        return;
    }
    if (message == String("damage"))
    {
        AddDuringUpdate(new AI_TaskWait(kHurtWait));
        // Only a flag; OnAnimationEvent starts the hurt animation when it next runs.
        m_hurtPending = true;
        SetVelocity(vec2f(0.0f, GetVelocity().y));
        return;
    }
    if (message == String(kPickUpMessage))
    {
        // The walk may have failed: only an item beside the yeti is taken up.
        auto* item = dynamic_cast<DynamicEntity*>(m_collectItem.Get());
        m_collectItem.Set(nullptr);
        // An item out of reach is given up, but its claim is released only while it is still this
        // yeti's, so another carrier's claim survives.
        if (item && YetiDistanceSq(item->GetTransform()->GetCell(), GetCell()) <= kDigMessageReachSq)
            PickUp(item);
        else if (item && item->GetClaimant() == this)
            item->SetClaimant(nullptr);
        SetActivity(kActivityNone);
        SetState(kStateStanding);
        return;
    }
    if (message == String("rcf"))
    {
        m_isClimbing = false;
        return;
    }
    Monster::OnMessage(message, value);
}

// ---- Thinking ----

void YetiNew::Think()
{
    // Tasks still queued, a pause, a fight or a flight all block new plans, so the branches below
    // can add to an empty queue.
    const int32_t activity = GetActivity();
    if (activity == kActivityTimedIdle || activity == kActivityAttack || activity == kActivityEscaping ||
        activity == kActivityFleeing || !IsEmpty())
        return;
    if (m_freedState == 0)
    {
        if (m_caged || Random::Float() >= kDigChance)
        {
            Wander();
            return;
        }
        const vec2i dig = FindDigTarget();
        // The cell (0, 0) stands for no target found.
        if (dig != vec2i(0, 0))
        {
            Add(new AI_TaskGoto(this, new PathMaker(this, new PathContainer()), dig, kActivityDig, 3));
            Add(new AI_TaskSendMessageValue(
                this, String("dig"), SimpleVariant(vec2f(static_cast<float>(dig.x), static_cast<float>(dig.y)))));
            return;
        }
        vec2i around = m_roamCell;
        // Here (0, 0) means that no roaming cell was set; CrystalCell then writes the crystal's
        // cell into the same variable, and without a crystal the yeti stays where it is.
        if (around == vec2i(0, 0) && !CrystalCell(around))
            return;
        WalkNear(around);
        return;
    }
    if (m_isFree)
    {
        vec2i crystal;
        if (Random::Float() < kCrystalWalkChance)
        {
            // If the level has no crystal, this turn ends without a plan and the next one draws
            // again.
            if (CrystalCell(crystal))
                WalkNear(crystal);
            return;
        }
        Wander();
        return;
    }
    if (m_cargo != -1)
        OrderDelivery();
    else
        Wander();
}

void YetiNew::Wander()
{
    // The draw gives a walk of 4 to 8 cells, to either side with even odds, followed by a pause of
    // 1 to 3 seconds.
    const int32_t length = 4 + Random::Int(5);
    const int32_t reach = Random::Int(2) ? length : -length;
    Add(new AI_TaskGoto(this, new PathWalk(this, new PathContainer(), reach), vec2i(0, 0), kActivityWalkTo, 1));
    Add(new AI_TaskIdle(this, 1.0f + 2.0f * Random::Float()));
}

void YetiNew::WalkNear(const vec2i& cell)
{
    // The wanted cell need not be one a creature can stand in, so the walk goes to the nearest one
    // that is.
    const CellPos near = FindNearestStandableCell(GetMoveWorld(), CellPos{cell.x, cell.y});
    Add(new AI_TaskGoto(this, new PathMaker(this, new PathContainer()), vec2i(near.x, near.y), kActivityWalkTo, 1));
}

bool YetiNew::CrystalCell(vec2i& cell) const
{
    const IGameWorld* world = IGameWorld::Of(GetMoveWorld());
    const ItemEntity* crystal = world ? world->FindItemEntity(Prop_biome1_crystal) : nullptr;
    if (!crystal)
        return false;
    // Written only on success, so a caller's variable keeps its value when there is no crystal.
    cell = crystal->GetCellPos();
    return true;
}

vec2i YetiNew::FindDigTarget() const
{
    // Floods outwards from the yeti through open cells, collects the hidden solid cells that touch
    // them and returns a random one. Returns (0, 0) when there is no world, the start lies outside
    // the area or nothing qualifies.
    const IGameWorld* world = IGameWorld::Of(GetMoveWorld());
    if (!world)
        return vec2i(0, 0);
    World& worldRef = *GetMoveWorld();
    const vec2i centre(world->GetWidth() / 2, world->GetHeight() / 2);
    vec2i crystal;
    const bool hasCrystal = CrystalCell(crystal);
    const vec2i start = GetCell();
    // The digging area is a disc round the middle of the world, cut off at the crystal's row when
    // there is one: only cells above it count.
    const auto inArea = [&](const vec2i& c) {
        return world->IsInside(c.x, c.y) && YetiDistanceSq(c, centre) <= kDigAreaSq && (!hasCrystal || c.y < crystal.y);
    };
    // Kept between searches: the search allocates nothing once they have grown.
    static std::vector<vec2i> s_open;
    static std::vector<vec2i> s_seen;
    static std::vector<vec2i> s_candidates;
    s_open.clear();
    s_seen.clear();
    s_candidates.clear();
    if (!inArea(start))
        return vec2i(0, 0);
    s_open.push_back(start);
    s_seen.push_back(start);
    const auto seen = [](const vec2i& c) {
        for (const vec2i& s : s_seen)
            if (s == c)
                return true;
        return false;
    };
    // Goes by index because the body appends to the list; iterators would be invalidated when it
    // grows. The cell is copied out for the same reason.
    for (size_t next = 0; next < s_open.size(); ++next)
    {
        const vec2i c = s_open[next];
        // A cell that is flooded or cannot be entered offers no blocks to dig, yet the search
        // still spreads through it.
        if (Water::GetWaterLevel(worldRef, CellPos{c.x, c.y}) < 3 && CanEnterCell(c.x, c.y, false, false))
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx)
                {
                    const vec2i n(c.x + dx, c.y + dy);
                    if (!world->IsInside(n.x, n.y) || !IsCellBlocked(n.x, n.y, false, c) ||
                        world->FrontBlockHasProperty(n.x, n.y, Prop_ice) || !world->IsCellHidden(n.x, n.y))
                        continue;
                    bool known = false;
                    // A block touches several open cells but is listed once, so all blocks have
                    // the same chance in the final draw.
                    for (const vec2i& k : s_candidates)
                        known = known || k == n;
                    if (!known)
                        s_candidates.push_back(n);
                }
        const vec2i sides[4] = {vec2i(c.x - 1, c.y), vec2i(c.x + 1, c.y), vec2i(c.x, c.y - 1), vec2i(c.x, c.y + 1)};
        for (const vec2i& n : sides)
        {
            if (seen(n) || !inArea(n) || YetiDistanceSq(n, start) >= kDigRadiusSq || IsCellBlocked(n.x, n.y, false, c))
                continue;
            // Marked when it is queued and not when it is visited; otherwise two neighbours could
            // queue the same cell twice.
            s_seen.push_back(n);
            s_open.push_back(n);
        }
    }
    if (s_candidates.empty())
        return vec2i(0, 0);
    return s_candidates[static_cast<size_t>(Random::Int(static_cast<int>(s_candidates.size())))];
}

// ---- Carrying ----

bool YetiNew::IsFreeForCarry() const
{
    return IsPet() && m_cargo == -1 && GetState() == kStateStanding && !IsOutOfPlay() && !IsDead();
}

void YetiNew::TakeCarryJob(DynamicEntity* item, const CellPos& cell)
{
    if (!item)
        return;
    // Drops the wandering so that the walk to the item is first in the queue. The claim set next
    // stays until PickUp or a failed pick-up releases it.
    AI_TaskManagerV2::Clear();
    item->SetClaimant(this);
    m_collectItem.Set(item);
    auto* walk =
        new AI_TaskGoto(this, new PathMaker(this, new PathContainer()), vec2i(cell.x, cell.y), kActivityWalkTo, 1);
    Add(walk);
    Add(new AI_TaskSendMessage(this, String(kPickUpMessage)));
}

void YetiNew::PickUp(DynamicEntity* item)
{
    // The collect state is what keeps two carriers from taking the same item: the first sets it to
    // taken, and a later call leaves without cargo.
    if (!item || item->IsDestroyed() || item->GetCollectState() == kItemTaken)
        return;
    item->SetClaimant(nullptr);
    m_cargo = item->GetResource();
    item->SetCollectState(kItemTaken);
    item->SetLifeTime(kTakenLife);
    // Zeroed so that OrderDelivery does not turn this order down because of an earlier delivery's
    // waiting time.
    m_cargoTimer = 0.0f;
    OrderDelivery();
    IEnemyBase::SendNetState();
}

void YetiNew::OrderDelivery()
{
    // Update counts this down; until it runs out a repeated order is ignored, so a failed walk
    // home is not planned anew on every thought.
    if (m_cargoTimer > 0.0f)
        return;
    const Config* config = Config::InstanceIfExists();
    // Half of the configured time: 10 gives 5 seconds between orders. Without a configuration the
    // wait is zero.
    m_cargoTimer = (config ? config->doagaintime : 0.0f) * 0.5f;
    AI_TaskManagerV2::Clear();
    const IGameWorld* world = IGameWorld::Of(GetMoveWorld());
    if (!world)
        return;
    const CellPos& home = world->GetHomeCell();
    Add(new AI_TaskGoto(this, new PathMaker(this, new PathContainer()), vec2i(home.x, home.y), kActivityWalkTo, 1));
}

// ---- Records ----

void YetiNew::SaveState(IByteStream& stream)
{
    // LoadState reads these fields back in exactly this order, ahead of the base record, so a
    // change here needs the same change there and a new version test.
    FileUtils::WriteInt(stream, m_cargo);
    FileUtils::WriteRaw8(stream, m_isFree ? 1 : 0);
    FileUtils::WriteInt(stream, m_roamCell.x);
    FileUtils::WriteInt(stream, m_roamCell.y);
    FileUtils::WriteInt(stream, m_freedState);
    FileUtils::WriteRaw8(stream, m_isClimbing ? 1 : 0);
    FileUtils::WriteRaw8(stream, m_cagedSeen ? 1 : 0);
    FileUtils::WriteFloat32(stream, m_cargoTimer);
    Monster::SaveState(stream);
}

bool YetiNew::LoadState(IByteStream& stream)
{
    const int version = FileUtils::GetLoadVersion();
    // Saves from kYetiRecordMissing up to but not including kYetiRecord hold no fields of the
    // yeti's own. If those were 5 and 8, versions 5, 6 and 7 would go straight to the base record;
    // reading the fields there would shift everything after them.
    if (version < SaveVersion::kYetiRecordMissing || version >= SaveVersion::kYetiRecord)
    {
        // Read into locals first, so a stream that ends early leaves the members as they were.
        int32_t cargo = -1;
        uint8_t isFree = 0;
        int32_t x = 0;
        int32_t y = 0;
        int32_t freed = 0;
        uint8_t climbing = 0;
        uint8_t caged = 0;
        float timer = 0.0f;
        if (!FileUtils::ReadInt(stream, cargo) || !FileUtils::ReadRaw8(stream, isFree) ||
            !FileUtils::ReadInt(stream, x) || !FileUtils::ReadInt(stream, y) || !FileUtils::ReadInt(stream, freed) ||
            !FileUtils::ReadRaw8(stream, climbing) || !FileUtils::ReadRaw8(stream, caged) ||
            !FileUtils::ReadFloat32(stream, timer))
            return false;
        // A resource that the game does not know is replaced by no cargo, while the rest of the
        // record is kept.
        m_cargo = IsCargoValue(cargo) ? cargo : -1;
        m_isFree = isFree != 0;
        m_roamCell = vec2i(x, y);
        m_freedState = freed;
        m_isClimbing = climbing != 0;
        m_cagedSeen = caged != 0;
        m_cargoTimer = timer;
    }
    return Monster::LoadState(stream);
}

size_t YetiNew::WriteNetState(uint8_t* buffer, size_t size) const
{
    if (size < kNetRecordSize)
        return 0;
    // Five integers fill 20 bytes, with the freed state at 0, the cargo at 4, the free flag at 8
    // and the roaming cell at 12 and 16. ReadNetState uses the same offsets.
    PutInt(buffer, m_freedState);
    PutInt(buffer + 4, m_cargo);
    PutInt(buffer + 8, m_isFree ? 1 : 0);
    PutInt(buffer + 12, m_roamCell.x);
    PutInt(buffer + 16, m_roamCell.y);
    return kNetRecordSize;
}

bool YetiNew::ReadNetState(const uint8_t* data, size_t size)
{
    if (!data || size < kNetRecordSize)
        return false;
    const int32_t freed = TakeInt(data);
    const int32_t cargo = TakeInt(data + 4);
    // The flag is written as 0 or 1 with its low byte first, so this one byte decides it.
    const bool isFree = data[8] != 0;
    // A record another machine could not have written is ignored whole.
    if ((freed != 0 && freed != 1) || !IsCargoValue(cargo))
        return false;
    m_cargo = cargo;
    m_roamCell = vec2i(TakeInt(data + 12), TakeInt(data + 16));
    if (isFree == m_isFree)
    {
        m_freedState = freed;
        if (m_isFree || m_freedState == 1)
            ApplyOwnSkin();
        else
            // The creature's own skin; the roaming cell stays the one received.
            Monster::ApplySkin();
        if (m_freedState == 1)
            m_caged = false;
        return true;
    }
    // Called for its side effects, leaving the active list and the cage; its own random choice of
    // the kind is overwritten on the next line.
    Free();
    m_isFree = isFree;
    // The skin follows the kind the owner chose, not the one the local draw gave.
    ApplyOwnSkin();
    return true;
}
