// The dwarf's answers to its topic objects (those that ask the world are beside the routines that
// include it: the movement's in WorkerMovementPassability.cpp, the look's in WorkerDraw.cpp).
#include "Source/Game/dwarves/WorkerLinks.h"

#include "Source/Game/dwarves/FoeCell.h"
#include "Source/Game/dwarves/IWorkerEvents.h"
#include "Source/Game/dwarves/LimitationBehaviour.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "core/Config.h"
#include "core/PropertyEnum.h"

bool WorkerLinks::IsStanding() const { return m_dwarf.GetState() == AI::kStateStanding; }

bool WorkerLinks::HasNoActivity() const { return m_dwarf.GetActivity() == AI::kActivityNone; }

bool WorkerLinks::IsSteered() const { return m_dwarf.IsSteered(); }

bool WorkerLinks::IsInRoom() const { return m_dwarf.IsInPastimeRoom(); }

// The satiety here is the dwarf's reserve, the amount SetHealthAndSatiety writes. The dwarf's own
// GetSatiety is a different number, which GetMaxSatiety hands out as the upper limit.
float WorkerLinks::GetSatiety() const { return m_dwarf.GetSatietyReserve(); }

float WorkerLinks::GetHealth() const { return m_dwarf.GetHealth(); }

void WorkerLinks::TryPlantTree(float dt) { m_dwarf.TryPlantTree(dt); }

void WorkerLinks::TryPlantSeed(float dt) { m_dwarf.TryPlantSeed(dt); }

void WorkerLinks::UpdateChat() { m_dwarf.UpdateChat(); }

bool WorkerLinks::IsKeepTraining() const { return m_dwarf.IsKeepTraining(); }

void WorkerLinks::SetKeepTraining(bool on) { m_dwarf.SetKeepTraining(on); }

void WorkerLinks::Train() { m_dwarf.GoTrain(false, false); }

void WorkerLinks::StartPastime(int32_t kind) { m_dwarf.StartPastime(kind); }

void WorkerLinks::WanderInRoom() { m_dwarf.WanderInRoom(); }

bool WorkerLinks::CommandEat(bool forced) { return m_dwarf.CommandEat(forced); }

bool WorkerLinks::CommandSleep(bool forced) { return m_dwarf.CommandSleep(forced); }

void WorkerLinks::ClearRoomPlants() { m_dwarf.ClearRoomPlants(); }

void WorkerLinks::CookAtFreeKitchen() { m_dwarf.CookAtFreeKitchen(); }

void WorkerLinks::StartFurnitureUpgrade() { m_dwarf.StartFurnitureUpgrade(); }

void WorkerLinks::HuntPestsInRoom() { m_dwarf.HuntPestsInRoom(); }

int32_t WorkerLinks::GetState() const { return m_dwarf.GetState(); }

int32_t WorkerLinks::GetActivity() const { return m_dwarf.GetActivity(); }

float WorkerLinks::GetAffecterSpeed() const { return m_dwarf.GetAffecterSpeed(); }

// Read from the shared configuration at each call, so the delay is not kept per dwarf.
float WorkerLinks::GetRetryDelay() const { return Config::Instance()->doagaintime; }

void WorkerLinks::FetchDrinkFromTable() { m_dwarf.FetchDrinkFromTable(); }

void WorkerLinks::RaiseTroubleEvent(int32_t kind) { m_dwarf.RaiseTroubleEvent(kind); }

bool WorkerLinks::IsAnsweringHorn() const { return m_dwarf.IsAnsweringHorn(); }

bool WorkerLinks::IsClickPathRequested() const { return m_dwarf.IsClickPathRequested(); }

float WorkerLinks::GetMaxHealth() const { return m_dwarf.GetMaxHealth(); }

float WorkerLinks::GetAttackHealth() const { return m_dwarf.GetAttackHealth(); }

