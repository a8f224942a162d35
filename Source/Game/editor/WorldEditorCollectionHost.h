// The world editor as the collection editor reaches it: the open mod, its packages, and the
// saving and rereading of the animation and sound entries the world editor holds.
#pragma once

#include "Source/Game/editor/EditorRecords.h"
#include "Source/Game/tools/CollectionEditor.h"

class WorldEditor;

class WorldEditorCollectionHost : public ICollectionEditorHost
{
public:
    explicit WorldEditorCollectionHost(WorldEditor& editor) : m_editor(editor) {}

    std::string OpenModName() const override;
    const ModDataSources& PackageSources() const override;
    void PrepareFolders(const std::string& file) override;
    void SaveAnimations() override;
    void SaveSounds() override;
    void ReloadTechnologyTitles() override;
    void RereadChangedAnimations() override;
    const Editor::SimpleResourceData& FindResource(const std::string& name) const override;
    std::string PickResource(const char* popupName) override;
    std::vector<std::string> PlanetNames() const override;

private:
    WorldEditor& m_editor;
};
