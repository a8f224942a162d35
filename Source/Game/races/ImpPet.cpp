// The pet imp: its portal jumps, going home and resting, fetching and delivering as the imp
// does, leaving when its house goes, its animation choice and its record.
#include "Source/Game/races/ImpPet.h"

#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/ai/PathImpEscapeCell.h"
#include "Source/Game/ai/PathInstance.h"
#include "Source/Game/ai/PathPoint.h"
#include "Source/Game/buildings/PetHouseEntity.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/environment/IVegetationHost.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/TaskBehaviour.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/races/Elfs.h"
#include "Source/Game/races/Gargoyley.h"
#include "Source/Game/races/GroundShaping.h"
#include "Source/Game/races/Imp.h"
#include "Source/Game/render/AniFadeIn.h"
#include "Source/Game/render/AniFadeOut.h"
#include "Source/Game/render/Effecter.h"
#include "core/Config.h"
#include "core/FileUtils.h"
#include "core/Random.h"
#include "core/XmlParam.h"

#include <chrono>
#include <memory>

// Drives a flying carrier with two coupled values: the activity names the errand, the state says
// what the body is doing. TakeItemJob asks for a path, OnFetchPathDone turns the wait into flight,
// and Update steers it until UpdateFetching can grab and lift the unit; StartDelivery and
// UpdateDelivering then do the same towards a warehouse. The carried index, -1 for nothing,
// decides the speed, the animation, whether new work is accepted and whether a delivery is tried
// again. Standing set through SetState gives up the claimed item, while SetStateRaw leaves the
// claim alone. Portal jumps run in two halves, the second from a scheduled task.
REGISTER_GAME_OBJECT(ImpPet)

namespace
{
// A speed up to 20 % off its value either way.
float VaryPetImpSpeed(float speed)
{
    // At speed 40 a roll of 0.5 with side -1 gives 40 - 4 = 36; the full range is 32 to 48.
    const float r = Random::Float();
    const float side = Random::Int(2) == 0 ? -1.0f : 1.0f;
    return speed + speed * 0.2f * r * side;
}
} // namespace

ImpPet::ImpPet(const String& kindName, World* world) : Creature(kindName, world)
{
    // Gravity is off because Update sets the velocity afresh in each living frame, so the pet imp
    // hovers when nothing steers it.
    SetTypeCode(kTypePetImp);
    SetBaseDrawLayer(kDrawLayer);
    SetGravity(false);
    SetCollides(false);
}

ImpPet::~ImpPet()
{
    // It can be destroyed without dying first, so the item's claim and the place among the
    // carriers are given up here too; otherwise both would point to a destroyed creature.
    ReleaseJob();
    ITaskCarrier::Leave(this);
}

// ---- Parameters ----

TiXmlElement* ImpPet::LoadParams()
{
    TiXmlElement* definition = Creature::LoadParams();
    if (definition)
    {
        m_emptySpeed = XmlParam::ReadFloat(definition, "params/empty_speed", Imp::kDefaultSpeed);
        m_cargoSpeed = XmlParam::ReadFloat(definition, "params/cargo_speed", Imp::kDefaultSpeed);
    }
    // This stands outside the null check, so the default speeds are varied as well. The two speeds
    // are rolled separately: one pet imp may be quick when empty and slow when loaded.
    m_emptySpeed = VaryPetImpSpeed(m_emptySpeed);
    m_cargoSpeed = VaryPetImpSpeed(m_cargoSpeed);
    m_currentSpeed = m_emptySpeed;
    for (const Ref<SpineAnimationEntity>& skeleton : GetAnimationSkeletons())
    {
        if (!skeleton)
            continue;
        // The listeners hold a SafeRef instead of the bare pointer, so a draw call that comes
        // after the pet imp is gone finds null and draws nothing.
        auto self = std::make_shared<SafeRef<ImpPet>>(this);
        skeleton->AddSlotListener(
            "cargo_slot",
            [self](SpineAnimationEntity::SlotGeom* geom) {
                if (const ImpPet* imp = self->Get(); imp && geom)
                    imp->DrawCarriedResource(*geom);
            },
            true);
        skeleton->AddSlotListener(
            "res_slot",
            [self](SpineAnimationEntity::SlotGeom* geom) {
                if (ImpPet* imp = self->Get(); imp && geom)
                    Imp::DrawCargoIconOf(imp->GetCargo(), imp->GetFacing(), *geom);
            },
            true);
    }
    return definition;
}

