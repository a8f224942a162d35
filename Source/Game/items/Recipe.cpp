// Reading a recipe element, the recipe's queries, its rolls and crafts, and its saved state.
#include "Source/Game/items/Recipe.h"

#include "Source/Game/items/Reciper.h"
#include "Source/Game/items/VoduvResource.h"
#include "core/FileUtils.h"
#include "core/GlobalEvents.h"
#include "core/HashNoCaseSdbm.h"
#include "core/Properties.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "core/SaveVersion.h"
#include "core/XmlParam.h"
#include "framework/engXmlNode.h"

#include <cstdlib>
#include <map>

namespace
{
// "true" or a non-zero number.
bool ReadRecipeFlag(engXmlNode element, const char* name, bool def)
{
    // A missing attribute gives def, which is why a recipe without "allow" is allowed while one
    // without "save" is not saved. A present attribute is judged by its text alone, and "TRUE"
    // counts because the text is lowered first.
    const char* text = element.GetAttributeText(name);
    if (!text)
        return def;
    String lower(text);
    lower.ToLower();
    return lower == "true" || XmlParam::TextToInt(text) != 0;
}

// Returns the index field of the entry, not its position in the table, and -1 when no name hash
// matches. It differs from LastResource only when several entries share a name hash: with entries
// 4 and 9 of the same name, a product resolves to 4 and an ingredient to 9.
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

std::vector<String> SplitText(const String& text, char separator)
{
    std::vector<String> pieces;
    text.Split(separator, pieces);
    return pieces;
}

// Rolled ingredients kept from a saved record; further ones are read and dropped.
constexpr size_t kKeptIngredients = Recipe::kGridCells;

bool SameTextIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    // The cast to unsigned char is required: std::tolower is undefined for the negative values
    // that a plain char can hold for non-ASCII letters.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
} // namespace

void Recipe::LoadFromXml(engXmlNode element, std::vector<VoduvResource>& resources)
{
    allowed = ReadRecipeFlag(element, "allow", true);
    // Kept apart from allowed, which opening, disabling and loading change later. CollectLootItems
    // tests both, so a recipe the data forbids stays out of the loot even after it is opened in
    // play.
    allowedInData = allowed;
    name = HashString(XmlParam::GetString(element, "name", String()));
    group = XmlParam::GetInt(element, "group", 2);
    searchGroup = HashString(XmlParam::GetString(element, "search_group", String()));
    workplace = Properties::ParseNames(HashString(XmlParam::GetString(element, "voduv_need", String())));
    quest = XmlParam::GetString(element, "quest", String());

    // The form is "rank,chain": "3,swords" gives priority 3 in the chain "swords", and "3" alone
    // leaves the chain empty. Without the attribute both keep their defaults.
    if (element.GetAttributeText("priority"))
    {
        const std::vector<String> parts = SplitText(XmlParam::GetString(element, "priority", String()), ',');
        // Only the low byte is kept and read as signed, so -1 stays -1, while 200 becomes -56 and
        // ranks ahead of 0.
        if (!parts.empty())
            priority = static_cast<int8_t>(static_cast<uint8_t>(XmlParam::TextToInt(parts[0].c_str()) & 0xFF));
        if (parts.size() > 1)
            chain = HashString(parts[1]);
    }

    // The form is "name=count": "plank=4" makes four units, and "plank" alone leaves produceCount
    // at its default of 1.
    const std::vector<String> produce = SplitText(XmlParam::GetString(element, "produce", String()), '=');
    if (!produce.empty())
    {
        String productName = produce[0];
        productName.ToLower();
        product = FirstResource(resources, HashName(std::string_view(productName.c_str())));
        // Records this recipe's own index, so the caller must set index before loading. When
        // several recipes make one product, the last one loaded stays recorded here until
        // Reciper::Init links the products anew.
        if (product >= 0 && static_cast<size_t>(product) < resources.size())
            resources[static_cast<size_t>(product)].recipeIndex = index;
        if (produce.size() > 1)
            produceCount = XmlParam::TextToInt(produce[1].c_str());
    }

    // The number after "-" is a grid cell, not an amount: "wood-1,wood-2,iron-5" is two units of
    // wood and one of iron. An item that does not split into exactly two pieces, or whose resource
    // is unknown, is left out without failing the recipe.
    for (const String& item : SplitText(XmlParam::GetString(element, "ingredients", String()), ','))
    {
        const std::vector<String> pieces = SplitText(item, '-');
        if (pieces.size() != 2)
            continue;
        const int32_t resource = LastResource(resources, HashName(std::string_view(pieces[0].c_str())));
        if (resource >= 0)
            ingredients.push_back({resource, XmlParam::TextToInt(pieces[1].c_str())});
    }

    // The form is "a|b-count": "ruby|opal-2" means two draws, each of them either ruby or opal.
    for (const String& item : SplitText(XmlParam::GetString(element, "random", String()), ','))
    {
        const std::vector<String> pieces = SplitText(item, '-');
        if (pieces.size() != 2)
            continue;
        std::vector<uint32_t> hashes;
        for (const String& one : SplitText(pieces[0], '|'))
            hashes.push_back(HashName(std::string_view(one.c_str())));
        RandomGroup randomGroup;
        // Walking the table rather than the names collects every entry that matches, in table
        // order. The break keeps an entry from being added twice when the alternatives repeat a
        // name, which would raise its chance in the roll.
        for (const VoduvResource& r : resources)
            for (uint32_t hash : hashes)
                if (r.name.Hash() == hash)
                {
                    randomGroup.resources.push_back(r.index);
                    break;
                }
        randomGroup.count = XmlParam::TextToInt(pieces[1].c_str());
        // A group whose names are all unknown is dropped. Otherwise it would make the recipe count
        // as random in IsCraftable, in Reciper::Init and in the saved record with nothing to draw
        // from.
        if (!randomGroup.resources.empty())
            randomGroups.push_back(std::move(randomGroup));
    }

    save = ReadRecipeFlag(element, "save", false);
    require = SplitText(XmlParam::GetString(element, "require", String()), '-');
    enabled = false;
    excluded = false;
}

