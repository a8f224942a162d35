// The fixed list of behaviour classes whose position is their execution priority: it orders the
// behaviours inside an object and the objects inside the manager.
#pragma once

#include "core/Singleton.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <typeinfo>

class ExecutionOrder : public Singleton<ExecutionOrder>
{
public:
    static constexpr std::array<std::string_view, 21> kClassNames = {
        "SpineBehaviour",
        "PirateSpawner",
        "PirateBehaviour",
        "BoneAttachBehaviour",
        "KrakenTentacles",
        "BloodMoonBehaviour",
        "WolfSpawner",
        "TransformToParent",
        "TransformToParentAI",
        "AnimationBehaviour",
        "CannonBehaviour",
        "ShipCannonBehaviour",
        "EffectPlayBehaviour",
        "AreaScanAsyncBehaviour",
        "TotemColonyBehaviour",
        "ColonyBehaviour",
        "RequestMonsterSpawnerBehaviour",
        "SpineSkinGroupsBehaviour",
        "SpineSlotsVisibilityBehaviour",
        "SpineSlotsAttachmentsBehaviour",
        "StunBehaviour",
    };

    // The place of a listed class name, -1 for any other.
    static constexpr int32_t IndexOfName(std::string_view name)
    {
        for (size_t i = 0; i < kClassNames.size(); ++i)
            if (kClassNames[i] == name)
                return static_cast<int32_t>(i);
        return -1;
    }

    // Called by the registration of a behaviour class: a class registered under a listed name
    // takes that place; other names are ignored.
    void Bind(std::string_view name, const std::type_info& type);
    // The place of the exact class, -1 when it has none.
    int32_t IndexOf(const std::type_info& type) const;

private:
    std::array<const std::type_info*, kClassNames.size()> m_types{};
};
