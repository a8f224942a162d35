// The imp: fetching, grabbing and lifting, delivery, leaving, stepping aside, its flight along
// its paths, its animation choice and its record (the cargo imps' calls: ImpCargo.cpp; its moves
// in the path search: ImpFlierMoves.cpp).
#include "Source/Game/races/Imp.h"

#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/ai/PathImpEscapeCell.h"
#include "Source/Game/ai/PathInstance.h"
#include "Source/Game/ai/PathPoint.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/HLK_CargoController.h"
#include "Source/Game/net/HLK_ImportResourcesManager.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/races/CreatureRecordVersions.h"
#include "Source/Game/races/Elfs.h"
#include "Source/Game/races/Gargoyley.h"
#include "Source/Game/races/GroundShaping.h"
#include "Source/Game/render/AniFadeOut.h"
#include "Source/Game/render/MaskSprite.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "core/Config.h"
#include "core/FileUtils.h"
#include "core/HashNoCaseSdbm.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "core/XmlParam.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string_view>

namespace
{
// The registration is a side effect of initialising this variable at program start, so the factory
// is in place without a call from elsewhere.
[[maybe_unused]] const bool s_impRow = MonstersManager::RegisterSpecies(
    Imp::kKind, [](const String& kind, World* world) -> Creature* { return new Imp(kind, world); });

// Other systems ask about imps through service hooks filled in here, so they need not know the Imp
// class. The lambda runs once, during static initialisation.
[[maybe_unused]] const bool s_impSources = [] {
    DynamicEntity::GetServices().anyImp = [] { return Imp::GetLiveCount() > 0; };
    // The exchange's units in the cargo of the cargo imps; an imp's owner is its carrying state.
    HLK_ImportResourcesManager::GetTransitSources().inCarriers = [](int32_t state, int32_t resource) {
        int32_t count = 0;
        for (const Imp* imp : Imp::GetAll())
        {
            if (!imp || imp->GetOwner() != state)
                continue;
            const std::vector<int32_t>& cargo = imp->GetCargo();
            // A negative resource counts every unit. With a cargo of {3, 3, 5}, resource 3 adds 2,
            // resource 5 adds 1 and resource -1 adds 3.
            count += resource < 0 ? static_cast<int32_t>(cargo.size())
                                  : static_cast<int32_t>(std::count(cargo.begin(), cargo.end(), resource));
        }
        return count;
    };
    HLK_CargoController::Services& cargo = HLK_CargoController::GetServices();
    cargo.callCarriers = [](const std::vector<DynamicEntity*>& packs) { Imp::CallCargoImps(packs); };
    cargo.carrySurplus = [](int32_t resource, int32_t units) { return Imp::CarrySurplus(resource, units); };
    cargo.cancelCarriers = [](std::vector<int32_t>& returns, std::vector<int32_t>& refunds) {
        Imp::CancelCargoImps(returns, refunds);
    };
    return true;
}();

// A speed up to 20 % off its value either way.
float VarySpeed(float speed)
{
    // The random part sets the size of the change and the coin toss its direction. A speed of 100
    // with r at 0.5 and side -1 becomes 90.
    const float r = Random::Float();
    const float side = Random::Int(2) == 0 ? -1.0f : 1.0f;
    return speed + speed * 0.2f * r * side;
}

// Erasing an imp that is not in the list changes nothing, so Die and later the destructor can both
// call this for the same imp.
void EraseImp(std::vector<Imp*>& list, Imp* imp) { list.erase(std::remove(list.begin(), list.end(), imp), list.end()); }

float DoAgainTime() { return Config::Instance()->doagaintime; }
} // namespace

Imp::Imp(const String& kindName, World* world) : Creature(kindName, world)
{
    SetTypeCode(kTypeImp);
    SetBaseDrawLayer(kDrawLayer);
    // It flies: no gravity; it passes where its own rules let it.
    SetGravity(false);
    SetCollides(false);
    // The two registers end at different times: the count falls only in the destructor, while Die
    // already takes the imp out of s_all. A dead imp that still plays its last animation is
    // therefore counted but not listed.
    ++s_liveCount;
    s_all.push_back(this);
}

Imp::~Imp()
{
    // The item's claim has to go first; otherwise the item would keep pointing at an imp that no
    // longer exists.
    ReleaseJob();
    --s_liveCount;
    EraseImp(s_all, this);
    EraseImp(s_offered, this);
    ITaskCarrier::Leave(this);
}

// ---- Parameters ----

TiXmlElement* Imp::LoadParams()
{
    TiXmlElement* definition = Creature::LoadParams();
    if (definition)
    {
        m_emptySpeed = XmlParam::ReadFloat(definition, "params/empty_speed", kDefaultSpeed);
        m_cargoSpeed = XmlParam::ReadFloat(definition, "params/cargo_speed", kDefaultSpeed);
        // For the catches and for the life time alike, -1 means without limit. IsFreeForJob and
        // Update compare with exactly that value.
        m_catchesLeft = XmlParam::ReadInt(definition, "params/catch_count", -1);
        m_lifeLeft = XmlParam::ReadFloat(definition, "params/life_time", -1.0f);
    }
    // Each imp varies its own two speeds once per load, with separate random draws, so the loaded
    // and the empty speed can shift in opposite directions.
    m_emptySpeed = VarySpeed(m_emptySpeed);
    m_cargoSpeed = VarySpeed(m_cargoSpeed);
    m_currentSpeed = m_emptySpeed;
    // The skeletons' slots show the load; a multiplayer client tints the eyes in the player's
    // colour.
    const bool tinted = NetworkHelper::IsHLKClient();
    const Color3i eye = PlayerColour(NetworkHelper::GetLocalPlayerIndex());
    for (const Ref<SpineAnimationEntity>& skeleton : GetAnimationSkeletons())
    {
        if (!skeleton)
            continue;
        // The listeners belong to the skeleton and hold the imp through a SafeRef instead of a
        // bare pointer. When the imp is gone, Get gives null and nothing is drawn.
        auto self = std::make_shared<SafeRef<Imp>>(this);
        skeleton->AddSlotListener(
            "cargo_slot",
            [self](SpineAnimationEntity::SlotGeom* geom) {
                if (const Imp* imp = self->Get(); imp && geom)
                    imp->DrawCarriedResource(*geom);
            },
            true);
        skeleton->AddSlotListener(
            "res_slot",
            [self](SpineAnimationEntity::SlotGeom* geom) {
                if (const Imp* imp = self->Get(); imp && geom)
                    imp->DrawCargoIcon(*geom);
            },
            true);
        if (tinted)
            skeleton->SetSlotColor(HashString("eye"), eye.r, eye.g, eye.b);
    }
    return definition;
}

