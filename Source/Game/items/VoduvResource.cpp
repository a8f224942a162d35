// Reading, linking and finding resource definitions.
#include "Source/Game/items/VoduvResource.h"

#include "Source/Game/saves/ModSystem.h"
#include "Source/Game/world/PlanetTypes.h"
#include "Source/Game/world/World.h"
#include "core/XmlParam.h"
#include "framework/engXmlNode.h"

#include <algorithm>

namespace
{
const char* const kApplicationNames[] = {"", "mining", "halfstuff", "block", "equip", "furniture", "food", "money"};
const char* const kItemClassNames[] = {"helmet", "boots", "armor", "pick", "axe", "weapon", "item"};

// The code of a lower-cased text in a table, by position; def when it is not listed.
template <size_t N>
int32_t CodeOf(String text, const char* const (&table)[N], size_t first, int32_t def)
{
    text.ToLower();
    for (size_t i = first; i < N; ++i)
        if (text == table[i])
            return static_cast<int32_t>(i);
    return def;
}

std::vector<VoduvResource>* CurrentTable() { return CurrentWorld ? &CurrentWorld->GetResources() : nullptr; }
} // namespace

void VoduvResource::LoadFromXml(engXmlNode element, World* world)
{
    (void)world;
    planets.clear();
    const String mod = XmlParam::GetString(element, "mod", String());
    enabled = 1;
    name = HashString(XmlParam::GetString(element, "name", String()));
    title = XmlParam::GetString(element, "title", String());
    title.Trim(' ');
    linkedResource = -1;
    imagePath = ModSystem::ExpandModPath(mod, XmlParam::GetString(element, "file", String()));
    m_image = nullptr;
    buildName = HashString(XmlParam::GetString(element, "build", String()));
    extractRatio = XmlParam::GetInt(element, "extractratio", 0);
    application = CodeOf(XmlParam::GetString(element, "application", String()), kApplicationNames, 1, kAppNone);
    itemClass = CodeOf(XmlParam::GetString(element, "class", String()), kItemClassNames, 0, kClassNone);
    properties.Parse(element);
    if (extractRatio <= 0)
        extractRatio = 1;
    m_stock = 0;
    blockIndex = -1;
    block = nullptr;
    recipeIndex = -1;
    recipe = nullptr;
}

void VoduvResource::LinkAfterLoad(World* world)
{
    linkedResource = -1;
    if (world)
    {
        for (const VoduvResource& other : world->GetResources())
        {
            if (other.HasProperty(Prop_container_for) && other.properties.GetString(Prop_container_for) == name.Text())
            {
                linkedResource = other.index;
                break;
            }
        }
    }
    if (planets.empty())
    {
        for (const PlanetType& planet : PlanetTypes::Instance()->GetTypes())
            if (planet.isDefault && std::find(planets.begin(), planets.end(), planet.id) == planets.end())
                planets.push_back(planet.id);
    }
}

int32_t VoduvResource::GetStockCount() const
{
    if (m_stock > 0 && HasProperty(Prop_infinity_count))
        return kUnlimitedStock;
    return m_stock;
}

bool VoduvResource::HasProperty(int32_t property) const { return properties.Has(1, property); }

VoduvResource* VoduvResource::Get(int32_t index)
{
    std::vector<VoduvResource>* table = CurrentTable();
    if (!table || index < 0 || static_cast<size_t>(index) >= table->size())
        return nullptr;
    return &(*table)[static_cast<size_t>(index)];
}

bool VoduvResource::ChangeStock(int32_t delta, bool notify)
{
    return CurrentWorld && CurrentWorld->ChangeResourceStock(index, delta, notify);
}

VoduvResource* VoduvResource::FindByName(const HashString& name)
{
    return name.Hash() == 0 && name.Text().empty() ? nullptr : FindByHash(name.Hash());
}

VoduvResource* VoduvResource::FindByHash(uint32_t hash)
{
    std::vector<VoduvResource>* table = CurrentTable();
    if (!table)
        return nullptr;
    for (VoduvResource& r : *table)
        if (r.name.Hash() == hash)
            return &r;
    return nullptr;
}

std::vector<VoduvResource*> VoduvResource::ListWithProperty(int32_t property)
{
    std::vector<VoduvResource*> out;
    if (std::vector<VoduvResource>* table = CurrentTable())
        for (VoduvResource& r : *table)
            if (r.HasProperty(property))
                out.push_back(&r);
    return out;
}

std::vector<VoduvResource*>& VoduvResource::DiverHelms()
{
    static std::vector<VoduvResource*> s_list;
    return s_list;
}

qoMPImage* VoduvResource::GetImage(int32_t index) const
{
    if (index != 0 || imagePath.empty())
        return nullptr;
    if (!m_image)
        m_image = qoMPImage::Create(imagePath);
    return m_image.Get();
}
