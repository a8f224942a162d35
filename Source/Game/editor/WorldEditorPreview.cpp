// The rooms editor's preview: which planet's backgrounds it shows.
#include "Source/Game/editor/WorldEditor.h"

#include "Source/Game/world/PlanetTypes.h"
#include "Source/Game/world/WorldVariables.h"
#include "core/SimpleVariant.h"

#include <string>

namespace
{
// Picks a planet from the world variables: the first type in list order whose "planet_" plus name
// variable is a true Bool wins, then "planet_all" yields the first type, and otherwise a
// default-constructed HashString is returned.
bool IsSet(const WorldVariables& variables, const std::string& name)
{
    const SimpleVariant& value = variables.Get(HashString(name.c_str()));
    return value.type == SimpleVariant::Bool && value.AsBool(false);
}
} // namespace

HashString WorldEditor::PreviewPlanet(const WorldVariables& variables)
{
    const std::vector<PlanetType>& types = PlanetTypes::Instance()->GetTypes();
    for (const PlanetType& planet : types)
        if (IsSet(variables, "planet_" + std::string(planet.name.Text().c_str())))
            return planet.name;
    // The emptiness test has to come first, because front() on an empty vector is undefined.
    if (!types.empty() && IsSet(variables, "planet_all"))
        return types.front().name;
    return HashString();
}
