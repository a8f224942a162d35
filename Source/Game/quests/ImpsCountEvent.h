// The "imps" entry of the event log: counts the living imps (its weight) and, clicked again and
// again, steps the camera from imp to imp. Listed before the entries of priority 0.
#pragma once

#include "Source/Game/quests/InfoEvent.h"

#include <vector>

class ImpsCountEvent : public InfoEvent
{
public:
    static constexpr int32_t kKind = 24;
    // Farther than this from the screen centre, the focus moves to the imp nearest the centre.
    static constexpr float kRefocusDistance = 100.0f;

    ImpsCountEvent();
    // Valid while any imp lives.
    bool IsValid() const override { return !Imps().empty(); }
    bool Equals(const InfoEvent& other) const override
    {
        (void)other;
        return true;
    }
    void Update(EventsManager& log, float dt) override;
    void OnClick() override;

    // The positions of the living imps in world units, in list order; the imps' species sets the
    // source (null: none live).
    using ImpSource = std::vector<vec2f> (*)();
    static void SetImpSource(ImpSource source) { s_source = source; }
    static std::vector<vec2f> Imps() { return s_source ? s_source() : std::vector<vec2f>(); }
    // The world point at the screen centre; the game sets the source.
    using CentreSource = vec2f (*)();
    static void SetCentreSource(CentreSource source) { s_centre = source; }

    const vec2f& GetFocusPoint() const { return m_focusPoint; }
    int32_t GetFocusIndex() const { return m_focusIndex; }

private:
    static inline ImpSource s_source = nullptr;
    static inline CentreSource s_centre = nullptr;
    vec2f m_focusPoint{0.0f, 0.0f};
    int32_t m_focusIndex = -1;
};
