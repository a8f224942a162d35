// The event-log entry that starts a fireworks show: opening it gives every idle launcher a
// staggered start time, and, unless the camera is already moving, brings the camera to the
// launchers and the game back to normal speed.
#pragma once

#include "Source/Game/quests/InfoEvent.h"

#include <vector>

class FireworksEntity;
class IGameWorld;

class FireworksEvent : public InfoEvent
{
public:
    static constexpr int32_t kKind = 27;
    // The camera looks at the point this many cells above the middle launcher.
    static constexpr int32_t kCellsAboveCentre = 5;

    FireworksEvent();

    void OnClick() override;
    // A newer offer replaces the listed one.
    bool Equals(const InfoEvent& other) const override { return other.GetCell() == GetCell(); }

    // The world's launchers (its entities with "fireworks") that are idle, in list order.
    static std::vector<FireworksEntity*> IdleLaunchers(const IGameWorld& world);
    // The launcher with the smallest sum of squared cell distances to the others, the first on a
    // tie; null for none.
    static FireworksEntity* CentreLauncher(const std::vector<FireworksEntity*>& launchers);
};
