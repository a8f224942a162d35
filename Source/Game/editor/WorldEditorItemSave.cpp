// The items editor's save: the changed records written into the four package documents, the
// documents and the resource texts saved, the resource lists rebuilt when records came or went.
#include "Source/Game/editor/EditorItemWriters.h"
#include "Source/Game/editor/EditorModPaths.h"
#include "Source/Game/editor/EditorResourceTexts.h"
#include "Source/Game/editor/WorldEditor.h"

#include <string>

namespace ItemSaving
{
namespace
{
constexpr int kResourcesFile = 0;
constexpr int kResourceTextsFile = 1;
constexpr int kRecipesFile = 4;
constexpr int kBlocksFile = 5;
constexpr int kItemsFile = 6;

// A document that cannot be written leaves its file as it was; the save goes on.
void SaveDocument(engXml& document, const ModDataSources::Package& package, int kind)
{
    const std::string path = package.paths[kind];
    if (path.empty())
        return;
    EditorModPaths::MakeFoldersFor(path);
    document.SaveFile(path);
}
} // namespace
} // namespace ItemSaving

void WorldEditor::SaveItems()
{
    using namespace ItemSaving;
    for (ResourceData& record : resources)
    {
        if (!record.changed)
            continue;
        record.changed = false;
        EditorItemWriters::WriteSkin(record);
        EditorItemWriters::WriteBlockElement(record.blockPart);
        EditorItemWriters::WriteEntityElement(record.blockPart.entity);
    }
    const ModDataSources::Package& package = modSources.Current();
    SaveDocument(resourcesXml, package, kResourcesFile);
    SaveDocument(recipesXml, package, kRecipesFile);
    SaveDocument(blocksXml, package, kBlocksFile);
    SaveDocument(itemsXml, package, kItemsFile);
    if (const std::string texts = package.paths[kResourceTextsFile]; !texts.empty())
        EditorResourceTexts::WriteTexts(texts, resources);
    if (resourcesDirty)
        LoadResources();
    resourcesChanged = false;
    resourcesDirty = false;
}