VoduvResource* Recipe::GetProduct() const { return VoduvResource::Get(product); }

bool Recipe::IsCraftable() const
{
    if (inTechTree || !randomGroups.empty())
        return true;
    const VoduvResource* result = GetProduct();
    return result && (result->HasProperty(Prop_allow_voduv) || result->HasProperty(Prop_portal_block) ||
                      result->HasProperty(Prop_ne_event) || result->HasProperty(Prop_cne_event));
}

bool Recipe::HasIngredientsInStock() const
{
    // Each grid cell takes one unit, so the need is the number of cells per resource: wood in
    // cells 1, 2 and 4 and iron in 5 needs three wood and one iron. A recipe without ingredients
    // passes.
    std::map<int32_t, int32_t> needed;
    for (const Ingredient& ingredient : ingredients)
        ++needed[ingredient.resource];
    for (const auto& [resource, count] : needed)
        if (VoduvResource::GetStockCountAt(resource) < count)
            return false;
    return true;
}

bool Recipe::IsBlocked() const
{
    const VoduvResource* result = GetProduct();
    // A secret product blocks its recipe until that recipe itself is open, whatever the
    // ingredients are.
    if (result && result->HasProperty(Prop_secret_item) && !enabled)
        return true;
    // The linked recipe may be another one for the same product. Once it is open the product is
    // known, so the ingredients are no longer examined.
    if (result && result->recipe && result->recipe->enabled)
        return false;
    for (const Ingredient& ingredient : ingredients)
    {
        const VoduvResource* r = VoduvResource::Get(ingredient.resource);
        if (!r || !r->HasProperty(Prop_secret_item))
            continue;
        // A secret ingredient counts as known when its definition is enabled and there is either a
        // unit in stock or an open recipe that makes it. One unknown ingredient is enough to
        // block.
        if (r->enabled == 0 || (r->GetStockCount() < 1 && (!r->recipe || !r->recipe->enabled)))
            return true;
    }
    return false;
}

void Recipe::RollRandomIngredients()
{
    if (randomGroups.empty())
        return;
    // Drops the previous roll and also any fixed ingredients read from the data, so a recipe with
    // random groups holds nothing but rolled ones.
    ingredients.clear();
    std::vector<int32_t> pool;
    for (int32_t cell = 1; cell <= static_cast<int32_t>(kGridCells); ++cell)
        pool.push_back(cell);
    for (const RandomGroup& randomGroup : randomGroups)
        for (int32_t k = 0; k < randomGroup.count; ++k)
        {
            // Running out of cells ends the whole roll, not just the current group: counts of 4, 4
            // and 3 fill all nine cells after one draw of the third group, and its other two draws
            // are skipped.
            if (pool.empty() || randomGroup.resources.empty())
                return;
            const int32_t resource =
                randomGroup.resources[static_cast<size_t>(Random::Int(static_cast<int>(randomGroup.resources.size())))];
            const size_t at = static_cast<size_t>(std::rand()) % pool.size();
            const int32_t cell = pool[at];
            // Removing the drawn cell keeps cells distinct. Resources are not removed, so one
            // resource may be drawn several times.
            pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(at));
            ingredients.push_back({resource, cell});
        }
}

