// The dwarf's answers to its topic objects.
#include "Source/Game/dwarves/WorkerLinks.h"

#include "Source/Game/dwarves/Worker.h"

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
