// The dwarf's body as its definition made it: the equipment attach slots, the skeletons made for
// its animations with their names, the custom and appearance skins, the health bar's picture,
// the player colour, the base values and the rest of the definition's parameters. Worker holds
// one as m_body.
#pragma once

#include "Source/Game/dwarves/WorkerTypes.h"
#include "core/Color3i.h"
#include "core/ReferenceCount.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class SpineAnimationEntity;
namespace Skel
{
class Skin;
}

struct WorkerBodyState
{
    std::vector<WorkerTypes::AttachSlot> attachSlots;
    // The skeletons made for the animations, in the order they were made, and their names.
    std::vector<Ref<SpineAnimationEntity>> skeletons;
    std::vector<std::string> skeletonNames;
    std::vector<WorkerTypes::CustomSkin> customSkins;
    std::vector<std::shared_ptr<Skel::Skin>> appearanceSkins;
    std::string healthBarImage;
    Color3i playerColour{255, 255, 255};
    float baseMaxHealth = 0.0f;
    // The definition's "params" children by name, the title text, and the base armour.
    std::vector<std::pair<std::string, std::string>> params;
    float baseArmor = 0.1f;
};
