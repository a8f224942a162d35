// The dwarf's answers to its topic objects.
#include "Source/Game/dwarves/WorkerLinks.h"

#include "Source/Game/dwarves/FoeCell.h"
#include "Source/Game/dwarves/Worker.h"
#include "core/Config.h"

bool WorkerLinks::IsStanding() const { return m_dwarf.GetState() == AI::kStateStanding; }

bool WorkerLinks::HasNoActivity() const { return m_dwarf.GetActivity() == AI::kActivityNone; }

bool WorkerLinks::IsSteered() const { return m_dwarf.IsSteered(); }

bool WorkerLinks::IsInRoom() const { return m_dwarf.IsInPastimeRoom(); }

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

const IEnemyBase* WorkerLinks::GetSelfAsEnemy() const { return static_cast<const IEnemyBase*>(&m_dwarf); }

IEnemyBase* WorkerLinks::GetAttackTarget() const { return m_dwarf.GetAttackTarget(); }

bool WorkerLinks::IsOwnCellOpen() const
{
    const vec2i& cell = m_dwarf.GetOccupiedCell();
    return m_dwarf.CanEnterCell(cell.x, cell.y, true, true);
}

bool WorkerLinks::IsTargetCellOpen() const
{
    const vec2i cell = FoeCellOf(m_dwarf.GetAttackTarget());
    return m_dwarf.CanEnterCell(cell.x, cell.y, true, true);
}

int32_t WorkerLinks::CountAttackersOf(const IEnemyBase* target) const { return Worker::CountAttackersOf(target); }

bool WorkerLinks::IsBraveEnough(IEnemyBase* candidate) const { return m_dwarf.IsBraveEnough(candidate); }