Color3i Imp::PlayerColour(int32_t player)
{
    static constexpr Color3i kColours[] = {
        {255, 35, 35},  {25, 186, 7},   {30, 115, 255}, {255, 111, 0},  {123, 0, 235},   {220, 0, 255},
        {255, 220, 0},  {0, 212, 240},  {255, 14, 138}, {143, 255, 0},  {255, 255, 255}, {215, 40, 30},
        {115, 220, 80}, {45, 110, 220}, {230, 140, 30}, {220, 180, 20},
    };
    // The table covers indices 0 to 15. Others, such as -1 or 16, get white, which is also the
    // colour of player 10.
    return player >= 0 && player < 16 ? kColours[player] : Color3i(255, 255, 255);
}

void Imp::DrawCarriedResource(const SpineAnimationEntity::SlotGeom& geom) const
{
    DrawResourceAt(m_carried, geom, nullptr);
}

void Imp::DrawResourceAt(int32_t resourceIndex, const SpineAnimationEntity::SlotGeom& geom, const Color4i* tint)
{
    const VoduvResource* resource = resourceIndex != -1 ? VoduvResource::Get(resourceIndex) : nullptr;
    MaskSprite* icon = resource ? resource->icon.Get() : nullptr;
    if (!icon)
        return;
    const vec2i size = icon->GetSize();
    // The longer side is fitted to the configured size, so the icon keeps its proportions: 64 by
    // 32 with a wanted size of 16 gives a scale of 0.25. When either value is not positive, the
    // scale stays 1.
    const float larger = static_cast<float>(std::max(size.x, size.y));
    const float wanted = static_cast<float>(Config::Instance()->resourcesize);
    icon->SetZoomedScale(larger > 0.0f && wanted > 0.0f ? wanted / larger : 1.0f, false);
    icon->SetPosition(vec2f(geom.x, geom.y));
    if (!tint)
    {
        icon->Draw(false);
        return;
    }
    // The icon is shared by every drawing of the resource: its own colour comes back afterwards.
    const Color4i* own = icon->GetColor();
    const Color4i kept = own ? *own : Color4i(255, 255, 255, 255);
    icon->SetColor(*tint);
    icon->Draw(false);
    icon->SetColor(kept);
}

void Imp::DrawCargoIcon(const SpineAnimationEntity::SlotGeom& geom) const
{
    DrawCargoIconOf(m_cargo, GetFacing(), geom);
}

void Imp::DrawCargoIconOf(const std::vector<int32_t>& cargo, int32_t facing, const SpineAnimationEntity::SlotGeom& geom)
{
    const VoduvResource* resource = VoduvResource::Get(MostFrequentOf(cargo));
    MaskSprite* icon = resource ? resource->icon.Get() : nullptr;
    // The slot's scales are divisors below, so a slot scaled to zero draws nothing.
    if (!icon || geom.scaleX == 0.0f || geom.scaleY == 0.0f)
        return;
    const vec2i size = icon->GetSize();
    const float larger = static_cast<float>(std::max(size.x, size.y));
    // Only icons larger than 15 are shrunk: a longer side of 30 gives 0.5, one of 12 stays at 1.
    icon->SetZoomedScale(larger > 15.0f ? 15.0f / larger : 1.0f, false);
    // The position is divided by the slot's scale to cancel it: x at 10 with a scale of 0.5
    // becomes 20.
    icon->SetPosition(vec2f(geom.x / geom.scaleX, geom.y / geom.scaleY));
    // An imp facing left needs the icon turned back by a quarter turn. The angle is set to 0 again
    // after the drawing, because the same icon object serves every other drawing of the resource.
    icon->SetAngle(facing < 0 ? geom.rotation - 90.0f : geom.rotation);
    icon->Draw(false);
    icon->SetAngle(0.0f);
}

// ---- Work ----

bool Imp::IsFreeForJob() const
{
    // An imp on its way to an item still passes this test, since it carries nothing yet;
    // IsFreeForCarry adds the tests for standing idle. A catch count of 0 means that its catches
    // are used up.
    return m_carried == -1 && m_cargo.empty() && (m_catchesLeft > 0 || m_catchesLeft == -1);
}

bool Imp::IsFreeForCarry() const
{
    return !IsDead() && GetState() != kStateDead && GetState() == kStateStanding && GetActivity() == kActivityIdle &&
           IsFreeForJob();
}

int32_t Imp::CarryCollectState() const
{
    // Ties the imp's owner to the kind of drop it may fetch. An imp without an owner gets 0, the
    // collect state that RestartWaitAround also treats as an ordinary drop.
    return m_owner == kOwnerHome ? kPackHome : m_owner == kOwnerWarehouse ? kPackWarehouse : 0;
}

CellPos Imp::CarrierCell() const
{
    const vec2i cell = GetCell();
    return CellPos{cell.x, cell.y};
}

void Imp::ReleaseJob()
{
    // The claim is cleared only while it is still this imp's. If another carrier has claimed the
    // item since, that claim must survive.
    if (DynamicEntity* item = m_jobItem.Get(); item && item->GetClaimant() == this)
        item->SetClaimant(nullptr);
    m_jobItem.Set(nullptr);
    m_hasJob = false;
}

