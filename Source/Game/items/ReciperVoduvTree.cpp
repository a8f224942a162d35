// The recipe book's craft tree and its quests, and the opening of recipes and technologies when a
// level starts.
#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/NetworkHelper.h"
#include "core/DataFileReport.h"
#include "core/PathUtils.h"
#include "core/PropertyEnum.h"
#include "core/TextFields.h"
#include "core/TextLines.h"
#include "core/XmlParam.h"

#include <algorithm>

namespace
{
// Only the space character is stripped, so a tab stays part of the result. Text of nothing but
// spaces gives an empty string. With "  ab " the first kept index is 2 and the last is 3, so the
// length is 3 - 2 + 1 = 2 and "ab" comes back.
std::string TrimSpaces(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The text of a quest title: the product's title key when it has one, else its title.
String QuestTitle(const char* form, const VoduvResource& product)
{
    const String& name = product.titleKey.empty() ? product.title : product.titleKey;
    // The title form and the name travel as one string with a comma between them:
    // "%VoduvItemTitle" and a title of "x" give "%VoduvItemTitle,x".
    return String(std::string(form) + "," + name.c_str());
}
} // namespace

// Rebuilds the tree from nothing: the columns are emptied, ReadVoduvTree fills them with cells,
// and LinkVoduvTree then connects the filled cells. Emptying first matters because both later
// steps append, so a second load would otherwise stack rows and links on the old ones.
void Reciper::LoadVoduvTree()
{
    for (std::vector<VoduvTreeEntry>& column : m_columns)
        column.clear();
    const std::string planet = Services().GetLevelText("params/planetType").c_str();
    const std::string path = "data/" + planet + "_crafttree.csv";
    bool opened = false;
    // The planet name comes from the level's text and becomes part of a path, so the path is
    // checked before it is read. An empty planet or a refused path leaves `opened` false, and the
    // tree then stays empty without a report.
    const std::string text =
        !planet.empty() && PathUtils::IsRelativeInside(std::string_view(path)) ? ReadTextFile(path, &opened) : "";
    if (opened)
        ReadVoduvTree(text, path);
    LinkVoduvTree();
}

// Each line after the header adds one entry to every column, blank or not, so the same index means
// the same row in all columns. LinkVoduvTree relies on that when it looks sideways.
void Reciper::ReadVoduvTree(const std::string& text, std::string_view file)
{
    DataFileReport report(file);
    bool found = false;
    TextLines lines(text);
    std::string_view line;
    lines.Next(line); // the header
    while (lines.Next(line))
    {
        std::vector<String> cells;
        String(std::string(line).c_str()).Split(';', cells, 0, true);
        // Holds the first problem met in the line and is reported once, after the cells. It
        // doesn't stop the line: the cells that can be read are still stored.
        const char* fault =
            cells.size() > static_cast<size_t>(kTreeColumns) ? "at most 5 cells separated by ';'" : nullptr;
        for (int column = 0; column < kTreeColumns; ++column)
        {
            std::vector<VoduvTreeEntry>& entries = m_columns[static_cast<size_t>(column)];
            // The entry is added before the cell's text is looked at, so a cell that is empty or
            // names nothing still takes up its row.
            entries.emplace_back();
            VoduvTreeEntry& entry = entries.back();
            std::string cell =
                static_cast<size_t>(column) < cells.size() ? cells[static_cast<size_t>(column)].c_str() : "";
            cell = TrimSpaces(cell);
            if (!fault && !IsBareField(cell))
                fault = "cells without quotes or tabs around them";
            // The arrows are noted and cut out before the split, so that they don't end up in the
            // name or the count. "<plank-4>" sets both link flags, becomes "plank-4" and splits
            // into the name "plank" and the count 4. Without a second part the count keeps its
            // default.
            if (const size_t at = cell.find('<'); at != std::string::npos)
            {
                cell.erase(at, 1);
                entry.linkLeft = true;
            }
            if (const size_t at = cell.rfind('>'); at != std::string::npos)
            {
                cell.erase(at, 1);
                entry.linkRight = true;
            }
            std::vector<String> parts;
            String(cell.c_str()).Split('-', parts);
            if (parts.empty())
                continue;
            if (parts.size() > 1)
                entry.count = XmlParam::TextToInt(parts[1].c_str());
            const VoduvResource* r = VoduvResource::FindByName(HashString(parts[0]));
            if (r)
                entry.recipe = r->recipe;
            else if (!fault)
                fault = "product names of known resources in its cells";
            // A known resource that has no recipe is no fault, but its cell stays unfilled and
            // doesn't count here. A file where no cell gets a recipe is reported as a whole by
            // Finish.
            found = found || entry.recipe;
        }
        if (fault)
            report.Skip(lines.LineNumber(), fault);
    }
    report.Finish(found ? "" : "cell with a recipe");
}

// Joins each filled cell to the ones it unlocks: the nearest filled cell to the left or right if
// it has that arrow, and always the nearest filled one below. Empty cells are stepped over. With
// recipes in rows 0 and 3 of column 2 and nothing between, row 0 gets the unlock {3, 2} and row 3
// the prerequisite {0, 2}.
void Reciper::LinkVoduvTree()
{
    for (int column = 0; column < kTreeColumns; ++column)
    {
        std::vector<VoduvTreeEntry>& entries = m_columns[static_cast<size_t>(column)];
        for (size_t r = 0; r < entries.size(); ++r)
        {
            VoduvTreeEntry& entry = entries[r];
            if (!entry.recipe)
                continue;
            const int32_t row = static_cast<int32_t>(r);
            // The recipe remembers its own cell so that quests and completed steps can find it
            // again. If a recipe stands in several cells, the last one visited wins, going column
            // by column and down each column.
            entry.recipe->voduvTreeRow = row;
            entry.recipe->voduvTreeColumn = column;
            // Both ends of a link are written together, so the two lists always mirror each other.
            // Places are stored row first, while GetVoduvTreeEntry takes the column first.
            const auto link = [&](VoduvTreeEntry& target, int32_t targetRow, int32_t targetColumn) {
                entry.unlocks.push_back({targetRow, targetColumn});
                target.prerequisites.push_back({row, column});
            };
            if (entry.linkLeft)
                for (int j = column - 1; j >= 0; --j)
                    if (VoduvTreeEntry* target = GetVoduvTreeEntry(j, row); target && target->recipe)
                    {
                        link(*target, row, j);
                        break;
                    }
            if (entry.linkRight && column < kTreeColumns - 1)
                for (int j = column + 1; j < kTreeColumns; ++j)
                    if (VoduvTreeEntry* target = GetVoduvTreeEntry(j, row); target && target->recipe)
                    {
                        link(*target, row, j);
                        break;
                    }
            for (size_t k = r + 1; k < entries.size(); ++k)
                if (entries[k].recipe)
                {
                    link(entries[k], static_cast<int32_t>(k), column);
                    break;
                }
        }
    }
}

// Gives null for a place outside the tree, negative numbers included, so callers can pass a
// recipe's stored place unchecked. The pointer leads into the column's vector and doesn't outlive
// a reload of the tree.
VoduvTreeEntry* Reciper::GetVoduvTreeEntry(int32_t column, int32_t row)
{
    if (column < 0 || column >= kTreeColumns || row < 0)
        return nullptr;
    std::vector<VoduvTreeEntry>& entries = m_columns[static_cast<size_t>(column)];
    return static_cast<size_t>(row) < entries.size() ? &entries[static_cast<size_t>(row)] : nullptr;
}

void Reciper::StartCraftQuest(const Recipe& recipe)
{
    const VoduvResource* product = recipe.GetProduct();
    if (!product)
        return;
    const VoduvTreeEntry* cell = GetVoduvTreeEntry(recipe.voduvTreeColumn, recipe.voduvTreeRow);
    // The cell's count is how many pieces the quest asks for; a recipe without a cell in the tree
    // asks for one.
    const int32_t n = cell ? cell->count : 1;
    RecipeQuest quest;
    quest.id = String(std::string(product->name.Text().c_str()) + "_" + std::to_string(QuestNumber()));
    quest.image = product->imagePath;
    quest.linkedRecipe = recipe.index;
    quest.setting = 20;
    const RecipeQuest::Requirement craft{RecipeQuest::Require::Craft, {recipe.product}, n};
    const auto set = [&](const char* title, const char* description) {
        quest.title = QuestTitle(title, *product);
        quest.description = String(description);
    };
    // The order of the tests decides the quest. Magic equipment is caught first, then equipment
    // with the arrow property, and only then other equipment with a class. Equipment with neither
    // magic nor a class falls through to the plain crafting quest at the end.
    const int32_t application = product->application;
    if (application == VoduvResource::kAppBlock || application == VoduvResource::kAppFurniture)
    {
        set("%VoduvAndBuildItemTitle", "%VoduvAndBuildItem");
        quest.requirements = {craft, {RecipeQuest::Require::BuildBlock, {product->blockIndex}, n}};
    }
    else if (application == VoduvResource::kAppEquip && product->HasProperty(Prop_magic))
    {
        set("%UseMagicItemTitle", "%UseMagicItem");
        // This is the one quest without a crafting requirement: it asks for n casts of the first
        // listed spell, or of spell 0 when the list is empty.
        const std::vector<PropertyEnum>& spells = product->properties.FindValue(Prop_magic_item).props;
        quest.requirements = {
            {RecipeQuest::Require::CastSpell, {spells.empty() ? 0 : static_cast<int32_t>(spells.front())}, n}};
    }
    else if (application == VoduvResource::kAppEquip && product->itemClass != VoduvResource::kClassNone &&
             product->HasProperty(Prop_arrow))
    {
        set("%VoduvItemTitle", "%VoduvItem");
        quest.requirements = {craft};
    }
    else if (application == VoduvResource::kAppEquip && product->itemClass != VoduvResource::kClassNone)
    {
        set("%VoduvAndEquipItemTitle", "%VoduvAndEquipItem");
        // Wearing is asked for once, whatever the count: a cell with 3 wants three crafted and one
        // worn.
        quest.requirements = {craft, {RecipeQuest::Require::WearItemClass, {recipe.product}, 1}};
    }
    else if (application == VoduvResource::kAppFood)
    {
        set("%VoduvFoodTitle", "%VoduvFood");
        quest.requirements = {craft};
    }
    else
    {
        set("%VoduvItemTitle", "%VoduvItem");
        quest.requirements = {craft};
    }
    Services().StartQuest(quest);
}

// A recipe that is already available is left alone, which keeps a repeated call from starting its
// quest a second time. The quest belongs to the craft tree mode only; in other modes the recipe is
// just enabled and its inventory page refreshed.
void Reciper::OpenVoduvTreeRecipe(int32_t recipeIndex)
{
    Recipe* recipe = GetRecipe(recipeIndex);
    if (!recipe || recipe->IsAvailable())
        return;
    recipe->SetEnabled(true);
    Services().RefreshInventoryPage(recipe->product);
    if (Services().GetTechMode() == RecipeServices::kCraftTree)
        StartCraftQuest(*recipe);
}

// Marks the recipe's step as done and opens each cell it unlocks whose prerequisites are now all
// done. The opened indices are appended to `out`, which isn't cleared here.
void Reciper::CompleteVoduvTreeStep(int32_t recipeIndex, std::vector<int32_t>& out)
{
    if (Services().GetTechMode() != RecipeServices::kCraftTree)
        return;
    Recipe* recipe = GetRecipe(recipeIndex);
    if (!recipe)
        return;
    const VoduvTreeEntry* cell = GetVoduvTreeEntry(recipe->voduvTreeColumn, recipe->voduvTreeRow);
    if (!cell)
        return;
    // Must come before the loop, because this recipe is itself among the prerequisites tested
    // there; set later, it would hold back every cell it unlocks.
    recipe->treeOpened = true;
    // A copy, so the loop doesn't depend on the cell's own list while OpenVoduvTreeRecipe calls
    // out to the services.
    const std::vector<VoduvTreeEntry::Place> unlocks = cell->unlocks;
    for (const VoduvTreeEntry::Place& place : unlocks)
    {
        const VoduvTreeEntry* target = GetVoduvTreeEntry(place.second, place.first);
        if (!target || !target->recipe)
            continue;
        bool ready = true;
        // A prerequisite counts only when its recipe is both available and completed. A cell
        // reached from above and from the left stays shut after the first of the two is done and
        // opens with the second.
        for (const VoduvTreeEntry::Place& source : target->prerequisites)
        {
            const VoduvTreeEntry* from = GetVoduvTreeEntry(source.second, source.first);
            if (!from || !from->recipe || !from->recipe->IsAvailable() || !from->recipe->treeOpened)
                ready = false;
        }
        if (!ready)
            continue;
        const int32_t index = target->recipe->index;
        OpenVoduvTreeRecipe(index);
        // The index is reported even when the recipe was available before and OpenVoduvTreeRecipe
        // did nothing.
        out.push_back(index);
    }
}

// Needs the links in place. Each filled cell below another has that one as a prerequisite, so only
// the topmost filled cell of a column can be a root, and a side link into it leaves the column
// without one.
void Reciper::MarkTreeRoots()
{
    for (const std::vector<VoduvTreeEntry>& column : m_columns)
        for (const VoduvTreeEntry& entry : column)
            if (entry.recipe && entry.prerequisites.empty())
            {
                entry.recipe->treeRoot = true;
                break;
            }
}

void Reciper::PrepareLevelStart()
{
    if (IsTreeMode())
    {
        if (Services().GetTechMode() == RecipeServices::kCraftTree)
            MarkTreeRoots();
        if (Recipe* coal = FindRecipeByName(HashName("coal")))
            coal->known = true;
    }
    // The marks below are touched only where a client exists.
    if (!NetworkHelper::HlkClientExists())
        return;
    if (std::vector<VoduvResource>* resources = Resources())
        for (VoduvResource& r : *resources)
        {
            r.ClearNeverCollected();
            if (!Services().IsUnlimitedResources() || r.HasProperty(Prop_no_inv))
                continue;
            // A resource kept out of the shop keeps its new mark, unless it is magic or creative.
            if (r.HasProperty(Prop_no_shop) && !r.HasProperty(Prop_magic) && !r.HasProperty(Prop_creative))
                continue;
            r.newMark = 0;
        }
}

// Every node ends up opened with full progress, even one whose recipes are all passed over.
// Recipes that are blocked or not allowed, or whose product is missing or disabled, keep their
// state.
void Reciper::OpenAllTechnologies()
{
    for (std::vector<TechNode>& level : m_levels)
        for (TechNode& node : level)
        {
            node.state = TechNode::kOpened;
            node.progress = 1.0f;
            for (Recipe* recipe : node.recipes)
            {
                VoduvResource* result = recipe->GetProduct();
                if (recipe->IsBlocked() || !recipe->allowed || !result || result->enabled == 0)
                    continue;
                recipe->SetEnabled(true);
                result->newMark = 0;
            }
        }
}

// Opens the technologies listed for this level number, or calls ExploreTechnology(1) when there is
// no such file. After either one, a share of the tree set by the level is made available on top.
void Reciper::OpenLevelTechnologies()
{
    if (!IsTechTreeMode())
        return;
    const auto clearProducts = [](const TechNode* node) {
        if (node)
            for (const Recipe* recipe : node->recipes)
                if (VoduvResource* result = recipe->GetProduct())
                    result->ClearNeverCollected();
    };
    const std::string path = "data/tech_enabled_l" + std::to_string(Services().GetLevelNumber()) + ".txt";
    bool opened = false;
    const std::string text = ReadTextFile(path, &opened);
    if (opened)
    {
        DataFileReport report(path);
        std::vector<uint32_t> keys;
        TextLines lines(text);
        std::string_view line;
        while (lines.Next(line))
        {
            // A blank line names no technology: its empty key would match the first node without
            // one (a library node, or a cell of a single name) and open it.
            const std::string key = TrimSpaces(std::string(line));
            if (key.empty())
                continue;
            const uint32_t hash = HashName(std::string_view(key));
            if (!FindTechNode(hash))
            {
                report.Skip(lines.LineNumber(), "the key of a technology of the tree, one a line");
                continue;
            }
            MakeAvailableByKey(hash, false);
            clearProducts(FindTechNode(hash));
            keys.push_back(hash);
        }
        report.Finish(keys.empty() ? "technology of the tree" : "");
        // A second pass, so that all the listed technologies have been made available before the
        // first of them is opened. A key listed twice goes through both passes twice.
        for (uint32_t hash : keys)
        {
            TechNode* node = FindTechNode(hash);
            OpenTechnology(node);
            clearProducts(node);
        }
    }
    else
        ExploreTechnology(1);

    size_t largest = 0;
    for (const std::vector<TechNode>& level : m_levels)
        largest = std::max(largest, level.size());
    // The parameter is a percentage of the largest level, cut down to whole rows: 9 nodes at 50
    // give 4.5, so 4 rows. The same number is used for every level, so a shorter level can be
    // asked for rows it doesn't have.
    const int32_t rows =
        static_cast<int32_t>(static_cast<float>(largest) * Services().GetLevelFloat("params/openTechTree") / 100.0f);
    for (int level = 0; level < kTechLevels; ++level)
        for (int32_t row = 0; row < rows; ++row)
            MakeAvailableAt(row, level, true);
}
