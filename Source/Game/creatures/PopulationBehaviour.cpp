// The population table: reading, drawing and counting.
#include "Source/Game/creatures/PopulationBehaviour.h"

#include "Source/Game/objects/GameBehaviourFactory.h"
#include "framework/engXml.h"

#include <cstring>

// Holds the table of creature kinds and the weighted distribution derived from it. The units come
// from the configuration or from SetUnits, and PickKind draws from the distribution and counts the
// draw. Whatever changes which units are full must be followed by Rebuild, because the draw looks
// only at the distribution.
REGISTER_GAME_BEHAVIOUR(PopulationBehaviour)

void PopulationBehaviour::Awake()
{
    m_units.clear();
    if (const std::unique_ptr<engXml> doc = LoadConfigXml())
    {
        engXmlNode root = doc->GetRoot();
        // The element may be the document root itself or a child of it.
        engXmlNode population =
            root.IsValid() && std::strcmp(root.GetName(), "population") == 0 ? root : root.GetChild("population");
        for (engXmlNode node = population.IsValid() ? population.GetFirstChild() : engXmlNode(); node.IsValid();
             node = node.GetNext())
        {
            Unit unit;
            std::string text;
            if (node.GetAttribute("value", text))
                unit.name = String(text);
            node.GetAttributeFloat("weight", unit.weight);
            node.GetAttributeInt("count", unit.maximum);
            m_units.push_back(std::move(unit));
        }
    }
    Rebuild();
}

void PopulationBehaviour::SetUnits(std::vector<Unit> units)
{
    // Drawn counts arrive with the units, so one handed over already full stays out of the
    // distribution.
    m_units = std::move(units);
    Rebuild();
}

void PopulationBehaviour::Rebuild()
{
    m_distribution.clear();
    // With a maximum of 2, a unit drawn once stays in and one drawn twice drops out; a maximum of
    // 0 never enters.
    for (const Unit& unit : m_units)
        if (unit.drawn < unit.maximum)
            m_distribution.emplace_back(unit.name, unit.weight);
}

String PopulationBehaviour::PickKind()
{
    const String name = RandomNameByWeight(m_distribution, String());
    for (Unit& unit : m_units)
    {
        if (unit.name != name || unit.drawn >= unit.maximum)
            continue;
        ++unit.drawn;
        if (unit.drawn >= unit.maximum)
        {
            Rebuild();
            break;
        }
    }
    return name;
}

void PopulationBehaviour::ResetCounts()
{
    for (Unit& unit : m_units)
        unit.drawn = 0;
    Rebuild();
}