// RequestFlight and EscapeFromCell call this right before their searches, so each search starts
// with the row as the world has it now.
void Imp::ReadCeiling() { m_ceilingRow = Gargoyley::TopmostUsedRow(GetWorld()); }

namespace
{
// A flight request of the flier under the requester's name; null when none was made.
PathInstance* AddFlightRequest(Creature& flier, const void* requester, const vec2i& goal)
{
    Ref<PathContainer> container(new PathContainer());
    Ref<PathMaker> maker(new FlyPath(&flier, container.Get()));
    PathInstance* request = flier.AddRequest(maker.Get(), flier.GetCell(), goal, PathContainer::kOnGoal);
    // The requester is the tag that tells whose request this is. Without a request there is
    // nothing to tag, and the null goes back to the caller.
    if (request)
        request->requester = requester;
    return request;
}

// A found path becomes the flier's from its first point.
void TakeFoundFlight(Creature& flier, bool found, PathMaker& search)
{
    // After a failed search the flier's old path and index stay untouched; the handler that runs
    // next has to choose the state.
    if (found)
        if (PathContainer* path = search.GetContainer())
        {
            flier.SetPath(path);
            flier.SetPathIndex(0);
        }
}
} // namespace

void Imp::RequestFlightOf(Creature& flier, const void* requester, const vec2i& goal, std::function<void(bool)> done)
{
    // When no request could be made, done is never called. An imp left waiting that way is brought
    // back to idle by Update, which checks for a waiting activity with no open request. The
    // handler holds the flier by reference, so the request must not outlive it.
    if (PathInstance* request = AddFlightRequest(flier, requester, goal))
        request->onFinishedFn = [&flier, done = std::move(done)](bool found, PathMaker& search) {
            TakeFoundFlight(flier, found, search);
            done(found);
        };
}

void Imp::RequestFlightOf(Creature& flier, const void* requester, const vec2i& goal, FlightHandler done)
{
    // The same flow as above, but the handler is given the flier as an argument, so the callback
    // stores only a pointer and the handler.
    if (PathInstance* request = AddFlightRequest(flier, requester, goal))
        request->onFinishedFn = [flier = &flier, done](bool found, PathMaker& search) {
            TakeFoundFlight(*flier, found, search);
            done(*flier, found);
        };
}

void Imp::RequestFlight(const vec2i& goal, void (Imp::*done)(bool))
{
    ReadCeiling();
    // The imp's own handlers, each with a plain handler that calls it on the flier.
    struct Known
    {
        void (Imp::*handler)(bool);
        FlightHandler call;
    };
    static const Known kKnown[] = {
        {&Imp::OnFetchPathDone, [](Creature& flier, bool found) { static_cast<Imp&>(flier).OnFetchPathDone(found); }},
        {&Imp::OnDeliveryPathDone,
         [](Creature& flier, bool found) { static_cast<Imp&>(flier).OnDeliveryPathDone(found); }},
        {&Imp::OnFlyAwayPathDone,
         [](Creature& flier, bool found) { static_cast<Imp&>(flier).OnFlyAwayPathDone(found); }},
    };
    // A listed handler goes through its plain counterpart; one that is not in the table still
    // works through the capturing lambda after the loop. A new handler can be added to the table
    // but need not be.
    for (const Known& known : kKnown)
        if (known.handler == done)
        {
            RequestFlightOf(*this, this, goal, known.call);
            return;
        }
    RequestFlightOf(*this, this, goal, [this, done](bool found) { (this->*done)(found); });
}

void Imp::TakeItemJob(DynamicEntity* item, const vec2i& cell)
{
    // Open searches are cancelled first, so that the result of an earlier goal can't steer the imp
    // once it has its new job.
    CancelRequests();
    SetStateRaw(kStateWaitingForPath);
    SetActivity(kActivityWaitPath);
    RequestFlight(cell, &Imp::OnFetchPathDone);
    // The old item's claim is given up before m_jobItem is overwritten. In the opposite order the
    // new item would lose its claim and the old one would keep it.
    ReleaseJob();
    m_jobItem.Set(item);
    m_jobCell = cell;
    m_hasJob = item != nullptr;
    if (item)
        item->SetClaimant(this);
}

void Imp::OnFetchPathDone(bool found)
{
    if (found)
    {
        SetActivity(kActivityFetch);
        SetStateRaw(kStateWalking);
        return;
    }
    // Released: the item and the drops around it wait again before they are offered.
    if (DynamicEntity* item = m_jobItem.Get())
        RestartWaitAround(IGameWorld::Of(GetWorld()), *item);
    // Only now, because the wait restart above still needs the item from m_jobItem, which this
    // call empties.
    ReleaseJob();
    SetActivity(kActivityIdle);
    SetState(kStateStanding);
}

void Imp::RestartWaitAround(const IGameWorld* world, DynamicEntity& item)
{
    item.SetClaimant(nullptr);
    item.RestartWaitTimer();
    // Without a world only the item itself starts waiting again.
    if (!world)
        return;
    const vec2i& at = item.GetTransform()->GetCell();
    for (const Ref<DynamicEntity>& other : world->GetDroppedEntities())
    {
        if (!other || other.Get() == &item || other->GetCollectState() != 0)
            continue;
        const vec2i& cell = other->GetTransform()->GetCell();
        const int64_t dx = cell.x - at.x;
        const int64_t dy = cell.y - at.y;
        // A squared distance of at most 2 covers the item's own cell and its eight neighbours: a
        // diagonal step gives 1 + 1 = 2, while two cells straight away give 4. Drops that are
        // claimed, packed or taken with another collect state were skipped above.
        if (dx * dx + dy * dy <= 2)
            other->RestartWaitTimer();
    }
}