void Recipe::SetEnabled(bool value)
{
    // Opening an already open recipe must end here, or each repeated call would give another unit
    // of a "magic" product and announce the technology again. Closing and then opening does repeat
    // both.
    if (value == enabled)
        return;
    enabled = value;
    if (!value)
        return;
    if (!Reciper::IsSandboxMode())
        if (VoduvResource* result = GetProduct(); result && result->HasProperty(Prop_magic))
            result->ChangeStock(1, true);
    if (treeRoot && Reciper::IsTechTreeMode())
    {
        Reciper* book = Reciper::Instance();
        // The node is found by recipe index, and the search stops at the first match, so the
        // technology is made available once even if several nodes list the recipe.
        for (int level = 0; level < Reciper::kTechLevels; ++level)
            for (const TechNode& node : book->GetTechLevel(level))
                for (const Recipe* listed : node.recipes)
                    if (listed->index == index)
                    {
                        book->MakeAvailableAt(node.row, node.level, true);
                        return;
                    }
    }
}

void Recipe::OnCrafted(bool consumed)
{
    Reciper::Services().AddExperience("voduv_recipe");
    // Eating a unit still brings experience, research and both events, but does not raise
    // craftedCount. The count is raised before the events are sent, so their receivers see the new
    // value.
    if (!consumed)
        ++craftedCount;
    AddResearch(consumed);
    Reciper::Services().OnQuestEvent(2, {product});
    SendGlobalEvent(EventName("Inventory_Voduv"), product);
}

void Recipe::AddResearch(bool consumed) { Reciper::Instance()->AddResearch(*this, consumed); }

bool Recipe::SaveState(IByteStream& stream) const
{
    // The order and width of these fields must match LoadState. A new field needs a version check
    // there, or older saves will be read out of step. Each write stands before "&& ok" so that it
    // runs even after an earlier one failed, and the failure is still reported.
    bool ok = FileUtils::WriteString(stream, name.Text().c_str());
    ok = FileUtils::WriteRaw8(stream, enabled ? 1 : 0) && ok;
    ok = FileUtils::WriteInt(stream, spareCount) && ok;
    ok = FileUtils::WriteRaw8(stream, requirementMet ? 1 : 0) && ok;
    ok = FileUtils::WriteInt(stream, requirementCount) && ok;
    for (bool flag : {allowed, excluded, treeRoot, treeOpened, known})
        ok = FileUtils::WriteRaw8(stream, flag ? 1 : 0) && ok;
    ok = FileUtils::WriteInt(stream, craftedCount) && ok;
    const bool rolled = !randomGroups.empty();
    ok = FileUtils::WriteRaw8(stream, rolled ? 1 : 0) && ok;
    if (!rolled)
        return ok;
    ok = FileUtils::WriteInt(stream, static_cast<int32_t>(ingredients.size())) && ok;
    for (const Ingredient& ingredient : ingredients)
    {
        const VoduvResource* r = VoduvResource::Get(ingredient.resource);
        // An unresolved resource is written as an empty name, so its cell survives; LoadState
        // turns that name back into -1.
        ok = FileUtils::WriteString(stream, r ? r->name.Text().c_str() : "") && ok;
        ok = FileUtils::WriteInt(stream, ingredient.cell) && ok;
    }
    return ok;
}

