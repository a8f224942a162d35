// One entry of the editors' resource pickers and brush lists: a resource with its icon, its texts
// and the mod that defined it. A value type: a copy shares the icon and the element handles, and
// neither the entry nor its copies ever free them.
#pragma once

#include "framework/engXmlNode.h"

#include <string>

class engImage;

namespace Editor
{
struct SimpleResourceData
{
    engImage* icon = nullptr;
    std::string name;
    std::string titleKey;
    // The English title.
    std::string title;
    // The resource element.
    engXmlNode node;
    engXmlNode secondNode;
    // The mod that defined the resource; empty for the game's own.
    std::string mod;
    std::string build;
};
} // namespace Editor
