// What the dwarf's topic objects reach of their dwarf (the host of each): each answer forwards to
// the dwarf, so a topic object includes its own host interface, not Worker.h.
#pragma once

#include "Source/Game/dwarves/WorkerCare.h"
#include "Source/Game/dwarves/WorkerFight.h"
#include "Source/Game/dwarves/WorkerPastimes.h"

class Worker;

class WorkerLinks final : public WorkerPastimes::IHost, public WorkerCare::IHost, public WorkerFight::IHost
{
public:
    explicit WorkerLinks(Worker& dwarf) : m_dwarf(dwarf) {}
    WorkerLinks(const WorkerLinks&) = delete;
    WorkerLinks& operator=(const WorkerLinks&) = delete;

    bool IsStanding() const override;
    bool HasNoActivity() const override;
    bool IsSteered() const override;
    bool IsInRoom() const override;
    float GetSatiety() const override;
    float GetHealth() const override;
    void TryPlantTree(float dt) override;
    void TryPlantSeed(float dt) override;
    void UpdateChat() override;
    bool IsKeepTraining() const override;
    void SetKeepTraining(bool on) override;
    void Train() override;
    void StartPastime(int32_t kind) override;
    void WanderInRoom() override;
    bool CommandEat(bool forced) override;
    bool CommandSleep(bool forced) override;
    void ClearRoomPlants() override;
    void CookAtFreeKitchen() override;
    void StartFurnitureUpgrade() override;
    void HuntPestsInRoom() override;

    // The care's and the fight's.
    int32_t GetState() const override;
    int32_t GetActivity() const override;
    float GetAffecterSpeed() const override;
    float GetRetryDelay() const override;
    void FetchDrinkFromTable() override;
    void RaiseTroubleEvent(int32_t kind) override;
    bool IsAnsweringHorn() const override;
    bool IsClickPathRequested() const override;
    float GetMaxHealth() const override;
    float GetAttackHealth() const override;
    float GetEscapeAloneHealth() const override;
    float GetEscapeMostHealth() const override;
    float GetBaseAttack() const override;
    float GetAttackInterval() const override;
    float GetArmor() const override;
    int32_t GetMonkKind() const override;
    float GetMonkArmor(int32_t kind) const override;
    int32_t GetSlotItem(int32_t slot) const override;
    int32_t GetHeldWeapon() const override;
    float GetSkillEfficiency(int32_t skill) const override;
    const IEnemyBase* GetSelfAsEnemy() const override;
    IEnemyBase* GetAttackTarget() const override;
    bool IsOwnCellOpen() const override;
    bool IsTargetCellOpen() const override;
    int32_t CountAttackersOf(const IEnemyBase* target) const override;
    bool IsBraveEnough(IEnemyBase* candidate) const override;

private:
    Worker& m_dwarf;
};