float WorkerLinks::GetEscapeAloneHealth() const { return m_dwarf.GetEscapeAloneHealth(); }

float WorkerLinks::GetEscapeMostHealth() const { return m_dwarf.GetEscapeMostHealth(); }

float WorkerLinks::GetBaseAttack() const { return m_dwarf.GetBaseAttack(); }

float WorkerLinks::GetAttackInterval() const { return m_dwarf.GetAttackInterval(); }

float WorkerLinks::GetArmor() const { return m_dwarf.GetArmor(); }

int32_t WorkerLinks::GetMonkKind() const { return m_dwarf.GetMonkKind(); }

float WorkerLinks::GetMonkArmor(int32_t kind) const { return m_dwarf.GetMonkArmor(kind); }

int32_t WorkerLinks::GetSlotItem(int32_t slot) const { return m_dwarf.GetSlotItem(slot); }

int32_t WorkerLinks::GetHeldWeapon() const { return m_dwarf.GetHeldWeapon(); }

float WorkerLinks::GetSkillEfficiency(int32_t skill) const { return m_dwarf.GetSkillEfficiency(skill); }

// The cast gives the dwarf's address as an IEnemyBase, the same type GetAttackTarget returns, so
// the two pointers can be compared directly.
const IEnemyBase* WorkerLinks::GetSelfAsEnemy() const { return static_cast<const IEnemyBase*>(&m_dwarf); }

IEnemyBase* WorkerLinks::GetAttackTarget() const { return m_dwarf.GetAttackTarget(); }

bool WorkerLinks::IsOwnCellOpen() const
{
    const vec2i& cell = m_dwarf.GetOccupiedCell();
    return m_dwarf.CanEnterCell(cell.x, cell.y, true, true);
}

// The cell is worked out from the current attack target at each call, then put to the same test,
// with the same flags, as the dwarf's own cell in IsOwnCellOpen.
bool WorkerLinks::IsTargetCellOpen() const
{
    const vec2i cell = FoeCellOf(m_dwarf.GetAttackTarget());
    return m_dwarf.CanEnterCell(cell.x, cell.y, true, true);
}

// Asks the Worker class and not this dwarf, so the count does not depend on whose links are used.
int32_t WorkerLinks::CountAttackersOf(const IEnemyBase* target) const { return Worker::CountAttackersOf(target); }

bool WorkerLinks::IsBraveEnough(IEnemyBase* candidate) const { return m_dwarf.IsBraveEnough(candidate); }

float WorkerLinks::GetMaxSatiety() const { return static_cast<float>(m_dwarf.GetSatiety()); }

// Health goes straight into the field, without a limit applied here, so the caller passes a value
// already in range. Nobody is told of the change: that takes a separate call to ReportVitals.
void WorkerLinks::SetHealthAndSatiety(float health, float satiety)
{
    m_dwarf.m_health = health;
    m_dwarf.SetSatietyReserve(satiety);
}

// The listener gets the dwarf and no values, so the new health and satiety must be stored before
// this call. Without a listener nothing happens.
void WorkerLinks::ReportVitals()
{
    if (IWorkerEvents* events = IWorkerEvents::Get())
        events->OnVitalsChanged(&m_dwarf);
}

// A dwarf with no limitation behaviour counts as unrestricted, so its satiety is not fixed.
bool WorkerLinks::IsSatietyFixed() const
{
    const LimitationBehaviour* limits = LimitationBehaviour::Find(&m_dwarf);
    return limits && limits->noSatiety;
}

// Adds up the regeneration of all item slots. Slots whose number has no resource, and items
// without the property, add nothing. Items yielding 1.5 and 2 give 3.5, and the same item in two
// slots counts twice.
float WorkerLinks::GetEquipmentRegenPerMinute() const
{
    float regen = 0.0f;
    for (int32_t item : m_dwarf.m_record.slotItems)
        if (const VoduvResource* equipped = VoduvResource::Get(item))
            if (equipped->HasProperty(Prop_regen_healt))
                regen += equipped->properties.GetFloat(static_cast<PropertyEnum>(Prop_regen_healt), m_dwarf.m_maxHealth,
                                                       0.0f);
    return regen;
}

