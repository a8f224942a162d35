// The skill-changing behaviour.
#include "Source/Game/dwarves/SkillChanger.h"

#include "Source/Game/objects/GameBehaviourFactory.h"
#include "core/Properties.h"
#include "core/XmlParam.h"
#include "framework/engXml.h"

// Reads skill factors from the behaviour's configuration on waking and answers lookups by skill id
// from that list.
REGISTER_GAME_BEHAVIOUR(SkillChanger)

void SkillChanger::Awake()
{
    if (const std::unique_ptr<engXml> doc = LoadConfigXml())
        Load(doc->GetRoot().Element());
}

void SkillChanger::Load(const TiXmlElement* node)
{
    // A missing node or "skills" element makes the loop run zero times, and every lookup then
    // gives 0.
    const TiXmlElement* skills = node ? node->FirstChildElement("skills") : nullptr;
    for (const TiXmlElement* skill = skills ? skills->FirstChildElement() : nullptr; skill;
         skill = skill->NextSiblingElement())
    {
        const char* name = skill->Value();
        m_pairs.emplace_back(static_cast<int32_t>(Properties::ParseNames(HashString(name ? name : ""))),
                             XmlParam::GetFloat(skill, "value", 0.0f));
    }
}

float SkillChanger::GetValue(int32_t id) const
{
    // With two pairs of one id, say 0.5 and then 0.2, the answer is 0.5; factors are not summed.
    for (const auto& [skill, factor] : m_pairs)
        if (skill == id)
            return factor;
    return 0.0f;
}