void ImpPet::CreateDefinitionBehaviours()
{
    Creature::CreateDefinitionBehaviours();
    // Not saved: a pending jump is lost with a save, and a loaded pet imp makes a new one here.
    m_tasks = new TaskBehaviour();
    m_tasks->SetSaveable(false);
    AddComponent(m_tasks);
}

void ImpPet::DrawCarriedResource(const SpineAnimationEntity::SlotGeom& geom) const
{
    // White with the pet imp's own opacity stays in use when there is no world or vegetation host
    // to ask for the light.
    Color4i tint(255, 255, 255, GetAlpha());
    if (World* world = GetWorld())
        if (IVegetationHost* host = IVegetationHost::Get())
        {
            const vec2i cell = GetCell();
            const Color3i light = host->GetLightAtCell(*world, CellPos{cell.x, cell.y}, 0);
            tint = Color4i(light.r, light.g, light.b, GetAlpha());
        }
    Imp::DrawResourceAt(m_carried, geom, &tint);
}

// ---- Work ----

bool ImpPet::IsFreeForCarry() const
{
    const int32_t state = GetState();
    // Resting counts as free, so a pet imp that went home can be called to work again.
    // IsFreeForJob adds that neither a carried unit nor cargo may be left.
    return !IsDead() && state != kStateDead && (state == kStateStanding || state == kStateResting) && IsFreeForJob();
}

CellPos ImpPet::CarrierCell() const
{
    const vec2i cell = GetCell();
    return CellPos{cell.x, cell.y};
}

std::optional<vec2i> ImpPet::HouseCell() const
{
    if (GetHouseId() == 0)
        return std::nullopt;
    // An id can be set while no such house is found; that gives no cell either, and the callers
    // then leave out the jump home.
    const PetHouseEntity* house = PetHouseEntity::FindById(GetHouseId());
    if (!house)
        return std::nullopt;
    return house->GetCellPos();
}

void ImpPet::ReleaseJob()
{
    // The claim is cleared only while it is still this pet imp's own; an item claimed by another
    // carrier in the meantime keeps its new claimant.
    if (DynamicEntity* item = m_jobItem.Get(); item && item->GetClaimant() == this)
        item->SetClaimant(nullptr);
    m_jobItem.Set(nullptr);
    m_hasJob = false;
}

void ImpPet::RequestFlight(const vec2i& goal, void (ImpPet::*done)(bool))
{
    // The row is taken anew for each flight because CanMoveUp and CanMoveDiagonalUp read it while
    // the path is searched.
    m_ceilingRow = Gargoyley::TopmostUsedRow(GetWorld());
    // The pet's own handlers, each with a plain handler that calls it on the flier.
    struct Known
    {
        void (ImpPet::*handler)(bool);
        Imp::FlightHandler call;
    };
    // A member pointer cannot serve as a plain handler, so the two known ones are paired with
    // captureless functions. Their cast holds because the flier passed along below is this object.
    static const Known kKnown[] = {
        {&ImpPet::OnFetchPathDone,
         [](Creature& flier, bool found) { static_cast<ImpPet&>(flier).OnFetchPathDone(found); }},
        {&ImpPet::OnDeliveryPathDone,
         [](Creature& flier, bool found) { static_cast<ImpPet&>(flier).OnDeliveryPathDone(found); }},
    };
    for (const Known& known : kKnown)
        if (known.handler == done)
        {
            Imp::RequestFlightOf(*this, this, goal, known.call);
            return;
        }
    // A handler that is not in the table still works, as a closure that carries the member
    // pointer.
    Imp::RequestFlightOf(*this, this, goal, [this, done](bool found) { (this->*done)(found); });
}

