// The battle toad's enemy choice.
#include "Source/Game/races/BattleToadEnemyBehaviour.h"

#include "Source/Game/objects/GameBehaviourFactory.h"
#include "core/Properties.h"

// On waking, turns two comma-separated parameters of type names into id lists; the target choice
// itself is inherited.
REGISTER_GAME_BEHAVIOUR(BattleToadEnemyBehaviour)

namespace
{
void ReadFilterTypes(const String& text, std::vector<int32_t>& out)
{
    std::vector<String> names;
    text.Split(',', names);
    for (const String& name : names)
        out.push_back(Properties::InitTypeNames(name));
}
} // namespace

void BattleToadEnemyBehaviour::Awake()
{
    // ReadFilterTypes only appends, so without clearing both lists a repeated Awake would double
    // their entries.
    m_targets.clear();
    m_targetsExclude.clear();
    ReadFilterTypes(GetParam(HashString("targets")), m_targets);
    ReadFilterTypes(GetParam(HashString("targets_exclude")), m_targetsExclude);
}
