// The crafting table's recipe editor: the chosen recipe's workplace, group and produce count
// changed at once in the recipe table, and the recipe written back into the recipe file. Edits go
// to the user folder's copy of the file (the shipped data may not be writable), through a
// temporary file, so that a failed write leaves the earlier copy.
#include "Source/Game/hud/VoduvTablePanel.h"

#include "Source/Game/hud/Messager.h"
#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/saves/RecipeFile.h"
#include "core/HashString.h"
#include "core/PropertyEnum.h"
#include "core/XmlParam.h"
#include "framework/engXml.h"
#include "framework/engXmlNode.h"

#include <string>

namespace
{
// The category of the editor's message lines.
constexpr int32_t kEditorMessages = 16;

void Announce(const std::string& text) { Messager::AddMessage(String(text.c_str()), -1, kEditorMessages); }

// The first "recipe" child of the root whose name is exactly the text.
engXmlNode FindRecipeElement(engXml& document, const std::string& name)
{
    // The name is compared as full text, so a longer name that merely begins with the wanted one
    // does not match.
    for (engXmlNode e = document.GetRoot().GetChild("recipe"); e.IsValid(); e = e.GetNextNamed("recipe"))
        if (std::string(XmlParam::GetString(e, "name", String()).c_str()) == name)
            return e;
    // An invalid node stands for "no such recipe"; SaveRecipe tests IsValid before it touches the
    // element.
    return engXmlNode();
}
} // namespace

// A file that loads but has no root element counts as a failure too, because the callers go
// straight on to the root's children without testing it again.
bool VoduvTablePanel::LoadRecipeFile(engXml& document)
{
    return RecipeFile::Load(document) && document.GetRoot().IsValid();
}

// The result is a string literal, so it is never null and callers may keep the pointer.
// SetVoduvNeed announces the empty text as "no needs", and SaveRecipe writes it as an empty
// attribute.
const char* VoduvTablePanel::WorkplaceName(int32_t kind)
{
    switch (kind)
    {
    case Prop_kitchen: return "kitchen";
    case Prop_lab: return "lab";
    case Prop_workshop: return "workshop";
    case Prop_smithy: return "smithy";
    case Prop_workbench: return "workbench";
    case Prop_millstone: return "millstone";
    default: return "";
    }
}

String VoduvTablePanel::ProduceText(int32_t product, int32_t count)
{
    std::string text = VoduvResource::GetNameTextAt(product).c_str();
    // A single product is written as the bare name: "bread" with count 1 stays "bread", with count
    // 3 it becomes "bread=3".
    if (count >= 2)
        text += "=" + std::to_string(count);
    return String(text.c_str());
}

String VoduvTablePanel::BuildIngredientText() const
{
    std::string text;
    for (int32_t p = 0; p < kGridSize; ++p)
    {
        const VoduvResource* held = VoduvResource::Get(m_grid[static_cast<size_t>(p)]);
        if (!held)
            continue;
        // The comma depends on the text so far and not on the position, so empty positions leave
        // no stray separators.
        if (!text.empty())
            text += ",";
        // The text counts positions from 1, the grid from 0: wood in slot 0 and stone in slot 4
        // give "wood-1,stone-5".
        text += std::string(held->name.Text().c_str()) + "-" + std::to_string(p + 1);
    }
    return String(text.c_str());
}

// Does not set m_chosenRecipe itself: each caller stores the result first, otherwise the next edit
// would append a second recipe for the same resource. On failure the old index comes back, which
// is why callers still test the recipe for null.
int32_t VoduvTablePanel::GetEditorRecipe()
{
    if (Reciper::GetRecipe(m_chosenRecipe))
        return m_chosenRecipe;
    const VoduvResource* selected = VoduvResource::Get(m_owner ? m_owner->GetSelectedResource() : -1);
    if (!selected)
        return m_chosenRecipe;
    engXml document;
    if (!LoadRecipeFile(document))
        return m_chosenRecipe;
    const std::string name = selected->name.Text().c_str();
    engXmlNode element = document.GetRoot().AddChild("recipe");
    element.SetAttribute("name", name.c_str());
    element.SetAttribute("produce", name.c_str());
    element.SetAttribute("group", "1");
    element.SetAttribute("ingredients", "");
    // The attributes are filled in before this call because the recipe is made from the element.
    // If it is refused, the return below skips the save and the recipe file stays as it was.
    const int32_t index = Reciper::AppendRecipe(element);
    if (index < 0)
        return m_chosenRecipe;
    RecipeFile::Save(document);
    return index;
}

