// The elf's prospecting table: offered one unit of an accepted resource, it works for a time that
// the resource's value and its elf's presence decide, scans the world for that resource meanwhile,
// and then lights the deposit nearest to it and glides the camera there. Its elf hints while the
// table stands idle and complains about a resource it does not take.
#pragma once

#include "Source/Game/ai/BehaviourDebugger.h"
#include "Source/Game/objects/IClickCellHandler.h"
#include "Source/Game/objects/ITimerable.h"
#include "Source/Game/objects/TaskBehaviour.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/BaseString.h"
#include "core/HashString.h"

#include <cstdint>
#include <vector>

class AnimationBehaviour;
class GameObject;
class VoduvResource;

class ElfMineTableBehaviour : public TaskBehaviour,
                              public Behaviour::Debugger,
                              public IClickCellHandler,
                              public ITimerable
{
public:
    static const HashString kOff;
    static const HashString kOn;
    static const HashString kIdle;
    static const HashString kActive;
    // The repeating checks (seconds): a new scan, the idle hint, the operator's place.
    static constexpr float kScanPeriod = 60.0f;
    static constexpr float kHintPeriod = 40.0f;
    static constexpr float kOperatorPeriod = 5.0f;
    // The operator is looked for within this many cells, and speaks within this squared distance.
    static constexpr float kOperatorSearchCells = 10.0f;
    static constexpr int64_t kSpeechDistanceSq = 24;
    // The quadtree kind of the operator search.
    static constexpr uint32_t kOperatorMask = 16;
    // The draw layer of the table's entity.
    static constexpr int32_t kDrawLayer = 77;
    // The resource's icon at the slot is at most this large (pixels).
    static constexpr float kIconSide = 30.0f;

    ElfMineTableBehaviour();
    ~ElfMineTableBehaviour() override;

    // The parameters, the accepted resources by name, and the object's animation.
    void Awake() override;
    // The entity's layer, tag and the chosen resource's icon at the "slots" slot of its skeleton, a
    // first scan, the repeating checks, "idle", and the operator when none is known.
    void Start() override;
    // The scheduler; a finished work with a finished scan lights the nearest deposit; the work
    // time runs while the animation is "active".
    void Update(float dt) override;

    // False for no resource or another cell; otherwise the click is taken. An idle table takes
    // one unit of an accepted resource in stock and starts; a resource it does not accept makes
    // the operator complain.
    bool OnClickCell(const CellPos& cell, int32_t resource) override;
    // The animation is "active".
    bool IsActive() override;
    // The work time left.
    float GetRemaining() override;

    void StartScanner();
    void OnScanDone(const std::vector<CellPos>& cells);
    void ComputeDurations();
    void CheckOperator();
    // The operator whose tag is "operator_tag" within ten cells of the table; null when none.
    GameObject* FindOperator() const;
    // The operator speaks when it stands close and is silent, or always when forced.
    void Say(const String& text, bool force);

    // The operator id (8 bytes), the chosen resource's id (-1 for none) and the work time spent,
    // after the behaviour's record.
    void SaveState(IByteStream& stream) override;
    // Files before 64-bit ids store the operator id in 4 bytes. A chosen resource starts the work
    // again, keeping the time spent. False at the first failed read.
    bool LoadState(IByteStream& stream) override;

    const VoduvResource* GetChosenResource() const { return m_chosen; }
    bool IsScanning() const { return m_scanning; }
    bool IsDone() const { return m_done; }
    const std::vector<CellPos>& GetFoundCells() const { return m_found; }
    float GetElapsed() const { return m_elapsed; }
    bool IsElfNear() const { return m_elfNear; }
    uint64_t GetOperatorId() const { return m_operatorId; }
    void SetOperatorId(uint64_t id) { m_operatorId = id; }
    const std::vector<int32_t>& GetValidResources() const { return m_validResources; }
    float GetNearTotal() const { return m_nearTotal; }
    float GetCommonTotal() const { return m_commonTotal; }
    AnimationBehaviour* GetAnimation() const { return m_animation; }

    // The chosen resource's icon at the slot's place, its larger side at most 30 pixels, turned
    // by the slot's angle; nothing without a chosen resource or its icon.
    void DrawChosenIcon(const SpineAnimationEntity::SlotGeom& geom) const;

private:
    bool InState(const HashString& state) const;
    void OnAnimationState(const HashString& state);
    CellPos TableCell() const;
    // The object of the operator's attackable side, found by its id; null when gone.
    GameObject* OperatorById() const;

    AnimationBehaviour* m_animation = nullptr;
    VoduvResource* m_chosen = nullptr;
    bool m_scanning = false;
    std::vector<CellPos> m_found;
    bool m_done = false;
    float m_elfNearDuration = 0.0f;
    float m_commonDuration = 0.0f;
    float m_elapsed = 0.0f;
    bool m_elfNear = false;
    float m_operatorRadius = 0.0f;
    uint64_t m_operatorId = 0;
    std::vector<int32_t> m_validResources;
    bool m_loaded = false;
    float m_nearTotal = 0.0f;
    float m_commonTotal = 0.0f;
    String m_operatorTag;
    String m_operatorError;
    String m_operatorHint;
    String m_lightMagic;
    String m_slot;
};
