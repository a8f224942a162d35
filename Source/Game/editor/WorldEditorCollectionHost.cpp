// The world editor's side of the collection editor.
#include "Source/Game/editor/WorldEditorCollectionHost.h"

#include "Source/Game/editor/EditorItemWriters.h"
#include "Source/Game/editor/EditorModPaths.h"
#include "Source/Game/editor/WorldEditor.h"

#include <imgui.h>

// Gives the collection editor its way into the world editor: requests go on to WorldEditor members
// or to the path and writer helpers. Saving runs from record to XML element to file, then reloads,
// which rebuilds the records. The host holds only a reference to the world editor, so that editor
// must outlive it. OpenCollectionEditor creates the host and hands it to the new collection
// editor.
std::string WorldEditorCollectionHost::OpenModName() const { return WorldEditor::GetOpenMod(); }

const ModDataSources& WorldEditorCollectionHost::PackageSources() const { return m_editor.modSources; }

void WorldEditorCollectionHost::PrepareFolders(const std::string& file) { EditorModPaths::MakeFoldersFor(file); }

// Copies the records into their XML elements first, since the file is written from
// modAnimationsXml and not from the records.
void WorldEditorCollectionHost::SaveAnimations()
{
    for (EditorAnimationSpine& entry : m_editor.modAnimations)
    {
        EditorItemWriters::WriteSpineElement(entry);
        entry.firstFlag = false;
    }
    const std::string path(m_editor.modSources.Current().paths[CollectionEditor::kAnimationsKind].c_str());
    if (!path.empty())
    {
        EditorModPaths::MakeFoldersFor(path);
        m_editor.modAnimationsXml.SaveFile(path);
    }
    // Clears and rereads modAnimationsXml and replaces modAnimations, so references to its old
    // entries no longer hold.
    m_editor.LoadAnimations();
}

void WorldEditorCollectionHost::SaveSounds()
{
    for (EditorSound& entry : m_editor.modSounds)
        EditorItemWriters::WriteSoundElement(entry);
    const std::string path(m_editor.modSources.Current().paths[CollectionEditor::kSoundsKind].c_str());
    if (!path.empty())
    {
        EditorModPaths::MakeFoldersFor(path);
        m_editor.modSoundsXml.SaveFile(path);
    }
    m_editor.LoadSounds();
}

void WorldEditorCollectionHost::ReloadTechnologyTitles() { m_editor.LoadTechTexts(); }

void WorldEditorCollectionHost::RereadChangedAnimations()
{
    // The changed mark of an animation entry is its first flag.
    for (EditorAnimationSpine& entry : m_editor.modAnimations)
        if (entry.firstFlag)
            entry.Read(entry.node);
}

const Editor::SimpleResourceData& WorldEditorCollectionHost::FindResource(const std::string& name) const
{
    return m_editor.resourceIndex.Find(name);
}

std::string WorldEditorCollectionHost::PickResource(const char* popupName)
{
    return m_editor.ResourcePicker(popupName);
}

std::vector<std::string> WorldEditorCollectionHost::PlanetNames() const
{
    std::vector<std::string> names;
    names.reserve(m_editor.allPlanets.size());
    for (const PlanetType& planet : m_editor.allPlanets)
        names.emplace_back(planet.name.Text().c_str());
    return names;
}

// Opens the popup by name and puts a new collection editor in place of an earlier one; the state
// behind SoundsTab outlives that change.
void WorldEditor::OpenCollectionEditor()
{
    ImGui::OpenPopup(CollectionEditor::kPopupName);
    collectionEditor = std::make_unique<CollectionEditor>(std::make_unique<WorldEditorCollectionHost>(*this));
}
