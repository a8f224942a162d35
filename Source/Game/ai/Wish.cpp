// Reading a wish definition from its element of "data/wishes.xml".
#include "Source/Game/ai/Wish.h"

#include "core/XmlParam.h"

// Fills the wish from its element's attributes, each with a default, so loading again overwrites
// every field and keeps nothing of the earlier definition. A null element leaves the wish as it
// was.
void Wish::Load(const TiXmlElement* element)
{
    if (!element)
        return;
    before = XmlParam::GetVec2f(element, "before", vec2f(0.0f, 0.0f));
    show = XmlParam::GetVec2f(element, "show", vec2f(0.0f, 0.0f));
    interval = XmlParam::GetVec2f(element, "interval", vec2f(0.0f, 0.0f));
    name = XmlParam::GetString(element, "name", String()).c_str();
    showCounts = XmlParam::GetInt(element, "showcounts", 0);
    icon = new Sprite();
    icon->SetImage(std::string(XmlParam::GetString(element, "icon", String()).c_str()));
}
