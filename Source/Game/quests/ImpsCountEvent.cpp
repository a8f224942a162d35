// The imps entry of the event log.
#include "Source/Game/quests/ImpsCountEvent.h"

#include "Source/Game/quests/QuestsHost.h"
#include "Source/Game/races/Imp.h"

#include <cmath>

namespace
{
// The living imps of the imps' registry, in its order.
std::vector<vec2f> LivingImpPositions()
{
    std::vector<vec2f> positions;
    positions.reserve(Imp::GetAll().size());
    for (const Imp* imp : Imp::GetAll())
        if (!imp->IsDead())
            positions.push_back(imp->GetPosition());
    return positions;
}

// Registers the source while statics are initialized. The pointer it sets has a constant null
// initializer, so no later initialization can wipe the registration.
[[maybe_unused]] const bool s_impSource = (ImpsCountEvent::SetImpSource(&LivingImpPositions), true);
} // namespace

ImpsCountEvent::ImpsCountEvent() : InfoEvent(kKind, vec2i(0, 0)) { SetPriority(1); }

void ImpsCountEvent::Update(EventsManager& log, float dt)
{
    (void)log;
    (void)dt;
    // The log turns a clicked entry inactive for a while; setting it active every frame lets the
    // next click step on at once.
    SetActive(true);
    const int32_t living = static_cast<int32_t>(Imps().size());
    // Marked as changed only when the count differs, so an unchanged count requests no redraw from
    // here.
    if (living != GetWeight())
    {
        SetWeight(living);
        SetChanged(true);
    }
}

void ImpsCountEvent::OnClick()
{
    const std::vector<vec2f> imps = Imps();
    if (imps.empty())
        return;
    const vec2f centre = s_centre ? s_centre() : vec2f(0.0f, 0.0f);
    const auto distance = [](const vec2f& a, const vec2f& b) { return std::hypot(a.x - b.x, a.y - b.y); };
    // Tests whether the player has moved the view away since the last click. A focus at (500, 300)
    // with the centre at (560, 380) is exactly 100 away, which still steps to the next imp.
    if (distance(m_focusPoint, centre) > kRefocusDistance)
    {
        size_t nearest = 0;
        for (size_t i = 1; i < imps.size(); ++i)
            if (distance(imps[i], centre) < distance(imps[nearest], centre))
                nearest = i;
        m_focusIndex = static_cast<int32_t>(nearest);
    }
    else
    {
        ++m_focusIndex;
        // Covers the end of the list and a list that shrank since the last click: index 4 with
        // three imps left becomes 5, then 0. The initial -1 becomes 0.
        if (m_focusIndex < 0 || m_focusIndex >= static_cast<int32_t>(imps.size()))
            m_focusIndex = 0;
    }
    m_focusPoint = imps[static_cast<size_t>(m_focusIndex)];
    // The focus is stored even when no scroll follows. A position of (0, 0) counts as no target.
    if ((m_focusPoint.x != 0.0f || m_focusPoint.y != 0.0f) && !QuestsHost::Get().IsCameraAnimating())
        QuestsHost::Get().ScrollCameraTo(m_focusPoint);
}