void ImpPet::TakeItemJob(DynamicEntity* item, const vec2i& cell)
{
    CancelRequests();
    SetStateRaw(kStateWaitingForPath);
    SetActivity(Imp::kActivityWaitPath);
    RequestFlight(cell, &ImpPet::OnFetchPathDone);
    // The former item must lose its claim before the job fields are overwritten, or no one would
    // clear it later.
    ReleaseJob();
    m_jobItem.Set(item);
    m_jobCell = cell;
    m_hasJob = item != nullptr;
    if (item)
        item->SetClaimant(this);
}

void ImpPet::OnFetchPathDone(bool found)
{
    if (found)
    {
        SetActivity(Imp::kActivityFetch);
        SetStateRaw(kStateWalking);
        return;
    }
    // Far from home, a failed fetch sends it back through a portal.
    if (const std::optional<vec2i> house = HouseCell())
    {
        const vec2i own = GetCell();
        // More than three cells away counts as far: dx 3 and dy 0 give 9 and no jump, dx 3 and dy
        // 1 give 10 and a jump. The squares are taken in 64 bits so that wide distances do not
        // overflow.
        const int64_t dx = own.x - house->x;
        const int64_t dy = own.y - house->y;
        if (dx * dx + dy * dy > 9)
            PortalJump(*house, false);
    }
    // This comes before ReleaseJob, which clears the reference to the item.
    if (DynamicEntity* item = m_jobItem.Get())
        Imp::RestartWaitAround(IGameWorld::Of(GetWorld()), *item);
    ReleaseJob();
    SetActivity(Imp::kActivityIdle);
    SetState(kStateStanding);
}

void ImpPet::StartDelivery(bool forced)
{
    // Update calls this in any frame in which a loaded pet imp stands; the delay spaces those
    // tries out. A forced call ignores it.
    if (!forced && m_retryDelay > 0.0f)
        return;
    // The delay starts with the attempt, not with its failure, and a forced attempt sets it too.
    m_retryDelay = Config::Instance()->doagaintime;
    CancelRequests();
    SetStateRaw(kStateWaitingForPath);
    SetActivity(Imp::kActivityWaitPath);
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    vec2i goal(0, 0);
    // This machine's warehouse in a hosted game, else the nearest visible warehouse.
    if (!Imp::OwnWarehouseCell(goal) && (!world || !Imp::NearestWarehouseCell(*world, GetCell(), goal)))
    {
        // Having no warehouse ends like a path that was not found: the unit stays in hand, the pet
        // imp stands, and Update tries again once the delay has run out.
        OnDeliveryPathDone(false);
        return;
    }
    RequestFlight(goal, &ImpPet::OnDeliveryPathDone);
}

void ImpPet::OnDeliveryPathDone(bool found)
{
    if (found)
    {
        SetActivity(Imp::kActivityDeliver);
        SetStateRaw(kStateWalking);
        return;
    }
    SetActivity(Imp::kActivityIdle);
    SetState(kStateStanding);
}

void ImpPet::EscapeFromCell(Creature* other)
{
    (void)other;
    CancelRequests();
    SetStateRaw(kStateWaitingForPath);
    SetActivity(Imp::kActivityStepAside);
    m_ceilingRow = Gargoyley::TopmostUsedRow(GetWorld());
    Ref<PathContainer> container(new PathContainer());
    Ref<PathMaker> maker(new PathImpEscapeCell(this, container.Get(), Imp::kTypeImp));
    if (PathInstance* request = AddRequest(maker.Get(), GetCell(), vec2i(0, 0), PathContainer::kOnGoal))
    {
        request->requester = this;
        // A failed search resets just the activity. The next Update then finds an idle pet imp in
        // a state other than standing and puts it back to standing.
        request->onFinishedFn = [this](bool found, PathMaker& search) {
            if (found)
                if (PathContainer* path = search.GetContainer())
                {
                    SetPath(path);
                    SetPathIndex(0);
                }
            if (found)
                SetStateRaw(kStateWalking);
            else
                SetActivity(Imp::kActivityIdle);
        };
    }
}

void ImpPet::PlayPortal(const vec2f& at) const
{
    if (Effecter* effects = Effecter::InstanceIfExists())
        effects->Play(kPortalEffect, &at, false, false, kPortalEffectLife, kPortalEffectLayer, 0.0f, false, false, 0.0f,
                      0.0f);
}

