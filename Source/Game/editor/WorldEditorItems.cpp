// Making resources in the world editor: new and copied resources with their elements, the two
// name tests, the property write-back into a resource element and the name input filters.
#include "Source/Game/editor/WorldEditor.h"

#include "Source/Game/editor/EditorItemWriters.h"

#include "framework/engImage.h"

#include <imgui.h>

namespace
{
// The root of a document, made first when the document has none, so that a new element is
// never lost.
engXmlNode RootOf(engXml& document)
{
    // AddDeclaration is reached only without a valid root, so a document that already has one
    // keeps it.
    const engXmlNode root = document.GetRoot();
    return root.IsValid() ? root : document.AddDeclaration("root");
}

// A new picture of the same file; null for none.
engImage* CopyImage(const engImage* source)
{
    if (!source)
        return nullptr;
    auto* image = new engImage();
    // A picture without a path still yields a new engImage, just with nothing loaded into it.
    if (!source->GetPath().empty())
        image->LoadFromPath(source->GetPath());
    return image;
}

// A new element of the name appended to the parent, holding a deep copy of the source (empty when
// the source is null).
engXmlNode AppendCopy(engXml& document, const char* name, const engXmlNode& source)
{
    // The element is added even for an invalid source, so a copied record has an element of its
    // own in each document, whatever its source lacked.
    engXmlNode copy = RootOf(document).AddChild(name);
    if (source.IsValid())
        source.CopyTo(copy);
    return copy;
}
} // namespace

// Adds the record with a resource and a recipe element, in memory until SaveItems. The returned
// pointer points into resources and holds only until that list next grows or shifts.
WorldEditor::ResourceData* WorldEditor::CreateItem(const std::string& name, const std::string& application)
{
    ResourceData resource;
    resource.name = name;
    // For "sword" the keys are "swordT" and "swordD", and the element refers to them as "%swordT"
    // and "%swordD". The texts themselves start as "sword" and "sword desc".
    resource.titleKey = name + "T";
    resource.descKey = name + "D";
    resource.title = name;
    resource.description = name + " desc";
    for (const char* flag : {"no_shop", "no_char_inv", "no_inv"})
    {
        PropertyData property;
        property.name = flag;
        property.value = "true";
        resource.properties.push_back(property);
    }
    engXmlNode element = RootOf(resourcesXml).AddChild("resource");
    element.SetAttribute("name", name.c_str());
    element.SetAttribute("title", ("%" + resource.titleKey).c_str());
    element.SetAttribute("desc", ("%" + resource.descKey).c_str());
    element.SetAttribute("application", application.c_str());
    element.SetAttribute("build", "");
    element.SetAttribute("properties", "");
    element.SetAttributeInt("shop_count", 1);
    element.SetAttributeInt("shop_cost", 1);
    resource.resourceElement = element;
    engXmlNode recipe = RootOf(recipesXml).AddChild("recipe");
    recipe.SetAttribute("name", name.c_str());
    recipe.SetAttribute("ingredients", "");
    // The new recipe produces the new item itself and starts with no ingredients.
    recipe.SetAttribute("produce", name.c_str());
    recipe.SetAttributeInt("group", 1);
    resource.recipeElement = recipe;
    // Has to follow the assignment of resourceElement, since the write goes through the record; it
    // brings the three flags set above into the element.
    WritePropertiesToElement(resource);
    resources.push_back(std::move(resource));
    resourcesChanged = true;
    resourcesDirty = true;
    return &resources.back();
}

WorldEditor::ResourceData* WorldEditor::DuplicateItem(const ResourceData& source)
{
    // The plain copy still shares every picture and element handle with the source, so the lines
    // below replace each of them. The name stays the source's; CloneIdPopup changes it afterwards.
    ResourceData copy = source;
    resourcesChanged = true;
    // SaveItems writes skin, block and entity only for records marked as changed.
    copy.changed = true;
    copy.icon = CopyImage(source.icon);
    copy.fileImage = CopyImage(source.fileImage);
    copy.skinImage = CopyImage(source.skinImage);
    copy.resourceElement = AppendCopy(resourcesXml, "resource", source.resourceElement);
    copy.recipeElement = AppendCopy(recipesXml, "recipe", source.recipeElement);
    ResourceBlock& block = copy.blockPart;
    block.ownedImage = CopyImage(source.blockPart.ownedImage);
    // The list was copied with the record, so each pointer in it is replaced in place by a picture
    // of the copy's own.
    for (engImage*& image : block.images)
        image = CopyImage(image);
    for (engImage*& image : block.effectImages)
        image = CopyImage(image);
    for (engImage*& image : block.layerImages)
        image = CopyImage(image);
    block.blockElement = AppendCopy(blocksXml, "block", source.blockPart.blockElement);
    // Effect and animation are not copied; clearing the pointers keeps the two records from
    // sharing those objects.
    block.effect = nullptr;
    block.animation = nullptr;
    block.entity.itemElement = AppendCopy(itemsXml, "item", source.blockPart.entity.itemElement);
    for (Entity_Image& image : block.entity.images)
        image.image = CopyImage(image.image);
    resources.push_back(std::move(copy));
    return &resources.back();
}

bool WorldEditor::IsResourceNameFree(const std::string& name) const
{
    // Looks only at the records being edited; IsNameFreeInGame covers the game's own names.
    return EditorQueries::FindNamed(resources, name) == nullptr;
}

bool WorldEditor::IsNameFreeInGame(const std::string& name) const
{
    // With no mod open there is nothing to compare against, and each name counts as free.
    if (GetOpenMod().empty())
        return true;
    return EditorQueries::FindNamed(brushResources, name) == nullptr &&
           !EditorQueries::AnyEquals(baseBlockNames, name) && !EditorQueries::AnyEquals(baseItemNames, name);
}

void WorldEditor::WritePropertiesToElement(ResourceData& resource) { EditorItemWriters::WriteProperties(resource); }

uint32_t WorldEditor::FilterIdCharacter(uint32_t c) { return c == ' ' ? '_' : c; }

uint32_t WorldEditor::FilterFileNameCharacter(uint32_t c)
{
    return c == ' ' || c == ',' || c == '.' || c == '/' || c == '\\' ? '_' : c;
}

int WorldEditor::IdInputFilter(ImGuiInputTextCallbackData* data)
{
    // ImGui puts EventChar into the field after the callback, so a changed character is typed in
    // place of the original; returning 0 lets it through.
    if (data)
        data->EventChar = static_cast<ImWchar>(FilterIdCharacter(data->EventChar));
    return 0;
}

int WorldEditor::FileNameInputFilter(ImGuiInputTextCallbackData* data)
{
    if (data)
        data->EventChar = static_cast<ImWchar>(FilterFileNameCharacter(data->EventChar));
    return 0;
}
