// The library building's four repeatable technologies: each is researched in the technology tree
// at the library's own pace, and every completion raises its count and the bonus the blackboard
// keeps under the technology's name for the rest of the game to read.
#pragma once

#include "Source/Game/ai/BehaviourDebugger.h"
#include "Source/Game/objects/TaskBehaviour.h"
#include "core/BaseString.h"
#include "core/HashString.h"

#include <array>
#include <cstdint>

struct TechNode;

class LibraryBehaviour : public TaskBehaviour, public Behaviour::Debugger
{
public:
    static constexpr int32_t kTechnologies = 4;
    // Defaults of "k1", "k2" and "min_progress" when missing or 0.
    static constexpr float kDefaultK1 = 0.1f;
    static constexpr float kDefaultK2 = 55.0f;
    static constexpr float kDefaultMinProgress = 0.5f;
    // The quest event of a completed library technology.
    static constexpr int32_t kCompletedEvent = 14;

    struct Technology
    {
        HashString name;
        // Colony level needed to research it.
        int32_t level = 0;
        // Bonus per completion.
        float step = 0.0f;
        // The resource whose producing recipe belongs to the technology.
        String resource;
    };

    LibraryBehaviour();

    // The first four child elements of "technologies" (name, "level", "step", "resource"), the
    // counts at 1 with their blackboard bonus at 0, and "k1", "k2", "min_progress".
    void Awake() override;
    // In the sandbox mode the technologies' resources become unusable; otherwise each technology
    // fills the first library entry of its tree level and is unlocked when the colony is ready.
    void Start() override;
    void Update(float dt) override;

    // (count − 1) × step of the technology, else 0.
    float GetBonus(const HashString& technology) const;
    // Its count, else 0.
    int32_t GetCount(const HashString& technology) const;
    // 0..3, or -1.
    int32_t IndexOf(const HashString& technology) const;
    // max(1 − tan(count × k1 + k2), min progress) / 100, else 0.
    float GetProgressStep(const HashString& technology) const;
    // One reading step of research on the technology's tree entry; at 0.96 the entry completes,
    // starts over and the count rises.
    void AddProgress(const HashString& technology);

    // The library of the running scene, or null.
    static LibraryBehaviour* Find();
    // What the recipe book hands to the library for one of its tree entries: a craft's research
    // (one step of the entry's technology) and the research rate of a queued craft. Nothing, and
    // a rate of 0, without a library in the scene.
    static void ResearchNode(const TechNode& node);
    static float RateFor(const TechNode& node);

    const std::array<Technology, kTechnologies>& GetTechnologies() const { return m_technologies; }
    const std::array<int32_t, kTechnologies>& GetCounts() const { return m_counts; }
    float GetK1() const { return m_k1; }
    float GetK2() const { return m_k2; }
    float GetMinProgress() const { return m_minProgress; }

    // The behaviour's record, then int32 4 and the four counts.
    void SaveState(IByteStream& stream) override;
    // Reads n counts: the first four are kept and their bonus values set on the blackboard; a
    // record with more reads and drops the rest. False at a short read or a count that cannot fit.
    bool LoadState(IByteStream& stream) override;

private:
    // The first library entry of the technology's tree level; null when there is none.
    static TechNode* LibraryNode(int32_t index);
    void PublishBonus(int32_t index) const;

    std::array<Technology, kTechnologies> m_technologies;
    std::array<int32_t, kTechnologies> m_counts{1, 1, 1, 1};
    float m_k1 = kDefaultK1;
    float m_k2 = kDefaultK2;
    float m_minProgress = kDefaultMinProgress;
};