// Changes the recipe in the table only; the changed workplace reaches the file when SaveRecipe
// runs. The same holds for SetGroup and ChangeProduceCount.
void VoduvTablePanel::SetVoduvNeed(int32_t kind)
{
    m_chosenRecipe = GetEditorRecipe();
    Recipe* recipe = Reciper::GetRecipe(m_chosenRecipe);
    if (!recipe)
        return;
    recipe->workplace = kind;
    const std::string name = WorkplaceName(kind);
    Announce("Recipe need changed to: " + (name.empty() ? std::string("no needs") : name));
}

void VoduvTablePanel::SetGroup(int32_t group)
{
    m_chosenRecipe = GetEditorRecipe();
    Recipe* recipe = Reciper::GetRecipe(m_chosenRecipe);
    if (!recipe)
        return;
    recipe->group = group;
    Announce("Group changed to: " + std::to_string(group));
}

void VoduvTablePanel::ChangeProduceCount(int32_t difference)
{
    m_chosenRecipe = GetEditorRecipe();
    Recipe* recipe = Reciper::GetRecipe(m_chosenRecipe);
    if (!recipe)
        return;
    // The sum is formed in 64 bits so that it cannot overflow before the clamp: a count of 2 with
    // a difference of -5 gives -3 and is stored as 1, while one step above INT32_MAX stays at
    // INT32_MAX.
    const int64_t count = static_cast<int64_t>(recipe->produceCount) + difference;
    recipe->produceCount = static_cast<int32_t>(std::clamp<int64_t>(count, 1, INT32_MAX));
    Announce("Produce count changed to: " + std::to_string(recipe->produceCount));
}

void VoduvTablePanel::SaveRecipe()
{
    m_chosenRecipe = GetEditorRecipe();
    Recipe* recipe = Reciper::GetRecipe(m_chosenRecipe);
    if (!recipe)
        return;
    const std::string name = recipe->name.Text().c_str();
    Announce("Saving recipe for " + name);
    engXml document;
    // The file is read afresh for each save, so the elements of other recipes are written back as
    // they stand in it.
    if (!LoadRecipeFile(document))
        return;
    if (engXmlNode element = FindRecipeElement(document, name); element.IsValid())
    {
        const String ingredients = BuildIngredientText();
        if (!ingredients.empty())
            element.SetAttribute("ingredients", ingredients.c_str());
        element.SetAttribute("voduv_need", WorkplaceName(recipe->workplace));
        element.SetAttribute("group", std::to_string(recipe->group).c_str());
        // If the product names no resource, the element keeps the "produce" text it had.
        if (VoduvResource::Get(recipe->product))
            element.SetAttribute("produce", ProduceText(recipe->product, recipe->produceCount).c_str());
        // The recipe in the table is rebuilt from the very text just stored, so that the running
        // game and the file agree on the ingredients. An empty grid leaves both as they were.
        if (!ingredients.empty())
        {
            // The same reading as the recipe loader's: pieces that do not parse, or that name no
            // resource, are dropped.
            recipe->ingredients.clear();
            std::vector<String> pieces;
            ingredients.Split(',', pieces);
            for (const String& piece : pieces)
            {
                std::vector<String> parts;
                piece.Split('-', parts);
                if (parts.size() != 2)
                    continue;
                VoduvResource* resource = nullptr;
                const uint32_t hash = HashName(std::string_view(parts[0].c_str()));
                // The scan ends at the first index without a resource. It does not stop at a
                // match, so if several resources share the hash, the last one is taken.
                for (int32_t i = 0; VoduvResource* r = VoduvResource::Get(i); ++i)
                    if (r->name.Hash() == hash)
                        resource = r;
                // The position is kept as the text has it, counted from 1: "stone-5" is stored
                // with position 5, which is grid slot 4.
                if (resource)
                    recipe->ingredients.push_back({resource->index, XmlParam::TextToInt(parts[1].c_str())});
            }
        }
    }
    RecipeFile::Save(document);
}