// The flag lives in entry 0 of the record's event flags. Any nonzero value reads as set, while
// SetHungerFlag stores just 0 or 1.
bool WorkerLinks::IsHungerFlagged() const { return m_dwarf.m_record.eventFlags[0] != 0; }

void WorkerLinks::SetHungerFlag(bool on) { m_dwarf.m_record.eventFlags[0] = on ? 1 : 0; }

// Not a mere query: it runs GoEat on the dwarf and reports whether that returned something.
bool WorkerLinks::FindFood() { return m_dwarf.GoEat() != nullptr; }

int32_t WorkerLinks::GetCreatureCapacity() const { return m_dwarf.GetCapacity(); }

int32_t WorkerLinks::GetCarryCapacity() const { return m_dwarf.GetCarryCapacity(); }

// Counts the entries of the carried list alone. A creature in tow sits in its own record field,
// where 0 means none, and is not added here.
size_t WorkerLinks::GetCarriedCount() const { return m_dwarf.m_record.carried.size(); }

bool WorkerLinks::HasCreatureInTow() const { return m_dwarf.m_record.carriedCreature != 0; }

// Refuses in one case: the session is in second-layer mode, the client exists and there is no
// shared warehouse of its own. In another network mode the first test fails and the answer is
// true.
bool WorkerLinks::MayCollectOnThisMachine() const
{
    const bool secondLayer =
        GameSession::GetNetworkMode() == GameSession::kNetworkSecondLayer && NetworkHelper::HlkClientExists();
    return !secondLayer || NetworkHelper::HasOwnSharedWarehouse();
}

int32_t WorkerLinks::GetGender() const { return m_dwarf.GetGender(); }

// Returns the manager's own list, which the caller must not free, or null while there is no
// manager. Gender 0 gets the male names and every other value the female ones.
const std::vector<std::string>* WorkerLinks::GetNames(int32_t gender) const
{
    const AIManager* manager = AIManager::InstanceIfExists();
    if (!manager)
        return nullptr;
    return gender == 0 ? &manager->GetMaleNames() : &manager->GetFemaleNames();
}

// Cell (0, 0) stands for no click target, so both coordinates must be 0 to count as none: (0, 5)
// is a target.
bool WorkerLinks::HasClickTarget() const { return !(m_dwarf.m_record.clickTarget == CellPos{0, 0}); }

bool WorkerLinks::IsSharedStockLoad() const { return m_dwarf.IsSharedStockLoad(); }

float WorkerLinks::GetSkillValue(int32_t skill) const { return m_dwarf.GetSkillValue(skill); }

AI& WorkerLinks::Body() { return m_dwarf; }

vec2i WorkerLinks::GetSteeringInput() const { return vec2i(m_dwarf.controlHorizontal, m_dwarf.controlVertical); }

void WorkerLinks::SetControlled(bool controlled) { m_dwarf.SetControlled(controlled); }

bool WorkerLinks::CheckNoMagicArea(bool force) { return m_dwarf.CheckNoMagicArea(force); }

int32_t WorkerLinks::GetMoveMode() const { return m_dwarf.GetMoveMode(); }

void WorkerLinks::SetMoveMode(int32_t mode) { m_dwarf.SetMoveMode(mode); }

void WorkerLinks::SetMoveModeRaw(int32_t mode) { m_dwarf.SetMoveModeRaw(mode); }

// The block whose edge is held. While an unsteered dwarf is heading down, UpdateSideEdge lets go
// once this cell is no longer blocked.
CellPos& WorkerLinks::EdgeCell() { return m_dwarf.m_record.edgeCell; }