bool Recipe::LoadState(IByteStream& stream, std::vector<Recipe>& recipes, const std::vector<VoduvResource>& table)
{
    const int version = FileUtils::GetLoadVersion();
    std::string text;
    // The zeros are also the values for fields an older save lacks: below kRecipeField9, for
    // example, crafted stays 0 and is assigned as such. Everything is read into locals first, so a
    // record that fails midway leaves the recipe list untouched.
    uint8_t savedEnabled = 0, met = 0, savedAllowed = 0, savedExcluded = 0, root = 0, opened = 0, isKnown = 0;
    uint8_t rolled = 0;
    int32_t spare = 0, count = 0, crafted = 0;
    if (!FileUtils::ReadString(stream, text) || !FileUtils::ReadRaw8(stream, savedEnabled) ||
        !FileUtils::ReadInt(stream, spare) || !FileUtils::ReadRaw8(stream, met) || !FileUtils::ReadInt(stream, count) ||
        !FileUtils::ReadRaw8(stream, savedAllowed) || !FileUtils::ReadRaw8(stream, savedExcluded))
        return false;
    if (version >= SaveVersion::kRecipeField6 && !FileUtils::ReadRaw8(stream, root))
        return false;
    if (version >= SaveVersion::kRecipeField7 && !FileUtils::ReadRaw8(stream, opened))
        return false;
    if (version >= SaveVersion::kRecipeField8 && !FileUtils::ReadRaw8(stream, isKnown))
        return false;
    if (version >= SaveVersion::kRecipeField9 && !FileUtils::ReadInt(stream, crafted))
        return false;
    if (!FileUtils::ReadRaw8(stream, rolled))
        return false;
    std::vector<Ingredient> rolledList;
    if (rolled)
    {
        int32_t n = 0;
        // The count comes from the file, so it is checked against the stream before the loop
        // relies on it.
        if (!FileUtils::ReadInt(stream, n) || !FileUtils::CountFits(stream, n, 8))
            return false;
        for (int32_t k = 0; k < n; ++k)
        {
            Ingredient ingredient;
            if (version >= SaveVersion::kNamesNotHashes)
            {
                std::string resource;
                if (!FileUtils::ReadString(stream, resource))
                    return false;
                ingredient.resource = LastResource(table, HashName(std::string_view(resource)));
                // The empty name marks an unresolved resource, so it gives -1 whatever the lookup
                // returned.
                if (resource.empty())
                    ingredient.resource = -1;
            }
            else
            {
                int32_t key = 0;
                if (!FileUtils::ReadInt(stream, key))
                    return false;
                // Saves older than kIngredientKeys hold the resource index itself. Later ones hold
                // a hash of the name, and there the "< 0" test makes the first matching entry win,
                // whereas saved names resolve to the last.
                if (version < SaveVersion::kIngredientKeys)
                    ingredient.resource = key;
                else
                    for (const VoduvResource& r : table)
                        if (ingredient.resource < 0 &&
                            HashNoCaseSdbm(r.name.Text().c_str()) == static_cast<uint32_t>(key))
                            ingredient.resource = r.index;
            }
            if (!FileUtils::ReadInt(stream, ingredient.cell))
                return false;
            // Surplus ingredients are still read in full, because the next field of the save
            // begins right after them. Of eleven saved, all are consumed and nine kept.
            if (rolledList.size() < kKeptIngredients)
                rolledList.push_back(ingredient);
        }
    }

    Recipe* recipe = nullptr;
    const uint32_t hash = HashName(std::string_view(text));
    // Recipes are matched by name, so their order may change between saving and loading. The text
    // is compared as well because two different names can share a hash.
    for (Recipe& r : recipes)
        if (r.name.Hash() == hash && SameTextIgnoringCase(r.name.Text().c_str(), text))
        {
            recipe = &r;
            break;
        }
    // A record for a recipe that no longer exists is not an error: it has been consumed
    // completely, and the caller can go on to the next one.
    if (!recipe)
        return true;
    // The stock of a "magic" product was saved with the resources: a loaded recipe opens without
    // the first unit that opening it in play gives.
    recipe->enabled = savedEnabled != 0;
    recipe->spareCount = spare;
    recipe->requirementMet = met != 0;
    recipe->requirementCount = count;
    // The saved flag can only switch allowed on. A saved 1 overrides a 0 from the data, but a
    // saved 0 leaves a 1 from the data as it is.
    if (savedAllowed)
        recipe->allowed = true;
    recipe->excluded = savedExcluded != 0;
    recipe->treeRoot = root != 0;
    recipe->treeOpened = opened != 0;
    recipe->known = isKnown != 0;
    recipe->craftedCount = crafted;
    // Must follow the assignment of the saved flag, which would otherwise hide "coal" again
    // outside the sandbox mode.
    if (Reciper::IsTreeMode() && recipe->name.Hash() == HashName("coal"))
        recipe->known = true;
    if (rolled)
        recipe->ingredients = std::move(rolledList);
    return true;
}