void ImpPet::PortalJump(const vec2i& cell, bool onFloor)
{
    const float size = CellSize();
    // The target is the middle of the cell: with a cell size of 20, column 3 gives 3 * 20 + 10 =
    // 70.
    const vec2f point(static_cast<float>(cell.x) * size + size / 2.0f, static_cast<float>(cell.y) * size + size / 2.0f);
    SetVelocity(vec2f(GetVelocity().x, 0.0f));
    PlaceAtPoint(GetPosition());
    AddAnimation(new AniFadeOut(kFadeOut), 0.0f);
    PlayPortal(GetPosition() - vec2f(0.0f, 10.0f));
    // The pause is given the activity and state of this moment. A caller that wants others must
    // set them after the jump, as Update does for resting.
    ResetToIdle(kJumpPause, GetActivity(), GetState(), false);
    ++m_jumps;
    m_lastJumpCell = cell;
    // The peers hear of the move with the network layer's position events, which do not exist
    // here yet.
    if (!m_tasks)
    {
        // Without a task behaviour nothing could run the second half later, so the move is made at
        // once.
        FinishPortalJump(point, onFloor);
        return;
    }
    // The task may come due after the pet imp is gone; the SafeRef then yields null and nothing
    // happens. The 1000 ms wait lets the fade out of 1.0 s end before the pet imp is moved, and it
    // lies within the 2 s pause.
    auto self = std::make_shared<SafeRef<ImpPet>>(this);
    m_tasks->GetScheduler().Schedule(
        [] { return std::chrono::duration_cast<tsc::Duration>(std::chrono::milliseconds(1000)); },
        [self, point, onFloor](tsc::TaskContext) {
            if (ImpPet* imp = self->Get())
                imp->FinishPortalJump(point, onFloor);
        });
}

void ImpPet::FinishPortalJump(const vec2f& point, bool onFloor)
{
    vec2f at = point;
    // Larger y is lower. A height of 40 gives 30 - 20 = 10 below the cell's centre, so a taller
    // body is placed higher.
    if (onFloor)
        at.y = point.y + 30.0f - static_cast<float>(GetHeight() / 2);
    PlaceAtPoint(at);
    AddAnimation(new AniFadeIn(kFadeIn), 0.0f);
    PlayPortal(GetPosition());
}

void ImpPet::SetState(int32_t code)
{
    // Giving up a job therefore takes no further call: the fetching code sets standing, and the
    // item is free for another carrier.
    if (code == kStateStanding)
        ReleaseJob();
    Creature::SetState(code);
}

void ImpPet::DropCarried()
{
    // -1 is the mark for empty hands, as 0 or more may be a resource index. The mark is set
    // afterwards in either case, so a second call drops nothing.
    if (m_carried != -1)
        if (World* world = GetWorld())
            GroundShaping::DropResource(*world, m_carried, GetPosition());
    m_carried = -1;
}

void ImpPet::OnMessage(const String& message, const SimpleVariant& value)
{
    (void)value;
    // An errand under way is not broken off: outside the idle activity the message has no effect.
    if (message == "escape" && GetActivity() == Imp::kActivityIdle)
        EscapeFromCell(nullptr);
    else if (message == "forget_house")
    {
        // The house id stays: the pet imp leaves the world.
        DropCarried();
        // The unit is dropped before the jump because the drop uses the current position, which
        // the jump changes to a place outside the world.
        PortalJump(vec2i(kGoneCell, kGoneCell), false);
    }
}

void ImpPet::OnFirstUpdate(float dt)
{
    Creature::OnFirstUpdate(dt);
    const BaseIdentifierItem* identity = GetIdentity();
    // A pet imp without an identity joins as well; a nonzero flag is what keeps it out.
    if (identity && identity->GetFlag() != 0)
        return;
    ITaskCarrier::Join(this);
}

void ImpPet::Die()
{
    // A repeated call must not run the death a second time. Leaving the carriers comes first, so
    // that no job is handed to a dying pet imp.
    if (GetState() == kStateDead)
        return;
    ITaskCarrier::Leave(this);
    DropCarried();
    Creature::Die();
}

