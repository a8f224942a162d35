// What the character window's source files share: the life states it reads and small element helpers.
#pragma once

#include "Source/Game/ai/Activities.h"
#include "Source/Game/dwarves/IHero.h"
#include "Source/Game/dwarves/ILycanthropy.h"
#include "Source/Game/dwarves/Worker.h"
#include "framework/layout/engLayout.h"

#include <cstdint>

namespace CharInvShared
{
constexpr int32_t kLifeAlive = 0;
constexpr int32_t kLifeAwaitingRelease = 2;
// The attackable type of a training device.
constexpr int32_t kTrainingDeviceType = 4153;
inline bool DeathMarked(const Worker& dwarf) { return dwarf.GetState() == Activities::kStateDead || dwarf.IsDead(); }
// -1 for an ordinary dwarf; a hero (a dwarf with a hero behaviour) is of kind 0: the hero
// definitions name no kind of their own, so none plays a kind's portrait effect.
constexpr int32_t kOrdinaryDwarf = -1;
constexpr int32_t kHero = 0;
inline int32_t HeroKindOf(const Worker& dwarf)
{
    for (GameBehaviour* behaviour : dwarf.GetBehaviours())
        if (dynamic_cast<const IHero*>(behaviour))
            return kHero;
    return kOrdinaryDwarf;
}
// The dwarf's werewolf disease, the first of its behaviours that carries it; null for none.
inline const ILycanthropy* LycanthropyOf(const Worker& dwarf)
{
    for (GameBehaviour* behaviour : dwarf.GetBehaviours())
        if (const auto* disease = dynamic_cast<const ILycanthropy*>(behaviour))
            return disease;
    return nullptr;
}
inline int32_t PositionIn(const engLayoutObject* child)
{
    const engLayoutObject* parent = child ? child->GetParent() : nullptr;
    if (!parent)
        return -1;
    for (int i = 0; i < parent->GetChildCount(); ++i)
        if (parent->GetChild(i) == child)
            return i;
    return -1;
}
inline vec2f ScreenPositionOf(const engLayoutObject& element) { return element.GetWorldPosition(); }
} // namespace CharInvShared
