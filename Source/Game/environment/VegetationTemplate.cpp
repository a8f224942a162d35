// The vegetation templates of the template document.
#include "Source/Game/environment/VegetationTemplate.h"

#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/world/BlockType.h"
#include "core/HashString.h"
#include "core/XmlLoader.h"
#include "core/XmlParam.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Compares name hashes from index 0 upward until GetBlockType gives null, so the first match wins
// and its id is returned rather than the loop counter. A null world, an empty name or no match
// gives -1.
int32_t VegetationBlockIndex(const IGameWorld* world, const std::string& name)
{
    if (!world || name.empty())
        return -1;
    const uint32_t hash = HashString(name.c_str()).Hash();
    for (int32_t i = 0;; ++i)
    {
        const BlockType* type = world->GetBlockType(i);
        if (!type)
            return -1;
        if (type->name.Hash() == hash)
            return type->id;
    }
}

// floor(v + 0.5) as an int, a value outside the int range at its nearest end.
int32_t VegetationRound(float v)
{
    // Halves go up: 2.5 becomes 3 and -2.5 becomes -2. A double holds both ends of the int range
    // exactly, so the comparisons below are exact too.
    const double r = std::floor(static_cast<double>(v) + 0.5);
    // Written as a negated comparison so that NaN, which compares false with everything, ends here
    // and never reaches the cast.
    if (!(r > std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (r >= std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(r);
}

int32_t VegetationPoints(const TiXmlElement* item, int32_t worldWidth)
{
    const char* text = item->Attribute("points");
    if (text && std::strchr(text, '%'))
    {
        const int64_t percent = XmlParam::TextToInt(text);
        // Multiplied before dividing, in 64 bits, so little is lost and the clamps below see the
        // true product: 15 percent of a width of 250 is 3750 / 100 = 37.
        const int64_t points = percent * worldWidth / 100;
        if (points > std::numeric_limits<int32_t>::max())
            return std::numeric_limits<int32_t>::max();
        if (points < std::numeric_limits<int32_t>::min())
            return std::numeric_limits<int32_t>::min();
        return static_cast<int32_t>(points);
    }
    return XmlParam::GetInt(item, "points", 2);
}
} // namespace

void LoadVegetationTemplates(const IGameWorld* world, const std::string& templateName,
                             std::vector<VegetationTemplate>& out)
{
    const XmlLoader* loader = XmlLoader::InstanceIfExists();
    const TiXmlElement* root = loader ? loader->templates.RootElement() : nullptr;
    if (!root)
        return;
    const std::string path = "vegetation/" + templateName;
    const TiXmlElement* element = XmlParam::FindByPath(root, path.c_str());
    if (!element)
        return;
    const int32_t width = world ? world->GetWidth() : 0;
    for (const TiXmlElement* item = element->FirstChildElement("item"); item; item = item->NextSiblingElement())
    {
        VegetationTemplate entry;
        const char* name = item->Attribute("name");
        // Attribute gives null when the name is missing, and a std::string must not be built from
        // null. The empty name then leads to a block index of -1, but the entry is still appended.
        entry.name = name ? name : "";
        entry.blockIndex = VegetationBlockIndex(world, entry.name);
        entry.points = VegetationPoints(item, width);
        const vec2f height = XmlParam::GetXY(item, "height", vec2f(0.0f, 0.0f));
        entry.heightMin = VegetationRound(height.x);
        entry.heightMax = VegetationRound(height.y);
        const vec2f across = XmlParam::GetXY(item, "width", vec2f(0.0f, 0.0f));
        entry.widthMin = VegetationRound(across.x);
        entry.widthMax = VegetationRound(across.y);
        out.push_back(std::move(entry));
    }
}
