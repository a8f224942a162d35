// Reading a recipe element and finding its product.
#include "Source/Game/items/Recipe.h"

#include "Source/Game/items/VoduvResource.h"
#include "core/Properties.h"
#include "core/XmlParam.h"
#include "framework/engXmlNode.h"

namespace
{
// "true" or a non-zero number.
bool ReadRecipeFlag(engXmlNode element, const char* name, bool def)
{
    const char* text = element.GetAttributeText(name);
    if (!text)
        return def;
    String lower(text);
    lower.ToLower();
    return lower == "true" || XmlParam::TextToInt(text) != 0;
}

int32_t FirstResource(const std::vector<VoduvResource>& table, uint32_t hash)
{
    for (const VoduvResource& r : table)
        if (r.name.Hash() == hash)
            return r.index;
    return -1;
}

int32_t LastResource(const std::vector<VoduvResource>& table, uint32_t hash)
{
    for (auto it = table.rbegin(); it != table.rend(); ++it)
        if (it->name.Hash() == hash)
            return it->index;
    return -1;
}
} // namespace

void Recipe::LoadFromXml(engXmlNode element, const std::vector<VoduvResource>& resources)
{
    allowed = ReadRecipeFlag(element, "allow", true);
    name = HashString(XmlParam::GetString(element, "name", String()));
    group = XmlParam::GetInt(element, "group", 2);
    workplace = Properties::ParseNames(HashString(XmlParam::GetString(element, "voduv_need", String())));

    std::vector<String> produce;
    XmlParam::GetString(element, "produce", String()).Split('=', produce);
    if (!produce.empty())
    {
        String productName = produce[0];
        productName.ToLower();
        product = FirstResource(resources, HashName(std::string_view(productName.c_str())));
        if (produce.size() > 1)
            produceCount = XmlParam::TextToInt(produce[1].c_str());
    }

    std::vector<String> items;
    XmlParam::GetString(element, "ingredients", String()).Split(',', items);
    for (const String& item : items)
    {
        std::vector<String> pieces;
        item.Split('-', pieces);
        if (pieces.size() != 2)
            continue;
        const int32_t resource = LastResource(resources, HashName(std::string_view(pieces[0].c_str())));
        if (resource >= 0)
            ingredients.push_back({resource, XmlParam::TextToInt(pieces[1].c_str())});
    }
    enabled = false;
}

VoduvResource* Recipe::GetProduct() const { return VoduvResource::Get(product); }