// ---- The frame ----

void ImpPet::Update(float dt)
{
    if (m_retryDelay > 0.0f)
        m_retryDelay -= dt;
    m_currentSpeed = m_carried == -1 ? m_emptySpeed : m_cargoSpeed;
    RunFirstUpdate(dt);
    UpdateAnimations(dt);
    UpdateAffecters(dt);
    PathCalcContainer::Update();
    OnAnimationEvent(dt);
    EnergyUI::SetValue(dt, AI::GetHealth());
    UpdateMissileHits();
    SendNetState(dt);
    // The body stays until its last animation has stopped. AI::Die is named directly because this
    // class's own Die returns at once in the dead state.
    if (GetState() == kStateDead && !IsRemovable() && !IsAnyPlaying())
        AI::Die();
    if (GetState() == kStateDead || IsDead())
        return;
    // The pause of a portal jump.
    UpdateIdleCountdown(dt);
    // The count restarts with any other state. Resting thus holds it at zero, and the idle rule
    // below does not fire again at home.
    SetStandingTime(GetState() == kStateStanding ? GetStandingTime() + dt : 0.0f);
    // Speed from the last frame must not carry over; steering below sets it again if the pet imp
    // is to fly on.
    SetVelocity(vec2f(0.0f, 0.0f));

    // A wait that no longer fits the state, or for which AllDone() holds, becomes idle. The check
    // after it then sets standing, which also releases a job that was waiting for its path.
    if (GetActivity() == Imp::kActivityWaitPath && (GetState() != kStateWaitingForPath || AllDone()))
        SetActivity(Imp::kActivityIdle);
    if (GetActivity() == Imp::kActivityIdle && GetState() != kStateStanding)
        SetState(kStateStanding);
    // A flier has no use for the climbing and movement states of other creatures; steering below
    // answers to walking and centring.
    if (GetState() == kStateClimbing || IsMovementState6To8(GetState()))
        SetStateRaw(kStateWalking);

    // A long flight: two points flown, a jump to the third point from the end, the rest flown.
    if (IsActiveMovementState(GetState()))
        if (const PathContainer* path = GetPath(); path && path->GetPoints().size() > kPortalPathPoints)
        {
            const auto count = static_cast<int32_t>(path->GetPoints().size());
            const int32_t index = GetPathIndex();
            // With 12 points the jump comes at index 2 and leads to point 9. The index is then 9,
            // which is no longer below 12 - 3, so the same path causes no second jump.
            if (index >= 2 && index < count - 3)
            {
                const vec2i to = path->GetPoints()[static_cast<size_t>(count - 3)]->Cell();
                SetPathIndex(count - 3);
                PortalJump(to, false);
            }
        }

    // Idle for long: home through a portal, then rest.
    if (GetState() == kStateStanding && GetStandingTime() > kIdleBeforeHome)
        if (const std::optional<vec2i> house = HouseCell())
        {
            if (GetCell() != *house)
                PortalJump(*house, true);
            // The activity must change along with the state: an idle pet imp in any state but
            // standing would be put back to standing by the check above. If it is at home already,
            // it rests without a jump.
            SetActivity(kActivityRest);
            SetStateRaw(kStateResting);
        }
    if (GetState() == kStateStanding && m_carried != -1)
        StartDelivery(false);

    // Crowding: it steps aside from an idle imp in its cell, never from another pet imp.
    if (GetState() == kStateStanding && GetStandingTime() > 0.5f)
        if (const MonstersManager* monsters = MonstersManager::InstanceIfExists())
        {
            static const std::vector<int32_t> s_idleStates{kStateStanding, kStateArrived};
            if (Creature* other = monsters->FindCreatureAtCell(GetCell(), Imp::kTypeImp, this, s_idleStates))
                EscapeFromCell(other);
        }

    if (GetState() == kStateWalking || GetState() == kStateCentring)
        Imp::SteerFlier(*this, m_currentSpeed, dt, 2);
    // The state is read again after steering, so a change made there is handled in the same frame.
    if (GetState() == kStatePathBroken)
        Imp::AdvanceFlierPath(*this, m_recentCells);

    switch (GetActivity())
    {
    case Imp::kActivityFetch: UpdateFetching(dt); break;
    case Imp::kActivityDeliver: UpdateDelivering(); break;
    case Imp::kActivityLeave: UpdateLeaving(); break;
    case Imp::kActivityStepAside:
        // Idle here leads to standing in the next Update, which makes the pet imp open to jobs
        // again.
        if (GetState() == kStateArrived)
            SetActivity(Imp::kActivityIdle);
        break;
    default: break;
    }
    // A pet imp that died during its activity's step must not be moved any more.
    if (GetState() == kStateDead || IsDead())
        return;
    const vec2f velocity = GetVelocity();
    if (velocity.x != 0.0f || velocity.y != 0.0f)
        PlaceAtPoint(GetPosition() + velocity * dt);
}

