// What the dwarf's topic objects reach of their dwarf (the host of its pastimes): each answer
// forwards to the dwarf, so a topic object includes its own host interface, not Worker.h.
#pragma once

#include "Source/Game/dwarves/WorkerPastimes.h"

class Worker;

class WorkerLinks final : public WorkerPastimes::IHost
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

private:
    Worker& m_dwarf;
};