bool Imp::NearestWarehouseCell(const IGameWorld& world, const vec2i& from, vec2i& goal)
{
    // The goal is written only when a warehouse is found; on false the caller's value is
    // unchanged.
    bool found = false;
    int64_t best = 0;
    for (const Ref<ItemEntity>& entity : world.GetItemEntities())
    {
        if (!entity || entity->IsDestroyed() || !entity->HasProperty(Prop_warehouse))
            continue;
        const vec2i& cell = entity->GetCellPos();
        // A warehouse whose cell has the flag 0x2 is no goal, however near it is.
        if (world.TestCellFlags(cell.x, cell.y, 0x2))
            continue;
        const int64_t dx = cell.x - from.x;
        const int64_t dy = cell.y - from.y;
        // Squared distances are enough for comparing: from (0, 0), a warehouse at (3, 4) with 25
        // beats one at (6, 0) with 36. Of two equally near ones the first in the list stays.
        if (!found || dx * dx + dy * dy < best)
        {
            found = true;
            goal = cell;
            best = dx * dx + dy * dy;
        }
    }
    return found;
}

void Imp::GiveUpFetch()
{
    // The claim on the item goes too, because SetState releases the job whenever the imp returns
    // to standing.
    SetActivity(kActivityIdle);
    SetState(kStateStanding);
}

void Imp::StartDelivery(bool forced)
{
    // Update asks again every frame while a loaded imp stands, and the delay limits that to one
    // search per interval. UpdateFetching forces the first attempt after lifting, when a delay
    // from an earlier load may still be running.
    if (!forced && m_retryDelay > 0.0f)
        return;
    m_retryDelay = DoAgainTime();
    CancelRequests();
    SetStateRaw(kStateWaitingForPath);
    SetActivity(kActivityWaitPath);
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    if (!world)
        return;
    // This machine's warehouse in a hosted game takes every load but the one bound for the home.
    vec2i goal(0, 0);
    if (!(m_owner != kOwnerHome && OwnWarehouseCell(goal)) && !NearestWarehouseCell(*world, GetCell(), goal))
    {
        // With no warehouse to fly to, the failure is handled at once and no search is started.
        OnDeliveryPathDone(false);
        return;
    }
    RequestFlight(goal, &Imp::OnDeliveryPathDone);
}

void Imp::OnDeliveryPathDone(bool found)
{
    if (found)
    {
        SetActivity(kActivityDeliver);
        SetStateRaw(kStateWalking);
        return;
    }
    // The load stays in m_carried, so Update calls StartDelivery again and the next attempt
    // follows when the retry delay has run out.
    SetActivity(kActivityIdle);
    SetState(kStateStanding);
}

void Imp::FlyAway()
{
    // An imp with a load refuses to leave, and one already leaving does not start a second search.
    if (GetActivity() == kActivityLeave || m_carried != -1 || !m_cargo.empty())
        return;
    CancelRequests();
    SetActivity(kActivityLeave);
    SetStateRaw(kStateWaitingForPath);
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    const int32_t width = world ? world->GetWidth() : 40;
    // The minimum and maximum keep the range in order in narrow worlds: a width of 200 gives
    // columns 20 to 180, a width of 30 gives 10 to 20. The goal lies in row 1, near the top of the
    // world.
    const int32_t x = Random::Range(std::min(20, width - 20), std::max(20, width - 20));
    RequestFlight(vec2i(x, 1), &Imp::OnFlyAwayPathDone);
}

void Imp::OnFlyAwayPathDone(bool found)
{
    SetActivity(kActivityLeave);
    // Without a path the imp counts as arrived where it is, and LeaveStep then fades it out on the
    // spot.
    SetStateRaw(found ? kStateWalking : kStateArrived);
}

void Imp::EscapeFromCell(Creature* other)
{
    (void)other;
    CancelRequests();
    SetStateRaw(kStateWaitingForPath);
    SetActivity(kActivityStepAside);
    ReadCeiling();
    Ref<PathContainer> container(new PathContainer());
    // This search looks for a way out of the cell and uses its own path maker, so it can't go
    // through RequestFlight. The steps for taking the found path are therefore repeated here.
    Ref<PathMaker> maker(new PathImpEscapeCell(this, container.Get(), kTypeImp));
    if (PathInstance* request = AddRequest(maker.Get(), GetCell(), vec2i(0, 0), PathContainer::kOnGoal))
    {
        request->requester = this;
        request->onFinishedFn = [this](bool found, PathMaker& search) {
            if (found)
                if (PathContainer* path = search.GetContainer())
                {
                    SetPath(path);
                    SetPathIndex(0);
                }
            OnEscapePathDone(found);
        };
    }
}

void Imp::OnEscapePathDone(bool found)
{
    // On failure only the activity changes. Update then finds an idle imp that does not stand and
    // puts it back to standing; its standing time starts from zero, so half a second passes before
    // it tries to step aside again.
    if (found)
        SetStateRaw(kStateWalking);
    else
        SetActivity(kActivityIdle);
}

void Imp::SetState(int32_t code)
{
    // Every return to standing through this method gives the item free. Keep this when adding
    // states: an imp that stands idle with a claim would block the item for the other carriers.
    if (code == kStateStanding)
        ReleaseJob();
    Creature::SetState(code);
}

void Imp::OnMessage(const String& message, const SimpleVariant& value)
{
    (void)value;
    // A working imp ignores the message, since stepping aside would cancel the search it is
    // waiting for.
    if (message == "escape" && GetActivity() == kActivityIdle)
        EscapeFromCell(nullptr);
}

void Imp::OnFirstUpdate(float dt)
{
    Creature::OnFirstUpdate(dt);
    const BaseIdentifierItem* identity = GetIdentity();
    // An imp whose identity has a non-zero flag is neither offered nor entered as a task carrier;
    // it still lives and flies.
    if (identity && identity->GetFlag() != 0)
        return;
    // The search keeps the imp from being listed twice.
    if (std::find(s_offered.begin(), s_offered.end(), this) == s_offered.end())
        s_offered.push_back(this);
    ITaskCarrier::Join(this);
}