// Runs the fetch in three stages told apart by the state: flying to the item, grabbing it and
// lifting it. A break in the first two leads to idle and standing, and with that to the release of
// the item.
void ImpPet::UpdateFetching(float dt)
{
    DynamicEntity* item = m_jobItem.Get();
    const int32_t state = GetState();
    if (state == kStateWalking)
    {
        // An item that began waiting or became inactive ends the flight early. If the item is gone
        // altogether, the flight goes on and the check on arrival ends the job.
        if (item && (item->IsWaitTimerStarted() || !item->IsActive()))
        {
            SetActivity(Imp::kActivityIdle);
            SetState(kStateStanding);
        }
        return;
    }
    if (state == kStateArrived)
    {
        if (m_hasJob && item && !item->IsWaitTimerStarted())
            SetStateRaw(Imp::kStateGrabbing);
        else
        {
            SetActivity(Imp::kActivityIdle);
            SetState(kStateStanding);
        }
        return;
    }
    if (state == Imp::kStateGrabbing)
    {
        const Imp::Grab grab = Imp::GrabStep(*this, item, dt, m_carried, m_cargo);
        if (grab == Imp::Grab::Failed)
        {
            SetActivity(Imp::kActivityIdle);
            SetState(kStateStanding);
        }
        // Any result other than Failed or Taken means the grab is still going on; the state stays
        // and the next frame continues it.
        if (grab != Imp::Grab::Taken)
            return;
        // The claim is no longer needed once the unit is taken; from here on the carried index
        // stands for the work.
        ReleaseJob();
        SetStateRaw(Imp::kStateLifting);
        // The animation for lifting is chosen right away, with no time passed, instead of in the
        // next frame.
        OnAnimationEvent(0.0f);
        return;
    }
    if (state == Imp::kStateLifting)
    {
        const IAnimation* animation = GetCurrentAnimation();
        // A missing or stopped animation counts as finished too, so the pet imp cannot hang in
        // this state.
        if (!animation || animation->IsFinished() || !animation->IsPlaying())
        {
            SetCollides(true);
            // The call is forced so that a delay left from an earlier delivery does not hold this
            // one up.
            StartDelivery(true);
        }
    }
}

void ImpPet::UpdateDelivering()
{
    const int32_t state = GetState();
    // Standing during a delivery means the flight was broken off; the unit is kept for another
    // try.
    if (state == kStateStanding)
    {
        SetActivity(Imp::kActivityIdle);
        return;
    }
    if (state != kStateArrived)
        return;
    IGameWorld* world = IGameWorld::OfMutable(GetWorld());
    const vec2i own = GetCell();
    if (world && m_carried != -1)
    {
        // Outside a multiplayer client, any warehouse cell it has arrived at takes the unit. A
        // client goes by its own warehouse first and by the home cell after that.
        if (!NetworkHelper::IsHLKClient())
        {
            if (Imp::IsWarehouseCell(*world, own))
            {
                world->ChangeResourceStock(m_carried, 1, true);
                m_carried = -1;
            }
        }
        else if (vec2i warehouse(0, 0); Imp::OwnWarehouseCell(warehouse) && own == warehouse)
        {
            // A multiplayer client's own warehouse takes the unit into the stock.
            world->ChangeResourceStock(m_carried, 1, true);
            m_carried = -1;
        }
        else if (const CellPos home = world->GetHomeCell(); own == vec2i(home.x, home.y))
        {
            // Elsewhere a multiplayer client reports the unit to the other players at the home cell.
            if (const VoduvResource* resource = VoduvResource::Get(m_carried))
                resource->SendStockChange(1, 0, 0);
            m_carried = -1;
        }
    }
    // This is reached with or without a handover. A unit that was not accepted is still carried,
    // so the next Update sets standing and delivery is tried again after the delay.
    SetActivity(Imp::kActivityIdle);
}

