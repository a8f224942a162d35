// What the dwarf's topic objects reach of their dwarf (the host of each): each answer forwards to
// the dwarf, so a topic object includes its own host interface, not Worker.h.
#pragma once

#include "Source/Game/dwarves/WorkerCare.h"
#include "Source/Game/dwarves/WorkerCarry.h"
#include "Source/Game/dwarves/WorkerCreatureJobs.h"
#include "Source/Game/dwarves/WorkerFight.h"
#include "Source/Game/dwarves/WorkerLook.h"
#include "Source/Game/dwarves/WorkerMovement.h"
#include "Source/Game/dwarves/WorkerNeeds.h"
#include "Source/Game/dwarves/WorkerPastimes.h"
#include "Source/Game/dwarves/WorkerSteering.h"

// Joins nine separate host interfaces in one object, so the dwarf needs a single adapter however
// many topic objects it holds. A topic object keeps a pointer to its own interface and calls
// through it; the virtual call lands here and continues over the one stored reference. Where two
// interfaces declare the same method, one override answers both, so changing its meaning for one
// topic changes it for the other. The forward declaration is enough because this header only binds
// a reference to the dwarf and never looks inside it.
class Worker;

// Being final, it is the end of each interface's hierarchy. The look's and the movement's
// interfaces have protected, non-virtual destructors, so this object cannot be deleted through
// those pointers; whoever holds it by its own type must end its life.
class WorkerLinks final : public WorkerPastimes::IHost,
                          public WorkerCare::IHost,
                          public WorkerFight::IHost,
                          public WorkerNeeds::IHost,
                          public WorkerCarry::IHost,
                          public WorkerMovement::IHost,
                          public WorkerLook::IHost,
                          public WorkerSteering::IHost,
                          public WorkerCreatureJobs::IHost
{
public:
    // Only binds the reference and asks the dwarf nothing, so it needs no finished dwarf at this
    // point.
    explicit WorkerLinks(Worker& dwarf) : m_dwarf(dwarf) {}
    // The topic objects hold plain pointers to one particular instance. A copy would answer for
    // the same dwarf while none of those pointers led to it.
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
    // The look's interface declares this too: the action icon is chosen from this value, so it
    // must stay one of the Activities constants.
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
    // Also the look's answer, which asks slots 6 and 7 when testing for a shield. An empty slot is
    // -1.
    int32_t GetSlotItem(int32_t slot) const override;
    int32_t GetHeldWeapon() const override;
    float GetSkillEfficiency(int32_t skill) const override;
    const IEnemyBase* GetSelfAsEnemy() const override;
    IEnemyBase* GetAttackTarget() const override;
    bool IsOwnCellOpen() const override;
    bool IsTargetCellOpen() const override;
    int32_t CountAttackersOf(const IEnemyBase* target) const override;
    bool IsBraveEnough(IEnemyBase* candidate) const override;

    // The needs'.
    float GetMaxSatiety() const override;
    void SetHealthAndSatiety(float health, float satiety) override;
    void ReportVitals() override;
    bool IsSatietyFixed() const override;
    float GetEquipmentRegenPerMinute() const override;
    bool IsHungerFlagged() const override;
    void SetHungerFlag(bool on) override;
    bool FindFood() override;

    // The carrying's.
    int32_t GetCreatureCapacity() const override;
    int32_t GetCarryCapacity() const override;
    size_t GetCarriedCount() const override;
    bool HasCreatureInTow() const override;
    bool MayCollectOnThisMachine() const override;

    // The movement's (answered in WorkerMovementPassability.cpp, which includes the world).
    bool HasMoveWorld() const override;
    // The tested cell comes first and the cell it is entered from second. Both have the same type,
    // so swapped arguments compile without a warning.
    bool IsWorldCellBlocked(const vec2i& cell, const vec2i& from) const override;
    // Here the starting cell comes first, the opposite order to the block test above.
    bool HasCellLineOfSight(const vec2i& from, const vec2i& to) const override;
    bool IsDeepLiquidAt(const vec2i& cell) const override;

    // The look's (the world's and the target's answers in WorkerDraw.cpp).
    int32_t GetGender() const override;
    // The caller borrows the list and must expect both null and an empty one; the look tests for
    // both before it picks a name.
    const std::vector<std::string>* GetNames(int32_t gender) const override;
    bool HasClickTarget() const override;
    bool IsDiggingTree() const override;
    bool IsSharedStockLoad() const override;
    bool IsHunting() const override;
    float GetSkillValue(int32_t skill) const override;

    // The steering's and the ledge moves' (WorkerSteering.cpp keeps to the creature base).
    AI& Body() override;
    vec2i GetSteeringInput() const override;
    void SetControlled(bool controlled) override;
    bool CheckNoMagicArea(bool force) override;
    int32_t GetMoveMode() const override;
    void SetMoveMode(int32_t mode) override;
    void SetMoveModeRaw(int32_t mode) override;
    // This and the next three hand out mutable references, so an assignment by the caller changes
    // the dwarf's state at once, with no setter in between to react to it.
    CellPos& EdgeCell() override;
    vec2f& EdgeAnchor() override;
    int32_t& EdgeDirection() override;
    int32_t& WallSide() override;
    void FaceSide(int32_t side) override;
    bool CanClimbDownPath(int32_t side) const override;
    void SetClimbIdle(bool ladder, bool rock) override;
    void Teleport(MPortal* portal, const vec2i& exit) override;
    int32_t AnimationSlot(const char* name) const override;
    void ShowAndPlay(int32_t index, bool loop) override;
    void OnStuck() override;
    CharTask* GetTask() const override;
    void AbortTask() override;
    bool IsRangedStance() const override;
    void SetOwnJump(const vec2f& velocity, int32_t direction, float delay, int32_t pending) override;
    vec2i CellOfPoint(const vec2f& point) const override;

    // The creature jobs' (Body, FaceSide, SetMoveMode, OnStuck and AbortTask are the steering's).
    WorkerRecord& Record() override;
    int32_t GetOwnerPlayerIndex() const override;
    void ReleaseTask() override;
    void StopWorkSound() override;
    void AddPlannerGoal(const CellPos& from, const CellPos& goal, int32_t kind) override;
    int32_t GetFacingSide() const override;
    void GrowSkill(int32_t skill, float amount) override;
    float ScaleBySkill(int32_t skill, float base) const override;
    bool CanCollectMore() const override;
    bool IsCellOnScreen() const override;

private:
    // Not owned: the dwarf must outlive this object. Constness stops at the reference, so even a
    // const answer may call non-const methods of the dwarf.
    Worker& m_dwarf;
};