void Imp::Die()
{
    // A second call must not drop the load again.
    if (GetState() == kStateDead)
        return;
    // It leaves the lists at death and not only in the destructor, so that a dying imp is no
    // longer given work.
    EraseImp(s_all, this);
    EraseImp(s_offered, this);
    ITaskCarrier::Leave(this);
    if (m_carried != -1)
        if (World* world = GetWorld())
            GroundShaping::DropResource(*world, m_carried, GetPosition());
    // Emptied after the drop, so the unit exists only once: as an item on the ground, no longer in
    // the imp.
    m_carried = -1;
    Creature::Die();
}

// ---- The frame ----

void Imp::Update(float dt)
{
    if (m_retryDelay > 0.0f)
        m_retryDelay -= dt;
    // Its cells follow its position (PlaceAtPoint below keeps them).
    if (m_lifeLeft != -1.0f)
    {
        m_lifeLeft -= dt;
        // The life time may run out in the middle of a task; the imp leaves only once it is idle.
        // The test stays true in later frames, so the departure is postponed and not lost.
        if (m_lifeLeft <= 0.0f && GetActivity() == kActivityIdle)
            FlyAway();
    }
    if (m_catchesLeft != -1 && m_catchesLeft < 1 && GetActivity() == kActivityIdle)
        FlyAway();

    m_currentSpeed = m_carried == -1 ? m_emptySpeed : m_cargoSpeed;
    // The creature's frame without its walking body: the imp flies by its own steering below.
    RunFirstUpdate(dt);
    UpdateAnimations(dt);
    UpdateAffecters(dt);
    PathCalcContainer::Update();
    OnAnimationEvent(dt);
    EnergyUI::SetValue(dt, AI::GetHealth());
    UpdateMissileHits();
    SendNetState(dt);
    // The dead imp stays until its last animation has ended, then the base class ends it.
    if (GetState() == kStateDead && !IsRemovable() && !IsAnyPlaying())
        AI::Die();
    if (GetState() == kStateDead || IsDead())
        return;
    // The creature's timed idle runs out here too: a summoned imp appears in one and would
    // otherwise stay in it for good.
    UpdateIdleCountdown(dt);
    // Any other state sets the time back to zero, so the crowding test below measures one unbroken
    // stand.
    SetStandingTime(GetState() == kStateStanding ? GetStandingTime() + dt : 0.0f);
    // The velocity is built anew each frame. Unless SteerFlier sets it below, the imp does not
    // move.
    SetVelocity(vec2f(0.0f, 0.0f));

    const int32_t state = GetState();
    // A way out of waiting: when no request is open and no handler has changed the activity, the
    // imp becomes idle. This comes before the next test, which turns idle into standing in the
    // same frame and so frees the job.
    if (GetActivity() == kActivityWaitPath && (state != kStateWaitingForPath || AllDone()))
        SetActivity(kActivityIdle);
    if (GetActivity() == kActivityIdle && GetState() != kStateStanding)
        SetState(kStateStanding);
    // A flier neither climbs nor uses the movement states 6 to 8; its flight is steered only while
    // it walks or centres.
    if (GetState() == kStateClimbing || IsMovementState6To8(GetState()))
        SetStateRaw(kStateWalking);
    if (GetActivity() == kActivityTimedIdle && GetState() != kStateTimedIdle)
        SetActivity(kActivityIdle);

    // A loaded cargo imp of a multiplayer client flies its cargo to the home cell (bound for the
    // home) or to this machine's warehouse while it stands (bound for the warehouse).
    vec2i cargoGoal(0, 0);
    bool hasCargoGoal = false;
    if (NetworkHelper::IsHLKClient() && GetState() == kStateStanding && !m_cargo.empty())
    {
        if (m_owner == kOwnerHome)
            if (const IGameWorld* world = IGameWorld::Of(GetWorld()))
            {
                const CellPos home = world->GetHomeCell();
                cargoGoal = vec2i(home.x, home.y);
                hasCargoGoal = true;
            }
        if (m_owner == kOwnerWarehouse)
            hasCargoGoal = OwnWarehouseCell(cargoGoal);
    }
    if (hasCargoGoal)
    {
        // Leaving here skips the crowding test as well, so a loaded cargo imp waits for its next
        // attempt where it stands.
        if (m_retryDelay > 0.0f)
            return;
        m_retryDelay = DoAgainTime();
        CancelRequests();
        SetStateRaw(kStateWaitingForPath);
        SetActivity(kActivityWaitPath);
        RequestFlight(cargoGoal, &Imp::OnDeliveryPathDone);
    }
    if (GetState() == kStateStanding && m_carried != -1)
        StartDelivery(false);

    // Crowding: two idle imps in one cell part.
    if (GetState() == kStateStanding && GetStandingTime() > 0.5f)
        if (const MonstersManager* monsters = MonstersManager::InstanceIfExists())
        {
            static const std::vector<int32_t> s_idleStates{kStateStanding, kStateArrived};
            // Only another imp that stands or has arrived counts; one flying through the cell does
            // not push this one away.
            if (Creature* other = monsters->FindCreatureAtCell(GetCell(), kTypeImp, this, s_idleStates))
                EscapeFromCell(other);
        }

    if (GetState() == kStateWalking || GetState() == kStateCentring)
        SteerFlier(*this, m_currentSpeed, dt, 0);
    // SteerFlier reports a reached point with kStatePathBroken, and the next point is chosen in
    // the same frame. The state is thus a normal step of the flight here.
    if (GetState() == kStatePathBroken)
        AdvanceOwnPath();

    // The activities run after the steering, so an arrival in this frame is acted on at once.
    switch (GetActivity())
    {
    case kActivityFetch: UpdateFetching(dt); break;
    case kActivityDeliver: UpdateDelivering(); break;
    case kActivityLeave: UpdateLeaving(); break;
    case kActivityStepAside:
        if (GetState() == kStateArrived)
            SetActivity(kActivityIdle);
        break;
    default: break;
    }
    // A delivery or a departure may have ended the imp just now; it must not be moved afterwards.
    if (GetState() == kStateDead || IsDead())
        return;
    const vec2f velocity = GetVelocity();
    if (velocity.x != 0.0f || velocity.y != 0.0f)
        PlaceAtPoint(GetPosition() + velocity * dt);
}