void ImpPet::UpdateLeaving() { Imp::LeaveStep(*this); }

// ---- Animations: the imp's table ----

void ImpPet::OnAnimationEvent(float dt) { Imp::PlayFlierAnimation(*this, m_carried == -1 && m_cargo.empty(), dt); }

// ---- The path search ----

bool ImpPet::IsCellBlocked(int32_t x, int32_t y, bool flag, const vec2i& from) const
{
    if (Creature::IsCellBlocked(x, y, flag, from))
        return true;
    // Without a world the creature's own rule alone decides.
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    return world && world->FrontBlockHasProperty(x, y, Prop_collide);
}

bool ImpPet::CanEnterCell(int32_t x, int32_t y, bool throughDoors, bool flag) const
{
    (void)throughDoors;
    (void)flag;
    // The answer does not depend on the door argument, and the cell itself serves as the cell it
    // comes from.
    return !IsCellBlocked(x, y, false, vec2i(x, y));
}

bool ImpPet::CanStandAt(int32_t x, int32_t y, const vec2i& from) const
{
    // The door rule needs both a network game and a biome; in other games the creature's rule
    // decides alone.
    if (GameSession::IsNetworkGame() && GameSession::IsBiome())
        if (const IGameWorld* world = IGameWorld::Of(GetWorld());
            world && world->FrontBlockHasProperty(x, y, Prop_door) &&
            !GameSession::CanActAtCellOf(world->GetCellPlayer(x, y)))
            return false;
    return Creature::CanStandAt(x, y, from);
}

bool ImpPet::CanMoveUp(const vec2i& neighbour, const SearchNode& node) const
{
    (void)neighbour;
    // With a ceiling row of 10 it may rise from row 8 to row 7, but not from row 7 any further.
    return Imp::FlierCanMoveUp(m_ceilingRow, node);
}

bool ImpPet::CanMoveBetween(const vec2i& neighbour, const SearchNode& node) const
{
    (void)neighbour;
    (void)node;
    return true;
}

bool ImpPet::CanMoveDiagonalUp(const vec2i& neighbour, const SearchNode& node) const
{
    // From (4, 9) to (5, 8) the side cells (4, 8) and (5, 9) must both be open, and the ceiling
    // row applies as well.
    return Imp::FlierCanMoveDiagonalUp(*this, m_ceilingRow, neighbour, node);
}

bool ImpPet::CanMoveDiagonalDown(const vec2i& neighbour, const SearchNode& node) const
{
    // Downward there is no ceiling test, just the two side cells.
    return Imp::FlierCanMoveDiagonalDown(*this, neighbour, node);
}

// ---- The record ----

void ImpPet::SaveState(IByteStream& stream)
{
    // The order of these writes is the format: LoadState must read the same fields in the same
    // order, with the creature's part last.
    FileUtils::WriteInt64(stream, static_cast<int64_t>(GetHouseId()));
    FileUtils::WriteInt(stream, m_carried);
    Imp::WriteCargoIds(stream, m_cargo);
    Creature::SaveState(stream);
}

bool ImpPet::LoadState(IByteStream& stream)
{
    uint64_t id = 0;
    if (!FileUtils::ReadId64(stream, id))
        return false;
    SetHouseId(id);
    // A failed read stops before the creature's part, as its start in the stream would be unknown.
    // The fields read up to then keep their new values.
    if (!FileUtils::ReadInt(stream, m_carried) || !Imp::ReadCargoIds(stream, m_cargo))
        return false;
    // An index outside the table carries nothing.
    if (m_carried != -1 && !VoduvResource::Get(m_carried))
        m_carried = -1;
    return Creature::LoadState(stream);
}
