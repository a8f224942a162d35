// The event log's notice that a fight is going on at a place (kind 0, "battle"): it points at the
// creature that causes it, stays valid only while that creature attacks, and merges with another
// battle notice about the same creature or within seven cells of it.
#pragma once

#include "Source/Game/quests/InfoEvent.h"
#include "core/SafeRef.h"

#include <cstdint>

class AI;
class GameObject;

class BattleEvent : public InfoEvent
{
public:
    static constexpr int32_t kKind = 0;
    // Two notices whose cells lie at most this squared distance apart tell of one fight.
    static constexpr int64_t kMergeDistanceSq = 48;

    // A notice at the source's cell about the source. The log's lifetime of kind 0 comes from
    // "eventvalidtimebattle".
    explicit BattleEvent(AI& source);
    ~BattleEvent() override;

    // While the source exists and attacks (movement state 25), whatever time is left.
    bool IsValid() const override;
    // Another battle notice about the same source, or one within the merge distance.
    bool Equals(const InfoEvent& other) const override;
    GameObject* GetSubject() const override;
    // The source; null once it is gone.
    AI* GetSource() const;

    // The merge rule of every battle notice (the dwarves' too): the same subject, or cells at most
    // kMergeDistanceSq apart.
    static bool IsSameFight(const InfoEvent& a, const InfoEvent& b);
    // Lists a notice about the source, unless the source is on screen and the log already shows a
    // battle notice on screen. Nothing without a log. The running game registers it as the
    // creatures' maker of battle notices.
    static void Raise(AI& source, bool sourceOnScreen);

private:
    SafeRef<GameObject> m_source;
};