void Imp::SteerFlier(Creature& flier, float speed, float dt, size_t leastPoints)
{
    const PathContainer* path = flier.GetPath();
    const PathPoint* point = path ? path->GetPoint(0) : nullptr;
    // A flier without a path, or with an empty one, has nowhere to go and counts as arrived.
    if (!point)
    {
        flier.SetStateRaw(kStateArrived);
        return;
    }
    // The imp passes 0 and never takes this branch, since a size can't be below 0. The limit
    // serves fliers that need a path of some length.
    if (path->GetPoints().size() < leastPoints)
    {
        flier.SetStateRaw(kStatePathBroken);
        return;
    }
    const float size = flier.CellSize();
    const vec2i cell = point->Cell();
    // The aim is the middle of the point's cell: with a cell size of 20, cell (4, 1) gives (90,
    // 30).
    const vec2f aim((static_cast<float>(cell.x) + 0.5f) * size, (static_cast<float>(cell.y) + 0.5f) * size);
    const vec2f d = aim - flier.GetPosition();
    const float squared = d.x * d.x + d.y * d.y;
    // The distance is compared squared, so 4 means that the point counts as reached within 2
    // units.
    if (squared > 4.0f)
    {
        const float length = std::sqrt(squared);
        // A long frame never carries it past the point (it would swing around it).
        const float step = dt > 0.0f ? std::min(speed, length / dt) : speed;
        // The direction has length 1, so step is the real speed. At speed 100 with 3 units left
        // and a frame of 0.1 s, step is 30 and the flier covers exactly the 3 units.
        flier.SetVelocity(vec2f(d.x / length, d.y / length) * step);
        // At the last point it is enough to be in the target cell. The flier stops without moving
        // to its middle, and the velocity set just above is taken back.
        if (flier.GetCell() == path->GetTargetCell() && point == path->GetLastPoint())
        {
            flier.SetVelocity(vec2f(0.0f, 0.0f));
            flier.SetStateRaw(kStatePathBroken);
        }
        return;
    }
    flier.SetStateRaw(kStatePathBroken);
}

void Imp::AdvanceOwnPath() { AdvanceFlierPath(*this, m_recentCells); }

void Imp::AdvanceFlierPath(Creature& flier, std::vector<vec2i>& recentCells)
{
    const PathContainer* path = flier.GetPath();
    if (!path || path->GetPoints().empty())
    {
        flier.SetStateRaw(kStateArrived);
        return;
    }
    const int32_t index = flier.GetPathIndex();
    // The last point has no successor: with three points, index 2 means arrived. A negative index
    // ends the flight too.
    if (index < 0 || static_cast<size_t>(index) + 1 >= path->GetPoints().size())
    {
        flier.SetStateRaw(kStateArrived);
        return;
    }
    flier.SetPathIndex(index + 1);
    const vec2i next = path->GetPoints()[static_cast<size_t>(index + 1)]->Cell();
    // Only a cell not visited lately resets the stuck count. A flier circling through the same few
    // cells gets no reset, so it can still be recognised as stuck.
    if (std::find(recentCells.begin(), recentCells.end(), next) == recentCells.end())
    {
        flier.ResetStuckFrames();
        recentCells.push_back(next);
        // The history is limited to kRecentCells entries, and the oldest one goes first.
        if (recentCells.size() > static_cast<size_t>(kRecentCells))
            recentCells.erase(recentCells.begin());
    }
    flier.SetStateRaw(kStateWalking);
}

void Imp::UpdateFetching(float dt)
{
    DynamicEntity* item = m_jobItem.Get();
    const int32_t state = GetState();
    if (state == kStateWalking)
    {
        // The flight ends early when the item has gone back to waiting or is no longer active. An
        // item that has vanished altogether is noticed only on arrival.
        if (item && (item->IsWaitTimerStarted() || !item->IsActive()))
            GiveUpFetch();
        return;
    }
    if (state == kStateArrived)
    {
        if (m_hasJob && item && !item->IsWaitTimerStarted())
            SetStateRaw(kStateGrabbing);
        else
            GiveUpFetch();
        return;
    }
    if (state == kStateGrabbing)
    {
        const Grab grab = GrabStep(*this, item, dt, m_carried, m_cargo);
        if (grab == Grab::Failed)
            GiveUpFetch();
        // Covers a failed grab, already given up above, and one still closing in, which goes on
        // next frame.
        if (grab != Grab::Taken)
            return;
        ReleaseJob();
        SetStateRaw(kStateLifting);
        // The state has just changed, and this call starts the lifting animation in the same
        // frame. The next branch waits for its end.
        OnAnimationEvent(0.0f);
        return;
    }
    if (state == kStateLifting)
    {
        const IAnimation* animation = GetCurrentAnimation();
        // A missing or stopped animation also ends the lifting, so the imp can't stay in this
        // state for lack of one. Collisions, switched off by GrabStep, come back here.
        if (!animation || animation->IsFinished() || !animation->IsPlaying())
        {
            SetCollides(true);
            StartDelivery(true);
        }
    }
}