// The point on which HoldOnEdge keeps the "edge" bone. With the anchor at (320, 160) and a bone
// offset of (10, -20), the dwarf is placed at (310, 180).
vec2f& WorkerLinks::EdgeAnchor() { return m_dwarf.m_record.edgeAnchor; }

// Negative means up over the edge, anything else down. StartEdge receives -1 for the pull-up and 1
// for lowering.
int32_t& WorkerLinks::EdgeDirection() { return m_dwarf.m_frame.edgeDirection; }

// 1 is a wall to the right, -1 to the left, 0 none. UpdateSideEdge turns the dwarf to this side,
// and JumpOffWall refuses to jump towards it.
int32_t& WorkerLinks::WallSide() { return m_dwarf.m_move.wallSide; }

// Both facings are set together because the ledge moves read AI::GetFacing while GetFacingSide
// asks the dwarf's unqualified GetFacing. Setting one alone could leave them disagreeing.
void WorkerLinks::FaceSide(int32_t side)
{
    m_dwarf.AI::SetFacing(static_cast<int8_t>(side));
    m_dwarf.SetFacing(side);
}

// The side is where the wall will be, not where the dwarf looks: LowerOverSideEdge, facing right
// (1), asks for -1.
bool WorkerLinks::CanClimbDownPath(int32_t side) const { return m_dwarf.CanClimbDownPath(side); }

void WorkerLinks::SetClimbIdle(bool ladder, bool rock) { m_dwarf.SetClimbIdle(ladder, rock); }

void WorkerLinks::Teleport(MPortal* portal, const vec2i& exit) { m_dwarf.Teleport(portal, exit); }

int32_t WorkerLinks::AnimationSlot(const char* name) const { return Worker::AnimationSlot(name); }

void WorkerLinks::ShowAndPlay(int32_t index, bool loop) { m_dwarf.ShowAndPlay(index, loop); }

void WorkerLinks::OnStuck() { m_dwarf.OnStuck(); }

CharTask* WorkerLinks::GetTask() const { return m_dwarf.GetTask(); }

void WorkerLinks::AbortTask() { m_dwarf.AbortTask(); }

bool WorkerLinks::IsRangedStance() const { return m_dwarf.IsRangedStance(); }

// The ledge jumps pass a positive horizontal speed and put the side in the direction: a jump left
// off a dry wall is (120, -100) with -1. Negative y is upwards.
void WorkerLinks::SetOwnJump(const vec2f& velocity, int32_t direction, float delay, int32_t pending)
{
    m_dwarf.SetOwnJump(velocity, direction, delay, pending);
}

vec2i WorkerLinks::CellOfPoint(const vec2f& point) const { return m_dwarf.CellOfPoint(point); }

// Hands out the record itself, so writes through it change the dwarf at once and pass by its
// setters.
WorkerRecord& WorkerLinks::Record() { return m_dwarf.m_record; }

int32_t WorkerLinks::GetOwnerPlayerIndex() const { return m_dwarf.GetOwnerPlayerIndex(); }

void WorkerLinks::ReleaseTask() { m_dwarf.ReleaseTask(); }

void WorkerLinks::StopWorkSound() { m_dwarf.StopWorkSound(); }

void WorkerLinks::AddPlannerGoal(const CellPos& from, const CellPos& goal, int32_t kind)
{
    m_dwarf.AddPlannerGoal(from, goal, kind);
}

int32_t WorkerLinks::GetFacingSide() const { return m_dwarf.GetFacing(); }

void WorkerLinks::GrowSkill(int32_t skill, float amount) { m_dwarf.GrowSkill(skill, amount); }

float WorkerLinks::ScaleBySkill(int32_t skill, float base) const { return m_dwarf.ScaleBySkill(skill, base); }

bool WorkerLinks::CanCollectMore() const { return m_dwarf.CanCollectMore(); }

bool WorkerLinks::IsCellOnScreen() const { return m_dwarf.IsCellOnScreen(); }
