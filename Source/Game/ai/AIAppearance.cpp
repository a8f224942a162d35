// The creature's appearance groups: which attachment, colour and visibility its skeletons' slots
// take, read from the definition's "spine_elements".
#include "Source/Game/ai/AI.h"
#include "core/Random.h"
#include "core/XmlParam.h"

#include <string>

namespace
{
// Empty names are dropped, so a stray comma in the list does not produce a slot without a name.
std::vector<std::string> SlotList(const TiXmlElement* element)
{
    std::vector<std::string> slots;
    for (const String& slot : XmlParam::GetStringList(element, "slots", ','))
        if (!slot.empty())
            slots.emplace_back(slot.c_str());
    return slots;
}

// "colors": red, green and blue triples separated by commas.
std::vector<Color3i> ColourList(const TiXmlElement* element)
{
    std::vector<Color3i> colours;
    const qoArray<String> parts = XmlParam::GetStringList(element, "colors", ',');
    // Only whole triples are read: seven numbers give two colours and the seventh is ignored.
    for (size_t i = 0; i + 3 <= parts.size(); i += 3)
        colours.emplace_back(XmlParam::TextToInt(parts[i].c_str()), XmlParam::TextToInt(parts[i + 1].c_str()),
                             XmlParam::TextToInt(parts[i + 2].c_str()));
    return colours;
}
} // namespace

// Each child makes one group, and its tag decides which lists take it. The random choices are
// drawn once, here, and stored in the group. A child with an unknown tag is dropped.
void AI::LoadSpineElements(const TiXmlElement* definition)
{
    const TiXmlElement* elements = XmlParam::FindByPath(definition, "spine_elements");
    if (!elements)
        return;
    int32_t position = 0;
    for (const TiXmlElement* child = elements->FirstChildElement(); child; child = child->NextSiblingElement())
    {
        // Every child counts, whatever its tag, so an unnamed third child is called "3".
        ++position;
        const std::string tag = child->Value();
        Ref<SkinGroup> group(new SkinGroup());
        group->name = XmlParam::GetString(child, "name", String(std::to_string(position).c_str())).c_str();
        group->slots = SlotList(child);
        if (tag == "random")
        {
            const int32_t count = XmlParam::GetInt(child, "attach_count", 0);
            const bool canHide = XmlParam::GetBool(child, "can_hide", false);
            // can_hide adds one value past the last attachment: a count of 3 draws 0 to 2, or 0 to
            // 3 with it. Without a count the group keeps its default value.
            if (count >= 1)
                group->value = Random::Int(count + (canHide ? 1 : 0));
            m_attachGroups.push_back(group);
        }
        else if (tag == "show" || tag == "hide")
        {
            const std::string slot = XmlParam::GetString(child, "slot", String()).c_str();
            // The single "slot" joins whatever "slots" listed, so both attributes may be used
            // together.
            if (!slot.empty())
                group->slots.push_back(slot);
            group->attachment = XmlParam::GetString(child, "attach", String()).c_str();
            group->visible = tag == "show" ? 1 : 0;
            group->value = -1;
            // Both lists hold the same group object, so a change made through one shows in the
            // other.
            m_showHideGroups.push_back(group);
            m_attachGroups.push_back(group);
        }
        else if (tag == "show_hide")
        {
            const int32_t chance = XmlParam::GetInt(child, "random_hit", 50);
            group->visible = Random::Int(101) < chance ? 1 : 0;
            m_showHideGroups.push_back(group);
        }
        else if (tag == "random_color")
        {
            group->colours = ColourList(child);
            // An empty list has no index to draw, so the group keeps its default colour but is
            // still listed.
            if (!group->colours.empty())
                group->colour =
                    group->colours[static_cast<size_t>(Random::Int(static_cast<int>(group->colours.size())))];
            m_colourGroups.push_back(group);
        }
    }
}