Imp::Grab Imp::GrabStep(Creature& flier, DynamicEntity* item, float dt, int32_t& carried, std::vector<int32_t>& cargo)
{
    flier.SetCollides(false);
    // Another carrier may have been quicker: the item it took stays in the world for a moment with
    // the state kItemTaken.
    if (!item || item->IsDestroyed() || item->GetCollectState() == kItemTaken)
    {
        flier.SetCollides(true);
        return Grab::Failed;
    }
    vec2f bone(0.0f, 0.0f);
    // The item is drawn to the skeleton's cargo bone, not to the flier's own position. Without
    // such a skeleton the offset stays zero.
    if (const auto* skeleton = dynamic_cast<const SpineAniWrapper*>(flier.GetCurrentAnimation()))
        bone = skeleton->GetBonePosition("cargo", flier.GetFacing(), 1.0f);
    const vec2f target = item->GetTransform()->GetPosition();
    const vec2f d = target - (flier.GetPosition() + bone);
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    // Each frame covers a share of the remaining way: with 10 units left and a frame of 0.02 s, 10
    // percent or 1 unit. The approach slows down as it closes in.
    flier.PlaceAtPoint(flier.GetPosition() + d * (dt * 5.0f));
    if (length >= 1.0f)
        return Grab::Moving;
    item->SetClaimant(nullptr);
    // The last gap is closed in one move, so that the bone lies exactly on the item.
    flier.PlaceAtPoint(target - bone);
    const int32_t kind = item->GetCollectState();
    // A pack hands over its whole list of units, any other drop its single resource. Only one of
    // the two outputs is written.
    if (kind == kPackHome || kind == kPackWarehouse)
        cargo = item->GetContents();
    else
        carried = item->GetResource();
    // Marking the item makes the grab of every other flier fail in GrabStep. The item keeps a
    // short life time of 0.8 instead of being removed here.
    item->SetCollectState(kItemTaken);
    item->RestartWaitTimer();
    item->SetLifeTime(0.8f);
    if (NetworkHelper::IsHLKClient())
        HLK_CargoController::Get().RemovePack(item);
    // The tests run from left to right and stop at the first false one, so progress is counted
    // only in a network game and only for an item that is not the local player's.
    if (GameSession::IsNetworkGame() && !NetworkHelper::IsLocalPlayer(item->GetOwner()) &&
        StoreAchievements::AddProgress(kThiefRow, 1) >= kThiefCount)
        StoreAchievements::SetAchievement(kThiefAchievement);
    return Grab::Taken;
}

bool Imp::AtWarehouse() const
{
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    return world && IsWarehouseCell(*world, GetCell());
}

bool Imp::IsWarehouseCell(const IGameWorld& world, const vec2i& cell)
{
    for (const Ref<ItemEntity>& entity : world.GetItemEntities())
        if (entity && !entity->IsDestroyed() && entity->HasProperty(Prop_warehouse) && entity->GetCellPos() == cell)
            return true;
    return false;
}

void Imp::UpdateDelivering()
{
    const int32_t state = GetState();
    if (state == kStateStanding)
    {
        SetActivity(kActivityIdle);
        return;
    }
    // Nothing is delivered in flight; the stock changes only after the arrival.
    if (state != kStateArrived)
        return;
    IGameWorld* world = IGameWorld::OfMutable(GetWorld());
    const vec2i own = GetCell();
    const bool client = NetworkHelper::IsHLKClient();
    // An imp without an owner carries one unit in m_carried and lives on after the delivery. The
    // owned cargo imps below bring the list in m_cargo and end with it.
    if (m_owner == kOwnerNone)
    {
        bool delivered = false;
        if (!client && AtWarehouse())
        {
            if (world && m_carried != -1)
                world->ChangeResourceStock(m_carried, 1, true);
            delivered = true;
        }
        else if (vec2i warehouse(0, 0); client && world && OwnWarehouseCell(warehouse) && own == warehouse)
        {
            if (m_carried != -1)
            {
                world->ChangeResourceStock(m_carried, 1, true);
                delivered = true;
            }
        }
        else if (client && world)
        {
            const CellPos home = world->GetHomeCell();
            if (m_carried != -1 && own == vec2i(home.x, home.y))
            {
                if (const VoduvResource* resource = VoduvResource::Get(m_carried))
                    resource->SendStockChange(1, 0, 0);
                delivered = true;
            }
        }
        if (delivered)
        {
            m_carried = -1;
            // A catch is used up by the delivery, not by the grab. An unlimited count of -1 must
            // not be lowered, or it would turn into a number that no longer means unlimited.
            if (m_catchesLeft != -1)
                --m_catchesLeft;
        }
    }
    else if (m_owner == kOwnerHome && world)
    {
        const CellPos home = world->GetHomeCell();
        if (own == vec2i(home.x, home.y))
        {
            // Each unit is sent on its own: a cargo of {3, 3, 5} makes three calls with an amount
            // of 1. Indices without a resource are passed over.
            for (const int32_t index : m_cargo)
                if (const VoduvResource* resource = VoduvResource::Get(index))
                    resource->SendStockChange(1, 0, 0);
            // Emptied before the end, because AI::Die is called directly and does not run
            // Imp::Die: the imp stays in s_all for now, and its units would otherwise still count
            // as being carried.
            m_cargo.clear();
            AI::Die();
            return;
        }
    }
    else if (vec2i warehouse(0, 0);
             m_owner == kOwnerWarehouse && world && OwnWarehouseCell(warehouse) && own == warehouse)
    {
        for (const int32_t index : m_cargo)
            world->ChangeResourceStock(index, 1, true);
        m_cargo.clear();
        AI::Die();
        return;
    }
    // Also reached when the imp arrived at a cell that takes no delivery. It keeps its load, and
    // Update returns it to standing for another attempt.
    SetActivity(kActivityIdle);
}

void Imp::UpdateLeaving() { LeaveStep(*this); }

void Imp::LeaveStep(Creature& flier)
{
    // Once the flier is out of view there is nothing left to fade, so it ends at once. Otherwise
    // it ends when its alpha has reached 0.
    if (!flier.IsNearView(static_cast<float>(flier.GetWidth()) * 0.5f, false) || flier.GetAlpha() <= 0)
    {
        flier.AI::Die();
        return;
    }
    const PathContainer* path = flier.GetPath();
    if (flier.GetState() == kStateArrived && !flier.IsAnyPlaying())
    {
        // Other animations are stopped first so that the fade plays alone. While it plays,
        // IsAnyPlaying keeps a second one from being added.
        flier.StopAll();
        flier.AddAnimation(new AniFadeOut(1.5f), 0.0f);
    }
    else if (flier.GetState() == kStateWalking && path && !flier.IsAnyPlaying() &&
             static_cast<int32_t>(path->GetPoints().size()) - flier.GetPathIndex() < 3)
        flier.AddAnimation(new AniFadeOut(2.0f), 0.0f);
}

// ---- Animations ----

void Imp::OnAnimationEvent(float dt) { PlayFlierAnimation(*this, m_carried == -1 && m_cargo.empty(), dt); }

void Imp::PlayFlierAnimation(Creature& flier, bool empty, float dt)
{
    const int32_t state = flier.GetState();
    int32_t chosen = -1;
    bool loop = true;
    float speed = 1.0f;
    if (state == kStateStanding || state == kStateArrived || state == kStatePathBroken)
    {
        chosen = empty ? kAnimIdle : kAnimStop;
        // The idle speed lies between 1.0 and 1.1; a draw of 0.5 gives 1.05. Imps side by side
        // therefore do not move in step.
        if (empty)
            speed = 1.1f - 0.1f * Random::Float();
    }
    else if (state == kStateWalking || state == kStateGrabbing)
        chosen = empty ? kAnimRun : kAnimMove;
    else if (state == kStateLifting)
    {
        chosen = kAnimAction;
        loop = false;
    }
    // States without a flier animation of their own are left to the creature's usual choice.
    if (chosen < 0)
    {
        flier.Creature::OnAnimationEvent(dt);
        return;
    }
    // An animation is started only on a change; restarting it every frame would hold it at its
    // beginning. A missing one leaves the current animation running.
    if (flier.GetAnimationIndex() != chosen && flier.GetAnimation(chosen))
    {
        flier.SetAnimation(chosen);
        flier.PlayCurrentAnimation(loop);
        flier.SetSpeedFactor(speed);
    }
    flier.RefreshEquipmentSlots(false);
}

int32_t Imp::MostFrequentCargo() const { return MostFrequentOf(m_cargo); }

int32_t Imp::MostFrequentOf(const std::vector<int32_t>& cargo)
{
    int32_t best = -1;
    int64_t bestCount = 0;
    for (size_t i = 0; i < cargo.size(); ++i)
    {
        const int64_t count = std::count(cargo.begin(), cargo.end(), cargo[i]);
        // Only a higher count replaces the best, so the earliest resource wins a tie: {5, 3, 3, 5}
        // gives 5. An empty cargo gives -1.
        if (count > bestCount)
        {
            best = cargo[i];
            bestCount = count;
        }
    }
    return best;
}

// ---- The record ----

void Imp::SaveState(IByteStream& stream)
{
    // The order of the fields is the record's format: LoadState reads the same order, with the
    // creature's part last. The carried resource is written as its table index, the cargo by the
    // hashes of the names.
    FileUtils::WriteInt(stream, m_carried);
    FileUtils::WriteInt(stream, m_catchesLeft);
    FileUtils::WriteInt(stream, m_owner);
    WriteCargoIds(stream, m_cargo);
    Creature::SaveState(stream);
}

void Imp::WriteCargoIds(IByteStream& stream, const std::vector<int32_t>& cargo)
{
    FileUtils::WriteInt(stream, static_cast<int32_t>(cargo.size()));
    for (const int32_t index : cargo)
    {
        // The resource's numeric id: the save hash of its name.
        const String name = VoduvResource::GetNameTextAt(index);
        FileUtils::WriteInt(stream, static_cast<int32_t>(HashNoCaseSdbm(std::string_view(name.c_str()))));
    }
}

bool Imp::ReadCargoIds(IByteStream& stream, std::vector<int32_t>& cargo)
{
    int32_t count = 0;
    if (!FileUtils::ReadInt(stream, count))
        return false;
    // Each entry takes four bytes: a count beyond what remains is a broken record.
    if (!FileUtils::CountFits(stream, count, 4))
        return false;
    // The old cargo is dropped only after the count has proved plausible, so a record broken at
    // that point leaves the list as it was.
    cargo.clear();
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t id = 0;
        if (!FileUtils::ReadInt(stream, id))
            return false;
        // An id whose resource no longer exists is left out. Its four bytes have been read all the
        // same, so the entries after it stay in step, and the cargo may end up shorter than the
        // count.
        if (const VoduvResource* resource = VoduvResource::FindBySaveHash(static_cast<uint32_t>(id)))
            cargo.push_back(resource->index);
    }
    return true;
}

bool Imp::LoadState(IByteStream& stream)
{
    // Older records lack some fields. What a version did not write is not read, and the member
    // keeps its present value; reading it anyway would shift everything that follows.
    const int version = FileUtils::GetLoadVersion();
    if (version >= SaveVersion::kImpCarried)
    {
        if (!FileUtils::ReadInt(stream, m_carried) || !FileUtils::ReadInt(stream, m_catchesLeft))
            return false;
        // An index outside the table carries nothing.
        if (m_carried != -1 && !VoduvResource::Get(m_carried))
            m_carried = -1;
    }
    if (version >= SaveVersion::kImpCargo)
    {
        if (!FileUtils::ReadInt(stream, m_owner) || !ReadCargoIds(stream, m_cargo))
            return false;
    }
    return Creature::LoadState(stream);
}
